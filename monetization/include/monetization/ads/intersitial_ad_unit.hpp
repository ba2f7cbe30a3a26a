#pragma once
// (The type name is spelled so on purpose; adapters and the ads manager use it as written.)
#include <string>

#include "monetization/ads/ad_unit.hpp"

namespace Monetization::Runtime::Ads {

class IntersitialAdUnit : public AdUnit {
public:
    AdFormat AdType() const override { return AdFormat::Interstitial; }

    virtual void LoadInterstitial() = 0;
    virtual void ShowInterstitial(const std::string& placementName) = 0;
    virtual bool HasInterstitial(bool doRequest) = 0;

    // The placement of the last show, for the revenue record.
    std::string placementName;
};

}  // namespace Monetization::Runtime::Ads
