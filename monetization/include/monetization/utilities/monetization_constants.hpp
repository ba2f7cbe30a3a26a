#pragma once
// The runtime's log switch: the int "UseLogs" in the key-value store (1 = on; anything else or
// nothing = off). Turned on by the hidden debugger button and never off again.
namespace Monetization::Runtime::Utilities {

class MonetizationConstants {
public:
    MonetizationConstants() = delete;

    static constexpr const char* kUseLogsKey = "UseLogs";

    // True only when the stored int "UseLogs" equals 1 (false when no app instance runs).
    static bool UseLogs();
    // Shows the short toast "Logs Enabled", stores 1 under "UseLogs" and saves the store at once.
    static void EnableLogs();
};

}  // namespace Monetization::Runtime::Utilities

namespace Monetization::Runtime {
using Utilities::MonetizationConstants;
}
