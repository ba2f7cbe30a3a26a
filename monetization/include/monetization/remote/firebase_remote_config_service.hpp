#pragma once
// The remote-configuration service over the Firebase Remote Config client. Until the client is up
// (Firebase ready and started), every lookup answers from the defaults registered here.
#include <any>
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
    using BaseRemoteConfigService::GetRemoteValue;

    // Registered defaults in registration order (what the client is given when it starts).
    std::vector<std::pair<std::string, std::any>> defaults;

protected:
    // True once the client answers lookups (Firebase ready and the service started).
    virtual bool ClientReady() const;
    const std::any* FindDefault(const std::string& key) const;
};

// The text form used in log lines ("True"/"False" for bools, numbers as written, text as is).
std::string BoxedToString(const std::any& value);

}  // namespace Monetization::Runtime::RemoteConfig
