#pragma once
// The static front of remote configuration: defaults, typed lookups, the fetch-complete event and
// the live ad-settings record. One service object per run, created on first use.
#include <any>
#include <functional>
#include <memory>
#include <string>

#include "monetization/configurations/remote_configuration.hpp"
#include "monetization/remote/base_remote_config_service.hpp"
#include "monetization/remote/remote_value.hpp"

namespace Monetization::Runtime::RemoteConfig {

class RemoteConfigManager {
public:
    RemoteConfigManager() = delete;

    static constexpr const char* REMOTE_KEY = "AdsSettings";

    // The live ad-settings record: made on first use with the code defaults and overwritten from
    // the text value of "AdsSettings" (members present in it win; absent ones keep their value).
    // The same object stays in use for the run.
    static Configurations::RemoteConfiguration& Configuration();
    // Re-reads "AdsSettings" into the live record (also after every activated fetch).
    static void CreateAndUpdateConfig();

    // The service in use (a FirebaseRemoteConfigService unless replaced).
    static BaseRemoteConfigService& remoteConfig();
    // Replaces the service (tests bind their own). The replacement takes over every registered
    // default and every OnFetchComplete subscriber of the old one, so nothing registered before
    // is lost.
    static void UseService(std::unique_ptr<BaseRemoteConfigService> service);
    // Subscribes the record refresh to OnFetchComplete, then starts the service (once Firebase
    // is ready).
    static void Initialize();
    // Drops the live record and replaces the service by a new, empty one (its defaults and
    // subscribers go with it); when the runtime's persistent object is destroyed.
    static void Dispose();

    // OnFetchComplete: subscriptions forward to the service's event.
    static FetchCompleteEvent::Id SubscribeOnFetchComplete(std::function<void()> handler);
    static void UnsubscribeOnFetchComplete(FetchCompleteEvent::Id id);

    static void AddOrUpdateValue(const std::string& key, std::any value);
    template <class T>
    static RemoteValue<T> GetRemoteValue(const std::string& key) {
        return remoteConfig().GetRemoteValue<T>(key);
    }
    // Type-erased lookup (the facade's path): empty any for the zero value.
    static BoxedRemoteValue GetRemoteValue(const std::string& key, const std::type_info& type);
    // The client's current text for `key`, "" when it has none or is not up.
    static std::string GetClientString(const std::string& key);
};

}  // namespace Monetization::Runtime::RemoteConfig
