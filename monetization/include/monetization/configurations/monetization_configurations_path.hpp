/*
 * Keeps in one place the resource paths that configuration records expose as kResourcePath, the
 * default LoadConfiguration uses when its caller gives no path.
 */
#pragma once
// Resource paths of the runtime's eight configuration records (under assets/Resources/).
namespace Monetization::Runtime::Configurations {

struct MonetizationConfigurationsPath {
    static constexpr const char* SDK = "Configurations/SDKConfiguration";
    // The text has to match the resource, not the constant's name: Adjust loads "AdjustToken". A
    // path without a file makes LoadConfiguration return null.
    static constexpr const char* Adjust = "Configurations/AdjustToken";
    static constexpr const char* AdUnits = "Configurations/AdUnitsSettings";
    static constexpr const char* Consent = "Configurations/ConsentDebugging";
    static constexpr const char* Internet = "Configurations/InternetPopupSettings";
    static constexpr const char* Privacy = "Configurations/PrivacyPolicyPanel";
    static constexpr const char* Remote = "Configurations/DefaultRemoteSettings";
    static constexpr const char* AppMetrica = "Configurations/AppMetricaSettings";
};

}  // namespace Monetization::Runtime::Configurations

namespace Monetization::Runtime {
using Configurations::MonetizationConfigurationsPath;
}
