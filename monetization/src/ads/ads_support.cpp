/*
 * Gives the ads code the remote interstitial delay, Android toasts and the world's unscaled clock.
 */
#include "ads_support.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/platform/java_bridge.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/utilities/mobile_toast.hpp"

namespace Monetization::Runtime::Ads::detail {

int NextInterstitialDelay() { return RemoteConfig::RemoteConfigManager::Configuration().NextInterstitialDelay; }

void ShowToast(std::string_view message, bool isLong) {
    // A Java exception ends here as a log line, so a toast that fails does not break off the ad
    // request that wanted it.
    try {
        Utilities::MobileToast::Show(message, isLong);
    } catch (const engine::JavaException& e) {
        engine::logError(std::string("Toast failed: ") + e.what());
    }
}

}  // namespace Monetization::Runtime::Ads::detail

#include "engine/world/world.hpp"

double Monetization::Runtime::Ads::detail::UnscaledNow() {
    auto* w = engine::World::current();
    return w ? w->time().unscaledTime : 0.0;
}
