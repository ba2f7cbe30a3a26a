// The sandbox ad networks' own behaviour: how fill rates spread over loads and what the ad screen
// does with a rewarded ad's countdown.
#include "clients/sandbox/sandbox_ads.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using clients::sandbox::FillsAt;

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
        // n is the zero-based number of the load. A rate of 0.25 fills load 0, skips 1 to 3 and
        // fills again at 4, which is why that case lists five loads.
        for (int n = 0; n < static_cast<int>(c.loads.size()); ++n) got.push_back(FillsAt(c.fill, n));
        EXPECT_EQ(got, c.loads) << c.fill;
    }
}

TEST(SandboxAdScreen, RewardOnlyOnceTheCountdownHasRunOutAndOneAdAtATime) {
    clients::sandbox::SandboxAdScreen screen;
    int earned = 0, closed = 0;
    // The screen takes its time from tick, so this sets the clock to 10 before the ad goes up; a
    // countdown of 5 then runs out at 15.
    screen.tick(10, std::nullopt);
    clients::sandbox::FullScreenAdView view;
    view.format = "Rewarded";
    view.countdown = 5;
    // The callbacks are positional: the first runs when the reward is earned, the second when the
    // ad closes, and the third is left empty.
    ASSERT_TRUE(screen.present(view, {[&] { ++earned; }, [&] { ++closed; }, {}}));
    EXPECT_FALSE(screen.present(view, {}));
    screen.tick(14.9, std::nullopt);
    EXPECT_EQ(earned, 0);
    screen.tick(15, std::nullopt);
    // A further tick after the countdown must not pay the reward a second time.
    screen.tick(16, std::nullopt);
    EXPECT_EQ(earned, 1);
    EXPECT_TRUE(screen.close());
    EXPECT_FALSE(screen.close());
    EXPECT_EQ(closed, 1);
    // Closed early: no reward.
    ASSERT_TRUE(screen.present(view, {[&] { ++earned; }, {}, {}}));
    // This ad went up at 16, the last tick, so its countdown would end at 21. Closing at 18
    // forfeits the reward, and the tick at 30 shows that no countdown lives on after the close.
    screen.tick(18, std::nullopt);
    screen.close();
    screen.tick(30, std::nullopt);
    EXPECT_EQ(earned, 1);
}

TEST(SandboxAdScreen, AutoCloseEndsAnAdLeftUp) {
    clients::sandbox::SandboxAdScreen screen;
    int closed = 0;
    clients::sandbox::FullScreenAdView view;
    view.format = "Interstitial";
    screen.present(view, {{}, [&] { ++closed; }, {}});
    // The second argument is how long an ad may stay up. No tick came before present, so the ad
    // counts from 0: it stays at 3.9 and closes at exactly 4.0, running the close callback as a
    // manual close does.
    screen.tick(3.9, 4.0);
    EXPECT_TRUE(screen.fullScreen());
    screen.tick(4.0, 4.0);
    EXPECT_FALSE(screen.fullScreen());
    EXPECT_EQ(closed, 1);
}

}  // namespace
