/*
 * Converts the privacy policy link and the panel path between JSON and their record.
 */
#include "monetization/configurations/privacy_configuration.hpp"

#include "monetization/configurations/configuration_loader.hpp"

namespace Monetization::Runtime::Configurations {

PrivacyConfiguration PrivacyConfiguration::FromJson(const nlohmann::json& j) {
    // Values not set by the reads below stay as the default constructor left them.
    PrivacyConfiguration r;
    detail::ReadField(j, "PrivacyPolicyLink", r.PrivacyPolicyLink);
    detail::ReadField(j, "PanelPath", r.PanelPath);
    return r;
}

nlohmann::json PrivacyConfiguration::ToJson() const {
    const PrivacyConfiguration& r = *this;
    // Both keys must stay the same as in FromJson.
    return nlohmann::json{{"PrivacyPolicyLink", detail::WriteField(r.PrivacyPolicyLink)},
                          {"PanelPath", detail::WriteField(r.PanelPath)}};
}

}  // namespace Monetization::Runtime::Configurations
