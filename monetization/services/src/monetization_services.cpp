/*
 * Forwards facade calls to the runtime managers' static functions and keeps almost no state of its
 * own. The one thing it owns is the banner event, raised after the manager has handled a banner
 * request; the fetch and policy events are empty objects whose subscriptions live with the
 * managers. Real work happens in three places: the safe-area geometry, the check of an analytics
 * category before it is sent, and the first-value cache in the key-value store. The geometry
 * accepts a null world and falls back to defaults.
 */
#include "services/monetization_services.hpp"

#include <utility>

#include "engine/core/log.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"
#include "monetization/ads/ad_placement.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/analytics/analytics_manager.hpp"
#include "monetization/consent/privacy_policy_panel.hpp"
#include "monetization/internet/internet_panel_manager.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"

namespace rt = Monetization::Runtime;
using rt::Ads::AdsManager;

// ---- Ads ------------------------------------------------------------------------------------------

services::AtomicEvent<MonetizationServices::Ads::BannerStatus> MonetizationServices::Ads::OnBannerVisible{
    "MonetizationServices.Ads.OnBannerVisible"};

const char* MonetizationServices::Ads::Name(BannerStatus status) {
    switch (status) {
        case BannerStatus::Show:
            return "Show";
        case BannerStatus::Hide:
            return "Hide";
        case BannerStatus::Destroy:
            return "Destroy";
    }
    // Reached only by a value cast from an integer outside the enumerators, such as 3. The answer
    // is an empty text rather than null, so a caller can build a string from it.
    return "";
}

namespace {
// The event reports the request, not the outcome: raised even with no banner loaded.
void raiseBanner(MonetizationServices::Ads::BannerStatus status) {
    // Only a shortcut: Raise takes its own snapshot of the list, so a handler removed between the
    // two calls does no harm, and raising an empty list does nothing.
    if (MonetizationServices::Ads::OnBannerVisible.HasSubscribers())
        MonetizationServices::Ads::OnBannerVisible.Raise(status);
}
}  // namespace

// The manager goes first, so handlers run after the request has been handled and before this call
// returns. Hide and destroy keep the same order.
void MonetizationServices::Ads::ShowBanner() {
    AdsManager::ShowBanner();
    raiseBanner(BannerStatus::Show);
}

void MonetizationServices::Ads::HideBanner() {
    AdsManager::HideBanner();
    raiseBanner(BannerStatus::Hide);
}

void MonetizationServices::Ads::DestroyBanner() {
    AdsManager::DestroyBanner();
    raiseBanner(BannerStatus::Destroy);
}

bool MonetizationServices::Ads::HasInterstitial() { return AdsManager::HasInterstitial(); }
void MonetizationServices::Ads::ShowInterstitial(const std::string& placementName) {
    AdsManager::ShowInterstitial(placementName);
}
void MonetizationServices::Ads::ExtendInterstitialTime() { AdsManager::ExtendInterstitialTime(); }
bool MonetizationServices::Ads::HasRewarded() { return AdsManager::HasRewardedAd(); }
void MonetizationServices::Ads::ShowRewarded(std::function<void()> onRewarded, const std::string& placementName) {
    // The manager takes the placement first and the callback second, the reverse of the facade.
    AdsManager::ShowRewarded(placementName, std::move(onRewarded));
}
void MonetizationServices::Ads::ExtendAppOpenTime() { AdsManager::ExtendAppOpenTime(); }
void MonetizationServices::Ads::ShowMREC() { AdsManager::ShowMRec(); }
void MonetizationServices::Ads::HideMREC() { AdsManager::HideMRec(); }
void MonetizationServices::Ads::DestroyMREC() { AdsManager::DestroyMRec(); }

namespace {
MonetizationServices::Ads::Area toArea(const clients::ad_layout::AdRect& r) { return {r.x, r.y, r.width, r.height}; }

// `screen` and `w` are independent: the caller may ask about another screen size while buttons and
// camera still come from the running world. With a null `w` there are no buttons to avoid and the
// camera is taken at the origin with its default half-height.
MonetizationServices::Ads::SafeArea safeArea(engine::World* w, const clients::ad_layout::AdRect& screen) {
    namespace layout = clients::ad_layout;
    namespace placement = rt::Ads::Placement;
    MonetizationServices::Ads::SafeArea area;
    area.bannerPosition = placement::BannerPositionName();
    const layout::AdRect strip = layout::bannerStrip(area.bannerPosition, screen);
    const layout::AdRect banner = layout::pictureCover(strip);
    // Placement gets the whole strip, not the part cut to the picture: the MREC must stay clear of
    // the strip even where it lies outside the picture.
    const layout::AdRect mrec = layout::pictureCover(
        layout::mrecRect(screen, strip, w ? placement::PressableButtons(*w) : std::vector<layout::AdRect>{}));
    // The half-height sets the scale between canvas and world. At 8, the picture's 1920 canvas
    // units span 16 world units, so 120 canvas units make one world unit and a strip 240 high
    // becomes 2 high.
    const float halfHeight = w ? w->camera().orthographicSize : engine::Camera::kDefaultHalfHeight;
    const float cx = w ? w->camera().position.x : 0, cy = w ? w->camera().position.y : 0;
    area.bannerCanvas = toArea(banner);
    area.mrecCanvas = toArea(mrec);
    // An empty rectangle is not converted, since that would shift its corner by the camera
    // position and make an area that covers nothing change as the camera moves.
    area.bannerWorld = toArea(banner.empty() ? layout::AdRect{} : layout::toWorld(banner, halfHeight, cx, cy));
    area.mrecWorld = toArea(mrec.empty() ? layout::AdRect{} : layout::toWorld(mrec, halfHeight, cx, cy));
    return area;
}
}  // namespace

MonetizationServices::Ads::SafeArea MonetizationServices::Ads::BannerSafeArea() {
    engine::World* w = engine::World::current();
    // With no world the picture itself serves as the screen, which leaves no bars around it.
    return safeArea(w, w ? rt::Ads::Placement::Screen(*w) : clients::ad_layout::kPicture);
}

MonetizationServices::Ads::SafeArea MonetizationServices::Ads::BannerSafeArea(float screenWidth, float screenHeight) {
    return safeArea(engine::World::current(), clients::ad_layout::screenBounds(screenWidth, screenHeight));
}

// ---- Analytics --------------------------------------------------------------------------------

const char* MonetizationServices::Analytics::Name(AnalyticsType type) {
    switch (type) {
        case AnalyticsType::Extras:
            return "Extras";
        case AnalyticsType::GameData:
            return "GameData";
        case AnalyticsType::Monetization:
            return "Monetization";
    }
    return "";
}

void MonetizationServices::Analytics::SendEvent(AnalyticsType type, const std::vector<std::string>& parameters) {
    const char* name = Name(type);
    // Relies on Name answering an empty text, never null, for an unknown category. A cast value of
    // 7 logs "unknown event category 7" and sends nothing.
    if (!*name) {
        engine::logError("Analytics: unknown event category " + std::to_string(static_cast<int32_t>(type)));
        return;
    }
    // The span borrows the caller's vector without copying it, so it is valid only while that
    // vector lives.
    rt::Analytics::AnalyticsManager::SendAppMetricaEvent(name, std::span<const std::string>(parameters));
}

// ---- Dispatcher ---------------------------------------------------------------------------------

void MonetizationServices::Dispatcher::Add(std::function<void()> action) {
    rt::Utilities::ThreadDispatcher::Enqueue(std::move(action));
}

// ---- Internet ---------------------------------------------------------------------------------

bool MonetizationServices::Internet::IsAvaialble() { return rt::Internet::InternetPanelManager::InternetAvailable(); }
void MonetizationServices::Internet::ShowPanelIfRequired() {
    rt::Internet::InternetPanelManager::ShowIfNoInternetAvailable();
}

// ---- Remote -----------------------------------------------------------------------------------

const MonetizationServices::Remote::FetchCompleteEvent MonetizationServices::Remote::OnFetchComplete{};

services::SubscriptionId MonetizationServices::Remote::FetchCompleteEvent::Subscribe(
    std::function<void()> handler) const {
    return rt::RemoteConfig::RemoteConfigManager::SubscribeOnFetchComplete(std::move(handler));
}
// An id means something only to the event that gave it: every AtomicEvent counts from 1 on its
// own, so an id from another event could match an unrelated handler.
void MonetizationServices::Remote::FetchCompleteEvent::Unsubscribe(services::SubscriptionId id) const {
    rt::RemoteConfig::RemoteConfigManager::UnsubscribeOnFetchComplete(id);
}

// The any keeps the exact type it was given: a default of 1 is an int, and asking for that key as
// a float later throws.
void MonetizationServices::Remote::AddOrUpdateValue(const std::string& key, std::any value) {
    rt::RemoteConfig::RemoteConfigManager::AddOrUpdateValue(key, std::move(value));
}

// The type is passed along because the template in the header unpacks the result with any_cast,
// which accepts exactly T and converts nothing.
std::any MonetizationServices::Remote::GetRemoteValueBoxed(const std::string& key, const std::type_info& type) {
    return rt::RemoteConfig::RemoteConfigManager::GetRemoteValue(key, type).Value;
}

std::string MonetizationServices::Remote::GetRemoteValueString(const std::string& key, const std::string& defaultValue,
                                                               std::function<void()> OnValueFetch) {
    engine::KeyValueStore& store = engine::world().store();
    const std::string storeName = std::string(kCachePrefix) + key;
    // The first value stored for a key is the value for good.
    if (store.hasKey(storeName)) return store.getString(storeName);
    std::string remote = rt::RemoteConfig::RemoteConfigManager::GetClientString(key);
    if (!remote.empty()) {
        // Runs before the value is stored: if the callback throws, nothing is cached and the next
        // call tries again.
        if (OnValueFetch) OnValueFetch();
        store.setString(storeName, remote);
        return remote;
    }
    // The default becomes permanent too. If "Speed" is asked for with default "5" while the remote
    // text is still empty, "Remote_Speed" holds "5", and a remote "7" arriving later is not
    // returned.
    store.setString(storeName, defaultValue);
    return defaultValue;
}

// ---- SDK ----------------------------------------------------------------------------------------

const MonetizationServices::SDK::PolicyAcceptedEvent MonetizationServices::SDK::OnPolicyAccepted{};

// The handler may run before this returns, so whatever it captures must be ready beforehand, and
// it cannot rely on the returned id.
services::SubscriptionId MonetizationServices::SDK::PolicyAcceptedEvent::Subscribe(
    std::function<void()> handler) const {
    return rt::Consent::PrivacyPolicyPanel::SubscribeOnPolicyAccepted(std::move(handler));
}
void MonetizationServices::SDK::PolicyAcceptedEvent::Unsubscribe(services::SubscriptionId id) const {
    rt::Consent::PrivacyPolicyPanel::UnsubscribeOnPolicyAccepted(id);
}

void MonetizationServices::SDK::Initialize() { rt::Sdk::MonetizationInitializeOnLoad::Initialize(); }
void MonetizationServices::SDK::VisitPrivacyPolicy() { rt::Sdk::MonetizationInitializeOnLoad::VisitPrivacyPolicy(); }
