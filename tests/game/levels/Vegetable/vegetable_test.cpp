// The vegetable level on the shipped scene: the three hints in turn, presses that count only
// while their hint is up (and the tap and the washing once), the washed look all at once, the
// chops four seconds each with the knife hint back after all but the last, the hand-over to the
// session, the clock, a relaunch mid-level and the full walkthrough.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../level_run.hpp"
#include "engine/motion/animation.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Vegetable/hint_press.hpp"
#include "game/levels/Vegetable/vegetable_manager.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr float kTimeLimit = 60;  // the scene's timeToDisplay
const char* const kVeg[] = {"tomato", "eggplant", "pepper"};

VegetableManager& level(LevelRun& run) { return run.component<VegetableManager>("level"); }

std::string spriteOf(LevelRun& run, const std::string& id) {
    const engine::Sprite* s = run.component<engine::SpriteRenderer>(id).sprite;
    return s ? s->name : "";
}

bool playing(LevelRun& run, const std::string& id) { return run.component<engine::Animator>(id).isPlaying(); }

void waitActive(LevelRun& run, const std::string& id, double timeout = 6) {
    run.play(json::array({{{"do", "waitUntil"}, {"active", "@" + id}, {"timeout", timeout}}}));
}

TEST(VegetablePlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("Vegetable", kTimeLimit, 2);
}

TEST(VegetableHints, TheTapHintComesASecondAfterTheStartAndTheOthersWait) {
    LevelRun run("Vegetable");
    run.seconds(0.9);
    EXPECT_FALSE(run.active("tapHand"));
    run.seconds(0.15);
    EXPECT_TRUE(run.active("tapHand"));
    EXPECT_FALSE(run.active("vegHand"));
    EXPECT_FALSE(run.active("knifeHand"));
    EXPECT_FALSE(run.active("knife"));
    for (const char* v : kVeg) EXPECT_EQ(spriteOf(run, v), std::string("veg_") + v + "_dirty") << v;
}

TEST(VegetableHints, TheTapCountsOnceAndOnlyOnceItsHintIsUp) {
    LevelRun run("Vegetable");
    run.tap("tap");  // before the hint
    run.seconds(1.2);
    EXPECT_FALSE(playing(run, "tap"));
    EXPECT_EQ(run.component<HintPress>("tap").used, 0);

    run.tap("tap");
    EXPECT_TRUE(playing(run, "tap"));
    run.seconds(1);
    run.tap("tap");  // again, while the tap opens
    EXPECT_EQ(run.component<HintPress>("tap").used, 1);
    EXPECT_EQ(run.plays("tap"), 1);
    run.seconds(1.35);  // 2.35 s after the first counted press
    EXPECT_FALSE(run.active("vegHand"));
    run.seconds(0.2);
    EXPECT_TRUE(run.active("vegHand"));
    EXPECT_TRUE(run.active("water"));
    EXPECT_TRUE(run.active("tapHand"));  // the hints stay up once shown
}

TEST(VegetableHints, APressWhileTheLevelIsHaltedDoesNothing) {
    LevelRun run("Vegetable");
    waitActive(run, "tapHand", 2);
    SceneControl::gameStatus = true;
    run.tap("tap");
    SceneControl::gameStatus = false;
    run.seconds(3);
    EXPECT_FALSE(run.active("vegHand"));
    EXPECT_EQ(run.component<HintPress>("tap").used, 0);
}

TEST(VegetableWash, VegetablesPressedBeforeTheirHintAreNotWashed) {
    LevelRun run("Vegetable");
    run.tap("basket");
    waitActive(run, "tapHand", 2);
    run.tap("basket");
    run.seconds(5);
    EXPECT_FALSE(playing(run, "sinkArea"));
    EXPECT_FALSE(run.active("knife"));
    for (const char* v : kVeg) EXPECT_EQ(spriteOf(run, v), std::string("veg_") + v + "_dirty") << v;
}

TEST(VegetableWash, AllVegetablesTurnCleanTogetherAndTheKnifeFollows) {
    LevelRun run("Vegetable");
    run.playUntil("Step 3");  // the vegetables were just pressed
    EXPECT_TRUE(playing(run, "sinkArea"));
    run.seconds(2.9);
    for (const char* v : kVeg) EXPECT_EQ(spriteOf(run, v), std::string("veg_") + v + "_dirty") << v;
    run.seconds(0.15);
    for (const char* v : kVeg) EXPECT_EQ(spriteOf(run, v), std::string("veg_") + v) << v;
    EXPECT_FALSE(run.active("knife"));
    run.seconds(0.5);
    EXPECT_TRUE(run.active("knife"));
    EXPECT_FALSE(run.active("knifeHand"));
    run.seconds(1);
    EXPECT_TRUE(run.active("knifeHand"));
    // The washing turned the tap off again.
    EXPECT_FALSE(run.active("water"));
    // A second press on the vegetables does not wash them again.
    run.tap("basket");
    EXPECT_FALSE(playing(run, "sinkArea"));
}

TEST(VegetableChop, EachChopTakesFourSecondsAndBringsTheKnifeHintBack) {
    LevelRun run("Vegetable");
    run.playUntil("Step 4");  // the tomato is being chopped
    waitActive(run, "knifeHand");
    run.tap("knife");
    EXPECT_FALSE(run.active("knifeHand"));
    EXPECT_FALSE(playing(run, "knife"));
    run.seconds(0.55);
    const engine::Transform& egg = run.object("eggplant").transform();
    EXPECT_NEAR(egg.position().x, -1.25f, 1e-3f);
    EXPECT_NEAR(egg.position().y, 0.4f, 1e-3f);
    EXPECT_NEAR(egg.eulerAngles().z, 0, 1e-3f);
    EXPECT_TRUE(playing(run, "knife"));
    run.seconds(1.9);  // 2.45 s
    EXPECT_TRUE(run.active("eggplant"));
    EXPECT_FALSE(run.active("eggplantChopped"));
    run.seconds(0.1);
    EXPECT_FALSE(run.active("eggplant"));
    EXPECT_TRUE(run.active("eggplantChopped"));
    run.seconds(1.3);  // 3.85 s: settled in its bowl, the knife hint not back yet
    EXPECT_EQ(run.object("eggplantChopped").transform().localPosition(), (engine::Vec3{0, 0, 0}));
    EXPECT_FALSE(run.active("knifeHand"));
    EXPECT_EQ(level(run).vegeNo, 1);
    run.seconds(0.2);
    EXPECT_EQ(level(run).vegeNo, 2);
    EXPECT_TRUE(run.active("knifeHand"));
    EXPECT_TRUE(run.active("pepper"));
    EXPECT_GE(run.plays("knife"), 4);
}

TEST(VegetableChop, TappingTheKnifeWhileItCutsChopsNothingMore) {
    LevelRun run("Vegetable");
    run.playUntil("Step 3");
    waitActive(run, "knifeHand");
    const engine::Vec3 eggAt = run.object("eggplant").transform().position();
    run.tap("knife");
    run.seconds(1);
    run.tap("knife");
    // Past the end of the second cut a counted second tap would have run.
    run.seconds(4.6);
    EXPECT_EQ(level(run).vegeNo, 1);
    EXPECT_EQ(run.object("eggplant").transform().position(), eggAt);
    EXPECT_TRUE(run.active("knifeHand"));
}

TEST(VegetableEnd, TheLastTapHaltsTheSessionAtOnceAndTheLevelCompletesAfterTheCut) {
    LevelRun run("Vegetable");
    run.playUntil("Step 5");
    waitActive(run, "knifeHand");
    run.tap("knife");
    // The tap is the player's last action: the clock stands while the cut plays.
    EXPECT_TRUE(SceneControl::gameStatus.get());
    const float left = run.timeLeft();
    run.seconds(3.95);
    EXPECT_TRUE(run.active("knife"));
    EXPECT_FLOAT_EQ(run.timeLeft(), left);
    run.seconds(0.1);
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_FALSE(run.active("knife"));
    EXPECT_FALSE(run.active("knifeHand"));
    EXPECT_EQ(run.logLines("All object are set"), 1);
    run.seconds(0.85);
    EXPECT_FALSE(run.completed());
    EXPECT_FLOAT_EQ(run.timeLeft(), left);
    run.seconds(0.15);
    EXPECT_TRUE(run.completed());
    for (const char* v : kVeg) {
        EXPECT_FALSE(run.active(v)) << v;
        EXPECT_TRUE(run.active(std::string(v) + "Chopped")) << v;
    }

    // A stray call past the last vegetable chops nothing and completes nothing again.
    level(run).ChopVege();
    run.seconds(6);
    EXPECT_EQ(level(run).vegeNo, 3);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 2);
}

TEST(VegetableSession, TheClockRunningOutFailsTheLevel) {
    LevelRun run("Vegetable");
    run.playUntil("Step 3");
    run.control().timeToDisplay = 0.5f;
    run.seconds(9);
    EXPECT_TRUE(run.failed());
    EXPECT_EQ(run.levelEvents("Complete"), 0);
    EXPECT_EQ(run.stars(), 0);
    // The halted level takes no more chops.
    EXPECT_EQ(run.component<HintPress>("knife").used, 0);
}

TEST(VegetableSession, TheLastChopFinishedInTheLastMomentCompletesTheLevel) {
    LevelRun run("Vegetable");
    run.playUntil("Step 5");
    waitActive(run, "knifeHand");
    run.control().timeToDisplay = 4.15f;  // the chop halts the clock after 4 s
    run.tap("knife");
    run.seconds(8);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.failed());
    EXPECT_EQ(run.levelEvents("Fail"), 0);
    EXPECT_EQ(run.stars(), 2);
}

TEST(VegetableSession, ARelaunchMidLevelStartsTheLevelAfresh) {
    LevelRun run("Vegetable");
    run.playUntil("Step 4");
    run.runner().relaunch();
    run.frames(1);
    EXPECT_EQ(level(run).vegeNo, 0);
    EXPECT_TRUE(run.active("tomato"));
    EXPECT_EQ(spriteOf(run, "tomato"), "veg_tomato_dirty");
    EXPECT_FALSE(run.active("knife"));
    EXPECT_FALSE(run.active("tapHand"));
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 1);
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.stars(), 2);
}

}  // namespace
