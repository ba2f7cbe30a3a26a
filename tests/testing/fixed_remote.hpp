/*
 * Serves texts from a map filled at construction, through GetClientString alone; the setup and
 * update calls do nothing, so answers stay the same for the object's life.
 */
#pragma once
// A remote-configuration client that answers fixed texts, for tests that need a remote value.
#include <any>
#include <map>
#include <string>
#include <typeinfo>

#include "monetization/remote/base_remote_config_service.hpp"

namespace testing_support {

class FixedRemote : public Monetization::Runtime::RemoteConfig::BaseRemoteConfigService {
public:
    explicit FixedRemote(std::map<std::string, std::string> texts) : texts_(std::move(texts)) {}
    void Initialize() override {}
    void AddOrUpdateValue(const std::string&, std::any) override {}
    // Gives a default value even for a key held in texts_.
    Monetization::Runtime::RemoteConfig::BoxedRemoteValue GetRemoteValue(const std::string&,
                                                                         const std::type_info&) override {
        return {};
    }
    // An unknown key reads the same as one stored with empty text.
    std::string GetClientString(const std::string& key) override {
        auto it = texts_.find(key);
        return it == texts_.end() ? std::string() : it->second;
    }

private:
    std::map<std::string, std::string> texts_;
};

}  // namespace testing_support
