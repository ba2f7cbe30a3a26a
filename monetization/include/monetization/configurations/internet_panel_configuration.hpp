#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/reflection.hpp"
#include "monetization/configurations/monetization_configurations_path.hpp"

namespace Monetization::Runtime::Configurations {

struct InternetPanelConfiguration {
    static constexpr const char* kResourcePath = MonetizationConfigurationsPath::Internet;

    // UpdateLoop: watch connectivity every frame and show the panel by itself; ViaCode: only
    // when asked.
    enum class PanelVisibility : int32_t { ViaCode = 0, UpdateLoop = 1 };

    PanelVisibility Visibility = PanelVisibility::ViaCode;
    bool PauseTimeScale = true;
    bool MuteAudioListener = true;
    std::string PanelPath;  // resource path of the no-internet panel

    static InternetPanelConfiguration FromJson(const nlohmann::json& j);
    nlohmann::json ToJson() const;
};

}  // namespace Monetization::Runtime::Configurations

template <>
struct engine::EnumNames<Monetization::Runtime::Configurations::InternetPanelConfiguration::PanelVisibility> {
    static constexpr const char* names[] = {"ViaCode", "UpdateLoop"};
};
