#pragma once
// The remote-configuration service over the Firebase Remote Config client. Until the client is up
// (Firebase ready and started), every lookup answers from the defaults registered here.
#include <any>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "monetization/remote/base_remote_config_service.hpp"

namespace Monetization::Runtime::RemoteConfig {

class FirebaseRemoteConfigService : public BaseRemoteConfigService {
public:
    FirebaseRemoteConfigService() { defaults.reserve(16); }

    void Initialize() override;
    void AddOrUpdateValue(const std::string& key, std::any value) override;
    BoxedRemoteValue GetRemoteValue(const std::string& key, const std::type_info& type) override;
    std::string GetClientString(const std::string& key) override;
    std::vector<std::pair<std::string, std::any>> RegisteredDefaults() const override;
    using BaseRemoteConfigService::GetRemoteValue;

    // Registered defaults in registration order (what the client is given when it starts). The
    // service's own reads and writes hold defaultsMutex_: revenue reports look values up from
    // the ad clients' threads.
    std::vector<std::pair<std::string, std::any>> defaults;

protected:
    // True when lookups go to the client: a Remote Config client is bound and Firebase analytics
    // reports itself initialized.
    virtual bool ClientReady() const;
    // A copy of the default of `key`, if any.
    std::optional<std::any> FindDefault(const std::string& key) const;
    mutable std::mutex defaultsMutex_;

private:
    void OnDefaultsSet();
    void OnFetched(bool completed);
    void OnActivated();
    bool started_ = false;
    // Continuations hold this weakly: a disposed service's late answers find nothing to act on.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The text form used in log lines ("True"/"False" for bools, numbers as written, text as is).
std::string BoxedToString(const std::any& value);

}  // namespace Monetization::Runtime::RemoteConfig
