#pragma once
// Scene components that let scenes use ads without game code: a rewarded-ad button with a
// scene-wired reward, and a guard that holds the app-open ad of this load back once the player
// has started touching the screen.
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/process.hpp"

namespace Monetization::Runtime::Ads {

class RewardedAdAdapter : public engine::Component {
public:
    // Asks the ads manager for a rewarded ad; OnRewardComplete is raised (on the main thread)
    // when the reward is earned, and only while this component still exists.
    void CallRewardedAd();

    std::string PlacementName;
    engine::Event OnRewardComplete;

private:
    // Lives exactly as long as this component: a reward that lands after it is gone (the next
    // scene, the next launch, even one that reuses its address and object slot) finds it expired.
    const std::shared_ptr<RewardedAdAdapter*> life_ = std::make_shared<RewardedAdAdapter*>(this);
};

class AvoidAppOpen : public engine::Component {
public:
    void start() override;
    void update() override;

    // The guard has not fired yet in this run (shared by every instance).
    static bool Armed() { return flag_.get(); }

    float timer = 0;  // unscaled seconds since the component began receiving frames

private:
    static inline engine::ProcessStatic<bool> flag_{"AvoidAppOpen.flag", true};
};

// Registers both for scenes and prefabs.
void registerAdComponents();

}  // namespace Monetization::Runtime::Ads
