// Plays the shipped FloorClean walkthrough, and the session paths around it: the clock running out
// in the first phase, a finish in the last seconds, and a relaunch in the middle of the level.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../level_run.hpp"
#include "engine/platform/store.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/FloorCleaning/floor_cleaning_manager.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr float kTimeLimit = 120;  // the scene's timeToDisplay

TEST(FloorPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("FloorClean", kTimeLimit, 2);
}

TEST(FloorPlaythrough, TheFloorEndsCleanWithEveryToolPutAway) {
    LevelRun run("FloorClean");
    run.playWalkthrough();
    EXPECT_EQ(run.logLines("Cleaning Complete"), 1);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    for (const char* tool : {"mop", "sprayLiq", "cleaner", "wiper"})
        EXPECT_FALSE(run.object(tool).activeSelf()) << tool;
    EXPECT_TRUE(run.active("wipeFloor"));
    EXPECT_FALSE(run.active("wetFloor"));
    EXPECT_FALSE(run.active("sprayStains"));
    // The items stayed where they were put and can no longer be picked up.
    for (const char* item : {"shoes", "ball", "teddy"}) EXPECT_FALSE(run.colliderOn(item)) << item;
}

TEST(FloorSession, TheClockRunningOutInTheFirstPhaseFailsTheLevel) {
    LevelRun run("FloorClean");
    run.play(json::array({{{"do", "drag"}, {"from", "@shoes"}, {"to", "@shoeRack"}, {"seconds", 0.5}}}));
    run.control().timeToDisplay = 0.5f;
    run.seconds(1);
    EXPECT_TRUE(run.active("ui/timeReview"));
    // The review's countdown ends without extra time: the level fails, no tool ever came out.
    run.seconds(6.5);
    EXPECT_TRUE(run.failed());
    EXPECT_FALSE(run.completed());
    EXPECT_EQ(run.levelEvents("Fail"), 1);
    EXPECT_EQ(run.stars(), 0);
    EXPECT_FALSE(run.object("mop").activeSelf());
    EXPECT_FALSE(run.component<FloorCleaningManager>("level").cleaningStarted());
}

TEST(FloorSession, AWipeInTheLastSecondStillCompletes) {
    LevelRun run("FloorClean");
    run.playUntil("Step 5");
    run.control().timeToDisplay = 1.2f;
    run.play(json::array({{{"do", "drag"}, {"from", "@wiperTip"}, {"to", "@wipeSpot"}, {"seconds", 0.5}}}));
    EXPECT_TRUE(run.completed());
    EXPECT_GT(run.timeLeft(), 0);
    run.seconds(8);  // past the time that was left: the halted session never times out
    EXPECT_FALSE(run.failed());
    EXPECT_FALSE(run.active("ui/timeReview"));
    EXPECT_EQ(run.stars(), 2);
}

TEST(FloorSession, ARelaunchMidLevelStartsTheLevelAfresh) {
    LevelRun run("FloorClean");
    run.playUntil("Step 4");
    ASSERT_TRUE(run.object("cleaner").activeSelf());
    run.runner().relaunch();
    run.frames(1);
    // A fresh scene: the first phase again, nothing of the earlier run's progress.
    auto& level = run.component<FloorCleaningManager>("level");
    EXPECT_FALSE(level.cleaningStarted());
    EXPECT_EQ(level.garbNo, 5);
    EXPECT_EQ(level.liqNo, 3);
    for (const char* tool : {"mop", "sprayLiq", "cleaner", "wiper"})
        EXPECT_FALSE(run.object(tool).activeSelf()) << tool;
    EXPECT_TRUE(run.colliderOn("shoes"));
    // The stored progress survived: the level had been started, and is not completed.
    EXPECT_EQ(run.world().store().getInt("FloorClean"), 1);
    EXPECT_EQ(run.levelEvents("Complete"), 0);
    // And it plays through from the start.
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
}

}  // namespace
