#pragma once
// The coordinator of advertising: it builds and starts the networks (AppLovin MAX first, AdMob
// second), answers every ad request of the game (through the services facade) from the first
// started network with an ad ready, paces interstitials and app-open ads on the game clock,
// orders banners by priority and remembers whether banners and the MREC are wanted. Before
// Initialize there is no network to serve: the Has... queries answer false, shows do nothing, and
// a rewarded request shows a toast. Main thread only: the adapters move every network event to
// the main thread before they call in. Requests are recorded in the trace (kind "ad_request":
// format, action, placement).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/process.hpp"
#include "monetization/ads/ad_network_controller.hpp"
#include "monetization/ads/app_open_ad_unit.hpp"
#include "monetization/ads/banner_ad_unit.hpp"
#include "monetization/configurations/ad_units_configuration.hpp"

namespace Monetization::Runtime::Ads {

class AdsManager {
public:
    AdsManager() = delete;

    // Builds both networks and starts them; once per run.
    static void Initialize(const Configurations::AdUnitsConfiguration& adUnits);

    static void ShowBanner();
    static void HideBanner();
    static void DestroyBanner();
    // Hides every configured banner of the started networks except `ignoreBanner`.
    static void HideAllBannersExcept(BannerAdUnit* ignoreBanner);
    static void ShowMRec();
    static void HideMRec();
    static void DestroyMRec();
    // Saves and hides the wanted banners and MREC around an app-open ad; resumes them after. A
    // second hide before the resume (another network's app-open attempt) keeps what the first
    // saved, adding only what the game asked for meanwhile.
    static void HideAllBanners();
    static void ResumeAllBanners();
    // True from HideAllBanners until ResumeAllBanners when banners were wanted before the hide:
    // a banner that finishes loading meanwhile is held for the resume rather than dropped.
    static bool BannersHeldForAppOpen() { return bannersHidden_.get() && bannerWasActive_.get(); }

    static bool HasInterstitial();
    static void ShowInterstitial(const std::string& placementName);
    // InterstitialTimer = now + the remote NextInterstitialDelay.
    static void ExtendInterstitialTime();
    static bool HasRewardedAd();
    static void ShowRewarded(const std::string& placementName, std::function<void()> UserReward);
    // Sets every app-open unit's show-on-load flag (not in the first session, not without consent).
    static void ShowAppOpenOnLoad(bool value);
    // Asked by an app-open unit whose load has completed: true when its show-on-load flag was set
    // and it should show "on_first_load" now. One on-load ad per launch: the flag of every unit
    // clears here, and none shows while another full-screen ad is up.
    static bool ClaimAppOpenOnLoad(const AppOpenAdUnit& unit);
    // AppOpenTimer = now + NextAppOpenDelay.
    static void ExtendAppOpenTime();
    // On return from pause: when due, moves the timer on and shows an app-open ad if one is ready.
    static void ShowAppOpen();

    // A full-screen ad (interstitial, rewarded, app-open) handed to a network is on screen until
    // its network reports it closed (or failed to show). The app resumes when such an ad closes,
    // and that resume must not put an app-open ad straight over the game: ShowAppOpen does nothing
    // meanwhile, and the close moves the app-open timer on. The app-open units report their own
    // shows; the manager marks the interstitial and rewarded ones it hands out.
    static bool FullScreenAdShowing() { return fullScreenShowing_.get(); }
    static void OnFullScreenAdShowing() { fullScreenShowing_ = true; }
    static void OnFullScreenAdClosed();

    // True when the game clock is strictly past InterstitialTimer (logs the time left).
    static bool ReadyForNextInterstitial();

    static bool TestAds() { return testAds_.get(); }
    static bool BannerStatus() { return bannerStatus_.get(); }
    static bool MRecStatus() { return mrecStatus_.get(); }
    static bool BannerWasActive() { return bannerWasActive_.get(); }
    static bool MRecWasActive() { return mrecWasActive_.get(); }
    static bool FirstInterstitialSent() { return flag_.get(); }
    // The last revenue record an adapter reported (for the ad inspector).
    static const std::string& LastRevenue() { return lastRevenue_.get(); }
    static void NoteRevenue(std::string record) { lastRevenue_ = std::move(record); }
    static float InterstitialTimer() { return interstitialTimer_.get(); }
    static float AppOpenTimer() { return appOpenTimer_.get(); }
    static constexpr int NextAppOpenDelay = 5;
    // The networks in serving order (MAX, AdMob); empty before Initialize.
    static const std::vector<std::shared_ptr<AdNetworkController>>& Networks() { return adNetworks_.get(); }
    // The AdMob test set that replaces the configured AdMob entry in test mode.
    static Configurations::AdUnitsConfiguration::AdNetworkInfo AdmobTestSet();

private:
    static void SetBannersPosition(const Configurations::AdUnitsConfiguration::BannerInfo& bannerInfo);
    static void DelayInterstitialAndAppOpenTime();
    static std::vector<BannerAdUnit*> GatherBanners();

    static inline engine::ProcessStatic<bool> testAds_{"AdsManager.TestAds", false};
    static inline engine::ProcessStatic<bool> bannerStatus_{"AdsManager.BannerStatus", false};
    static inline engine::ProcessStatic<bool> mrecStatus_{"AdsManager.MRecStatus", false};
    static inline engine::ProcessStatic<bool> bannerWasActive_{"AdsManager.BannerWasActive", false};
    static inline engine::ProcessStatic<bool> mrecWasActive_{"AdsManager.MRecWasActive", false};
    static inline engine::ProcessStatic<bool> bannersHidden_{"AdsManager.bannersHidden", false};
    static inline engine::ProcessStatic<std::vector<std::shared_ptr<AdNetworkController>>> adNetworks_{
        "AdsManager.adNetworks", {}};
    static inline engine::ProcessStatic<bool> flag_{"AdsManager.flag", false};
    static inline engine::ProcessStatic<std::string> lastRevenue_{"AdsManager.lastRevenue", ""};
    static inline engine::ProcessStatic<bool> fullScreenShowing_{"AdsManager.fullScreenShowing", false};
    // The player touched the game before the networks were built: the on-load ad stays off.
    static inline engine::ProcessStatic<bool> onLoadCancelledEarly_{"AdsManager.onLoadCancelledEarly", false};
    static inline engine::ProcessStatic<float> interstitialTimer_{"AdsManager.InterstitialTimer", 0.0f};
    static inline engine::ProcessStatic<float> appOpenTimer_{"AdsManager.AppOpenTimer", 3.0f};
};

}  // namespace Monetization::Runtime::Ads
