/*
 * Drives AdMob's interstitial, rewarded, app-open and banner ads on behalf of AdsManager. A
 * full-screen unit requests an ad on Initialize, holds one ad object at a time and requests the
 * next when that ad is dismissed; a banner unit loads when HasBanner is asked and has nothing to
 * offer. Client events pass through OnMain, which hands the unit to the handler, so unit state
 * changes on the main thread. Paid events from every unit end in one revenue report, and the last
 * part describes each unit's state for the ad inspector.
 */
#include "monetization/ads/admob_adapters.hpp"

#include "ads_support.hpp"
#include "clients/client_set.hpp"
#include "monetization/ads/ad_platforms.hpp"
#include "monetization/ads/ad_revenue_info.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/analytics/analytics_manager.hpp"
#include "monetization/configurations/monetization_preferences.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/utilities/delayed_action_manager.hpp"
#include "monetization/utilities/monetization_constants.hpp"

namespace Monetization::Runtime::Ads {

namespace gma = clients::gma;
using detail::OnMain;
using Logger::Message;
using Logger::Tag;

namespace {

// May be null. Each caller checks for that: network start-up warns and returns, and the load
// methods return without a request.
std::shared_ptr<gma::MobileAds> client() { return clients::Clients().mobileAds; }

gma::AdPosition positionOf(BannerPosition p) {
    switch (p) {
        case BannerPosition::Top:
            return gma::AdPosition::Top;
        case BannerPosition::TopLeft:
            return gma::AdPosition::TopLeft;
        case BannerPosition::TopRight:
            return gma::AdPosition::TopRight;
        case BannerPosition::Bottom:
            return gma::AdPosition::Bottom;
        case BannerPosition::BottomLeft:
            return gma::AdPosition::BottomLeft;
        case BannerPosition::BottomRight:
            return gma::AdPosition::BottomRight;
        case BannerPosition::Center:
            return gma::AdPosition::Center;
    }
    // Reached by a value that no case above lists.
    return gma::AdPosition::Bottom;
}

void reportRevenue(AdFormat format, const std::string& unitId, const std::optional<gma::AdValue>& value,
                   const std::string& placement) {
    // A paid event without a value carries nothing to report.
    if (!value) return;
    // The amount arrives in micros, millionths of a currency unit: 20,000 micros stand for 0.02.
    const AdRevenueInfo record(format, AdPlatforms::ADMOB, "Admob_Native", unitId, "USD",
                               AdRevenueInfo::RevenueFromMicros(value->valueMicros), placement);
    AdsManager::NoteRevenue(record.ToString());
    Analytics::AnalyticsManager::ReportAdRevenue(record);
}

}  // namespace

// ---- start-up -------------------------------------------------------------------------------------

void AdNetworkAdmob::Initialize(const std::string& /*appID*/, std::function<void()> onInitialized) {
    // Stored before the client check. With no client this method returns without running it, so
    // the caller gets no start signal.
    callback = std::move(onInitialized);
    auto mobileAds = client();
    if (!mobileAds) {
        Message::LogWarning(Tag::Admob, "No AdMob client in this build");
        return;
    }
    gma::RequestConfiguration configuration;
    configuration.tagForChildDirectedTreatment = gma::RequestConfiguration::TAG_FOR_CHILD_DIRECTED_TREATMENT_FALSE;
    configuration.tagForUnderAgeOfConsent = gma::RequestConfiguration::TAG_FOR_UNDER_AGE_OF_CONSENT_FALSE;
    // The request configuration goes in before initialize, so it is already in place when the
    // client starts.
    mobileAds->setRequestConfiguration(configuration);
    mobileAds->setIosAppPauseOnBackground(true);
    // Events may then arrive on another thread, which is why the completion below is queued on
    // ThreadDispatcher and the ad units wrap their handlers in OnMain.
    mobileAds->setDeliverEventsOnMainThread(false);
    // The lambda keeps a copy of the callback instead of this, so completion does not depend on
    // the network object still existing.
    std::function<void()> cb = callback;
    mobileAds->initialize([cb](const gma::InitializationStatus&) {
        // Whatever the status: the client counts as started.
        Utilities::ThreadDispatcher::Enqueue([cb] {
            Message::Log(Tag::Admob, "Successfully initialized");
            if (cb) cb();
        });
    });
    Message::Log(Tag::Admob, "Initializing...");
}

// ---- interstitial -------------------------------------------------------------------------------

void AdmobInterstitial::Initialize(const std::string& id) {
    adUnitId = id;
    if (!IsAdUnitEmpty()) LoadInterstitial();
}

void AdmobInterstitial::LoadInterstitial() {
    auto mobileAds = client();
    if (IsAdUnitEmpty() || !mobileAds) return;
    if (interstitialAd) interstitialAd->destroy();
    mobileAds->loadInterstitial(
        adUnitId, MonetizationConstants::CreateAdRequest(),
        OnMain(shared_from_this(), [](AdmobInterstitial& self, std::shared_ptr<gma::FullScreenAd> ad,
                                      const std::optional<gma::LoadAdError>& error) {
            if (!ad || error) return;  // keeps the destroyed previous ad; no retry
            self.OnLoaded(std::move(ad));
        }));
}

// Takes ownership of the new ad and wires its events. The listeners belong to the ad object, so
// they have to be attached again after each load.
void AdmobInterstitial::OnLoaded(std::shared_ptr<gma::FullScreenAd> ad) {
    interstitialAd = std::move(ad);
    auto self = shared_from_this();
    interstitialAd->setOnPaidEventListener(OnMain(self, [](AdmobInterstitial& u, const std::optional<gma::AdValue>& v) {
        reportRevenue(AdFormat::Interstitial, u.adUnitId, v, u.placementName);
    }));
    gma::FullScreenContentCallback cb;
    cb.onAdDismissedFullScreenContent = OnMain(self, [](AdmobInterstitial& u) {
        // The manager hears that the screen is free before the next ad is requested, so its state
        // is settled whatever the load does.
        AdsManager::OnFullScreenAdClosed();
        u.LoadInterstitial();
    });
    cb.onAdFailedToShowFullScreenContent =
        OnMain(self, [](AdmobInterstitial&, const gma::AdError&) { AdsManager::OnFullScreenAdClosed(); });
    interstitialAd->setFullScreenContentCallback(cb);
}

// The parameter is ignored: requests come from Initialize and from a dismissal, so asking has no
// side effect here, unlike in HasAppOpen.
bool AdmobInterstitial::HasInterstitial(bool /*doRequest*/) {
    if (IsAdUnitEmpty()) return false;
    // The pointer alone is not enough, because the ad object stays held after it has been shown;
    // canShow tells a fresh ad from a used one.
    return interstitialAd && interstitialAd->canShow();
}

void AdmobInterstitial::ShowInterstitial(const std::string& placement) {
    if (IsAdUnitEmpty() || !interstitialAd) return;
    // Set before show, because the paid-event handler reads it when the event arrives.
    placementName = placement;
    interstitialAd->show();
}

// ---- rewarded -----------------------------------------------------------------------------------

void AdmobRewarded::Initialize(const std::string& id) {
    adUnitId = id;
    if (!IsAdUnitEmpty()) LoadRewarded();
}

// Follows the interstitial's cycle: the held ad is destroyed, a new one is requested, and OnLoaded
// replaces the pointer only when a usable ad comes back.
void AdmobRewarded::LoadRewarded() {
    auto mobileAds = client();
    if (IsAdUnitEmpty() || !mobileAds) return;
    if (rewardedAd) rewardedAd->destroy();
    mobileAds->loadRewarded(adUnitId, MonetizationConstants::CreateAdRequest(),
                            OnMain(shared_from_this(), [](AdmobRewarded& self, std::shared_ptr<gma::FullScreenAd> ad,
                                                          const std::optional<gma::LoadAdError>& error) {
                                if (!ad || error) return;
                                self.OnLoaded(std::move(ad));
                            }));
}

void AdmobRewarded::OnLoaded(std::shared_ptr<gma::FullScreenAd> ad) {
    rewardedAd = std::move(ad);
    auto self = shared_from_this();
    rewardedAd->setOnPaidEventListener(OnMain(self, [](AdmobRewarded& u, const std::optional<gma::AdValue>& v) {
        reportRevenue(AdFormat::Rewarded, u.adUnitId, v, u.placementName);
    }));
    gma::FullScreenContentCallback cb;
    cb.onAdDismissedFullScreenContent = OnMain(self, [](AdmobRewarded& u) {
        AdsManager::OnFullScreenAdClosed();
        u.LoadRewarded();
    });
    cb.onAdFailedToShowFullScreenContent =
        OnMain(self, [](AdmobRewarded&, const gma::AdError&) { AdsManager::OnFullScreenAdClosed(); });
    rewardedAd->setFullScreenContentCallback(cb);
}

bool AdmobRewarded::HasRewarded(bool /*doRequest*/) {
    if (IsAdUnitEmpty()) return false;
    return rewardedAd && rewardedAd->canShow();
}

void AdmobRewarded::ShowRewarded(const std::string& placement, std::function<void()> onRewardedCallback) {
    if (IsAdUnitEmpty() || !rewardedAd) return;
    placementName = placement;
    // Overwrites a callback left by an earlier show that the player closed without earning the
    // reward, so the old one cannot be paid by this show.
    onRewardComplete = std::move(onRewardedCallback);
    // The callback is read when the reward reaches the main thread; it is taken then, so one
    // show pays out at most once even if the network reports the reward twice.
    rewardedAd->show(OnMain(shared_from_this(), [](AdmobRewarded& u, const gma::RewardItem&) {
        // Moved out and cleared before it is called. A reward callback that starts another
        // rewarded show can then store its own callback without this handler wiping it afterwards.
        auto reward = std::move(u.onRewardComplete);
        u.onRewardComplete = nullptr;
        if (reward) reward();
    }));
}

// ---- app-open -----------------------------------------------------------------------------------

void AdmobAppOpen::Initialize(const std::string& id) {
    adUnitId = id;
    if (!IsAdUnitEmpty()) LoadAppOpen();
}

void AdmobAppOpen::LoadAppOpen() {
    auto mobileAds = client();
    if (IsAdUnitEmpty() || !mobileAds) return;
    // Allows one request at a time, and none while an ad is on screen, since the lines below
    // destroy the ad that is held.
    if (isAppOpenVisible || isLoadingAd) return;
    isLoadingAd = true;
    // Dropped as well as destroyed, so a ShowAppOpen call during the load finds no ad and returns
    // before it hides any banner.
    if (appOpenAd) {
        appOpenAd->destroy();
        appOpenAd.reset();
    }
    mobileAds->loadAppOpen(adUnitId, MonetizationConstants::CreateAdRequest(),
                           OnMain(shared_from_this(), [](AdmobAppOpen& self, std::shared_ptr<gma::FullScreenAd> ad,
                                                         const std::optional<gma::LoadAdError>& error) {
                               // Cleared for success and failure alike, and before OnLoadResult,
                               // which may show the ad at once. If it stayed set, HasAppOpen would
                               // keep answering false and LoadAppOpen would refuse each further
                               // request.
                               self.isLoadingAd = false;
                               // An error counts as no ad, even if an ad object came with it.
                               self.OnLoadResult(error ? nullptr : std::move(ad));
                           }));
}

// A failed load leaves the unit with no ad and does not retry by itself; the next HasAppOpen call
// with doRequest set starts another request.
void AdmobAppOpen::OnLoadResult(std::shared_ptr<gma::FullScreenAd> ad) {
    if (!ad) {
        Destroy();
        return;
    }
    appOpenAd = std::move(ad);
    auto self = shared_from_this();
    gma::FullScreenContentCallback cb;
    // The flag follows the client's report that the ad is up, not the call to ShowAppOpen.
    cb.onAdShowedFullScreenContent = OnMain(self, [](AdmobAppOpen& u) { u.isAppOpenVisible = true; });
    cb.onAdDismissedFullScreenContent = OnMain(self, [](AdmobAppOpen& u) {
        AdsManager::ResumeAllBanners();
        AdsManager::OnFullScreenAdClosed();
        // Destroy has to come before LoadAppOpen: it clears isAppOpenVisible, and LoadAppOpen
        // returns early while that flag is set.
        u.Destroy();
        u.LoadAppOpen();
    });
    // The ad never came up: the banners hidden for it come back and app-open ads may show again.
    cb.onAdFailedToShowFullScreenContent = OnMain(self, [](AdmobAppOpen& u, const gma::AdError&) {
        u.Destroy();
        AdsManager::ResumeAllBanners();
        AdsManager::OnFullScreenAdClosed();
    });
    appOpenAd->setFullScreenContentCallback(cb);
    appOpenAd->setOnPaidEventListener(OnMain(self, [](AdmobAppOpen& u, const std::optional<gma::AdValue>& v) {
        reportRevenue(AdFormat::AppOpen, u.adUnitId, v, u.placementName);
    }));
    // Kept last because a granted claim shows the ad immediately, and its screen callbacks and
    // revenue listener must be attached by then.
    if (AdsManager::ClaimAppOpenOnLoad(*this)) ShowAppOpen("on_first_load");
}

// Clears the visible flag even when no ad is held, so it also serves as the reset after a failed
// load.
void AdmobAppOpen::Destroy() {
    isAppOpenVisible = false;
    if (appOpenAd) {
        appOpenAd->destroy();
        appOpenAd.reset();
    }
}

bool AdmobAppOpen::HasAppOpen(bool doRequest) {
    if (IsAdUnitEmpty() || isAppOpenVisible || isLoadingAd) return false;
    const bool ready = appOpenAd && appOpenAd->canShow();
    // This request cannot help the current call, which still returns false; a later call finds the
    // ad once it has loaded.
    if (!ready && doRequest) LoadAppOpen();
    return ready;
}

void AdmobAppOpen::ShowAppOpen(const std::string& placement) {
    if (IsAdUnitEmpty() || !appOpenAd) return;
    placementName = placement;
    // Both calls come before show, so the banners are already hidden when the ad appears. The
    // dismissed and failed-to-show handlers undo them through ResumeAllBanners and
    // OnFullScreenAdClosed.
    AdsManager::OnFullScreenAdShowing();
    AdsManager::HideAllBanners();
    appOpenAd->show();
}

// ---- collapsible banner -------------------------------------------------------------------------

void AdmobCollapsibleBanner::Initialize(const std::string& id) {
    // Enabled only when the session count is above 1 and the remote switch is on: a count of 1 is
    // refused, 2 passes. Otherwise the id is not stored, and HasBanner and LoadBanner stop at
    // their first check.
    if (Configurations::MonetizationPreferences::SessionCount.Get() > 1 &&
        RemoteConfig::RemoteConfigManager::Configuration().UseAdmobCollapsible) {
        bannerPriority = 0;
        adUnitId = id;
        Message::Log(Tag::Admob, "CollapsibleBanner is initialized");
    } else {
        bannerPriority = 3;
    }
}

// bannerStatus records that a banner is wanted, while bannerFlag marks that the unit's load has
// been started; nothing here clears bannerFlag. The first call starts that load and returns false,
// which leaves the manager free to use another banner meanwhile.
bool AdmobCollapsibleBanner::HasBanner() {
    if (IsAdUnitEmpty()) return false;
    if (bannerFlag) {
        // Its one load is done or under way: it answers only when that load is held for the
        // resume after an app-open ad, and a load still under way is wanted again when it lands.
        if (heldForAppOpen) {
            bannerStatus = true;
            return true;
        }
        // A hide during the load has cleared bannerStatus. Setting it again makes Settle present
        // the ad when it lands instead of destroying it.
        if (bannerView && !isLoaded && !bannerStatus) {
            bannerStatus = true;
            bannerView->show();
        }
        return false;
    }
    // Set before the load starts, because Settle reads it when the ad arrives.
    bannerStatus = true;
    if (bannerView && isLoaded) return true;
    LoadBanner();
    return false;
}

void AdmobCollapsibleBanner::LoadBanner() {
    auto mobileAds = client();
    if (IsAdUnitEmpty() || !mobileAds) return;
    if (bannerView) bannerView->destroy();
    bannerView = mobileAds->createBannerView(adUnitId, gma::AdSize::Banner(), positionOf(bannerInfo.BannerPosition));
    auto self = shared_from_this();
    gma::AdListener listener;
    listener.onAdClosed = OnMain(self, [](AdmobCollapsibleBanner& u) { u.OnCollapsed(); });
    listener.onAdFailedToLoad =
        OnMain(self, [](AdmobCollapsibleBanner& u, const gma::LoadAdError& e) { u.OnFailed(e); });
    listener.onAdLoaded = OnMain(self, [](AdmobCollapsibleBanner& u) { u.OnLoaded(); });
    listener.onAdClicked = OnMain(self, [](AdmobCollapsibleBanner&) { AdsManager::ExtendAppOpenTime(); });
    bannerView->setAdListener(listener);
    bannerView->setOnPaidEventListener(OnMain(self, [](AdmobCollapsibleBanner& u,
                                                       const std::optional<gma::AdValue>& v) {
        // The placement field carries how the ad behaved, since a banner is not shown for a named
        // placement.
        reportRevenue(AdFormat::CollapsibleBanner, u.adUnitId, v, u.isCollapsible ? "collapsible" : "non_collapsible");
    }));
    gma::AdRequest request = MonetizationConstants::CreateAdRequest();
    const std::string name = [&] {
        const auto& names = engine::EnumNames<BannerPosition>::names;
        const int i = static_cast<int>(bannerInfo.BannerPosition);
        return (i >= 0 && i < static_cast<int>(std::size(names))) ? std::string(names[i]) : std::string();
    }();
    // The extra tells AdMob which edge the expanded ad lines up with. A position name containing
    // Top gives top; all other names, and a value outside the name table, give bottom.
    request.extras["collapsible"] = name.find("Top") != std::string::npos ? "top" : "bottom";
    bannerView->loadAd(request);
    bannerFlag = true;
}

void AdmobCollapsibleBanner::OnLoaded() {
    isLoaded = true;
    Message::Log(Tag::Admob, "CollapsibleBanner loaded");
    Settle();
}

// Decides what happens to a loaded ad: present it, hold it or drop it. It runs when the load
// lands, and once more after ShowBanner ends a hold.
void AdmobCollapsibleBanner::Settle() {
    if (!bannerStatus) {
        if (AdsManager::BannersHeldForAppOpen()) {
            // Hidden for an app-open ad, not by the game: it stays hidden, keeps the lead, and
            // comes up when the banners resume.
            heldForAppOpen = true;
            return;
        }
        // The banner was hidden during the load, so the ad is thrown away and the lead given up.
        // As bannerFlag stays set, HasBanner does not load another.
        bannerPriority = 3;
        DestroyBanner();
        return;
    }
    Present();
}

// The lead is given up first, whatever follows. A collapsible ad that has top priority hides the
// other banners and stays until OnCollapsed; an ordinary one in that place is replaced after the
// delay.
void AdmobCollapsibleBanner::Present() {
    bannerPriority = 3;
    isCollapsible = bannerView && bannerView->isCollapsible();
    if (!IsTopPriority) return;
    if (isCollapsible) {
        AdsManager::HideAllBannersExcept(this);
    } else {
        // The delayed action holds the unit weakly, so a pending action neither keeps it alive nor
        // touches it once it is gone.
        std::weak_ptr<AdmobCollapsibleBanner> weak = shared_from_this();
        Utilities::DelayedActionManager::Add(
            [weak] {
                if (auto u = weak.lock()) u->HideBannerWithDelay();
            },
            3.0f, true);
    }
}

void AdmobCollapsibleBanner::OnFailed(const gma::LoadAdError& error) {
    Message::LogError(Tag::Admob, "CollapsibleBanner failed to load : " + error.toString());
    // The priority drops before ShowBanner, so the manager already sees it when asked for a
    // replacement. DestroyBanner comes last because it clears bannerStatus, which decides whether
    // a replacement is wanted at all.
    bannerPriority = 3;
    if (bannerStatus) AdsManager::ShowBanner();
    DestroyBanner();
}

// Only a collapsible ad starts the delayed handover here, since Present has its own for an
// ordinary one. isCollapsible is cleared after the test, so a second close event does not queue
// another hide.
void AdmobCollapsibleBanner::OnCollapsed() {
    bannerPriority = 3;
    if (isCollapsible) {
        std::weak_ptr<AdmobCollapsibleBanner> weak = shared_from_this();
        Utilities::DelayedActionManager::Add(
            [weak] {
                if (auto u = weak.lock()) u->HideBannerWithDelay();
            },
            3.0f, true);
    }
    isCollapsible = false;
}

// Does not wait itself; it is what runs once the delay is over. The manager is asked for a banner
// first, because HideBanner clears bannerStatus and the request would then be skipped. If the game
// hid the banner during the delay, no replacement is requested.
void AdmobCollapsibleBanner::HideBannerWithDelay() {
    if (bannerStatus) AdsManager::ShowBanner();
    HideBanner();
}

void AdmobCollapsibleBanner::ShowBanner() {
    bannerStatus = true;
    if (bannerView) bannerView->show();
    Message::Log(Tag::Admob, "CollapsibleBanner is showing");
    if (heldForAppOpen) {
        // Cleared before the work is queued, so a second ShowBanner call does not queue Settle
        // again for the same hold.
        heldForAppOpen = false;
        // What its load would have done, once the manager has shown every other banner with an
        // ad (it hides them when it leads).
        std::weak_ptr<AdmobCollapsibleBanner> weak = shared_from_this();
        Utilities::ThreadDispatcher::Enqueue([weak] {
            // The view may have been destroyed while this waited in the queue. Settle also reads
            // bannerStatus afresh, so a hide in between leads to a drop or a new hold instead of a
            // presentation.
            if (auto u = weak.lock(); u && u->bannerView) u->Settle();
        });
    }
}

void AdmobCollapsibleBanner::HideBanner() {
    // Cleared even when there is no view, so that a load landing later finds the banner unwanted.
    bannerStatus = false;
    if (bannerView) {
        bannerView->hide();
        Message::Log(Tag::Admob, "CollapsibleBanner is hidden");
    }
}

// Leaves bannerFlag alone. After this, HasBanner finds the flag set, no hold and no view, and
// answers false without loading.
void AdmobCollapsibleBanner::DestroyBanner() {
    isLoaded = false;
    bannerStatus = false;
    heldForAppOpen = false;
    if (bannerView) {
        Message::Log(Tag::Admob, "CollapsibleBanner is destroyed");
        bannerView->destroy();
        bannerView.reset();
    }
}

// ---- plain banner -------------------------------------------------------------------------------

void AdmobBanner::Initialize(const std::string& id) {
    // Lies between the collapsible banner's 0 and 3, so the order of the two reverses once that
    // banner has given up its lead.
    bannerPriority = 2;
    adUnitId = id;
}

bool AdmobBanner::HasBanner() {
    if (IsAdUnitEmpty()) return false;
    if (bannerView && isLoaded) return true;
    LoadBanner();
    return false;
}

void AdmobBanner::LoadBanner() {
    auto mobileAds = client();
    if (IsAdUnitEmpty() || !mobileAds) return;
    // The size setting picks only the width: Simple_320x50 asks for 320 and any other value for
    // the full width. The height of an anchored adaptive banner follows from the width and the
    // device.
    const gma::AdSize size = gma::AdSize::AnchoredAdaptive(
        bannerInfo.bannerSize == BannerSize::Simple_320x50 ? 320 : gma::AdSize::FULL_WIDTH);
    if (bannerView) bannerView->destroy();
    bannerView = mobileAds->createBannerView(adUnitId, size, positionOf(bannerInfo.BannerPosition));
    auto self = shared_from_this();
    gma::AdListener listener;
    listener.onAdFailedToLoad = OnMain(self, [](AdmobBanner& u, const gma::LoadAdError& e) {
        Message::LogError(Tag::Admob, "Banner failed to load : " + e.toString());
        // With the view gone, the next HasBanner call starts a new load; unlike the collapsible
        // banner, this unit may load any number of times.
        u.DestroyBanner();
    });
    listener.onAdLoaded = OnMain(self, [](AdmobBanner& u) {
        u.isLoaded = true;
        Message::Log(Tag::Admob, "Banner ad loaded");
    });
    listener.onAdClicked = OnMain(self, [](AdmobBanner&) { AdsManager::ExtendAppOpenTime(); });
    bannerView->setAdListener(listener);
    bannerView->setOnPaidEventListener(OnMain(self, [](AdmobBanner& u, const std::optional<gma::AdValue>& v) {
        reportRevenue(AdFormat::Banner, u.adUnitId, v, "none");
    }));
    bannerView->loadAd(MonetizationConstants::CreateAdRequest());
    Message::Log(Tag::Admob, "Banner is loading");
}

// Acts on the view only. Unlike the collapsible banner, it remembers nothing from a show or hide
// that comes while there is no view.
void AdmobBanner::ShowBanner() {
    if (!bannerView) return;
    bannerView->show();
    Message::Log(Tag::Admob, "Banner is showing");
}

void AdmobBanner::HideBanner() {
    if (!bannerView) return;
    bannerView->hide();
    Message::Log(Tag::Admob, "Banner is hidden");
}

void AdmobBanner::DestroyBanner() {
    if (bannerView) {
        bannerView->destroy();
        bannerView.reset();
    }
    // Cleared even when no view was held, so the flag cannot outlast the ad it describes.
    isLoaded = false;
}

}  // namespace Monetization::Runtime::Ads

// ---- what the ad inspector shows ---------------------------------------------------------------

namespace Monetization::Runtime::Ads {

namespace {
// An ad object that can no longer show is reported as shown, because interstitial and rewarded
// units keep the object until the next load brings a new one.
std::string fullScreenState(bool empty, const std::shared_ptr<clients::gma::FullScreenAd>& ad) {
    if (empty) return "not configured";
    if (ad && ad->canShow()) return "ready";
    return ad ? "shown (next load after close)" : "no ad (loading or failed)";
}
}  // namespace

std::string AdmobInterstitial::InspectorState() const { return fullScreenState(IsAdUnitEmpty(), interstitialAd); }
std::string AdmobRewarded::InspectorState() const { return fullScreenState(IsAdUnitEmpty(), rewardedAd); }
std::string AdmobAppOpen::InspectorState() const {
    if (IsAdUnitEmpty()) return "not configured";
    // Both flags are checked before the ad object. During a load the pointer is empty, and the
    // shared text could not tell loading from failed.
    if (isAppOpenVisible) return "showing";
    if (isLoadingAd) return "loading";
    return fullScreenState(false, appOpenAd);
}
// The order of the checks matters: a held ad is loaded but hidden, so it is named before the
// showing test. Armed means enabled with its load not yet started, and done covers an ad that was
// hidden, dropped or failed after that.
std::string AdmobCollapsibleBanner::InspectorState() const {
    if (IsAdUnitEmpty()) return "disabled this run";
    if (!bannerFlag) return "armed";
    if (heldForAppOpen) return "loaded, held until the app-open ad closes";
    if (bannerView && !isLoaded) return "loading";
    if (bannerView && bannerStatus) return isCollapsible ? "showing (collapsible)" : "showing";
    return "done";
}
std::string AdmobBanner::InspectorState() const {
    if (IsAdUnitEmpty()) return "not configured";
    // Idle covers both the time before the first request and the time after a failed load, since a
    // failure destroys the view.
    return bannerView ? (isLoaded ? "loaded" : "loading") : "idle";
}

}  // namespace Monetization::Runtime::Ads
