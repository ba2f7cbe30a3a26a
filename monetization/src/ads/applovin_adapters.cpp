/*
 * Adapts the AppLovin MAX SDK to the game's interstitial, rewarded, app-open, banner and MREC
 * units. A unit receives its identifier, registers its listeners and then loads; full-screen units
 * load again once their ad is hidden, while banner and MREC are created once and refreshed by the
 * SDK. Ad events pass through OnMain, so unit state and manager calls stay on the main thread.
 * Units report closes, clicks and revenue to AdsManager, which keeps the timers and the wishes for
 * banner and MREC.
 */
#include "monetization/ads/applovin_adapters.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ads_support.hpp"
#include "clients/client_set.hpp"
#include "engine/platform/host.hpp"
#include "engine/world/world.hpp"
#include "monetization/ads/ad_placement.hpp"
#include "monetization/ads/ad_platforms.hpp"
#include "monetization/ads/ad_revenue_info.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/analytics/analytics_manager.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/utilities/delayed_action_manager.hpp"
#include "monetization/utilities/monetization_constants.hpp"

namespace Monetization::Runtime::Ads {

namespace max = clients::max;
using detail::OnMain;
using Logger::Message;
using Logger::Tag;

namespace {

// Fetched anew for each call and null when there is no MAX client, so every use has to check it
// first.
std::shared_ptr<max::MaxSdk> client() { return clients::Clients().max; }

max::BannerPosition positionOf(BannerPosition p) {
    switch (p) {
        case BannerPosition::Top:
            return max::BannerPosition::TopCenter;
        case BannerPosition::TopLeft:
            return max::BannerPosition::TopLeft;
        case BannerPosition::TopRight:
            return max::BannerPosition::TopRight;
        case BannerPosition::Bottom:
            return max::BannerPosition::BottomCenter;
        case BannerPosition::BottomLeft:
            return max::BannerPosition::BottomLeft;
        case BannerPosition::BottomRight:
            return max::BannerPosition::BottomRight;
        case BannerPosition::Center:
            return max::BannerPosition::Centered;
    }
    // Reached only by a value outside the named cases, which is treated as Bottom.
    return max::BannerPosition::BottomCenter;
}

// One record feeds both the manager and analytics, so the two cannot disagree on an amount. The
// currency is always given as USD. Banner and MREC have no placement name and pass a fixed word
// instead.
void reportRevenue(AdFormat format, const max::AdInfo& info, const std::string& placement) {
    const AdRevenueInfo record(format, AdPlatforms::APPLOVIN, info.networkName, info.adUnitIdentifier, "USD",
                               info.revenue, placement);
    AdsManager::NoteRevenue(record.ToString());
    Analytics::AnalyticsManager::ReportAdRevenue(record);
}

// Without a world this gives 0, which counts as a small device in the start-up check.
int memoryMb() {
    auto* w = engine::World::current();
    return w ? w->host().systemMemorySizeMb() : 0;
}

}  // namespace

// ---- start-up -------------------------------------------------------------------------------------

void AdNetworkAppLovin::Initialize(const std::string& /*appID*/, std::function<void()> onInitialized) {
    // Leaving here never calls onInitialized, so the MAX controller stays unstarted and the
    // manager turns to AdMob alone. The limit is included: 2048 is refused, 2049 is not.
    if (RemoteConfig::RemoteConfigManager::Configuration().DisableMaxOn2GBDevices && memoryMb() <= 2048) {
        Message::LogWarning(Tag::Applovin,
                            "Failed to initialize MAX because 2GB devices are disabled via remote config!");
        return;
    }
    callback = std::move(onInitialized);
    Message::Log(Tag::Applovin, "Initializing...");
    auto sdk = client();
    if (!sdk) {
        Message::LogWarning(Tag::Applovin, "No MAX client in this build");
        return;
    }
    // The test device and the settings below are given before initializeSdk, so that they already
    // hold when the SDK starts.
    if (AdsManager::TestAds())
        if (auto id = MonetizationConstants::GetAdvertisingID()) sdk->setTestDeviceAdvertisingIdentifiers({*id});
    // A copy for the SDK's closure, so the start report does not depend on this object still
    // existing.
    std::function<void()> cb = callback;
    // The SDK now calls back on threads of its own, which is why the start report below is
    // enqueued and the listeners are wrapped in OnMain.
    sdk->setInvokeEventsOnMainThread(false);
    sdk->setVerboseLogging(MonetizationConstants::UseLogs());
    sdk->initializeSdk([cb](const max::SdkConfiguration&) {
        // The callback hands out identifiers and starts the first loads, work that belongs on the
        // main thread.
        Utilities::ThreadDispatcher::Enqueue([cb] {
            if (cb) cb();
            Message::Log(Tag::Applovin, "Successfully Initialized");
        });
    });
}

// ---- interstitial -------------------------------------------------------------------------------

void ApplovinInterstitial::Initialize(const std::string& id) {
    adUnitId = id;
    // Without an identifier no listener is set and nothing loads. The load, has and show methods
    // repeat this check, so such a unit stays idle.
    if (IsAdUnitEmpty()) return;
    // Listeners come before the first load, or its result could arrive with nobody to hear it.
    ListenEvents();
    LoadInterstitial();
}

// The unit must be owned by a shared_ptr, since shared_from_this throws otherwise. OnMain keeps
// only a weak pointer, so the listener held by the SDK does not keep the unit alive.
void ApplovinInterstitial::ListenEvents() {
    auto sdk = client();
    if (!sdk) return;
    auto self = shared_from_this();
    max::AdListener l;
    l.onAdLoaded = OnMain(self, [](ApplovinInterstitial& u, const std::string&, const max::AdInfo&) {
        // A success ends the series of failures, so the next one starts again at the shortest
        // wait.
        u.retryAttempt = 0;
        u.retryDue_ = -1;
    });
    l.onAdLoadFailed = OnMain(self, [](ApplovinInterstitial& u, const std::string&, const max::ErrorInfo&) {
        u.retryAttempt += 1;
        // The wait doubles with each failure in a row and stops growing at the sixth: attempt 1
        // waits 2 seconds, attempt 3 waits 8, and attempts 6 and 7 both wait 64.
        const float delay = static_cast<float>(std::pow(2.0, std::min(6, u.retryAttempt)));
        // Kept so NextRetryIn can report the countdown; the delayed action below does the actual
        // waiting. A value of -1 means that no retry is pending.
        u.retryDue_ = detail::UnscaledNow() + delay;
        // The delayed action can outlive the unit, so it too holds only a weak pointer.
        std::weak_ptr<ApplovinInterstitial> weak = u.shared_from_this();
        Utilities::DelayedActionManager::Add(
            [weak] {
                if (auto s = weak.lock()) {
                    s->retryDue_ = -1;
                    s->LoadInterstitial();
                }
            },
            delay, true);
    });
    l.onAdHidden = OnMain(self, [](ApplovinInterstitial& u, const std::string&, const max::AdInfo&) {
        // The close is reported first, which restarts the app-open wait; then the next ad is
        // fetched, because a shown one is spent.
        AdsManager::OnFullScreenAdClosed();
        u.LoadInterstitial();
    });
    l.onAdDisplayFailed = OnMain(self, [](ApplovinInterstitial&, const std::string&, const max::ErrorInfo&,
                                          const max::AdInfo&) { AdsManager::OnFullScreenAdClosed(); });
    l.onAdRevenuePaid = OnMain(self, [](ApplovinInterstitial& u, const std::string&, const max::AdInfo& info) {
        reportRevenue(AdFormat::Interstitial, info, u.placementName);
    });
    sdk->setListener(max::AdFormat::Interstitial, l);
}

// Gives 0 both when no retry is pending and when one is overdue. Due at 108 with the clock at
// 105.5, it returns 2.5.
double ApplovinInterstitial::NextRetryIn() const {
    return retryDue_ < 0 ? 0.0 : std::max(0.0, retryDue_ - detail::UnscaledNow());
}

void ApplovinInterstitial::LoadInterstitial() {
    auto sdk = client();
    if (IsAdUnitEmpty() || !sdk) return;
    sdk->loadAd(max::AdFormat::Interstitial, adUnitId);
}

bool ApplovinInterstitial::HasInterstitial(bool doRequest) {
    auto sdk = client();
    if (IsAdUnitEmpty() || !sdk) return false;
    const bool ready = sdk->isAdReady(max::AdFormat::Interstitial, adUnitId);
    // The load asked for here serves a later call; this one still answers false.
    if (!ready && doRequest) LoadInterstitial();
    return ready;
}

void ApplovinInterstitial::ShowInterstitial(const std::string& placement) {
    auto sdk = client();
    if (IsAdUnitEmpty() || !sdk) return;
    // Stored because the revenue event arrives after the show and reads the placement from the
    // unit.
    placementName = placement;
    sdk->showAd(max::AdFormat::Interstitial, adUnitId, placement);
}

// ---- rewarded -----------------------------------------------------------------------------------

void ApplovinRewarded::Initialize(const std::string& id) {
    adUnitId = id;
    if (IsAdUnitEmpty()) return;
    ListenEvents();
    LoadRewarded();
}

void ApplovinRewarded::ListenEvents() {
    auto sdk = client();
    if (!sdk) return;
    auto self = shared_from_this();
    max::AdListener l;
    l.onAdHidden = OnMain(self, [](ApplovinRewarded& u, const std::string&, const max::AdInfo&) {
        AdsManager::OnFullScreenAdClosed();
        u.LoadRewarded();
    });
    l.onAdDisplayFailed = OnMain(self, [](ApplovinRewarded&, const std::string&, const max::ErrorInfo&,
                                          const max::AdInfo&) { AdsManager::OnFullScreenAdClosed(); });
    l.onAdLoadFailed = OnMain(self, [](ApplovinRewarded& u, const std::string&, const max::ErrorInfo&) {
        // Allows a single retry, 2 seconds after a failure, until HasRewarded next finds an ad
        // ready and grants a new one. If the retry fails as well, this handler stops, and the next
        // load comes from a HasRewarded call with doRequest.
        if (!u.requestAdOnFail) return;
        u.requestAdOnFail = false;
        std::weak_ptr<ApplovinRewarded> weak = u.shared_from_this();
        Utilities::DelayedActionManager::Add(
            [weak] {
                if (auto s = weak.lock()) s->LoadRewarded();
            },
            2.0f, true);
    });
    l.onAdRevenuePaid = OnMain(self, [](ApplovinRewarded& u, const std::string&, const max::AdInfo& info) {
        reportRevenue(AdFormat::Rewarded, info, u.placementName);
    });
    // Taken when it runs: a show pays out at most once.
    l.onAdReceivedReward =
        OnMain(self, [](ApplovinRewarded& u, const std::string&, const max::Reward&, const max::AdInfo&) {
            // Taken out before it runs, so a callback that starts another rewarded show can store
            // its own without having it wiped afterwards.
            auto reward = std::move(u.onRewardComplete);
            // A moved-from std::function has no guaranteed state, so it is emptied explicitly.
            u.onRewardComplete = nullptr;
            if (reward) reward();
        });
    sdk->setListener(max::AdFormat::Rewarded, l);
}

void ApplovinRewarded::LoadRewarded() {
    auto sdk = client();
    if (IsAdUnitEmpty() || !sdk) return;
    sdk->loadAd(max::AdFormat::Rewarded, adUnitId);
}

bool ApplovinRewarded::HasRewarded(bool doRequest) {
    auto sdk = client();
    if (IsAdUnitEmpty() || !sdk) return false;
    if (sdk->isAdReady(max::AdFormat::Rewarded, adUnitId)) {
        // A ready ad proves that loading works again, so the one retry after a failure is granted
        // anew. This happens with doRequest false as well.
        requestAdOnFail = true;
        return true;
    }
    if (doRequest) LoadRewarded();
    return false;
}

void ApplovinRewarded::ShowRewarded(const std::string& placement, std::function<void()> onRewardedCallback) {
    auto sdk = client();
    if (IsAdUnitEmpty() || !sdk) return;
    placementName = placement;
    // Replaces any callback still waiting from an earlier show, so a reward event pays out the
    // latest one.
    onRewardComplete = std::move(onRewardedCallback);
    sdk->showAd(max::AdFormat::Rewarded, adUnitId, placement);
}

// ---- app-open -----------------------------------------------------------------------------------

void ApplovinAppopen::Initialize(const std::string& id) {
    adUnitId = id;
    if (IsAdUnitEmpty()) return;
    ListenEvents();
    LoadAppOpen();
}

void ApplovinAppopen::ListenEvents() {
    auto sdk = client();
    if (!sdk) return;
    auto self = shared_from_this();
    max::AdListener l;
    l.onAdLoaded = OnMain(self, [](ApplovinAppopen& u, const std::string&, const max::AdInfo&) {
        // Most loads only stock up. The ad shows at once only if the on-load wish is still open
        // and no other full-screen ad is up.
        if (AdsManager::ClaimAppOpenOnLoad(u)) u.ShowAppOpen("on_first_load");
    });
    l.onAdHidden = OnMain(self, [](ApplovinAppopen& u, const std::string&, const max::AdInfo&) {
        AdsManager::ResumeAllBanners();
        AdsManager::OnFullScreenAdClosed();
        // Has to be cleared before the load below, since LoadAppOpen returns at once while an ad
        // is marked visible.
        u.isAppOpenVisible = false;
        u.LoadAppOpen();
    });
    // The ad never came up: the banners hidden for it come back and app-open ads may show again.
    l.onAdDisplayFailed =
        OnMain(self, [](ApplovinAppopen& u, const std::string&, const max::ErrorInfo&, const max::AdInfo&) {
            u.isAppOpenVisible = false;
            AdsManager::ResumeAllBanners();
            AdsManager::OnFullScreenAdClosed();
        });
    // Set when the SDK says the ad is on screen, not when it was asked to show it.
    l.onAdDisplayed =
        OnMain(self, [](ApplovinAppopen& u, const std::string&, const max::AdInfo&) { u.isAppOpenVisible = true; });
    l.onAdRevenuePaid = OnMain(self, [](ApplovinAppopen& u, const std::string&, const max::AdInfo& info) {
        reportRevenue(AdFormat::AppOpen, info, u.placementName);
    });
    sdk->setListener(max::AdFormat::AppOpen, l);
}

void ApplovinAppopen::LoadAppOpen() {
    auto sdk = client();
    if (IsAdUnitEmpty() || !sdk || isAppOpenVisible) return;
    sdk->loadAd(max::AdFormat::AppOpen, adUnitId);
}

// Answers false while an ad is on screen, so the manager cannot pick this unit a second time. As
// with interstitials, doRequest only prepares an ad for later.
bool ApplovinAppopen::HasAppOpen(bool doRequest) {
    auto sdk = client();
    if (IsAdUnitEmpty() || !sdk || isAppOpenVisible) return false;
    const bool ready = sdk->isAdReady(max::AdFormat::AppOpen, adUnitId);
    if (!ready && doRequest) LoadAppOpen();
    return ready;
}

void ApplovinAppopen::ShowAppOpen(const std::string& placement) {
    auto sdk = client();
    if (IsAdUnitEmpty() || !sdk) return;
    placementName = placement;
    // Placed after the early return above: with no client there would be no hidden or failed event
    // to bring the banners back. HideAllBanners saves the wishes that those two handlers restore.
    AdsManager::OnFullScreenAdShowing();
    AdsManager::HideAllBanners();
    sdk->showAd(max::AdFormat::AppOpen, adUnitId, placement);
}

// ---- banner -------------------------------------------------------------------------------------

void ApplovinBanner::Initialize(const std::string& id) {
    adUnitId = id;
    if (IsAdUnitEmpty()) return;
    // The manager sorts upwards, so a unit with a lower number would go ahead of this one.
    bannerPriority = 1;
    ListenEvents();
    LoadBanner();
}

void ApplovinBanner::ListenEvents() {
    auto sdk = client();
    if (!sdk) return;
    auto self = shared_from_this();
    max::AdListener l;
    l.onAdLoaded = OnMain(self, [](ApplovinBanner& u, const std::string&, const max::AdInfo&) {
        u.isLoaded = true;
        Message::Log(Tag::Applovin, "BANNER IS LOADED");
        // If the game gave up the banner while it was loading, it is kept hidden. If it is wanted
        // and has the top place, it shows itself and clears away the banner that filled in. A
        // wanted banner of lower rank does nothing here and leaves the choice to
        // AdsManager::ShowBanner.
        if (!u.bannerStatus) {
            u.HideBanner();
        } else if (u.IsTopPriority) {
            u.ShowBanner();
            AdsManager::HideAllBannersExcept(&u);
        }
    });
    l.onAdLoadFailed = OnMain(self, [](ApplovinBanner& u, const std::string&, const max::ErrorInfo& e) {
        u.isLoaded = false;
        Message::LogError(Tag::Applovin, "BANNER FAILED TO LOAD : " + e.message);
        // A wanted banner sends the choice back to the manager, so another network can fill the
        // space. With isLoaded already false this unit is not picked, and since it is already
        // created, no second creation follows.
        if (u.bannerStatus)
            AdsManager::ShowBanner();
        else
            u.HideBanner();
    });
    l.onAdRevenuePaid = OnMain(self, [](ApplovinBanner&, const std::string&, const max::AdInfo& info) {
        reportRevenue(AdFormat::Banner, info, "adaptive");
    });
    l.onAdClicked =
        OnMain(self, [](ApplovinBanner&, const std::string&, const max::AdInfo&) { AdsManager::ExtendAppOpenTime(); });
    sdk->setListener(max::AdFormat::Banner, l);
}

bool ApplovinBanner::HasBanner() {
    if (IsAdUnitEmpty()) return false;
    // Asking counts as wanting: a banner that finishes loading later sees this mark and may show
    // itself. A mere check on readiness should not use this method.
    bannerStatus = true;
    // A banner that exists answers by its load state. One that does not is created below and
    // answers false until its ad has arrived.
    if (isCreated) return isLoaded;
    LoadBanner();
    return false;
}

// Creates the banner once; after that the SDK's auto-refresh brings new ads. Until DestroyBanner
// clears isCreated, further calls do nothing.
void ApplovinBanner::LoadBanner() {
    auto sdk = client();
    if (IsAdUnitEmpty() || isCreated || !sdk) return;
    sdk->createBanner(adUnitId, positionOf(bannerInfo.BannerPosition));
    // A simple banner gets a fixed width of 320 and an adaptive one is left to the SDK's sizing.
    // Other sizes get neither setting.
    if (bannerInfo.bannerSize == BannerSize::Simple_320x50)
        sdk->setBannerWidth(adUnitId, 320);
    else if (bannerInfo.bannerSize == BannerSize::Adaptive)
        sdk->setBannerExtraParameter(adUnitId, "adaptive_banner", "true");
    sdk->startBannerAutoRefresh(adUnitId);
    const auto& names = engine::EnumNames<BannerSize>::names;
    // A size with no entry in the name table is logged as its number instead of reading past the
    // table.
    const int i = static_cast<int>(bannerInfo.bannerSize);
    Message::Log(Tag::Applovin, std::string("BANNER IS LOADING, SIZE : ") +
                                    (i >= 0 && i < static_cast<int>(std::size(names)) ? names[i] : std::to_string(i)));
    isCreated = true;
}

void ApplovinBanner::ShowBanner() {
    bannerStatus = true;
    if (auto sdk = client(); sdk && !IsAdUnitEmpty()) sdk->showBanner(adUnitId);
}

// Only hides: the banner stays created and can be shown again without a new one. The cleared wish
// also keeps a load still under way from showing it.
void ApplovinBanner::HideBanner() {
    bannerStatus = false;
    if (auto sdk = client(); sdk && isCreated) sdk->hideBanner(adUnitId);
}

void ApplovinBanner::DestroyBanner() {
    // Has to come before isCreated is cleared, which is what tells whether there is anything to
    // destroy.
    if (auto sdk = client(); sdk && isCreated) sdk->destroyBanner(adUnitId);
    bannerStatus = false;
    isCreated = false;
}

// ---- MREC ---------------------------------------------------------------------------------------

void ApplovinMRec::Initialize(const std::string& id) {
    adUnitId = id;
    if (IsAdUnitEmpty()) return;
    ListenEvents();
    LoadMRec();
}

void ApplovinMRec::ListenEvents() {
    auto sdk = client();
    if (!sdk) return;
    auto self = shared_from_this();
    max::AdListener l;
    l.onAdLoaded = OnMain(self, [](ApplovinMRec& u, const std::string&, const max::AdInfo&) {
        u.isLoaded = true;
        // Unlike the banner, this unit keeps no wish of its own and reads the manager's. That is
        // how a ShowMRec call that found nothing ready is made good once the ad arrives.
        if (AdsManager::MRecStatus())
            u.ShowMRec();
        else
            u.HideMRec();
    });
    l.onAdLoadFailed = OnMain(self, [](ApplovinMRec& u, const std::string&, const max::ErrorInfo&) {
        u.isLoaded = false;
        u.HideMRec();
    });
    l.onAdRevenuePaid = OnMain(self, [](ApplovinMRec&, const std::string&, const max::AdInfo& info) {
        reportRevenue(AdFormat::MRec, info, "none");
    });
    l.onAdClicked =
        OnMain(self, [](ApplovinMRec&, const std::string&, const max::AdInfo&) { AdsManager::ExtendAppOpenTime(); });
    sdk->setListener(max::AdFormat::MRec, l);
}

// Leaves the wish untouched, unlike HasBanner. The first call creates the MREC and answers false;
// later calls follow its load state.
bool ApplovinMRec::HasMRec() {
    if (IsAdUnitEmpty()) return false;
    if (isCreated) return isLoaded;
    LoadMRec();
    return false;
}

void ApplovinMRec::LoadMRec() {
    auto sdk = client();
    if (IsAdUnitEmpty() || isCreated || !sdk) return;
    // Remembered so ShowMRec can tell whether the place has changed since.
    placedAt = PlaceNow();
    sdk->createMRec(adUnitId, placedAt.x, placedAt.y);
    sdk->startMRecAutoRefresh(adUnitId);
    isCreated = true;
}

clients::ad_layout::DpPoint ApplovinMRec::PlaceNow() {
    // The configured place where it fits the screen, clear of the banner and the buttons on screen.
    if (engine::World* w = engine::World::current())
        return clients::ad_layout::toScreenDp(Placement::MRec(*w), Placement::Screen(*w));
    // Without a world there is no screen to measure, so the fixed default place is used.
    return {clients::ad_layout::kMrecXDp, clients::ad_layout::kMrecYDp};
}

void ApplovinMRec::ShowMRec() {
    auto sdk = client();
    if (!sdk || IsAdUnitEmpty()) return;
    // Made long before, it moves off the panel it is shown with now.
    if (isCreated) {
        const clients::ad_layout::DpPoint at = PlaceNow();
        // Moves of up to half a dp on both axes are ignored, which saves SDK calls for rounding
        // differences: from 100.0 to 100.4 nothing happens, to 100.6 the MREC moves. The new place
        // is stored so that the next show compares with it.
        if (std::fabs(at.x - placedAt.x) > 0.5f || std::fabs(at.y - placedAt.y) > 0.5f) {
            placedAt = at;
            sdk->updateMRecPosition(adUnitId, at.x, at.y);
        }
    }
    sdk->showMRec(adUnitId);
}

void ApplovinMRec::HideMRec() {
    if (auto sdk = client(); sdk && isCreated) sdk->hideMRec(adUnitId);
}

void ApplovinMRec::DestroyMRec() {
    if (auto sdk = client(); sdk && isCreated) {
        // The refresh is stopped while the MREC still exists, before it is destroyed.
        sdk->stopMRecAutoRefresh(adUnitId);
        sdk->destroyMRec(adUnitId);
    }
    // Cleared together with isCreated, so a newly created MREC does not pass for loaded before its
    // own ad has arrived.
    isLoaded = false;
    isCreated = false;
}

}  // namespace Monetization::Runtime::Ads

// ---- what the ad inspector shows ---------------------------------------------------------------

namespace Monetization::Runtime::Ads {

namespace {
// Reads "loading or waiting" whenever an identifier is set but no ad is ready, which includes
// having no client at all.
std::string maxState(const std::string& id, max::AdFormat format) {
    if (id.empty()) return "not configured";
    auto sdk = client();
    if (sdk && sdk->isAdReady(format, id)) return "ready";
    return "loading or waiting";
}
}  // namespace

std::string ApplovinInterstitial::InspectorState() const {
    std::string s = maxState(adUnitId, max::AdFormat::Interstitial);
    // The count stays until a load succeeds. Attempt 3 with 2.5 seconds to go adds ", retry 3,
    // next in 2.5 s"; while the retried load is under way the time reads 0.0.
    if (retryAttempt > 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, ", retry %d, next in %.1f s", retryAttempt, NextRetryIn());
        s += buf;
    }
    return s;
}
std::string ApplovinRewarded::InspectorState() const {
    // The suffix appears after a failed load has spent the one retry, and goes once HasRewarded
    // finds an ad ready.
    return maxState(adUnitId, max::AdFormat::Rewarded) + (requestAdOnFail ? "" : ", retry used");
}
std::string ApplovinAppopen::InspectorState() const {
    return isAppOpenVisible ? "showing" : maxState(adUnitId, max::AdFormat::AppOpen);
}
std::string ApplovinBanner::InspectorState() const {
    if (IsAdUnitEmpty()) return "not configured";
    if (!isCreated) return "not created";
    // The second part is the unit's own wish: "loading, wanted" means that the banner will show
    // itself after loading if it has the top place.
    return std::string(isLoaded ? "loaded" : "loading") + (bannerStatus ? ", wanted" : ", hidden");
}
// No wish is printed here, since for the MREC only the manager keeps one.
std::string ApplovinMRec::InspectorState() const {
    if (IsAdUnitEmpty()) return "not configured";
    if (!isCreated) return "not created";
    return isLoaded ? "loaded" : "loading";
}

}  // namespace Monetization::Runtime::Ads
