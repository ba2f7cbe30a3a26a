#pragma once
#include <string>

#include "monetization/ads/ad_unit.hpp"

namespace Monetization::Runtime::Ads {

class AppOpenAdUnit : public AdUnit {
public:
    AdFormat AdType() const override { return AdFormat::AppOpen; }

    virtual void LoadAppOpen() = 0;
    virtual void ShowAppOpen(const std::string& placementName) = 0;
    virtual bool HasAppOpen(bool doRequest) = 0;

    void ShowAppopenOnLoad(bool value) { showAppOpenOnLoad = value; }

    std::string placementName;
    bool isAppOpenVisible = false;   // the ad is on screen now
    bool showAppOpenOnLoad = false;  // show as soon as the next load completes
};

}  // namespace Monetization::Runtime::Ads
