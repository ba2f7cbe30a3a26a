#pragma once
// The remote-configuration service behind RemoteConfigManager: registered defaults, value lookup
// and the fetch-complete event. Values are boxed in std::any; a lookup names the wanted type.
#include <any>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "monetization/remote/fetch_complete_event.hpp"
#include "monetization/remote/remote_value.hpp"

namespace Monetization::Runtime::RemoteConfig {

// A lookup that reached a default registered with another type than the one asked for.
class RemoteValueTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A resolved value of the asked type, or empty for that type's zero value.
struct BoxedRemoteValue {
    std::any Value;
    FetchSource Source = FetchSource::StaticValue;
};

class BaseRemoteConfigService {
public:
    virtual ~BaseRemoteConfigService() = default;

    FetchCompleteEvent OnFetchComplete;

    // Starts the client and the one fetch of the run.
    virtual void Initialize() = 0;
    // Adds or replaces the default of `key` (a C string is kept as std::string).
    virtual void AddOrUpdateValue(const std::string& key, std::any value) = 0;
    // Remote (when the client is up), else the default, else the zero value. Throws
    // RemoteValueTypeError when the default of `key` was registered with another type.
    virtual BoxedRemoteValue GetRemoteValue(const std::string& key, const std::type_info& type) = 0;
    // The client's current text for `key`: an activated remote value, a default handed to the
    // client, or "" (also while the client is not up).
    virtual std::string GetClientString(const std::string& key) = 0;
    // The defaults registered so far, in registration order (a replacement service takes them
    // over).
    virtual std::vector<std::pair<std::string, std::any>> RegisteredDefaults() const { return {}; }

    template <class T>
    RemoteValue<T> GetRemoteValue(const std::string& key) {
        BoxedRemoteValue b = GetRemoteValue(key, typeid(T));
        if (!b.Value.has_value()) return RemoteValue<T>(T{}, b.Source);
        return RemoteValue<T>(std::any_cast<T>(b.Value), b.Source);
    }

protected:
    void InvokeOnFetchComplete() {
        if (OnFetchComplete.HasSubscribers()) OnFetchComplete.Raise();
    }
};

}  // namespace Monetization::Runtime::RemoteConfig
