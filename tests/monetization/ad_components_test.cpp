// The rewarded-ad button and the app-open guard as scene components over the sandbox networks.
#include "monetization/ads/ad_components.hpp"

#include <gtest/gtest.h>

#include "ads_fixture.hpp"
#include "engine/core/object.hpp"
#include "engine/input/input.hpp"
#include "monetization/ads/ad_inspector.hpp"
#include "monetization/ads/app_open_ad_unit.hpp"

namespace {

using namespace runtime_testing;
using namespace Monetization::Runtime::Ads;

// Scenes here are built by hand on the fixture's world, and time moves only through frame and
// seconds, so each wait decides how far an ad has got.
class AdComponentsTest : public AdsTest {
protected:
    // Relies on MAX being the first network in the list. A change to that order would make the
    // guard test look at another network's unit.
    AppOpenAdUnit* maxAppOpen() { return AdsManager::Networks()[0]->GetAdType<AppOpenAdUnit>(); }
};

// The same adapter is used for both showings, so the listener stays attached and the count would
// reach 2 if an early close were rewarded.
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
    // Goes 0.2 seconds past the ad's countdown, so the close that follows counts as a watched ad.
    // The second showing is closed after about one second, before its countdown has run out.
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

// The toast must appear within one frame of the request. The wait of 6 seconds afterwards gives a
// late reward time to show itself.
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

// The button is destroyed one frame after the request, when the outcome is still open. The
// listener writes to a local variable, so a late event would turn raised true.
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

// The long app-open latency keeps the on-load ad pending, so its flag is still set when the guard
// begins. The flag is what the guard clears.
TEST_F(AdComponentsTest, GuardIgnoresTheFirstSecondThenCancelsTheOnLoadAdOnce) {
    start({{"max", {{"appOpen", {{"latency", 30}}}}}}, 2, true);
    ASSERT_TRUE(maxAppOpen()->showAppOpenOnLoad);
    auto* o = world.createObject("Guard");
    o->addComponent<AvoidAppOpen>();
    // Frozen game time: the guard runs on unscaled time.
    world.time().timeScale = 0;
    world.input().feedTouchCount(1);
    // A touch is already down, yet at 0.9 seconds nothing has happened. The next 0.2 seconds bring
    // the total to 1.1, past the first second, and the guard clears the flag, disarms and hides
    // its object.
    seconds(0.9);
    EXPECT_TRUE(AvoidAppOpen::Armed());
    EXPECT_TRUE(o->activeSelf());
    seconds(0.2);
    EXPECT_FALSE(AvoidAppOpen::Armed());
    EXPECT_FALSE(o->activeSelf());
    EXPECT_FALSE(maxAppOpen()->showAppOpenOnLoad);
    // A guard in a later scene switches itself off at once and leaves the flags alone.
    world.input().feedTouchCount(0);
    // Sets the flag again by hand, so a second guard that still acted would be caught clearing it.
    // Being armed is shared by all guards and is used up by the first one.
    maxAppOpen()->ShowAppopenOnLoad(true);
    auto* again = world.createObject("Guard2");
    again->addComponent<AvoidAppOpen>();
    world.input().feedTouchCount(1);
    seconds(2);
    EXPECT_FALSE(again->activeSelf());
    EXPECT_TRUE(maxAppOpen()->showAppOpenOnLoad);
}

}  // namespace

namespace {

using namespace runtime_testing;
using namespace Monetization::Runtime::Ads;

class AdInspectorTest : public AdsTest {};

// MAX never starts here, so the rewarded ad comes from the second network and the last revenue
// line names that network's unit.
TEST_F(AdInspectorTest, ListsNetworksUnitsTimersAndRevenueAndClosesWithoutChangingAnything) {
    start({{"max", {{"start", "never"}}}});
    seconds(3);
    AdsManager::ShowRewarded("Hint", [] {});
    seconds(0.2);
    hub->adScreen().close();
    seconds(0.2);
    auto* inspector = AdInspector::Ensure(world);
    // Read before the inspector opens, so the comparison at the end shows that neither opening nor
    // closing moved the interstitial timer.
    const float timer = AdsManager::InterstitialTimer();
    inspector->setOpen(true);
    const auto entries = world.trace().ofKind("ad_inspector");
    ASSERT_EQ(entries.size(), 1u);
    const auto& s = entries[0].details;
    ASSERT_EQ(s["networks"].size(), 2u);
    EXPECT_EQ(s["networks"][0]["name"], "AppLovin MAX");
    EXPECT_FALSE(s["networks"][0]["started"].get<bool>());
    EXPECT_TRUE(s["networks"][1]["started"].get<bool>());
    EXPECT_EQ(s["networks"][1]["units"][0]["id"], "sandbox-admob-interstitial");
    EXPECT_EQ(s["networks"][1]["units"][0]["state"], "ready");
    EXPECT_NE(s["lastRevenue"].get<std::string>().find("AdUnitName : sandbox-admob-rewarded"), std::string::npos);
    // The timer is a point on the game clock, while the inspector reports the time left until
    // then, hence the subtraction.
    EXPECT_NEAR(s["interstitialIn"].get<double>(), timer - world.time().time, 1e-3);
    inspector->setOpen(false);
    EXPECT_EQ(world.trace().ofKind("ad_inspector").back().details["open"], false);
    EXPECT_EQ(AdsManager::InterstitialTimer(), timer);
}

}  // namespace
