#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/reflection.hpp"
#include "monetization/configurations/monetization_configurations_path.hpp"

namespace Monetization::Runtime::Configurations {

struct ConsentConfiguration {
    static constexpr const char* kResourcePath = MonetizationConfigurationsPath::Consent;

    // Disabled: no debug settings at all in the consent request.
    enum class DebugGeography : int32_t { Disabled = 0, GDPR = 1, Other = 2 };

    bool PauseTimeScale = true;     // freeze game time while the consent form is up
    bool MuteAudioListener = true;  // pause all audio while the consent form is up
    DebugGeography Geography = DebugGeography::Disabled;
    // Hashed test-device identifiers sent with a debug consent request.
    std::vector<std::string> DeviceIds{"SIMULATOR", "0F3C9A7E21B84D56A9E0C4F17B2D8E63",
                                       "7A1E5C9D03F64B28E8D2A6C0F9B4E715"};

    static ConsentConfiguration FromJson(const nlohmann::json& j);
    nlohmann::json ToJson() const;
};

}  // namespace Monetization::Runtime::Configurations

template <>
struct engine::EnumNames<Monetization::Runtime::Configurations::ConsentConfiguration::DebugGeography> {
    static constexpr const char* names[] = {"Disabled", "GDPR", "Other"};
};
