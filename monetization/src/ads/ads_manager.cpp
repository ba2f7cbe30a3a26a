#include "monetization/ads/ads_manager.hpp"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "ads_support.hpp"
#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/host.hpp"
#include "monetization/internet/internet_panel_manager.hpp"
#include "monetization/logger/message.hpp"

namespace Monetization::Runtime::Ads {

namespace {

double now() {
    auto* w = engine::World::current();
    return w ? w->time().time : 0.0;
}

void record(const char* format, const char* action, const std::string* placement = nullptr) {
    auto* w = engine::World::current();
    if (!w) return;
    nlohmann::json d{{"format", format}, {"action", action}};
    if (placement) d["placement"] = *placement;
    w->trace().record("ad_request", std::move(d));
}

void logSdk(const std::string& message) { Logger::Message::Log(Logger::Tag::SDK, message); }

}  // namespace

// ---- banners and MREC -------------------------------------------------------------------------

void AdsManager::ShowBanner() {
    record("Banner", "show");
    bannerStatus_ = true;
    logSdk("ShowBanner2, Status = true");
    // No started network has a configured banner unit yet: nothing more to show.
}

void AdsManager::HideBanner() {
    record("Banner", "hide");
    bannerStatus_ = false;
    logSdk("HideBanner, Status = false");
}

void AdsManager::DestroyBanner() {
    record("Banner", "destroy");
    bannerStatus_ = false;
    logSdk("DestroyBanner, Status = false");
}

void AdsManager::ShowMRec() {
    record("MRec", "show");
    mrecStatus_ = true;
}

void AdsManager::HideMRec() {
    record("MRec", "hide");
    mrecStatus_ = false;
}

void AdsManager::DestroyMRec() {
    record("MRec", "destroy");
    mrecStatus_ = false;
}

void AdsManager::HideAllBanners() {
    bannerWasActive_ = bannerStatus_.get();
    mrecWasActive_ = mrecStatus_.get();
    if (bannerWasActive_) HideBanner();
    if (mrecWasActive_) HideMRec();
}

void AdsManager::ResumeAllBanners() {
    if (bannerWasActive_) ShowBanner();
    if (mrecWasActive_) ShowMRec();
}

// ---- interstitials ------------------------------------------------------------------------------

bool AdsManager::ReadyForNextInterstitial() {
    const double t = now();
    const bool ready = t > interstitialTimer_.get();
    const double left = std::clamp(static_cast<double>(interstitialTimer_.get()) - t, 0.0, 1000.0);
    char buf[96];
    std::snprintf(buf, sizeof buf, "ReadyForNextInterstitial : %s, TimeLeft : %.2f", ready ? "True" : "False", left);
    logSdk(buf);
    return ready;
}

bool AdsManager::HasInterstitial() {
    if (!ReadyForNextInterstitial()) return false;
    // No started network to ask.
    return false;
}

void AdsManager::ShowInterstitial(const std::string& placementName) {
    record("Interstitial", "show", &placementName);
    if (!ReadyForNextInterstitial()) return;
    // No started network has an interstitial: nothing else changes.
}

void AdsManager::ExtendInterstitialTime() {
    interstitialTimer_ = static_cast<float>(now() + detail::NextInterstitialDelay());
}

void AdsManager::DelayInterstitialAndAppOpenTime() {
    ExtendInterstitialTime();
    ExtendAppOpenTime();
}

// ---- rewarded ---------------------------------------------------------------------------------

bool AdsManager::HasRewardedAd() { return false; }

void AdsManager::ShowRewarded(const std::string& placementName, std::function<void()> UserReward) {
    record("Rewarded", "show", &placementName);
    if (!Internet::InternetPanelManager::InternetAvailable()) {
        detail::ShowToast("Sorry, No Internet Connection!", true);
        return;
    }
    // No started network has a rewarded ad ready; the reward callback never runs.
    detail::ShowToast("Video Ad not Available!", false);
}

// ---- app-open -----------------------------------------------------------------------------------

void AdsManager::ExtendAppOpenTime() { appOpenTimer_ = static_cast<float>(now() + NextAppOpenDelay); }

void AdsManager::Initialize(const Configurations::AdUnitsConfiguration&) {
    // The networks start with the advertising work; the start request is recorded so the
    // start-up order can be followed in the trace.
    if (engine::World* w = engine::World::current()) w->trace().record("ads_manager", {{"call", "Initialize"}});
}

void AdsManager::ShowAppOpenOnLoad(bool value) {
    if (engine::World* w = engine::World::current())
        w->trace().record("ads_manager", {{"call", "ShowAppOpenOnLoad"}, {"value", value}});
}

void AdsManager::ShowAppOpen() {
    if (!(now() > appOpenTimer_.get())) return;
    ExtendAppOpenTime();
    // The timer moves on even when no network has an ad.
}

}  // namespace Monetization::Runtime::Ads
