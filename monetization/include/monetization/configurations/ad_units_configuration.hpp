#pragma once
// Banner placement and the ad-unit identifiers of both networks.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "monetization/ads/ad_format.hpp"
#include "monetization/ads/banner_position.hpp"
#include "monetization/ads/banner_size.hpp"
#include "monetization/configurations/monetization_configurations_path.hpp"

namespace Monetization::Runtime::Configurations {

struct AdUnitsConfiguration {
    static constexpr const char* kResourcePath = MonetizationConfigurationsPath::AdUnits;

    struct BannerInfo {
        Ads::BannerSize bannerSize = Ads::BannerSize::Adaptive;
        Ads::BannerPosition BannerPosition = Ads::BannerPosition::Top;
        Ads::BannerPosition MrecPosition = Ads::BannerPosition::Top;

        static BannerInfo FromJson(const nlohmann::json& j);
        nlohmann::json ToJson() const;
        bool operator==(const BannerInfo&) const = default;
    };

    struct AdUnitIdInfo {
        AdUnitIdInfo() = default;
        AdUnitIdInfo(Ads::AdFormat adType, std::string adUnit) : AdType(adType), AdUnitId(std::move(adUnit)) {}

        Ads::AdFormat AdType = Ads::AdFormat::Interstitial;
        std::string AdUnitId;  // empty: no identifier

        static AdUnitIdInfo FromJson(const nlohmann::json& j);
        nlohmann::json ToJson() const;
    };

    struct AdNetworkInfo {
        AdNetworkInfo() = default;
        AdNetworkInfo(std::string appKey, std::vector<AdUnitIdInfo> adUnitsInfo)
            : AppKey(std::move(appKey)), AdUnitsInfo(std::move(adUnitsInfo)) {}

        // The first entry of format `type`: true with it in `adUnitId`; false with a format-0
        // entry without identifier when there is none.
        bool TryGetAdUnitInfo(Ads::AdFormat type, AdUnitIdInfo& adUnitId) const;
        const std::vector<AdUnitIdInfo>& GetAdUnitsInfo() const { return AdUnitsInfo; }

        std::string AppKey;

        static AdNetworkInfo FromJson(const nlohmann::json& j);
        nlohmann::json ToJson() const;

    private:
        std::vector<AdUnitIdInfo> AdUnitsInfo;
    };

    // Allow the app-open ad at the first load of a run.
    bool ShowAppopenOnLoad = true;
    // Replace the AdMob app key and ad units by the published test set.
    bool TestAds = false;
    BannerInfo BannerSettings;
    AdNetworkInfo Applovin;
    AdNetworkInfo Admob;

    static AdUnitsConfiguration FromJson(const nlohmann::json& j);
    nlohmann::json ToJson() const;
};

}  // namespace Monetization::Runtime::Configurations
