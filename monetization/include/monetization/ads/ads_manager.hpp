#pragma once
// The coordinator of advertising: it answers every ad request of the game (through the services
// facade) from the first started network with an ad ready, paces interstitials and app-open ads on
// the game clock and remembers whether banners and the MREC are wanted. Until the networks have
// started there is no network to serve: the Has... queries answer false, shows do nothing, and a
// rewarded request shows a toast. Requests are recorded in the trace (kind "ad_request": format,
// action, placement).
#include <functional>
#include <string>

#include "engine/core/process.hpp"
#include "monetization/configurations/ad_units_configuration.hpp"

namespace Monetization::Runtime::Ads {

class AdsManager {
public:
    AdsManager() = delete;

    // Starts the networks with the ad units of the configuration; once per run (the bootstrap).
    static void Initialize(const Configurations::AdUnitsConfiguration& adUnits);
    // Whether an app-open ad loaded in this run may show as soon as it has loaded.
    static void ShowAppOpenOnLoad(bool value);

    static void ShowBanner();
    static void HideBanner();
    static void DestroyBanner();
    static void ShowMRec();
    static void HideMRec();
    static void DestroyMRec();
    // Saves and hides the wanted banners and MREC around an app-open ad; resumes them after.
    static void HideAllBanners();
    static void ResumeAllBanners();

    static bool HasInterstitial();
    static void ShowInterstitial(const std::string& placementName);
    // InterstitialTimer = now + the remote NextInterstitialDelay.
    static void ExtendInterstitialTime();
    static bool HasRewardedAd();
    static void ShowRewarded(const std::string& placementName, std::function<void()> UserReward);
    // AppOpenTimer = now + NextAppOpenDelay.
    static void ExtendAppOpenTime();
    // On return from pause: when due, moves the timer on and shows an app-open ad if one is ready.
    static void ShowAppOpen();

    // True when the game clock is strictly past InterstitialTimer (logs the time left).
    static bool ReadyForNextInterstitial();

    static bool BannerStatus() { return bannerStatus_.get(); }
    static bool MRecStatus() { return mrecStatus_.get(); }
    static float InterstitialTimer() { return interstitialTimer_.get(); }
    static float AppOpenTimer() { return appOpenTimer_.get(); }
    static constexpr int NextAppOpenDelay = 5;

private:
    static void DelayInterstitialAndAppOpenTime();
    static inline engine::ProcessStatic<bool> bannerStatus_{"AdsManager.BannerStatus", false};
    static inline engine::ProcessStatic<bool> mrecStatus_{"AdsManager.MRecStatus", false};
    static inline engine::ProcessStatic<bool> bannerWasActive_{"AdsManager.BannerWasActive", false};
    static inline engine::ProcessStatic<bool> mrecWasActive_{"AdsManager.MRecWasActive", false};
    static inline engine::ProcessStatic<float> interstitialTimer_{"AdsManager.InterstitialTimer", 0.0f};
    static inline engine::ProcessStatic<float> appOpenTimer_{"AdsManager.AppOpenTimer", 3.0f};
};

}  // namespace Monetization::Runtime::Ads
