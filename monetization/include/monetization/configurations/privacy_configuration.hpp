#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "monetization/configurations/monetization_configurations_path.hpp"

namespace Monetization::Runtime::Configurations {

struct PrivacyConfiguration {
    static constexpr const char* kResourcePath = MonetizationConfigurationsPath::Privacy;

    std::string PrivacyPolicyLink;  // the privacy-policy page, opened in the browser
    std::string PanelPath;          // resource path of the privacy-policy panel

    static PrivacyConfiguration FromJson(const nlohmann::json& j);
    nlohmann::json ToJson() const;
};

}  // namespace Monetization::Runtime::Configurations
