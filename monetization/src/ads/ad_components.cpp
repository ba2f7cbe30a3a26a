/*
 * Connects scene objects to AdsManager: one component requests a rewarded ad and passes the reward
 * on as an event, the other turns app-open-on-load off at a touch, and both are exposed to the
 * type registry.
 */
#include "monetization/ads/ad_components.hpp"

#include "engine/core/object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/input.hpp"
#include "engine/world/world.hpp"
#include "monetization/ads/ads_manager.hpp"

namespace Monetization::Runtime::Ads {

void RewardedAdAdapter::CallRewardedAd() {
    // The reward can arrive after the adapter is gone, so the callback holds only a weak reference
    // to life_ and does nothing once that has expired.
    AdsManager::ShowRewarded(PlacementName, [life = std::weak_ptr<RewardedAdAdapter*>(life_)] {
        const std::shared_ptr<RewardedAdAdapter*> alive = life.lock();
        if (!alive) return;
        RewardedAdAdapter* adapter = *alive;
        if (!adapter->isDestroyed() && !adapter->OnRewardComplete.empty()) adapter->OnRewardComplete.invoke();
    });
}

void AvoidAppOpen::start() { gameObject().setActive(flag_.get()); }

void AvoidAppOpen::update() {
    // Unscaled time keeps this delay independent of the game's time scale.
    timer += world().time().unscaledDeltaTime;
    if (timer > 1.0f && flag_.get() && world().input().touchCount() > 0) {
        flag_ = false;
        gameObject().setActive(false);
        AdsManager::ShowAppOpenOnLoad(false);
    }
}

void registerAdComponents() {
    auto& r = engine::TypeRegistry::instance();
    r.add<RewardedAdAdapter>("RewardedAdAdapter")
        .field("PlacementName", &RewardedAdAdapter::PlacementName)
        .field("OnRewardComplete", &RewardedAdAdapter::OnRewardComplete)
        .method("CallRewardedAd", &RewardedAdAdapter::CallRewardedAd);
    r.add<AvoidAppOpen>("AvoidAppOpen").field("timer", &AvoidAppOpen::timer);
}

}  // namespace Monetization::Runtime::Ads
