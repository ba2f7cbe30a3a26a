// The sandbox ad networks' own behaviour: how fill rates spread over loads, what the ad screen
// does with a rewarded ad's countdown, and the names both networks give their enums in the trace.
#include "clients/sandbox/sandbox_ads.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clients/client_set.hpp"
#include "sandbox_fixture.hpp"

namespace {

using clients::sandbox::FillsAt;

// A load's place in the sequence decides whether it fills, with no chance involved. At 0.25 loads
// 0 and 4 fill, at 0.5 loads 0 and 2, and at 0.75 the fourth load is the one that fails. In each
// row with a rate above zero, load 0 fills.
TEST(SandboxFill, RatesSpreadEvenlyAndTheFirstLoadFills) {
    struct Case {
        double fill;
        std::vector<bool> loads;
    };
    const Case cases[] = {
        {1.0, {true, true, true, true}},   {0.0, {false, false, false, false}},
        {0.5, {true, false, true, false}}, {0.25, {true, false, false, false, true}},
        {0.75, {true, true, true, false}},
    };
    for (const auto& c : cases) {
        std::vector<bool> got;
        // The load index counts from zero, and the length of the expected row sets how many loads
        // are asked. The 0.25 row has five so that the start of the next round shows.
        for (int n = 0; n < static_cast<int>(c.loads.size()); ++n) got.push_back(FillsAt(c.fill, n));
        EXPECT_EQ(got, c.loads) << c.fill;
    }
}

TEST(SandboxAdScreen, RewardOnlyOnceTheCountdownHasRunOutAndOneAdAtATime) {
    clients::sandbox::SandboxAdScreen screen;
    int earned = 0, closed = 0;
    // This tick sets the screen's clock to 10 before the ad goes up, so a countdown of 5 ends at
    // 15 and not at 5.
    screen.tick(10, std::nullopt);
    clients::sandbox::FullScreenAdView view;
    view.format = "Rewarded";
    view.countdown = 5;
    // The first callback pays the reward and the second reports the close; an empty one, like the
    // third here, is allowed.
    ASSERT_TRUE(screen.present(view, {[&] { ++earned; }, [&] { ++closed; }, {}}));
    // The refused ad must leave the first one's callbacks in place, since the counts below still
    // come from them.
    EXPECT_FALSE(screen.present(view, {}));
    screen.tick(14.9, std::nullopt);
    EXPECT_EQ(earned, 0);
    screen.tick(15, std::nullopt);
    // A further tick after the countdown must not pay the reward again.
    screen.tick(16, std::nullopt);
    EXPECT_EQ(earned, 1);
    EXPECT_TRUE(screen.close());
    EXPECT_FALSE(screen.close());
    EXPECT_EQ(closed, 1);
    // Closed early: no reward.
    ASSERT_TRUE(screen.present(view, {[&] { ++earned; }, {}, {}}));
    // The clock stood at 16 when this ad went up, so its reward would be due at 21. It closes
    // after 18, and the tick at 30 must not pay it late.
    screen.tick(18, std::nullopt);
    screen.close();
    screen.tick(30, std::nullopt);
    EXPECT_EQ(earned, 1);
}

// The limit is passed with each tick and counts from when the ad went up, here 0. It is inclusive:
// 3.9 of 4.0 keeps the ad, 4.0 ends it and runs the same closed callback as a close by hand.
TEST(SandboxAdScreen, AutoCloseEndsAnAdLeftUp) {
    clients::sandbox::SandboxAdScreen screen;
    int closed = 0;
    clients::sandbox::FullScreenAdView view;
    view.format = "Interstitial";
    screen.present(view, {{}, [&] { ++closed; }, {}});
    screen.tick(3.9, 4.0);
    EXPECT_TRUE(screen.fullScreen());
    screen.tick(4.0, 4.0);
    EXPECT_FALSE(screen.fullScreen());
    EXPECT_EQ(closed, 1);
}

// ---- the names in the trace ------------------------------------------------------------------------

class SandboxAdNames : public sandbox_testing::SandboxTest {};

// The two enums spell some positions differently, such as TopCenter against Top and Centered
// against Center, while the trace must use one word for both.
TEST_F(SandboxAdNames, BothNetworksNameEveryBannerPositionAlike) {
    namespace max = clients::max;
    namespace gma = clients::gma;
    struct Case {
        max::BannerPosition maxPosition;
        gma::AdPosition gmaPosition;
        const char* name;
    };
    const Case cases[] = {
        {max::BannerPosition::TopCenter, gma::AdPosition::Top, "Top"},
        {max::BannerPosition::TopLeft, gma::AdPosition::TopLeft, "TopLeft"},
        {max::BannerPosition::TopRight, gma::AdPosition::TopRight, "TopRight"},
        {max::BannerPosition::Centered, gma::AdPosition::Center, "Center"},
        {max::BannerPosition::BottomCenter, gma::AdPosition::Bottom, "Bottom"},
        {max::BannerPosition::BottomLeft, gma::AdPosition::BottomLeft, "BottomLeft"},
        {max::BannerPosition::BottomRight, gma::AdPosition::BottomRight, "BottomRight"},
    };
    bind();
    for (const Case& c : cases) {
        clients::Clients().max->createBanner(std::string("max-") + c.name, c.maxPosition);
        clients::Clients().mobileAds->createBannerView(std::string("gma-") + c.name, gma::AdSize::Banner(),
                                                       c.gmaPosition);
    }
    // Whole lists are compared, so a missing, extra or reordered entry fails as well as a wrong
    // name.
    std::vector<std::string> maxNames, gmaNames, expected;
    for (const Case& c : cases) expected.push_back(c.name);
    for (const auto& e : entries("client_call", "max"))
        if (e.value("call", "") == "createBanner") maxNames.push_back(e.value("position", ""));
    for (const auto& e : entries("client_call", "admob"))
        if (e.value("call", "") == "createBannerView") gmaNames.push_back(e.value("position", ""));
    EXPECT_EQ(maxNames, expected);
    EXPECT_EQ(gmaNames, expected);
}

// The label in the trace is its own short word and not the enumerator's name: Interstitial is
// traced as INTER.
TEST_F(SandboxAdNames, EveryMaxFormatLoadsUnderItsOwnLabel) {
    namespace max = clients::max;
    const std::pair<max::AdFormat, const char*> cases[] = {
        {max::AdFormat::Interstitial, "INTER"}, {max::AdFormat::Rewarded, "REWARDED"},
        {max::AdFormat::AppOpen, "APPOPEN"},    {max::AdFormat::Banner, "BANNER"},
        {max::AdFormat::MRec, "MREC"},
    };
    bind();
    std::vector<std::string> expected, got;
    for (const auto& [format, label] : cases) {
        clients::Clients().max->loadAd(format, std::string("unit-") + label);
        expected.push_back(label);
    }
    for (const auto& e : entries("client_call", "max"))
        if (e.value("call", "") == "load") got.push_back(e.value("format", ""));
    EXPECT_EQ(got, expected);
}

TEST_F(SandboxAdNames, EveryAdMobKindLoadsUnderItsOwnName) {
    namespace gma = clients::gma;
    bind();
    auto& ads = *clients::Clients().mobileAds;
    // No frame is stepped after these calls, so their names must be in the trace without waiting
    // for an ad to answer.
    ads.loadInterstitial("i", {}, [](auto, auto) {});
    ads.loadRewarded("r", {}, [](auto, auto) {});
    ads.loadAppOpen("a", {}, [](auto, auto) {});
    std::vector<std::string> got;
    for (const auto& e : entries("client_call", "admob")) {
        const std::string call = e.value("call", "");
        // Searching backwards from position 0 can match only at the start, so this keeps the calls
        // whose names begin with "load".
        if (call.rfind("load", 0) == 0) got.push_back(call);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"loadInterstitial", "loadRewarded", "loadAppOpen"}));
}

}  // namespace
