// The rewarded-ad button and the app-open guard as scene components over the sandbox networks.
#include "monetization/ads/ad_components.hpp"

#include <gtest/gtest.h>

#include "ads_fixture.hpp"
#include "engine/core/object.hpp"
#include "engine/input/input.hpp"
#include "monetization/ads/app_open_ad_unit.hpp"

namespace {

using namespace runtime_testing;
using namespace Monetization::Runtime::Ads;

class AdComponentsTest : public AdsTest {
protected:
    AppOpenAdUnit* maxAppOpen() { return AdsManager::Networks()[0]->GetAdType<AppOpenAdUnit>(); }
};

TEST_F(AdComponentsTest, RewardedAdapterRaisesItsEventOnlyForAWatchedAd) {
    start();
    seconds(3);
    auto* adapter = world.createObject("RewardButton")->addComponent<RewardedAdAdapter>();
    adapter->PlacementName = "Coins";
    int raised = 0;
    adapter->OnRewardComplete.addListener([&] { ++raised; });
    adapter->CallRewardedAd();
    frame();
    ASSERT_TRUE(showing());
    EXPECT_EQ(showing()->placement, "Coins");
    seconds(showing()->countdown + 0.2);
    hub->adScreen().close();
    seconds(3);
    EXPECT_EQ(raised, 1);
    // Closed early the next time: nothing more.
    adapter->CallRewardedAd();
    seconds(1);
    ASSERT_TRUE(showing());
    hub->adScreen().close();
    seconds(6);
    EXPECT_EQ(raised, 1);
}

TEST_F(AdComponentsTest, RewardedAdapterOfflineShowsTheToastAndNeverRewards) {
    start({{"device", {{"network", "none"}}}});
    seconds(3);
    auto* adapter = world.createObject("RewardButton")->addComponent<RewardedAdAdapter>();
    bool raised = false;
    adapter->OnRewardComplete.addListener([&] { raised = true; });
    adapter->CallRewardedAd();
    frame();
    EXPECT_EQ(toasts().back(), "Sorry, No Internet Connection!");
    seconds(6);
    EXPECT_FALSE(raised);
}

TEST_F(AdComponentsTest, RewardDroppedWhenTheAdapterIsGone) {
    start();
    seconds(3);
    auto* o = world.createObject("RewardButton");
    auto* adapter = o->addComponent<RewardedAdAdapter>();
    bool raised = false;
    adapter->OnRewardComplete.addListener([&] { raised = true; });
    adapter->CallRewardedAd();
    frame();
    world.destroy(o);
    seconds(6);
    EXPECT_FALSE(raised);
}

TEST_F(AdComponentsTest, GuardIgnoresTheFirstSecondThenCancelsTheOnLoadAdOnce) {
    start({{"max", {{"appOpen", {{"latency", 30}}}}}}, 2, true);
    ASSERT_TRUE(maxAppOpen()->showAppOpenOnLoad);
    auto* o = world.createObject("Guard");
    o->addComponent<AvoidAppOpen>();
    // Frozen game time: the guard runs on unscaled time.
    world.time().timeScale = 0;
    world.input().feedTouchCount(1);
    seconds(0.9);
    EXPECT_TRUE(AvoidAppOpen::Armed());
    EXPECT_TRUE(o->activeSelf());
    seconds(0.2);
    EXPECT_FALSE(AvoidAppOpen::Armed());
    EXPECT_FALSE(o->activeSelf());
    EXPECT_FALSE(maxAppOpen()->showAppOpenOnLoad);
    // A guard in a later scene switches itself off at once and leaves the flags alone.
    world.input().feedTouchCount(0);
    maxAppOpen()->ShowAppopenOnLoad(true);
    auto* again = world.createObject("Guard2");
    again->addComponent<AvoidAppOpen>();
    world.input().feedTouchCount(1);
    seconds(2);
    EXPECT_FALSE(again->activeSelf());
    EXPECT_TRUE(maxAppOpen()->showAppOpenOnLoad);
}

}  // namespace
