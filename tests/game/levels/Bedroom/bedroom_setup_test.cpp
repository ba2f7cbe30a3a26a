// The room set-up level as the player meets it: each tap on the box sends the next item to its
// place, a tap while one is flying does not skip an item, and the tap on the emptied box puts it
// away and completes the level once.
#include "game/levels/Bedroom/bedroom_setup.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../level_run.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/store.hpp"
#include "game/flow/scene_control.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr float kTimeLimit = 60;  // the scene's timeToDisplay
const char* const kItems[] = {"rug", "bed", "lamp", "plant", "frame", "clock"};

BedroomSetup& room(LevelRun& run) { return run.component<BedroomSetup>("box"); }
engine::Vec3 localAt(LevelRun& run, const std::string& id) { return run.object(id).transform().localPosition(); }
float scaleOf(LevelRun& run, const std::string& id) { return run.object(id).transform().localScale().x; }

TEST(BedroomPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("BedroomSetup", kTimeLimit, 2);
}

TEST(BedroomUnpacking, EachTapSendsTheNextItemToItsPlace) {
    LevelRun run("BedroomSetup");
    BedroomSetup& r = room(run);
    ASSERT_EQ(r.gameObjects.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const engine::Vec3 packed = localAt(run, kItems[i]);
        run.tap("box");
        // On its way: the hand is hidden and the item cannot be tapped yet.
        EXPECT_FALSE(run.active("boxHand")) << kItems[i];
        EXPECT_FALSE(run.colliderOn(kItems[i])) << kItems[i];
        EXPECT_EQ(r.itemNo, i);
        run.seconds(0.35);
        EXPECT_EQ(r.itemNo, i + 1);
        EXPECT_TRUE(run.active("boxHand"));
        EXPECT_TRUE(run.colliderOn(kItems[i])) << kItems[i];
        const engine::Vec3 place = r.positions[static_cast<size_t>(i)];
        EXPECT_NEAR(localAt(run, kItems[i]).x, place.x, 1e-3) << kItems[i];
        EXPECT_NEAR(localAt(run, kItems[i]).y, place.y, 1e-3) << kItems[i];
        EXPECT_NE(localAt(run, kItems[i]).y, packed.y) << kItems[i];
        EXPECT_NEAR(scaleOf(run, kItems[i]), r.scales[static_cast<size_t>(i)], 1e-3) << kItems[i];
        // The rest are still packed.
        for (int j = i + 1; j < 6; ++j) EXPECT_FLOAT_EQ(scaleOf(run, kItems[j]), 0.25f) << kItems[j];
    }
    EXPECT_FALSE(run.completed());
    EXPECT_TRUE(run.active("box"));
}

TEST(BedroomUnpacking, ATapWhileAnItemFliesSkipsNothing) {
    LevelRun run("BedroomSetup");
    run.tap("box");
    run.tap("box");  // the rug is still on its way
    run.seconds(0.5);
    EXPECT_EQ(room(run).itemNo, 1);
    EXPECT_FLOAT_EQ(scaleOf(run, "bed"), 0.25f);
    EXPECT_FALSE(run.colliderOn("bed"));
    EXPECT_TRUE(run.colliderOn("rug"));
    // The next tap brings the bed, not the lamp.
    run.tap("box");
    run.seconds(0.35);
    EXPECT_EQ(room(run).itemNo, 2);
    EXPECT_NEAR(scaleOf(run, "bed"), 1, 1e-3);
    EXPECT_FLOAT_EQ(scaleOf(run, "lamp"), 0.25f);
}

TEST(BedroomUnpacking, APlacedItemWigglesWhenTapped) {
    LevelRun run("BedroomSetup");
    run.tap("box");
    run.seconds(0.35);
    run.tap("rug");
    run.seconds(0.05);
    EXPECT_NE(run.object("rug").transform().localEulerAngles().z, 0);
    EXPECT_EQ(run.plays("audPlace"), 1);
    run.seconds(0.6);
    EXPECT_NEAR(run.object("rug").transform().localEulerAngles().z, 0, 1e-3);
}

TEST(BedroomFinish, TheEmptyBoxTappedAwayCompletesOnce) {
    LevelRun run("BedroomSetup");
    run.playUntil("Step 7");
    EXPECT_EQ(room(run).itemNo, 6);
    EXPECT_FALSE(run.completed());
    run.tap("box");
    EXPECT_EQ(run.logLines("All object are set"), 1);
    EXPECT_FALSE(run.object("box").activeSelf());
    EXPECT_FALSE(run.active("boxHand"));
    EXPECT_TRUE(run.completed());
    // The box is gone, so nothing is left to tap.
    run.seconds(1);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.stars(), 2);
}

TEST(BedroomSession, TheClockRunningOutFailsTheLevel) {
    LevelRun run("BedroomSetup");
    run.playUntil("Step 3");
    run.control().timeToDisplay = 0.2f;
    run.seconds(7.5);
    EXPECT_TRUE(run.failed());
    EXPECT_EQ(run.levelEvents("Complete"), 0);
    EXPECT_EQ(run.stars(), 0);
}

TEST(BedroomSession, CompletingInTheLastSecondCompletes) {
    LevelRun run("BedroomSetup");
    run.playUntil("Step 7");
    run.control().timeToDisplay = 0.5f;
    run.tap("box");
    EXPECT_TRUE(run.completed());
    run.seconds(2);
    EXPECT_FALSE(run.active("ui/timeReview"));
    EXPECT_GT(run.timeLeft(), 0);
}

TEST(BedroomSession, ARelaunchMidLevelUnpacksFromTheStart) {
    LevelRun run("BedroomSetup");
    run.playUntil("Step 4");
    run.play(json::array({{{"do", "relaunch"}}}));
    EXPECT_EQ(room(run).itemNo, 0);
    for (const char* item : kItems) {
        EXPECT_FLOAT_EQ(scaleOf(run, item), 0.25f) << item;
        EXPECT_FALSE(run.colliderOn(item)) << item;
    }
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
}

}  // namespace
