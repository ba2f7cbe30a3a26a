// The back key (the phone's back button, Escape on the desktop) on the shipped scenes: in a level
// it opens and closes the pause panel and closes the hint; over the review and the end panels it
// does nothing; in the menu it closes the settings panel; on the map it goes back to the menu; on
// the menu itself it does nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../levels/level_run.hpp"
#include "engine/scene/scene.hpp"
#include "game/flow/scene_control.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

const json kBack = json::array({{{"do", "key"}, {"key", "back"}}});

int interstitials(LevelRun& run, const std::string& placement) {
    return run.count("ad_request", [&](const json& d) {
        return d.value("format", "") == "Interstitial" && d.value("placement", "") == placement;
    });
}

TEST(BackKeyInALevel, OpensThePausePanelAndClosesItAgain) {
    LevelRun run("ToiletClean");
    run.play(kBack);
    EXPECT_TRUE(run.active("ui/pausePanel"));
    EXPECT_TRUE(SceneControl::gameStatus.get());
    const float left = run.timeLeft();
    run.seconds(1);
    EXPECT_FLOAT_EQ(run.timeLeft(), left);

    run.play(kBack);
    EXPECT_FALSE(run.active("ui/pausePanel"));
    EXPECT_FALSE(SceneControl::gameStatus.get());
    EXPECT_EQ(interstitials(run, "Setting"), 1);  // as the panel's own close button
    run.seconds(1);
    EXPECT_LT(run.timeLeft(), left - 0.9f);
}

TEST(BackKeyInALevel, ClosesTheHintPanel) {
    LevelRun run("ToiletClean");
    run.object("ui/hintAd").setActive(false);  // the rewarded first opening is behind us
    run.tap("ui/hintButton");
    ASSERT_TRUE(run.active("ui/hintPanel"));
    run.play(kBack);
    EXPECT_FALSE(run.active("ui/hintPanel"));
    EXPECT_FALSE(run.active("ui/pausePanel"));
    EXPECT_FALSE(SceneControl::gameStatus.get());
}

TEST(BackKeyInALevel, DoesNothingOverTheReviewOrTheEndPanels) {
    LevelRun run("ToiletClean");
    run.control().timeToDisplay = 0.01f;
    run.frames(2);
    ASSERT_TRUE(run.active("ui/timeReview"));
    run.play(kBack);
    EXPECT_FALSE(run.active("ui/pausePanel"));
    EXPECT_TRUE(run.active("ui/timeReview"));
    EXPECT_TRUE(SceneControl::gameStatus.get());

    run.control().LevelComplete();
    run.play(kBack);
    EXPECT_FALSE(run.active("ui/pausePanel"));
    EXPECT_TRUE(run.completed());
    EXPECT_TRUE(SceneControl::gameStatus.get());
}

TEST(BackKeyInTheMenus, ClosesTheSettingsPanelThenDoesNothingOnTheMenu) {
    LevelRun run("MainMenu", level_test::shippedBuild());
    run.tap("settingsButton");
    ASSERT_TRUE(run.active("settingPanel"));
    run.play(kBack);
    EXPECT_FALSE(run.active("settingPanel"));
    EXPECT_EQ(interstitials(run, "Setting"), 1);  // as the panel's own close button

    const int loads = run.count("scene");
    run.play(kBack);
    run.frames(3);
    EXPECT_EQ(run.count("scene"), loads);
    EXPECT_EQ(run.world().scenes().activeSceneName(), "MainMenu");
}

TEST(BackKeyInTheMenus, GoesFromTheMapBackToTheMenu) {
    LevelRun run("Selection", level_test::shippedBuild());
    run.play(kBack);
    run.play(json::array({{{"do", "waitUntil"}, {"scene", "MainMenu"}, {"timeout", 1}}}));
    EXPECT_EQ(interstitials(run, "Back"), 1);  // as the map's own back button
}

}  // namespace
