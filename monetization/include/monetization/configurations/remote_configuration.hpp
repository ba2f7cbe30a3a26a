#pragma once
// The remotely tunable ad settings. The asset holds the defaults; the remote-configuration front
// keeps one live instance overwritten from the remote JSON "AdsSettings". Serialized to and from
// JSON under the field names.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "monetization/configurations/monetization_configurations_path.hpp"

namespace Monetization::Runtime::Configurations {

struct RemoteConfiguration {
    static constexpr const char* kResourcePath = MonetizationConfigurationsPath::Remote;

    bool ShowInternetPopup = true;
    bool UseAdmobCollapsible = true;
    // On devices with at most 2048 MB, AppLovin MAX is not started and gets no consent settings.
    bool DisableMaxOn2GBDevices = true;
    int32_t NextInterstitialDelay = 10;  // seconds between two interstitials

    // Fields absent from `j` keep their defaults; a field of the wrong type throws
    // engine::FieldError naming it.
    static RemoteConfiguration FromJson(const nlohmann::json& j);
    // Overwrites the fields present in `j` (the live instance's update from "AdsSettings").
    void Overwrite(const nlohmann::json& j);
    // The four members in declaration order (the order the "AdsSettings" text is written in).
    nlohmann::ordered_json ToJson() const;
    // ToJson() as compact text: the "AdsSettings" default and the settings report.
    std::string ToJsonText() const { return ToJson().dump(); }

    bool operator==(const RemoteConfiguration&) const = default;
};

}  // namespace Monetization::Runtime::Configurations
