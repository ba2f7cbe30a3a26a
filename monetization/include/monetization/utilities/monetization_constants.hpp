#pragma once
// The runtime's log switch: the int "UseLogs" in the key-value store (1 = on; anything else or
// nothing = off). Turned on by the hidden debugger button and never off again.
#include <optional>
#include <string>

#include "clients/google_mobile_ads.hpp"

namespace Monetization::Runtime::Utilities {

class MonetizationConstants {
public:
    MonetizationConstants() = delete;

    static constexpr const char* kUseLogsKey = "UseLogs";

    // True only when the stored int "UseLogs" equals 1 (false when no app instance runs).
    static bool UseLogs();
    // Shows the short toast "Logs Enabled", stores 1 under "UseLogs" and saves the store at once.
    static void EnableLogs();
    // The request every AdMob load sends: "npa" = "0" with personalized ads allowed, else "1".
    static clients::gma::AdRequest CreateAdRequest();
    // The device's advertising identifier through the maker's DeviceInfo plugin; nothing when
    // any step on the way fails.
    static std::optional<std::string> GetAdvertisingID();
};

}  // namespace Monetization::Runtime::Utilities

namespace Monetization::Runtime {
using Utilities::MonetizationConstants;
}
