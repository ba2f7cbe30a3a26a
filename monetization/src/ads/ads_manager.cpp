/*
 * Routes the game's ad requests to an ordered list of networks, MAX first and AdMob second, and
 * holds the rules their units share. Initialize builds one controller per network, and a
 * controller hands out ad identifiers only after its network reports a start; show and has calls
 * skip it until then. For full-screen ads and MREC the first network with an ad ready wins, while
 * banners are gathered from the started networks and ranked by priority. Two timers and a
 * full-screen flag space the ads out, and the banner and MREC statuses remember what the game
 * asked for.
 */
#include "monetization/ads/ads_manager.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "ads_support.hpp"
#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/host.hpp"
#include "engine/world/world.hpp"
#include "monetization/ads/ad_inspector.hpp"
#include "monetization/ads/admob_adapters.hpp"
#include "monetization/ads/applovin_adapters.hpp"
#include "monetization/ads/mrec_ad_unit.hpp"
#include "monetization/analytics/analytics_manager.hpp"
#include "monetization/configurations/monetization_preferences.hpp"
#include "monetization/internet/internet_panel_manager.hpp"
#include "monetization/logger/message.hpp"

namespace Monetization::Runtime::Ads {

using Configurations::AdUnitsConfiguration;
using Configurations::MonetizationPreferences;

namespace {

// The interstitial and app-open timers are both set from and compared with this clock. Without a
// world it reads 0. The adapters' retry countdown runs on the unscaled clock instead, so the two
// must not be mixed.
double now() {
    auto* w = engine::World::current();
    return w ? w->time().time : 0.0;
}

// Callers record before they check whether an ad is ready, so an entry means that a show was asked
// for, not that one happened. Without a world nothing is recorded, and the placement key is there
// only when a caller passes one.
void record(const char* format, const char* action, const std::string* placement = nullptr) {
    auto* w = engine::World::current();
    if (!w) return;
    nlohmann::json d{{"format", format}, {"action", action}};
    if (placement) d["placement"] = *placement;
    w->trace().record("ad_request", std::move(d));
}

void logSdk(const std::string& message) { Logger::Message::Log(Logger::Tag::SDK, message); }

const char* boolText(bool b) { return b ? "True" : "False"; }

// The class name of a unit as the log lines print it ("ApplovinBanner").
std::string unitName(const AdUnit* u) {
    // A null unit gives an empty name, which covers a call to HideAllBannersExcept with no banner
    // to spare. The first match wins, so a type derived from another has to be tested before its
    // base.
    if (!u) return "";
    if (dynamic_cast<const ApplovinBanner*>(u)) return "ApplovinBanner";
    if (dynamic_cast<const AdmobCollapsibleBanner*>(u)) return "AdmobCollapsibleBanner";
    if (dynamic_cast<const AdmobBanner*>(u)) return "AdmobBanner";
    return "BannerAdUnit";
}

}  // namespace

namespace detail {
void WarnNoUnit(const char* className) { engine::logWarning(std::string("No ad found for type : ") + className); }
}  // namespace detail

// ---- the network controller -----------------------------------------------------------------------

AdNetworkController::AdNetworkController(std::vector<std::shared_ptr<AdUnit>> adUnits,
                                         std::shared_ptr<IAdNetworkService> network,
                                         AdUnitsConfiguration::AdNetworkInfo info)
    : adUnits_(std::move(adUnits)), adUnitInfo_(std::move(info)), adNetwork_(std::move(network)) {}

// The network gets a callback that holds only a weak pointer, so a report that comes after the
// controller is gone does nothing. The controller must be owned by a shared_ptr: otherwise
// weak_from_this is empty and the start report is lost.
void AdNetworkController::Initialize() {
    std::weak_ptr<AdNetworkController> weak = weak_from_this();
    adNetwork_->Initialize(adUnitInfo_.AppKey, [weak] {
        if (auto self = weak.lock()) self->OnCompelete();
    });
}

void AdNetworkController::OnCompelete() {
    // A second start report must not hand the identifiers out again (units would load twice).
    if (isInitialized_) return;
    // Each unit gets the identifier configured for its own format, and for the MAX units that also
    // starts the first load. A unit whose format is missing or has an empty identifier is passed
    // over and does not keep the others from starting.
    for (const auto& unit : adUnits_) {
        AdUnitsConfiguration::AdUnitIdInfo info;
        if (adUnitInfo_.TryGetAdUnitInfo(unit->AdType(), info) && !info.AdUnitId.empty())
            unit->Initialize(info.AdUnitId);
    }
    // Opens the network to the manager's show and has calls, even when some of its units got no
    // identifier.
    isInitialized_ = true;
}

// ---- start-up -------------------------------------------------------------------------------------

AdUnitsConfiguration::AdNetworkInfo AdsManager::AdmobTestSet() {
    // Takes the place of config.Admob while test ads are on; MAX keeps its configured identifiers
    // in both modes. Banner and MRec share one identifier.
    return AdUnitsConfiguration::AdNetworkInfo("dummy~appkey",
                                               {{AdFormat::CollapsibleBanner, "ca-app-pub-3940256099942544/2014213617"},
                                                {AdFormat::Banner, "ca-app-pub-3940256099942544/6300978111"},
                                                {AdFormat::MRec, "ca-app-pub-3940256099942544/6300978111"},
                                                {AdFormat::Interstitial, "ca-app-pub-3940256099942544/1033173712"},
                                                {AdFormat::Rewarded, "ca-app-pub-3940256099942544/5224354917"}});
}

// The order matters: the controllers must be in adNetworks_ before the banner position and the
// on-load wish are handed out, since both walk that list, and both must reach the units before the
// networks start and loads begin.
void AdsManager::Initialize(const AdUnitsConfiguration& config) {
    // Recorded so the start-up order (analytics, ads, consent) can be followed in the trace.
    if (engine::World* w = engine::World::current()) w->trace().record("ads_manager", {{"call", "Initialize"}});
    logSdk("Initializing Ads");
    // Lets the first interstitial after this start report its network index again.
    flag_ = false;
    testAds_ = config.TestAds;
    auto maxController = std::make_shared<AdNetworkController>(
        std::vector<std::shared_ptr<AdUnit>>{std::make_shared<ApplovinInterstitial>(),
                                             std::make_shared<ApplovinRewarded>(), std::make_shared<ApplovinAppopen>(),
                                             std::make_shared<ApplovinBanner>(), std::make_shared<ApplovinMRec>()},
        std::make_shared<AdNetworkAppLovin>(), config.Applovin);
    auto admobController = std::make_shared<AdNetworkController>(
        std::vector<std::shared_ptr<AdUnit>>{std::make_shared<AdmobInterstitial>(), std::make_shared<AdmobRewarded>(),
                                             std::make_shared<AdmobAppOpen>(),
                                             std::make_shared<AdmobCollapsibleBanner>()},
        std::make_shared<AdNetworkAdmob>(), testAds_ ? AdmobTestSet() : config.Admob);
    // The order is the preference for full-screen ads and MREC, and the index is also what
    // ShowInterstitial sends to analytics: 0 for MAX, 1 for AdMob. Reordering changes both.
    adNetworks_ = {maxController, admobController};
    // The MAX banner is created with the position and size it holds at that moment, so they have
    // to be in place before its network starts.
    SetBannersPosition(config.BannerSettings);
    // A cancel received before the networks existed beats the configuration: true in the config
    // with an early cancel still gives false.
    ShowAppOpenOnLoad(config.ShowAppopenOnLoad && !onLoadCancelledEarly_.get());
    for (auto& c : adNetworks_.get()) c->Initialize();
    // The first interstitial also waits a full delay, counted from start-up.
    ExtendInterstitialTime();
    if (auto* w = engine::World::current()) AdInspector::Ensure(*w);
}

// Unlike the show calls this does not ask whether a network has started, because Initialize calls
// it before any of them has.
void AdsManager::SetBannersPosition(const AdUnitsConfiguration::BannerInfo& info) {
    for (auto& c : adNetworks_.get()) {
        if (auto* b = c->GetAdType<BannerAdUnit>()) b->SetBannerPosition(info);
        if (auto* m = c->GetAdType<MRecAdUnit>()) m->SetMRecPosition(info);
    }
}

// ---- banners and MREC -------------------------------------------------------------------------

std::vector<BannerAdUnit*> AdsManager::GatherBanners() {
    // Banners come out in network order, and the stable sort in ShowBanner keeps that order
    // between equal priorities.
    std::vector<BannerAdUnit*> banners;
    for (auto& c : adNetworks_.get())
        if (c->IsInitialized()) c->TryGetAdTypes<BannerAdUnit>(banners);
    return banners;
}

void AdsManager::ShowBanner() {
    record("Banner", "show");
    // The wish is stored before looking for a banner, so it stands even when no network has
    // started yet.
    bannerStatus_ = true;
    logSdk("ShowBanner2, Status = true");
    std::vector<BannerAdUnit*> banners = GatherBanners();
    if (banners.empty()) return;
    // The lowest number ranks first: with priorities 2 and 1, the unit with 1 moves to the front
    // and becomes the top one.
    std::stable_sort(banners.begin(), banners.end(),
                     [](const BannerAdUnit* a, const BannerAdUnit* b) { return a->GetPriority() < b->GetPriority(); });
    for (size_t i = 0; i < banners.size(); ++i) {
        BannerAdUnit* unit = banners[i];
        // The top place follows priority alone, not whether the banner is loaded. A lower banner
        // that is ready can fill the space meanwhile, and the MAX banner, when it is top, takes
        // over in its load handler.
        unit->IsTopPriority = i == 0;
        // HasBanner is more than a question: the MAX unit marks itself as wanted and creates its
        // banner if there is none. It therefore has to be called for every unit, even after one
        // has been shown.
        if (unit->HasBanner()) unit->ShowBanner();
        logSdk("ShowBanner2 : " + unitName(unit) + ", IsTopPriority : " + boolText(unit->IsTopPriority) +
               " , Id : " + std::to_string(unit->GetPriority()) + " ");
    }
}

// Called by a top banner once it has loaded. It leaves bannerStatus_ alone, because the game still
// wants a banner; only the one that fills the space changes.
void AdsManager::HideAllBannersExcept(BannerAdUnit* ignoreBanner) {
    for (BannerAdUnit* unit : GatherBanners()) {
        if (unit == ignoreBanner) continue;
        logSdk("Hiding " + unitName(unit) + ", Except : " + unitName(ignoreBanner));
        unit->HideBanner();
    }
}

void AdsManager::HideBanner() {
    record("Banner", "hide");
    bannerStatus_ = false;
    logSdk("HideBanner, Status = false");
    for (auto& c : adNetworks_.get())
        if (c->IsInitialized())
            if (auto* b = c->GetAdType<BannerAdUnit>()) b->HideBanner();
}

// Goes further than HideBanner: the MAX unit drops its banner altogether, and the next ShowBanner
// has to create it again.
void AdsManager::DestroyBanner() {
    record("Banner", "destroy");
    bannerStatus_ = false;
    logSdk("DestroyBanner, Status = false");
    for (auto& c : adNetworks_.get())
        if (c->IsInitialized())
            if (auto* b = c->GetAdType<BannerAdUnit>()) b->DestroyBanner();
}

void AdsManager::ShowMRec() {
    record("MRec", "show");
    // Kept even if no network is ready. The MAX unit reads this status when its ad loads and shows
    // itself then.
    mrecStatus_ = true;
    for (auto& c : adNetworks_.get()) {
        if (!c->IsInitialized()) continue;
        auto* m = c->GetAdType<MRecAdUnit>();
        // HasMRec starts the creation of a missing MREC, so networks tried in vain here prepare
        // one for later. Networks after the first ready one are not asked.
        if (m && m->HasMRec()) {
            m->ShowMRec();
            return;
        }
    }
}

void AdsManager::HideMRec() {
    record("MRec", "hide");
    mrecStatus_ = false;
    for (auto& c : adNetworks_.get())
        if (c->IsInitialized())
            if (auto* m = c->GetAdType<MRecAdUnit>()) m->HideMRec();
}

void AdsManager::DestroyMRec() {
    record("MRec", "destroy");
    mrecStatus_ = false;
    for (auto& c : adNetworks_.get())
        if (c->IsInitialized())
            if (auto* m = c->GetAdType<MRecAdUnit>()) m->DestroyMRec();
}

void AdsManager::HideAllBanners() {
    if (!bannersHidden_) {
        // Both wishes must be saved before the hide calls below, which set the statuses to false.
        // With a banner wanted and no MREC this keeps true and false; a second hide then computes
        // true || false and still keeps the banner.
        bannerWasActive_ = bannerStatus_.get();
        mrecWasActive_ = mrecStatus_.get();
        bannersHidden_ = true;
    } else {
        // Hidden already: the statuses read false now, and saving them would lose the wish the
        // first hide kept. Only a show the game asked for since then is added.
        bannerWasActive_ = bannerWasActive_ || bannerStatus_;
        mrecWasActive_ = mrecWasActive_ || mrecStatus_;
    }
    if (bannerStatus_) HideBanner();
    if (mrecStatus_) HideMRec();
}

// Clears the hidden mark first, so that the next hide saves fresh statuses. It goes through
// ShowBanner and ShowMRec rather than the units, so ranking and readiness are worked out anew.
void AdsManager::ResumeAllBanners() {
    bannersHidden_ = false;
    if (bannerWasActive_) ShowBanner();
    if (mrecWasActive_) ShowMRec();
}

// ---- interstitials ------------------------------------------------------------------------------

bool AdsManager::ReadyForNextInterstitial() {
    const double t = now();
    // The comparison is strict: at exactly the timer's value the answer is still no. With the
    // timer at 90 and the clock at 60.5, the log says False with 29.50 left.
    const bool ready = t > interstitialTimer_.get();
    // Used only for the log line; a timer that has run out shows 0 instead of a negative time.
    const double left = std::clamp(static_cast<double>(interstitialTimer_.get()) - t, 0.0, 1000.0);
    char buf[96];
    std::snprintf(buf, sizeof buf, "ReadyForNextInterstitial : %s, TimeLeft : %.2f", boolText(ready), left);
    logSdk(buf);
    return ready;
}

bool AdsManager::HasInterstitial() {
    if (!ReadyForNextInterstitial()) return false;
    for (auto& c : adNetworks_.get()) {
        if (!c->IsInitialized()) continue;
        auto* u = c->GetAdType<IntersitialAdUnit>();
        // Asks with false, so checking for an ad does not start a load; only ShowInterstitial does
        // that.
        if (u && u->HasInterstitial(false)) return true;
    }
    return false;
}

void AdsManager::ShowInterstitial(const std::string& placementName) {
    record("Interstitial", "show", &placementName);
    if (!ReadyForNextInterstitial()) return;
    const auto& networks = adNetworks_.get();
    for (size_t i = 0; i < networks.size(); ++i) {
        if (!networks[i]->IsInitialized()) continue;
        auto* u = networks[i]->GetAdType<IntersitialAdUnit>();
        // Asking with true makes a MAX unit without a ready ad request one, so a network passed
        // over now may have an ad next time.
        if (!u || !u->HasInterstitial(true)) continue;
        if (!flag_) {
            flag_ = true;
            const std::string params[] = {"FirstInterstitialNetworkIndex", std::to_string(i)};
            Analytics::AnalyticsManager::SendAppMetricaEvent("Extras", params);
        }
        // The timers move before the unit takes over, so ShowAppOpen refuses for the whole
        // app-open delay even if the ad pauses the game.
        DelayInterstitialAndAppOpenTime();
        OnFullScreenAdShowing();
        u->ShowInterstitial(placementName);
        return;
    }
}

void AdsManager::ExtendInterstitialTime() {
    // The remote delay is read at each restart, so a changed setting does not alter a wait already
    // running. At time 30 with a delay of 45 the timer becomes 75.
    interstitialTimer_ = static_cast<float>(now() + detail::NextInterstitialDelay());
}

// Rewarded shows use this too, so a watched video also pushes back the next interstitial.
void AdsManager::DelayInterstitialAndAppOpenTime() {
    ExtendInterstitialTime();
    ExtendAppOpenTime();
}

// ---- rewarded ---------------------------------------------------------------------------------

bool AdsManager::HasRewardedAd() {
    for (auto& c : adNetworks_.get()) {
        if (!c->IsInitialized()) continue;
        auto* u = c->GetAdType<RewardedAdUnit>();
        if (u && u->HasRewarded(false)) return true;
    }
    return false;
}

// The callback goes to the first network with an ad ready. Offline, or with no ad ready, it is
// dropped without being called and the player sees a toast, so callers must not wait for it.
void AdsManager::ShowRewarded(const std::string& placementName, std::function<void()> UserReward) {
    record("Rewarded", "show", &placementName);
    if (!Internet::InternetPanelManager::InternetAvailable()) {
        detail::ShowToast("Sorry, No Internet Connection!", true);
        return;
    }
    for (auto& c : adNetworks_.get()) {
        if (!c->IsInitialized()) continue;
        auto* u = c->GetAdType<RewardedAdUnit>();
        if (!u || !u->HasRewarded(true)) continue;
        DelayInterstitialAndAppOpenTime();
        OnFullScreenAdShowing();
        u->ShowRewarded(placementName, std::move(UserReward));
        return;
    }
    detail::ShowToast("Video Ad not Available!", false);
}

// ---- app-open -----------------------------------------------------------------------------------

void AdsManager::ShowAppOpenOnLoad(bool value) {
    if (!MonetizationPreferences::HasUserConsent.Get()) return;
    // The on-load ad is left out of the first session.
    if (MonetizationPreferences::SessionCount.Get() == 1) return;
    // A cancel that comes before the networks exist would reach no unit, and the start-up would
    // arm the ad the player has already been spared.
    if (!value && adNetworks_.get().empty()) onLoadCancelledEarly_ = true;
    for (auto& c : adNetworks_.get())
        if (auto* u = c->GetAdType<AppOpenAdUnit>()) u->ShowAppopenOnLoad(value);
}

// A unit asks this when its ad has loaded. The first to ask takes the turn for all networks,
// itself included.
bool AdsManager::ClaimAppOpenOnLoad(const AppOpenAdUnit& unit) {
    if (!unit.showAppOpenOnLoad) return false;
    // Each network's unit would show its own on its first load, one straight after the other.
    for (auto& c : adNetworks_.get())
        if (auto* u = c->GetAdType<AppOpenAdUnit>()) u->ShowAppopenOnLoad(false);
    // The turn is used up even when another full-screen ad is on screen; the on-load ad is then
    // skipped, not postponed.
    return !fullScreenShowing_;
}

// Clicks on a MAX banner or MREC call this as well, so no app-open ad follows them within
// NextAppOpenDelay.
void AdsManager::ExtendAppOpenTime() { appOpenTimer_ = static_cast<float>(now() + NextAppOpenDelay); }

void AdsManager::OnFullScreenAdClosed() {
    // Only the first close report for an ad counts; a repeated one must not push the timer again.
    if (!fullScreenShowing_) return;
    fullScreenShowing_ = false;
    // The wait starts again at the close, so a long ad does not use it up: shown at 100 and closed
    // at 130, a delay of 30 ends at 160.
    ExtendAppOpenTime();
}

void AdsManager::ShowAppOpen() {
    if (fullScreenShowing_) return;
    if (!(now() > appOpenTimer_.get())) return;
    // Restarted before an ad is looked for, so an attempt that finds none also starts a new wait.
    ExtendAppOpenTime();
    for (auto& c : adNetworks_.get()) {
        if (!c->IsInitialized()) continue;
        auto* u = c->GetAdType<AppOpenAdUnit>();
        if (u && u->HasAppOpen(true)) {
            // The MAX unit marks the full-screen ad and hides the banners itself, because its
            // on-load show does not come through here.
            u->ShowAppOpen("on_app_pause");
            return;
        }
    }
}

}  // namespace Monetization::Runtime::Ads
