// The window level's step chain: the scene's starting state, the contact-driven fades (the right
// tag only, not stopped by lifting the tool), the step swaps, the window change and the finish
// (tool[3] put away, the finished picture, LevelComplete 1.5 s after the last layer).
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/physics.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/components/trigger_action.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Window/window_manager.hpp"
#include "window_level_fixture.hpp"

using window_test::WindowRun;

namespace {

const char* const kTools[] = {"spray", "sponge", "squeegee", "cloth"};

std::string id(const char* stem, int window, int k = -1) {
    return std::string(stem) + std::to_string(window) + (k < 0 ? "" : "_" + std::to_string(k));
}

// The shipped scene's tool of step k of window n.
std::string toolOf(int window, int k) { return id(kTools[k], window); }

bool layerDone(WindowRun& run, const std::string& layer) {
    return !run.component<engine::BoxCollider>(layer).enabled();
}

// Steps frame by frame until the layer's fade has completed (its collider goes off); answers the
// frames it took.
int untilDone(WindowRun& run, const std::string& layer) {
    for (int f = 0; f < 400; ++f) {
        if (layerDone(run, layer)) return f;
        run.frames(1);
    }
    ADD_FAILURE() << layer << " never completed";
    return -1;
}

// Cleans one step: the tool onto its layer, lifted at once, then until the layer is done.
void cleanStep(WindowRun& run, const std::string& tool, const std::string& layer) {
    run.touch(tool, layer);
    run.lift(tool);
    untilDone(run, layer);
}

// ---- the shipped scene ------------------------------------------------------------------------------

TEST(WindowScene, StartsOnStepZeroOfTheFirstWindow) {
    WindowRun run;
    EXPECT_TRUE(run.shown("window1"));
    EXPECT_FALSE(run.object("window2").activeSelf());
    EXPECT_TRUE(run.manager("level1").secWindow);
    EXPECT_FALSE(run.manager("level2").secWindow);
    for (int n : {1, 2}) {
        WindowManager& m = run.manager(id("level", n));
        EXPECT_EQ(m.stepNo, 0);
        ASSERT_EQ(m.windDust.size(), 4u);
        ASSERT_EQ(m.tool.size(), 4u);
        ASSERT_EQ(m.cleanSp.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE("window " + std::to_string(n) + " step " + std::to_string(k));
            EXPECT_EQ(m.windDust[k]->activeSelf(), k == 0);
            EXPECT_EQ(m.tool[k]->activeSelf(), k == 0);
            EXPECT_EQ(m.cleanSp[k]->enabled(), k == 0);
            EXPECT_FLOAT_EQ(m.cleanSp[k]->color.a, 0);
            // Each step's layer answers to the tag of that step's tool.
            auto* action = m.cleanSp[k]->gameObject().getComponent<TriggerAction>();
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->layer, m.cleanSp[k]);
            EXPECT_TRUE(m.tool[k]->compareTag(action->tagName)) << m.tool[k]->tag() << " vs " << action->tagName;
        }
    }
}

TEST(WindowSteps, LiftingTheToolDoesNotStopTheFade) {
    WindowRun run;
    run.touch("spray1", "clean1_0");
    run.lift("spray1");
    run.seconds(1);
    const float half = run.alpha("clean1_0");
    EXPECT_GT(half, 0);
    EXPECT_LT(half, 1);
    // A second touch while the fade runs neither restarts nor lengthens it.
    run.touch("spray1", "clean1_0");
    run.lift("spray1");
    run.seconds(0.85);  // 1.9 s after the first contact
    EXPECT_EQ(run.manager("level1").stepNo, 0);
    EXPECT_GT(run.alpha("clean1_0"), half);
    run.seconds(0.2);  // 2.1 s
    EXPECT_EQ(run.manager("level1").stepNo, 1);
    EXPECT_FLOAT_EQ(run.alpha("clean1_0"), 1);
}

TEST(WindowSteps, CleaningSwapsToTheNextDirtToolAndLayer) {
    WindowRun run;
    cleanStep(run, "spray1", "clean1_0");
    WindowManager& m = run.manager("level1");
    EXPECT_EQ(m.stepNo, 1);
    EXPECT_FALSE(run.object("dust1_0").activeSelf());
    EXPECT_FALSE(run.object("spray1").activeSelf());
    EXPECT_FALSE(run.component<engine::SpriteRenderer>("clean1_0").enabled());
    EXPECT_TRUE(run.object("dust1_1").activeSelf());
    EXPECT_TRUE(run.object("sponge1").activeSelf());
    EXPECT_TRUE(run.component<engine::SpriteRenderer>("clean1_1").enabled());
    // The layer that completed acts no more: the spray is put away, and its collider is off.
    EXPECT_TRUE(layerDone(run, "clean1_0"));
    EXPECT_FALSE(layerDone(run, "clean1_1"));
}

TEST(WindowSteps, AToolWithAnotherTagStartsNoFade) {
    // Every other tool of the window, held onto the first layer (shown for the test).
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(kTools[k]);
        WindowRun run;
        const std::string wrong = toolOf(1, k);
        run.object(wrong).setActive(true);
        run.touch(wrong, "clean1_0");
        run.seconds(3);
        EXPECT_FALSE(run.component<TriggerAction>("clean1_0").started());
        EXPECT_FLOAT_EQ(run.alpha("clean1_0"), 0);
        EXPECT_EQ(run.manager("level1").stepNo, 0);
        // The right one still works afterwards.
        run.lift(wrong);
        cleanStep(run, "spray1", "clean1_0");
        EXPECT_EQ(run.manager("level1").stepNo, 1);
    }
}

TEST(WindowSteps, TheFirstWindowGivesWayToTheSecondOneSecondAfterItsLastLayer) {
    WindowRun run;
    for (int k = 0; k < 3; ++k) cleanStep(run, toolOf(1, k), id("clean", 1, k));
    run.touch("cloth1", "clean1_3");
    run.lift("cloth1");
    untilDone(run, "clean1_3");
    EXPECT_EQ(run.manager("level1").stepNo, 3);  // the last step stays the running one
    run.seconds(0.9);
    EXPECT_TRUE(run.shown("window1"));
    EXPECT_FALSE(run.shown("window2"));
    run.seconds(0.2);
    EXPECT_FALSE(run.shown("window1"));
    EXPECT_TRUE(run.shown("window2"));
    // The second window's chain starts at its own step 0.
    EXPECT_EQ(run.manager("level2").stepNo, 0);
    EXPECT_TRUE(run.shown("spray2"));
    EXPECT_TRUE(run.shown("clean2_0"));
    EXPECT_FALSE(run.shown("sponge2"));
}

// ---- chain scenes -----------------------------------------------------------------------------------

// Cleans every step of window n of a chain scene.
void cleanWindow(WindowRun& run, int window, int steps) {
    for (int k = 0; k < steps; ++k) cleanStep(run, id("tool", window, k), id("clean", window, k));
}

TEST(WindowChain, ASingleStepFirstWindowChangesOnItsFirstCleaning) {
    window_test::writeChainScene("WindowChainSingleFirst", 1, 4, 4);
    WindowRun run("WindowChainSingleFirst");
    run.touch("tool1_0", "clean1_0");
    untilDone(run, "clean1_0");
    EXPECT_EQ(run.manager("m1").stepNo, 0);
    run.seconds(0.9);
    EXPECT_FALSE(run.shown("w2"));
    run.seconds(0.2);
    EXPECT_TRUE(run.shown("w2"));
    EXPECT_FALSE(run.shown("w1"));
    EXPECT_FALSE(run.shown("ui/lvlComp"));
}

TEST(WindowChain, ASingleStepSecondWindowFinishesOnItsFirstCleaning) {
    window_test::writeChainScene("WindowChainSingleSecond", 1, 1, 4);
    WindowRun run("WindowChainSingleSecond");
    cleanWindow(run, 1, 1);
    run.seconds(1.1);
    ASSERT_TRUE(run.shown("w2"));
    run.touch("tool2_0", "clean2_0");
    untilDone(run, "clean2_0");

    // 0.5 s to the finished picture, 1 s more to the level's completion.
    auto& bg = run.component<engine::SpriteRenderer>("bg");
    run.seconds(0.4);
    EXPECT_EQ(bg.sprite->name, "square");
    EXPECT_EQ(run.object("w2").transform().localScale(), (engine::Vec3{1, 1, 1}));
    run.seconds(0.2);
    EXPECT_EQ(bg.sprite->name, "circle");
    EXPECT_EQ(run.object("w2").transform().localScale(), (engine::Vec3{0, 0, 0}));
    EXPECT_TRUE(run.control().isInvoking("LevelComplete"));
    run.seconds(0.8);  // 1.4 s after the last layer
    EXPECT_FALSE(run.shown("ui/lvlComp"));
    run.seconds(0.2);  // 1.6 s
    EXPECT_TRUE(run.shown("ui/lvlComp"));
    EXPECT_EQ(run.world().store().getInt("WindowChainSingleSecondstar"), 2);
}

class FinishTool : public testing::TestWithParam<int> {};

TEST_P(FinishTool, TheToolPutAwayAtTheFinishIsAlwaysToolThree) {
    const int steps = GetParam();
    const std::string scene = "WindowChainFinish" + std::to_string(steps);
    window_test::writeChainScene(scene, 1, steps, 4);
    WindowRun run(scene);
    cleanWindow(run, 1, 1);
    run.seconds(1.1);
    ASSERT_TRUE(run.shown("w2"));
    cleanWindow(run, 2, steps - 1);
    const std::string last = id("tool", 2, steps - 1);
    ASSERT_TRUE(run.object(last).activeSelf());
    // Whatever the scene shows, tool[3] is the one put away.
    run.object("tool2_3").setActive(true);
    cleanStep(run, last, id("clean", 2, steps - 1));
    run.seconds(0.6);
    EXPECT_FALSE(run.object("tool2_3").activeSelf());
    if (steps - 1 != 3) {
        EXPECT_TRUE(run.object(last).activeSelf()) << "only tool[3] is put away";
    }
    run.seconds(1);
    EXPECT_TRUE(run.shown("ui/lvlComp"));
}

INSTANTIATE_TEST_SUITE_P(StepCounts, FinishTool, testing::Values(1, 2, 4));

TEST(WindowChain, ASecondWindowWithTooFewToolsIsReportedAndStillFinishes) {
    window_test::writeChainScene("WindowChainFewTools", 1, 2, 2);
    WindowRun run("WindowChainFewTools");
    EXPECT_EQ(run.logLines("the second window needs at least 4 tools"), 1);
    cleanWindow(run, 1, 1);
    run.seconds(1.1);
    cleanWindow(run, 2, 2);
    run.seconds(1.6);
    EXPECT_EQ(run.component<engine::SpriteRenderer>("bg").sprite->name, "circle");
    EXPECT_TRUE(run.shown("ui/lvlComp"));
}

}  // namespace
