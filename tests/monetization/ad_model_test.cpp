/*
 * Checks the text and number forms of ad revenue records and ad formats, and the state that the
 * ad-unit base classes keep for their subclasses. The revenue cases build a record and compare its
 * whole text, so labels, field order and blanks are all fixed. The unit cases derive small probes
 * that fill in the pure virtual methods and then read back what the base stored or answered. No
 * world or network is started and no case leaves anything for the next, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monetization/ads/ad_format.hpp"
#include "monetization/ads/ad_platforms.hpp"
#include "monetization/ads/ad_revenue_info.hpp"
#include "monetization/ads/banner_ad_unit.hpp"
#include "monetization/ads/intersitial_ad_unit.hpp"

using namespace Monetization::Runtime::Ads;

namespace {

TEST(AdRevenueInfoTest, ToStringJoinsTheFieldsWithSingleBlanks) {
    const AdRevenueInfo info(AdFormat::Interstitial, AdPlatforms::APPLOVIN, "Unity", "max-unit-1", "USD", 0.5, "Next");
    EXPECT_EQ(info.ToString(),
              "AdFormat : Interstitial Platform : AppLovin AdSource : Unity AdUnitName : max-unit-1 Currency : USD "
              "Revenue : 0.5 AdPlacement : Next");
}

// Currency and revenue sit next to each other in the argument list, and the platform may be given
// as plain text as well as by constant.
TEST(AdRevenueInfoTest, ConstructorTakesCurrencyBeforeRevenue) {
    const AdRevenueInfo info(AdFormat::Rewarded, "Admob", "Admob_Native", "unit", "EUR", 2.25, "Hint");
    EXPECT_EQ(info.Currency, "EUR");
    EXPECT_DOUBLE_EQ(info.Revenue, 2.25);
    EXPECT_EQ(info.AdFormat, AdFormat::Rewarded);
}

// A missing text leaves its label and both blanks in place, so AdSource is followed by two blanks
// and the line ends in one. The tail of 14 characters is the 11 letters of AdPlacement plus blank,
// colon and blank.
TEST(AdRevenueInfoTest, MissingTextsContributeNothing) {
    const AdRevenueInfo info(AdFormat::MRec, AdPlatforms::ADMOB, {}, "u", "USD", 1, {});
    const std::string s = info.ToString();
    EXPECT_EQ(s,
              "AdFormat : MRec Platform : Admob AdSource :  AdUnitName : u Currency : USD Revenue : 1 AdPlacement : ");
    EXPECT_EQ(s.substr(s.size() - 14), "AdPlacement : ");
}

TEST(AdRevenueInfoTest, CollapsibleFormatIsNamedAsSuch) {
    const AdRevenueInfo info(AdFormat::CollapsibleBanner, AdPlatforms::ADMOB, "Admob_Native", "u", "USD", 0.001,
                             "collapsible");
    EXPECT_EQ(static_cast<int>(info.AdFormat), 5);
    // A search from the end limited to position 0 matches only at the start, so this is a prefix
    // test.
    EXPECT_EQ(info.ToString().rfind("AdFormat : CollapsibleBanner Platform : Admob", 0), 0u) << info.ToString();
}

// The value 1234567 is below 2 to the power 24, so a float holds it exactly and the difference
// comes from rounding the quotient. Dividing as doubles would give a slightly different number.
// Zero and 5000000 divide exactly and look the same either way.
TEST(AdRevenueInfoTest, MicrosAreDividedInSinglePrecision) {
    const double r = AdRevenueInfo::RevenueFromMicros(1234567);
    EXPECT_EQ(r, static_cast<double>(1234567.0f / 1000000.0f));
    EXPECT_NE(r, 1234567.0 / 1000000.0) << "the exact double quotient is not what the adapters report";
    EXPECT_EQ(AdRevenueInfo::RevenueFromMicros(0), 0.0);
    EXPECT_EQ(AdRevenueInfo::RevenueFromMicros(5000000), 5.0);
}

// The position in the list is the expected numeric value, so inserting or reordering a format
// shifts the numbers and fails here.
TEST(AdFormatTest, ValuesAndNamesMatchTheConfigurationKeys) {
    const std::vector<std::pair<AdFormat, std::string>> cases{
        {AdFormat::Interstitial, "Interstitial"},
        {AdFormat::Rewarded, "Rewarded"},
        {AdFormat::AppOpen, "AppOpen"},
        {AdFormat::Banner, "Banner"},
        {AdFormat::MRec, "MRec"},
        {AdFormat::CollapsibleBanner, "CollapsibleBanner"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(cases[i].first), i);
        EXPECT_EQ(AdFormatName(cases[i].first), cases[i].second);
    }
    // A value with no name falls back to its number as text.
    EXPECT_EQ(AdFormatName(static_cast<AdFormat>(9)), "9");
}

// The smallest units that use the bases' shared state, to check what the bases themselves keep.
struct ProbeInterstitial : IntersitialAdUnit {
    void Initialize(const std::string& id) override { adUnitId = id; }
    void LoadInterstitial() override {}
    void ShowInterstitial(const std::string& p) override { placementName = p; }
    // Ignores its flag and answers from the base's emptiness check, so the probe counts as ready
    // once it has an identifier.
    bool HasInterstitial(bool) override { return !IsAdUnitEmpty(); }
};
struct ProbeBanner : BannerAdUnit {
    void Initialize(const std::string& id) override { adUnitId = id; }
    bool HasBanner() override { return false; }
    void ShowBanner() override {}
    void HideBanner() override {}
    void DestroyBanner() override {}
    void LoadBanner() override {}
};
// Changes only the reported format. Everything else is inherited, as a collapsible banner is still
// handled as a banner.
struct ProbeCollapsible : ProbeBanner {
    AdFormat AdType() const override { return AdFormat::CollapsibleBanner; }
};

// An empty identifier passed to Initialize leaves the unit in the same state as never initializing
// it.
TEST(AdUnitTest, AnEmptyIdentifierMeansUnconfigured) {
    ProbeInterstitial unit;
    EXPECT_TRUE(unit.IsAdUnitEmpty()) << "never initialized";
    unit.Initialize("");
    EXPECT_TRUE(unit.IsAdUnitEmpty());
    unit.Initialize("max-inter");
    EXPECT_FALSE(unit.IsAdUnitEmpty());
    EXPECT_EQ(unit.AdType(), AdFormat::Interstitial);
}

TEST(AdUnitTest, BannerBasesKeepPositionPriorityAndFormat) {
    ProbeBanner banner;
    EXPECT_EQ(banner.GetPriority(), 0);
    EXPECT_EQ(banner.AdType(), AdFormat::Banner);
    // The two positions differ, so the comparison below would notice if they were swapped or if
    // one were lost.
    Monetization::Runtime::Configurations::AdUnitsConfiguration::BannerInfo info{
        BannerSize::Simple_320x50, BannerPosition::BottomLeft, BannerPosition::Center};
    banner.SetBannerPosition(info);
    EXPECT_EQ(banner.bannerInfo, info);
    banner.bannerPriority = 2;
    EXPECT_EQ(banner.GetPriority(), 2);

    ProbeCollapsible collapsible;
    // Read through the base type, because code that holds banners that way must still get the
    // collapsible format.
    const BannerAdUnit& asBanner = collapsible;
    EXPECT_EQ(asBanner.AdType(), AdFormat::CollapsibleBanner);
}

}  // namespace
