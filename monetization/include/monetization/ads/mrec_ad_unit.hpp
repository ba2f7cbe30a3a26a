#pragma once
#include "monetization/ads/ad_unit.hpp"
#include "monetization/configurations/ad_units_configuration.hpp"

namespace Monetization::Runtime::Ads {

class MRecAdUnit : public AdUnit {
public:
    AdFormat AdType() const override { return AdFormat::MRec; }

    // The availability query comes first here, unlike the banner's order.
    virtual bool HasMRec() = 0;
    virtual void ShowMRec() = 0;
    virtual void HideMRec() = 0;
    virtual void LoadMRec() = 0;
    virtual void DestroyMRec() = 0;

    void SetMRecPosition(const Configurations::AdUnitsConfiguration::BannerInfo& info) { bannerInfo = info; }

    bool isLoaded = false;
    Configurations::AdUnitsConfiguration::BannerInfo bannerInfo;  // the MREC uses MrecPosition
};

}  // namespace Monetization::Runtime::Ads
