// The carpet level on the shipped scene: its walkthrough, the step chain (one Cleaning per step,
// the level ending a second after the last, once), the shower's erase layer that only takes
// strokes once its step has begun, and the session paths around the level.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../level_run.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Carpet/carpet_manager.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr float kTimeLimit = 90;  // the scene's timeToDisplay

class CarpetRun : public LevelRun {
public:
    CarpetRun() : LevelRun("CarpetClean") {}
    CarpetManager& level() { return component<CarpetManager>("level"); }
    engine::EraseSurface& foam() { return component<engine::EraseSurface>("foamLayer"); }
    // Rubs across the whole rug with the finger on the shower head, `rows` rows from the top.
    void rinse(int rows, double seconds) {
        json via = json::array();
        for (int r = 0; r < rows; ++r) {
            const double y = 5.2 - r;
            via.push_back({r % 2 ? 2.8 : -2.8, y});
            via.push_back({r % 2 ? -2.8 : 2.8, y});
        }
        play(json::array(
            {{{"do", "drag"}, {"from", "@showerHead"}, {"via", via}, {"to", via.back()}, {"seconds", seconds}}}));
    }
};

TEST(CarpetPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("CarpetClean", kTimeLimit, 2);
}

TEST(CarpetPlaythrough, EveryToolIsPutAwayAndTheCleanRugStays) {
    CarpetRun run;
    run.playWalkthrough();
    EXPECT_EQ(run.level().stepNo, 3);
    EXPECT_EQ(run.logLines("Carpet has been cleaned"), 1);
    for (const char* tool : {"vacuum", "brush", "shower", "dryer"}) EXPECT_FALSE(run.object(tool).activeSelf()) << tool;
    // The last picture is left shown, with the dry rug faded in over it.
    EXPECT_TRUE(run.active("carpetDrying"));
    EXPECT_FLOAT_EQ(run.component<engine::SpriteRenderer>("dryIn").color.a, 1);
    EXPECT_FALSE(run.active("carpetDirty"));
    EXPECT_FALSE(run.active("carpetWet"));
}

TEST(CarpetChain, EachStepShowsItsOwnLayerAndTool) {
    const char* const dirts[] = {"carpetDirty", "carpetVacuumed", "carpetWet", "carpetDrying"};
    const char* const tools[] = {"vacuum", "brush", "shower", "dryer"};
    // The walkthrough played up to the start of each step.
    const struct {
        const char* marker;
        int step;
    } cases[] = {{"", 0}, {"Step 2", 1}, {"Step 3", 2}, {"Step 4", 3}};
    for (const auto& c : cases) {
        CarpetRun run;
        if (*c.marker) run.playUntil(c.marker);
        EXPECT_EQ(run.level().stepNo, c.step);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(run.active(dirts[k]), k == c.step) << "step " << c.step << ": " << dirts[k];
            EXPECT_EQ(run.object(tools[k]).activeSelf(), k == c.step) << "step " << c.step << ": " << tools[k];
        }
    }
}

TEST(CarpetChain, TheLayerCompletesTwoSecondsAfterTheFirstTouchEvenWhenLifted) {
    CarpetRun run;
    run.touch("vacuum", "vacuumTip", "vacuumed");
    run.lift("vacuum", {0, -5.6f, 0});
    run.seconds(1.9);
    EXPECT_EQ(run.level().stepNo, 0);
    run.seconds(0.2);
    EXPECT_EQ(run.level().stepNo, 1);
    EXPECT_TRUE(run.object("brush").activeSelf());
}

TEST(CarpetShower, TheFoamTakesNoStrokesBeforeItsStep) {
    CarpetRun run;
    EXPECT_FALSE(run.foam().inputEnabled);
    EXPECT_FALSE(run.component<engine::EraseLayer>("foamLayer").inputEnabled);
    run.playUntil("Step 3");
    // The brush's layer has completed: the shower step began and its layer takes strokes.
    EXPECT_TRUE(run.foam().inputEnabled);
    EXPECT_TRUE(run.component<engine::EraseLayer>("foamLayer").inputEnabled);
    EXPECT_FLOAT_EQ(run.foam().progress(), 0);
}

TEST(CarpetShower, ARinseReleasedEarlyLeavesTheStepRunning) {
    CarpetRun run;
    run.playUntil("Step 3");
    run.rinse(3, 1.5);  // the top rows only
    run.seconds(1.5);
    const float part = run.foam().progress();
    EXPECT_GT(part, 0.05f);
    EXPECT_LT(part, 0.8f);
    EXPECT_EQ(run.level().stepNo, 2);
    EXPECT_TRUE(run.object("shower").activeSelf());
    // Picked up again, the whole rug: the rest is erased and the dryer comes out.
    run.rinse(10, 4);
    run.seconds(1.2);
    EXPECT_FLOAT_EQ(run.foam().progress(), 1);
    EXPECT_EQ(run.level().stepNo, 3);
    EXPECT_TRUE(run.object("dryer").activeSelf());
}

TEST(CarpetFinish, TheLevelCompletesOneSecondAfterTheLastStepAndOnce) {
    CarpetRun run;
    run.playUntil("Step 4");
    run.level().stepNo = 3;
    run.level().Cleaning();
    EXPECT_TRUE(SceneControl::gameStatus.get());  // the clock stops at once
    EXPECT_FALSE(run.object("dryer").activeSelf());
    EXPECT_TRUE(run.control().isInvoking("LevelComplete"));
    // A second report of the last step schedules nothing more.
    run.level().Cleaning();
    run.seconds(0.9);
    EXPECT_FALSE(run.completed());
    run.seconds(0.2);
    EXPECT_TRUE(run.completed());
    run.seconds(2);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 2);
    EXPECT_EQ(run.level().stepNo, 3);
}

TEST(CarpetFinish, WithASingleStepTheFirstCleaningCompletes) {
    CarpetRun run;
    CarpetManager& level = run.level();
    level.dirts = {&run.object("carpetDirty")};
    level.Cleaning();
    EXPECT_FALSE(run.object("vacuum").activeSelf());
    EXPECT_TRUE(run.active("carpetDirty"));  // the last layer is left shown
    EXPECT_FALSE(run.object("brush").activeSelf());
    run.seconds(1.1);
    EXPECT_TRUE(run.completed());
}

TEST(CarpetSession, FinishingInTheLastSecondStillCompletes) {
    CarpetRun run;
    run.playUntil("Step 4");
    run.control().timeToDisplay = 2.5f;
    // The dryer's layer takes 2 s, the completion one more: the clock would run out in between.
    run.play(json::array({{{"do", "drag"}, {"from", "@dryerTip"}, {"to", json::array({0, 1})}, {"seconds", 0.3}}}));
    run.seconds(3);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.active("ui/timeReview"));
    run.seconds(8);
    EXPECT_FALSE(run.failed());
    EXPECT_EQ(run.levelEvents("Fail"), 0);
    EXPECT_EQ(run.stars(), 2);
}

TEST(CarpetSession, TheClockRunningOutFailsTheLevel) {
    CarpetRun run;
    run.playUntil("Step 2");
    run.control().timeToDisplay = 0.3f;
    run.seconds(7.5);
    EXPECT_TRUE(run.failed());
    EXPECT_EQ(run.levelEvents("Fail"), 1);
    EXPECT_EQ(run.stars(), 0);
    // A halted level takes no more tool steps.
    run.play(json::array({{{"do", "drag"}, {"from", "@brushTip"}, {"to", json::array({0, 1})}, {"seconds", 0.3}}}));
    run.seconds(2.5);
    EXPECT_EQ(run.level().stepNo, 1);
}

TEST(CarpetSession, ARelaunchMidLevelStartsAfresh) {
    CarpetRun run;
    run.playUntil("Step 3");
    run.runner().relaunch();
    run.frames(1);
    EXPECT_EQ(run.level().stepNo, 0);
    EXPECT_TRUE(run.active("carpetDirty"));
    EXPECT_TRUE(run.object("vacuum").activeSelf());
    EXPECT_FALSE(run.foam().inputEnabled);
    EXPECT_EQ(run.world().store().getInt("CarpetClean"), 1);
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
}

}  // namespace
