// Every walkthrough as a returning player meets the game on a phone: an earlier launch accepted the
// privacy policy and stored the consent, the ads fill, the launch comes in through the splash and
// the menu (where the app-open ad shown on load is closed), the banner is up from the level's first
// frame, and the player closes every full-screen ad they meet through its close button.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "clients/sandbox/sandbox.hpp"
#include "engine/platform/store.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "game/flow/runtime_on_launch.hpp"
#include "game/flow/scene_control.hpp"
#include "level_run.hpp"

using nlohmann::json;

namespace {

// The levels of the build, in order (the scenes between the map and the sample).
std::vector<std::string> levels() {
    const std::vector<std::string> build = level_test::shippedBuild();
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& s : build) {
        if (s == "Sample") break;
        if (in) out.push_back(s);
        in = in || s == "Selection";
    }
    return out;
}

// What the first drawn frame of `scene` showed of the ads: whether a banner strip was on screen.
struct FirstFrame {
    bool seen = false;
    bool bannerUp = false;
    std::string banners;
};

std::function<void(engine::World&)> watchFirstFrame(const std::string& scene, std::shared_ptr<FirstFrame> out) {
    return [scene, out](engine::World& w) {
        w.renderHook = [scene, out](engine::World& world) {
            if (out->seen || world.scenes().activeSceneName() != scene) return;
            out->seen = true;
            if (auto hub = clients::sandbox::SandboxHub::Current())
                for (const auto& b : hub->adScreen().banners()) {
                    out->banners += b.kind + (b.visible && b.loaded ? " (on screen) " : " (hidden) ");
                    out->bannerUp = out->bannerUp || (b.kind != "MRec" && b.visible && b.loaded);
                }
        };
    };
}

int gameData(const engine::ScenarioRunner& r, const std::string& action) {
    int n = 0;
    for (const auto& e : r.trace())
        if (e.kind == "analytics" && e.details.value("event", "") == "GameData" && e.details["params"].is_array() &&
            !e.details["params"].empty() && e.details["params"].back() == action)
            ++n;
    return n;
}

std::vector<json> covers(const engine::ScenarioRunner& r, const std::string& event) {
    std::vector<json> out;
    for (const auto& e : r.trace())
        if (e.kind == "cover" && e.details.value("event", "") == event) out.push_back(e.details);
    return out;
}

class ReturningPlayer : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { level_test::registerAll(); }
    runtime_testing::RuntimeOnLaunch runtime_;
};

TEST_P(ReturningPlayer, TheWalkthroughEndsOnTheCompletePanelWithTheAdsFilling) {
    const std::string scene = GetParam();
    auto first = std::make_shared<FirstFrame>();
    engine::ScenarioRunner runner(level_test::returningOptions(scene, watchFirstFrame(scene, first)));
    const engine::ScenarioResult r = runner.run(level_test::walkthrough(scene));

    // The way in: the app-open ad shown on load came up over the menu and the player closed it
    // with its button, before the level.
    bool appOpenClosed = false;
    for (const json& c : covers(runner, "dismissed"))
        appOpenClosed = appOpenClosed || (c.value("wayIn", false) && c.value("taps", 0) >= 1 &&
                                          c.value("what", "").find("AppOpen") != std::string::npos);
    EXPECT_TRUE(appOpenClosed) << scene << ": no app-open ad was met and closed on the way in";
    ASSERT_TRUE(first->seen) << scene << " was never drawn";
    EXPECT_TRUE(first->bannerUp) << scene << ": no banner on the level's first frame; banners: " << first->banners;
    // Every full-screen ad that came up was taken away.
    EXPECT_EQ(covers(runner, "up").size(), covers(runner, "dismissed").size()) << scene;

    ASSERT_TRUE(r.ok) << scene << ": " << r.error;
    engine::World& w = runner.world();
    EXPECT_TRUE(w.findById("ui/lvlComp")->activeInHierarchy()) << scene;
    EXPECT_FALSE(w.findById("ui/lvlFail")->activeInHierarchy()) << scene;
    EXPECT_FALSE(w.findById("ui/timeReview")->activeInHierarchy()) << scene;
    EXPECT_GT(w.findById("ui")->getComponent<SceneControl>()->timeToDisplay, 0) << scene;
    // One session, one outcome.
    EXPECT_EQ(gameData(runner, "Start"), 1) << scene;
    EXPECT_EQ(gameData(runner, "Complete"), 1) << scene;
    EXPECT_EQ(gameData(runner, "Fail"), 0) << scene;
    EXPECT_EQ(gameData(runner, "Skip"), 0) << scene;
    EXPECT_EQ(w.store().getInt(scene + "star"), 2) << scene;
    EXPECT_EQ(w.store().getInt(scene), 1) << scene;
    EXPECT_EQ(w.store().getInt("LvlNo"), 2) << scene;
    // The second session of the installation, with the policy and the consent of the first.
    EXPECT_EQ(w.store().getInt("QMPrefs_SessionCount"), 2) << scene;
    EXPECT_EQ(w.store().getInt("QMPrefs_PrivacyPolicy"), 1) << scene;
    EXPECT_EQ(w.store().getInt("QMPrefs_HasUserConsent"), 1) << scene;
}

INSTANTIATE_TEST_SUITE_P(Levels, ReturningPlayer, ::testing::ValuesIn(levels()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// The menu's walkthrough goes home from two levels and back to the menu: the interstitials shown
// on the way ("Back") are closed by the player through their close button, and the walkthrough's
// own checks of the map hold.
TEST(ReturningPlayerMenu, TheMenuWalkthroughPassesClosingTheInterstitialsOfItsWayHome) {
    level_test::registerAll();
    runtime_testing::RuntimeOnLaunch runtime;
    engine::ScenarioRunner runner(level_test::returningOptions("MainMenu"));
    const engine::ScenarioScript menu =
        engine::ScenarioScript::load(std::string(SPOTLESS_ASSETS_DIR) + "/walkthroughs/MainMenu.json");
    const engine::ScenarioResult r = runner.run(menu);
    ASSERT_TRUE(r.ok) << r.error;
    int interstitials = 0;
    for (const json& c : covers(runner, "dismissed"))
        if (!c.value("wayIn", false)) {
            EXPECT_NE(c.value("what", "").find("Interstitial"), std::string::npos) << c.dump();
            EXPECT_GE(c.value("taps", 0), 1) << c.dump();
            ++interstitials;
        }
    EXPECT_GE(interstitials, 1);
    int shown = 0;
    for (const auto& e : runner.trace())
        shown += e.kind == "ad_request" && e.details.value("format", "") == "Interstitial" &&
                 e.details.value("action", "") == "show";
    EXPECT_GE(shown, interstitials);
}

}  // namespace
