#pragma once
#include "monetization/ads/ad_unit.hpp"
#include "monetization/configurations/ad_units_configuration.hpp"

namespace Monetization::Runtime::Ads {

class BannerAdUnit : public AdUnit {
public:
    AdFormat AdType() const override { return AdFormat::Banner; }

    virtual bool HasBanner() = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void DestroyBanner() = 0;

    void SetBannerPosition(const Configurations::AdUnitsConfiguration::BannerInfo& info) { bannerInfo = info; }
    int32_t GetPriority() const { return bannerPriority; }

    bool isLoaded = false;       // an ad is loaded in the banner
    bool bannerStatus = false;   // the unit's own record that it is wanted on screen
    bool IsTopPriority = false;  // set by the ads manager for the first unit in the banner order
    int32_t bannerPriority = 0;  // rank in the banner order, lower first; set by Initialize
    Configurations::AdUnitsConfiguration::BannerInfo bannerInfo;

protected:
    virtual void LoadBanner() = 0;
};

}  // namespace Monetization::Runtime::Ads
