#pragma once
// What both fake ad networks share: their names in a sandbox profile, the network a profile says
// served an ad, and how long the ad screen counts down.
#include <string>

#include "clients/sandbox/sandbox.hpp"

namespace clients::sandbox {

inline constexpr const char* kAdmob = "admob";
inline constexpr const char* kMax = "max";

inline double countdownOf(const SandboxHub& hub, const std::string& format) {
    const char* key = format == "Rewarded" ? "rewardedCountdown" : "countdown";
    return hub.delay("ads", key, format == "Rewarded" ? 5.0 : 3.0);
}

inline std::string servedBy(const SandboxHub& hub, const char* vendor) {
    nlohmann::json v = hub.setting(vendor, "networkName", vendor == std::string(kMax) ? "AppLovin" : "AdMob");
    return v.is_string() ? v.get<std::string>() : std::string(vendor);
}

}  // namespace clients::sandbox
