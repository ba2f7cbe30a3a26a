/*
 * Converts the settings of the internet panel, including its visibility and path, between JSON and
 * their record.
 */
#include "monetization/configurations/internet_panel_configuration.hpp"

#include "monetization/configurations/configuration_loader.hpp"

namespace Monetization::Runtime::Configurations {

InternetPanelConfiguration InternetPanelConfiguration::FromJson(const nlohmann::json& j) {
    // The caller receives a record only after all four reads have finished without throwing.
    InternetPanelConfiguration r;
    detail::ReadField(j, "Visibility", r.Visibility);
    detail::ReadField(j, "PauseTimeScale", r.PauseTimeScale);
    detail::ReadField(j, "MuteAudioListener", r.MuteAudioListener);
    detail::ReadField(j, "PanelPath", r.PanelPath);
    return r;
}

nlohmann::json InternetPanelConfiguration::ToJson() const {
    const InternetPanelConfiguration& r = *this;
    // Keys are case-sensitive and shared with FromJson, so existing settings files depend on their
    // exact spelling.
    return nlohmann::json{{"Visibility", detail::WriteField(r.Visibility)},
                          {"PauseTimeScale", detail::WriteField(r.PauseTimeScale)},
                          {"MuteAudioListener", detail::WriteField(r.MuteAudioListener)},
                          {"PanelPath", detail::WriteField(r.PanelPath)}};
}

}  // namespace Monetization::Runtime::Configurations
