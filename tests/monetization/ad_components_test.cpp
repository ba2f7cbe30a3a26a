// The rewarded-ad button and the app-open guard as scene components over the sandbox networks.
#include "monetization/ads/ad_components.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "ads_fixture.hpp"
#include "engine/core/object.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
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

// A text without its spaces: what rows must keep of their line, whether they broke it at a space
// or cut a word.
std::string letters(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ') out += c;
    return out;
}

// Rows that fit their width by the font, each below the one before, and together every letter
// of the lines in order: a wrapped line's later rows are indented, so a line starts at the left edge.
void expectRowsHoldTheLines(const std::vector<AdInspector::Row>& rows, const std::vector<std::string>& lines) {
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> joined;
    const float left = rows[0].x;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        EXPECT_LE(AdInspector::TextWidth(r.text, r.fontSize), r.width) << "row " << i << ": " << r.text;
        if (i > 0) {
            EXPECT_GE(r.y, rows[i - 1].y + rows[i - 1].height) << "row " << i << " over row " << i - 1;
        }
        EXPECT_GE(r.height, r.fontSize * 1.164f) << "row " << i << " is lower than the font's line";
        if (r.x == left)
            joined.push_back(r.text);
        else
            joined.back() += r.text;
    }
    ASSERT_EQ(joined.size(), lines.size());
    for (size_t l = 0; l < lines.size(); ++l) EXPECT_EQ(letters(joined[l]), letters(lines[l]));
}

TEST(AdInspectorLayout, LongLinesWrapIntoRowsThatFitAndTheNextLineStartsBelowTheirLastRow) {
    const std::string revenue =
        "Last revenue: AdFormat : Rewarded Platform : AppLovin AdSource : AppLovin AdUnitName : "
        "sandbox-max-rewarded Currency : USD Revenue : 0.02 AdPlacement : Hint";
    const std::vector<std::vector<std::string>> cases = {
        {"Ad inspector  (F9 or tap to close)", revenue, "Next interstitial in 7.8 s, app-open in 0.0 s"},
        // A word wider than a row, digits (the widest letters after W and M), capitals.
        {"Title", std::string(120, 'W'), std::string(200, '0'), "  Interstitial  " + std::string(90, 'M') + "  ready"},
        // Text outside ASCII counts at a full em, whole characters to a row.
        {"Title", std::string("\xC3\xA9") + std::string(80, 'x') + " " +
                      [] {
                          std::string e;
                          for (int i = 0; i < 60; ++i) e += "\xE2\x82\xAC";
                          return e;
                      }()},
    };
    for (const auto& lines : cases) {
        SCOPED_TRACE(lines[1].substr(0, 20));
        const auto rows = AdInspector::Layout(lines);
        expectRowsHoldTheLines(rows, lines);
        EXPECT_GT(rows.size(), lines.size()) << "nothing was wrapped";
        for (const auto& r : rows) {
            // No row starts with the tail of a character.
            ASSERT_FALSE(r.text.empty());
            EXPECT_NE(static_cast<unsigned char>(r.text[0]) & 0xC0, 0x80) << r.text;
        }
    }
    // The revenue record breaks between its fields, never between a name and its value.
    const auto rows = AdInspector::Layout({"Title", revenue});
    for (const auto& r : rows) {
        EXPECT_NE(r.text.front(), ':') << r.text;
        EXPECT_NE(r.text.back(), ':') << r.text;
    }
    // The line's own indentation stays on its first row.
    EXPECT_EQ(AdInspector::Layout({"T", "  Rewarded  id  ready"})[1].text, "  Rewarded  id  ready");
}

TEST_F(AdInspectorTest, TheOverlaysRowsLieOneBelowAnotherWithTheLastRevenueWrapped) {
    start({{"max", {{"start", "never"}}}});
    seconds(3);
    AdsManager::ShowRewarded("Hint", [] {});
    seconds(0.2);
    hub->adScreen().close();
    seconds(0.2);
    auto* inspector = AdInspector::Ensure(world);
    inspector->setOpen(true);
    frame();
    std::vector<AdInspector::Row> shown;
    for (engine::GameObject* o : world.objects()) {
        if (!o || o->name() != "Line" || !o->activeInHierarchy()) continue;
        const auto* t = o->getComponent<engine::Text>();
        if (t->text.empty()) continue;
        const engine::Rect r = o->getComponent<engine::RectTransform>()->canvasRect();
        shown.push_back({t->text, t->fontSize, r.x, 1920 - (r.y + r.h), r.w, r.h});
    }
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
    const auto lines = AdInspector::Lines(AdInspector::Snapshot());
    ASSERT_NE(lines.back().find("AdUnitName : sandbox-admob-rewarded"), std::string::npos) << lines.back();
    expectRowsHoldTheLines(shown, lines);
    EXPECT_GT(shown.size(), lines.size());
    EXPECT_LE(shown.back().y + shown.back().height, 1920.0f);
}

}  // namespace
