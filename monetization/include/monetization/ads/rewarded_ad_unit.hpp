/*
 * Adds loading, showing and an availability query for rewarded ads to the common unit. The reward
 * action has a single slot, so a unit can hold it for one show at a time.
 */
#pragma once
#include <functional>
#include <string>

#include "monetization/ads/ad_unit.hpp"

namespace Monetization::Runtime::Ads {

class RewardedAdUnit : public AdUnit {
public:
    AdFormat AdType() const override { return AdFormat::Rewarded; }

    virtual void LoadRewarded() = 0;
    virtual void ShowRewarded(const std::string& placementName, std::function<void()> onRewardedCallback) = 0;
    virtual bool HasRewarded(bool doRequest) = 0;

    std::string placementName;
    // The caller's reward action for the show in progress.
    std::function<void()> onRewardComplete;
};

}  // namespace Monetization::Runtime::Ads
