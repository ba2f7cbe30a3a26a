// App-open ads over both sandbox networks as a returning player meets them: one on-load ad per
// launch, an app-open ad holding the next one back like the other full-screen ads, and the
// banners it hides coming back as they were (the collapsible banner included).
#include <gtest/gtest.h>

#include "ads_fixture.hpp"
#include "monetization/ads/admob_adapters.hpp"
#include "monetization/ads/applovin_adapters.hpp"

namespace {

using namespace runtime_testing;
using namespace Monetization::Runtime::Ads;
namespace cfg = Monetization::Runtime::Configurations;

template <class T>
T* unit(size_t network) {
    return AdsManager::Networks().at(network)->GetAdType<T>();
}

class AppOpenTest : public AdsTest {
protected:
    // App-open shows asked of either network.
    int appOpenShows() {
        return count("client_call", {{"client", "max"}, {"call", "show"}, {"format", "APPOPEN"}}) +
               count("client_call", {{"client", "admob"}, {"call", "show"}, {"format", "AppOpen"}});
    }
    std::optional<clients::sandbox::BannerAdView> banner(const char* kind) {
        for (auto& b : hub->adScreen().banners())
            if (b.kind == kind) return b;
        return std::nullopt;
    }
    bool visible(const char* kind) {
        auto b = banner(kind);
        return b && b->visible;
    }
};

// ---- a cancel that comes before the networks ------------------------------------------------------

TEST_F(AppOpenTest, ACancelBeforeTheNetworksAreBuiltStillKeepsTheOnLoadAdAway) {
    // The player touched the menu before the ads started (the guard fired into an empty manager).
    start({}, 2, true, [](cfg::AdUnitsConfiguration&) { AdsManager::ShowAppOpenOnLoad(false); });
    EXPECT_FALSE(unit<AppOpenAdUnit>(0)->showAppOpenOnLoad);
    EXPECT_FALSE(unit<AppOpenAdUnit>(1)->showAppOpenOnLoad);
    seconds(4);
    EXPECT_FALSE(showing());
    EXPECT_EQ(appOpenShows(), 0);
}

// ---- one on-load ad per launch ------------------------------------------------------------------

struct FirstLoadCase {
    const char* name;
    nlohmann::json patch;
    const char* shows;    // the vendor whose on-load ad comes up
    size_t otherNetwork;  // the unit that must keep its ad for a later resume
};
class AppOpenOnLoadOnceTest : public AppOpenTest, public ::testing::WithParamInterface<FirstLoadCase> {};

TEST_P(AppOpenOnLoadOnceTest, TheFirstNetworkToLoadShowsAndTheOtherKeepsItsAd) {
    const auto& c = GetParam();
    start(c.patch, 2, true);
    ASSERT_TRUE(unit<AppOpenAdUnit>(0)->showAppOpenOnLoad);
    ASSERT_TRUE(unit<AppOpenAdUnit>(1)->showAppOpenOnLoad);
    // Both app-open ads load within 0.1 s of each other.
    seconds(4);
    ASSERT_TRUE(showing());
    EXPECT_EQ(showing()->vendor, c.shows);
    EXPECT_EQ(showing()->format, "AppOpen");
    EXPECT_EQ(appOpenShows(), 1);
    EXPECT_EQ(count("client_callback", {{"callback", "onAdDisplayFailed"}}), 0);
    EXPECT_FALSE(unit<AppOpenAdUnit>(0)->showAppOpenOnLoad);
    EXPECT_FALSE(unit<AppOpenAdUnit>(1)->showAppOpenOnLoad);
    EXPECT_TRUE(unit<AppOpenAdUnit>(c.otherNetwork)->HasAppOpen(false));
    hub->adScreen().close();
    seconds(3);
    EXPECT_EQ(appOpenShows(), 1) << "no second on-load ad after the first closes";
}

INSTANTIATE_TEST_SUITE_P(Networks, AppOpenOnLoadOnceTest,
                         ::testing::Values(FirstLoadCase{"AdmobFirst", nlohmann::json::object(), "AdMob", 0},
                                           FirstLoadCase{"MaxFirst", {{"max", {{"startDelay", 0.2}}}}, "AppLovin", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppOpenTest, NoOnLoadAdOverAnotherFullScreenAd) {
    start({{"max", {{"appOpen", {{"latency", 3}}}}}, {"admob", {{"appOpen", {{"latency", 3}}}}}}, 2, true);
    seconds(2.5);
    AdsManager::ShowRewarded("Hint", [] {});
    frame();
    ASSERT_TRUE(showing());
    ASSERT_EQ(showing()->format, "Rewarded");
    seconds(2.5);  // both app-open ads have loaded meanwhile
    EXPECT_EQ(appOpenShows(), 0);
    EXPECT_FALSE(unit<AppOpenAdUnit>(0)->showAppOpenOnLoad);
    EXPECT_FALSE(unit<AppOpenAdUnit>(1)->showAppOpenOnLoad);
    hub->adScreen().close();
    seconds(1);
    EXPECT_FALSE(showing()) << "the moment of the launch has passed";
}

// ---- an app-open ad holds the next one back --------------------------------------------------------

struct KeptUpCase {
    const char* name;
    int session;  // 2: the ad comes on load; 1: on a return from the background
};
class AppOpenKeptUpTest : public AppOpenTest, public ::testing::WithParamInterface<KeptUpCase> {};

TEST_P(AppOpenKeptUpTest, ClosingALongAppOpenAdShowsNoOtherUntilFiveSecondsLater) {
    start({}, GetParam().session, true);
    seconds(4);
    if (GetParam().session == 1) AdsManager::ShowAppOpen();
    frame();
    ASSERT_TRUE(showing());
    ASSERT_EQ(showing()->format, "AppOpen");
    EXPECT_TRUE(AdsManager::FullScreenAdShowing());
    // Up longer than the gap between app-open ads; the other network has one ready.
    seconds(7);
    // The app resumes as the ad closes, before the network has reported the close.
    hub->adScreen().close();
    AdsManager::ShowAppOpen();
    seconds(0.2);
    EXPECT_FALSE(AdsManager::FullScreenAdShowing());
    EXPECT_NEAR(AdsManager::AppOpenTimer(), world.time().time + AdsManager::NextAppOpenDelay, 0.25);
    AdsManager::ShowAppOpen();
    frame();
    EXPECT_FALSE(showing());
    EXPECT_EQ(appOpenShows(), 1);
    seconds(5);
    AdsManager::ShowAppOpen();
    frame();
    ASSERT_TRUE(showing());
    EXPECT_EQ(showing()->placement, "on_app_pause");
}

INSTANTIATE_TEST_SUITE_P(Placements, AppOpenKeptUpTest,
                         ::testing::Values(KeptUpCase{"OnFirstLoad", 2}, KeptUpCase{"OnAppPause", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class AppOpenShowFailsTest : public AppOpenTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AppOpenShowFailsTest, TheBannersComeBackAndNothingIsHeldBack) {
    const std::string vendor = GetParam();
    nlohmann::json patch = {{vendor, {{"appOpen", {{"showError", "Internal error"}}}}}};
    if (vendor == "admob") patch["max"] = {{"start", "never"}};
    start(patch);
    AdsManager::ShowBanner();
    seconds(4);
    AdsManager::ShowAppOpen();
    seconds(0.2);
    EXPECT_EQ(count("client_call", {{"client", vendor}, {"call", "show"}}), 1);
    EXPECT_FALSE(showing());
    EXPECT_FALSE(AdsManager::FullScreenAdShowing());
    EXPECT_TRUE(AdsManager::BannerStatus());
}

INSTANTIATE_TEST_SUITE_P(Networks, AppOpenShowFailsTest, ::testing::Values("max", "admob"),
                         [](const auto& info) { return std::string(info.param); });

// ---- banners around app-open ads ------------------------------------------------------------------

TEST_F(AppOpenTest, ASecondHideKeepsWhatTheFirstSavedAndAddsOnlyWhatTheGameAskedForSince) {
    start();
    seconds(1);
    struct Case {
        const char* name;
        bool banner, mrec;            // wanted before the first hide
        bool showBannerBetween;       // the game asks for the banner between the two hides
        bool bannerAfter, mrecAfter;  // wanted after the resume
    };
    for (const Case c :
         {Case{"BothWanted", true, true, false, true, true}, Case{"OnlyTheMrec", false, true, false, false, true},
          Case{"NothingThenTheBanner", false, false, true, true, false}}) {
        SCOPED_TRACE(c.name);
        c.banner ? AdsManager::ShowBanner() : AdsManager::HideBanner();
        c.mrec ? AdsManager::ShowMRec() : AdsManager::HideMRec();
        AdsManager::HideAllBanners();
        EXPECT_FALSE(AdsManager::BannerStatus());
        EXPECT_FALSE(AdsManager::MRecStatus());
        if (c.showBannerBetween) AdsManager::ShowBanner();
        AdsManager::HideAllBanners();  // the other network's app-open attempt
        EXPECT_FALSE(AdsManager::BannerStatus());
        AdsManager::ResumeAllBanners();
        EXPECT_EQ(AdsManager::BannerStatus(), c.bannerAfter);
        EXPECT_EQ(AdsManager::MRecStatus(), c.mrecAfter);
    }
    // After a resume the next hide saves afresh: a wish the game dropped stays dropped.
    AdsManager::ShowBanner();
    AdsManager::HideAllBanners();
    AdsManager::ResumeAllBanners();
    AdsManager::HideBanner();
    AdsManager::HideAllBanners();
    AdsManager::ResumeAllBanners();
    EXPECT_FALSE(AdsManager::BannerStatus());
}

struct HeldCase {
    const char* name;
    double latency;     // of the collapsible banner's load
    double closeAfter;  // seconds the app-open ad stays up
};
class CollapsibleUnderAppOpenTest : public AppOpenTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(CollapsibleUnderAppOpenTest, TheCollapsibleBannerLoadingWhileAnAppOpenAdIsUpComesUpWhenItCloses) {
    const auto& c = GetParam();
    start({{"admob", {{"banner", {{"latency", c.latency}}}}}}, 2, true,
          [](cfg::AdUnitsConfiguration& u) { u.ShowAppopenOnLoad = false; });
    seconds(3.1);
    AdsManager::ShowBanner();  // the collapsible banner starts its one load of the run
    AdsManager::ShowAppOpen();
    frame();
    ASSERT_TRUE(showing());
    ASSERT_EQ(showing()->format, "AppOpen");
    seconds(c.closeAfter);
    EXPECT_FALSE(visible("CollapsibleBanner"));
    EXPECT_FALSE(visible("Banner"));
    hub->adScreen().close();
    seconds(c.latency + 0.3);
    EXPECT_EQ(count("client_call", {{"client", "admob"}, {"call", "BannerView.destroy"}}), 0);
    EXPECT_EQ(count("client_call", {{"client", "admob"}, {"call", "BannerView.loadAd"}}), 1);
    ASSERT_TRUE(banner("CollapsibleBanner"));
    EXPECT_TRUE(banner("CollapsibleBanner")->visible);
    EXPECT_TRUE(banner("CollapsibleBanner")->expanded);
    EXPECT_FALSE(visible("Banner")) << "the expanded banner stands alone";
    EXPECT_EQ(unit<BannerAdUnit>(1)->GetPriority(), 3);
    // Collapsed, it hands the slot back to MAX as usual.
    ASSERT_TRUE(hub->adScreen().collapseBanner(banner("CollapsibleBanner")->key));
    seconds(3.2);
    EXPECT_FALSE(visible("CollapsibleBanner"));
    EXPECT_TRUE(visible("Banner"));
}

INSTANTIATE_TEST_SUITE_P(Timing, CollapsibleUnderAppOpenTest,
                         ::testing::Values(HeldCase{"LoadsUnderTheAd", 0.8, 1.5},
                                           HeldCase{"LoadsAfterTheAdClosed", 3, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppOpenTest, ACollapsibleBannerHeldForTheAdIsStillDroppedWhenTheGameHidBannersBefore) {
    start({}, 2, true, [](cfg::AdUnitsConfiguration& u) { u.ShowAppopenOnLoad = false; });
    seconds(3.1);
    AdsManager::ShowBanner();
    AdsManager::HideBanner();  // the game no longer wants banners
    AdsManager::ShowAppOpen();
    seconds(1.5);
    hub->adScreen().close();
    seconds(0.5);
    EXPECT_EQ(count("client_call", {{"client", "admob"}, {"call", "BannerView.destroy"}}), 1);
    EXPECT_FALSE(visible("CollapsibleBanner"));
    EXPECT_FALSE(AdsManager::BannerStatus());
}

}  // namespace
