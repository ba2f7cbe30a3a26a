/*
 * Converts the remotely adjustable settings to and from JSON, and can apply new JSON on top of a
 * record already in use.
 */
#include "monetization/configurations/remote_configuration.hpp"

#include "monetization/configurations/configuration_loader.hpp"

namespace Monetization::Runtime::Configurations {

RemoteConfiguration RemoteConfiguration::FromJson(const nlohmann::json& j) {
    RemoteConfiguration r;
    // A new record is simply the defaults with the JSON applied, so both paths share one list of
    // fields.
    r.Overwrite(j);
    return r;
}

void RemoteConfiguration::Overwrite(const nlohmann::json& j) {
    // Read into a copy first, so a bad field leaves this record as it was.
    RemoteConfiguration r = *this;
    // A new setting must be added here and in ToJson.
    detail::ReadField(j, "ShowInternetPopup", r.ShowInternetPopup);
    detail::ReadField(j, "UseAdmobCollapsible", r.UseAdmobCollapsible);
    detail::ReadField(j, "DisableMaxOn2GBDevices", r.DisableMaxOn2GBDevices);
    detail::ReadField(j, "NextInterstitialDelay", r.NextInterstitialDelay);
    *this = r;
}

nlohmann::ordered_json RemoteConfiguration::ToJson() const {
    // The ordered type keeps the keys in the order listed here, where plain nlohmann::json would
    // sort them by name.
    return nlohmann::ordered_json{{"ShowInternetPopup", ShowInternetPopup},
                                  {"UseAdmobCollapsible", UseAdmobCollapsible},
                                  {"DisableMaxOn2GBDevices", DisableMaxOn2GBDevices},
                                  {"NextInterstitialDelay", NextInterstitialDelay}};
}

}  // namespace Monetization::Runtime::Configurations
