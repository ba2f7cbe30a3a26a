// The lip spa level on the shipped scene: the counted contact steps (pimples, lip cream, wipes,
// face cream), the rub steps the scene wires to them, the tool chain, and the session around it
// (out-of-order tools, a rub left unfinished, the clock, a relaunch, a finish in the last seconds).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../level_run.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/components/tool_check.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/LipSpa/lip_spa_manager.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr float kTimeLimit = 90;        // the scene's timeToDisplay
const engine::Vec3 kRest{0, -6.3f, 0};  // the tray, clear of every spot

struct LipRun : LevelRun {
    LipRun() : LevelRun("LipSpa") {}
    LipSpaManager& level() { return component<LipSpaManager>("level"); }
    engine::EraseSurface& surface(const std::string& id) { return component<engine::EraseSurface>(id); }
    bool canRub(const std::string& id) {
        auto& s = surface(id);
        return s.inputEnabled && s.layer && s.layer->inputEnabled;
    }
    float alpha(const std::string& id) { return component<engine::SpriteRenderer>(id).color.a; }
    void pluckAll() {
        for (const char* p : {"pimple1", "pimple2", "pimple3", "pimple4"}) {
            touch("tweezers", "tweezersTip", p);
            lift("tweezers", kRest);
        }
    }
};

// Rubs the pointer along rows across the lips (a finger that scrubs all of them).
// How far above where they are held the scrub brush's and the gloss wand's working ends lie,
// grown as they are while dragged.
constexpr double kScrubHead = 1.08;
constexpr double kGlossTip = 1.38;

// Sweeps the lips row by row with the tool's working end, `reach` above where the tool is held.
json rubLips(const std::string& from, double reach = 0, double seconds = 4) {
    json via = json::array();
    const double rows[] = {1.85, 1.5, 1.15, 0.8, 0.45, 0.1};
    for (int i = 0; i < 6; ++i) {
        via.push_back({i % 2 ? 1.85 : -1.85, rows[i] - reach});
        via.push_back({i % 2 ? -1.85 : 1.85, rows[i] - reach});
    }
    return json::array(
        {{{"do", "drag"}, {"from", "@" + from}, {"via", via}, {"to", {0, 1.0 - reach}}, {"seconds", seconds}}});
}

TEST(LipSpaPlaythrough, WalkthroughCompletesWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("LipSpa", kTimeLimit, 2);
}

TEST(LipSpaPlaythrough, TheLevelEndsWithEveryToolPutAwayButTheGlossAndTheFaceClean) {
    LipRun run;
    run.playWalkthrough();
    EXPECT_EQ(run.level().taskNo, 6);
    for (const char* t : {"tweezers", "scrubBrush", "balmReady", "cottonPad", "maskBrush", "sponge"})
        EXPECT_FALSE(run.object(t).activeSelf()) << t;
    EXPECT_TRUE(run.object("glossWand").activeSelf());
    EXPECT_FLOAT_EQ(run.alpha("cleanFace"), 1);
    EXPECT_FLOAT_EQ(run.surface("faceMask").progress(), 1);    // the mask is all off
    EXPECT_FLOAT_EQ(run.surface("glossLayer").progress(), 0);  // the gloss is all on
    EXPECT_FLOAT_EQ(run.surface("peelLayer").progress(), 1);
}

// ---- pimples -----------------------------------------------------------------------------------

TEST(LipSpaPimples, EachPimpleCountsOnceAndTheLastOneStartsThePeeling) {
    LipRun run;
    EXPECT_FALSE(run.canRub("peelLayer"));
    run.touch("tweezers", "tweezersTip", "pimple1");
    EXPECT_FALSE(run.object("pimple1").activeSelf());
    EXPECT_EQ(run.level().acneNo, 3);
    EXPECT_EQ(run.plays("audPop"), 1);
    run.lift("tweezers", kRest);
    for (const char* p : {"pimple2", "pimple3"}) {
        run.touch("tweezers", "tweezersTip", p);
        run.lift("tweezers", kRest);
    }
    // Three of four: still the tweezers, the dry skin cannot be rubbed, the balm is not yet right.
    EXPECT_EQ(run.level().taskNo, 0);
    EXPECT_FALSE(run.canRub("peelLayer"));
    EXPECT_NE(run.component<ToolCheck>("balm").objChild, &run.object("balmReady"));

    run.touch("tweezers", "tweezersTip", "pimple4");
    EXPECT_EQ(run.level().acneNo, 0);
    EXPECT_EQ(run.level().taskNo, 1);
    EXPECT_FALSE(run.object("tweezers").activeSelf());
    EXPECT_TRUE(run.object("scrubBrush").activeSelf());
    EXPECT_TRUE(run.canRub("peelLayer"));
    EXPECT_FALSE(run.canRub("glossLayer"));
    EXPECT_FALSE(run.canRub("faceMask"));
    EXPECT_EQ(run.component<ToolCheck>("balm").objChild, &run.object("balmReady"));
    EXPECT_EQ(run.plays("audPop"), 4);
}

TEST(LipSpaPimples, EveryContactOnASpotIsLoggedWhateverTheTool) {
    LipRun run;
    // The tweezers' untagged body on a pimple: logged, not counted.
    run.touch("tweezers", "", "pimple2");
    const int bodyContacts = run.logLines("Acne Trigger");
    EXPECT_GE(bodyContacts, 1);
    EXPECT_EQ(run.level().acneNo, 4);
    EXPECT_TRUE(run.object("pimple2").activeSelf());
    run.lift("tweezers", kRest);
    run.touch("tweezers", "tweezersTip", "pimple2");
    EXPECT_EQ(run.level().acneNo, 3);
    EXPECT_GT(run.logLines("Acne Trigger"), bodyContacts);
}

// ---- tools out of order ------------------------------------------------------------------------

// Drags the balm from the tray over the middle lip-cream spot and lets it go there.
json balmOntoLips() {
    return json::array({{{"do", "drag"}, {"from", "@balm"}, {"to", "@lipCream2"}, {"seconds", 0.4}},
                        {{"do", "wait"}, {"seconds", 1}}});
}

TEST(LipSpaOrder, TheBalmIsRefusedAndSentHomeUntilTheDrySkinIsOff) {
    LipRun run;
    const float home = run.object("balm").transform().position().y;
    // During the pimples, and again during the peeling: "no", and back to the tray.
    run.play(balmOntoLips());
    EXPECT_EQ(run.plays("audNo"), 1);
    EXPECT_NEAR(run.object("balm").transform().position().y, home, 1e-3);
    EXPECT_EQ(run.level().acneNo, 4);  // dragged over the pimples without a tip: nothing counted
    run.pluckAll();
    run.play(balmOntoLips());
    EXPECT_EQ(run.plays("audNo"), 2);
    EXPECT_EQ(run.plays("audYes"), 0);
    EXPECT_NEAR(run.object("balm").transform().position().y, home, 1e-3);
    EXPECT_EQ(run.level().lipCreamNo, 3);
    EXPECT_FLOAT_EQ(run.alpha("lipCream2"), 0);

    // Once the dry skin is off it is the right tool: "yes", and it stays where it is put.
    run.play(rubLips("scrubBrush", kScrubHead));
    run.seconds(1.2);
    ASSERT_TRUE(run.object("balmReady").activeInHierarchy());
    run.play(json::array({{{"do", "drag"}, {"from", "@balm"}, {"to", json::array({0, -2})}, {"seconds", 0.3}},
                          {{"do", "wait"}, {"seconds", 1}}}));
    EXPECT_EQ(run.plays("audYes"), 1);
    EXPECT_NEAR(run.object("balm").transform().position().y, -2, 1e-3);
}

TEST(LipSpaOrder, RubbingBeforeItsStepLeavesEverySurfaceUntouched) {
    LipRun run;
    run.play(rubLips("tweezers"));
    run.play(json::array({{{"do", "drag"},
                           {"from", json::array({-3, 4})},
                           {"via", {{3, 3}, {-3, -2}}},
                           {"to", {3, -2}},
                           {"seconds", 1}}}));
    EXPECT_FLOAT_EQ(run.surface("peelLayer").progress(), 0);
    EXPECT_FLOAT_EQ(run.surface("faceMask").progress(), 0);
    EXPECT_FLOAT_EQ(run.surface("glossLayer").progress(), 1);  // starts unpainted and stays so
}

// ---- peeling, released early -------------------------------------------------------------------

TEST(LipSpaPeel, ALiftedScrubLeavesTheStepOpenAndItFinishesLater) {
    LipRun run;
    run.pluckAll();
    // Two rows only, then the finger is lifted.
    run.play(json::array({{{"do", "drag"},
                           {"from", "@scrubBrush"},
                           {"via", {{-1.85, 1.85 - kScrubHead}, {1.85, 1.85 - kScrubHead}}},
                           {"to", {-1.85, 1.5 - kScrubHead}},
                           {"seconds", 1}},
                          {{"do", "wait"}, {"seconds", 2}}}));
    const float partial = run.surface("peelLayer").progress();
    EXPECT_GT(partial, 0.05f);
    EXPECT_LT(partial, 0.8f);
    EXPECT_EQ(run.level().taskNo, 1);
    EXPECT_TRUE(run.object("scrubBrush").activeSelf());
    EXPECT_FALSE(run.colliderOn("lipCream1"));

    run.play(rubLips("scrubBrush", kScrubHead));
    run.seconds(1.2);
    EXPECT_EQ(run.level().taskNo, 2);
    EXPECT_FALSE(run.object("scrubBrush").activeSelf());
    EXPECT_TRUE(run.object("balmReady").activeInHierarchy());
    for (const char* c : {"lipCream1", "lipCream2", "lipCream3"}) EXPECT_TRUE(run.colliderOn(c)) << c;
    EXPECT_FALSE(run.canRub("peelLayer"));
}

// ---- lip cream and wipes -----------------------------------------------------------------------

TEST(LipSpaCream, ASpotTouchedAgainWhileItsCreamFadesInCountsOnce) {
    LipRun run;
    run.playUntil("Step 3");
    run.touch("balm", "balmTip", "lipCream1");
    run.lift("balm", kRest);
    run.seconds(0.2);
    run.touch("balm", "balmTip", "lipCream1");
    run.lift("balm", kRest);
    run.seconds(1);
    EXPECT_EQ(run.level().lipCreamNo, 2);
    EXPECT_FLOAT_EQ(run.alpha("lipCream1"), 1);
    EXPECT_FALSE(run.colliderOn("lipCream1"));
    EXPECT_EQ(run.level().taskNo, 2);  // two spots still bare: no wipe yet
    EXPECT_TRUE(run.object("balmReady").activeSelf());
}

TEST(LipSpaCream, TheLastSpotBringsThePadAndTheSpotsComeBackHalfASecondLater) {
    LipRun run;
    run.playUntil("Step 3");
    for (const char* c : {"lipCream1", "lipCream2", "lipCream3"}) run.touch("balm", "balmTip", c);
    run.seconds(0.55);  // every fade has ended
    EXPECT_EQ(run.level().taskNo, 3);
    EXPECT_EQ(run.level().lipCreamNo, LipSpaManager::kWipeCount);
    EXPECT_FALSE(run.object("balmReady").activeSelf());
    EXPECT_TRUE(run.object("cottonPad").activeSelf());
    EXPECT_FALSE(run.colliderOn("lipCream2"));
    EXPECT_TRUE(run.level().isInvoking("ActiveLip"));
    run.seconds(0.5);
    for (const char* c : {"lipCream1", "lipCream2", "lipCream3"}) EXPECT_TRUE(run.colliderOn(c)) << c;
}

TEST(LipSpaWipe, EachSpotIsWipedOnceAndThreeWipesBringTheMaskBrush) {
    LipRun run;
    run.playUntil("Step 4");
    run.touch("cottonPad", "", "lipCream1");
    EXPECT_FALSE(run.colliderOn("lipCream1"));  // off at the first touch
    run.lift("cottonPad", kRest);
    run.touch("cottonPad", "", "lipCream1");
    run.lift("cottonPad", kRest);
    run.seconds(1.1);
    EXPECT_EQ(run.level().lipCreamNo, 2);
    EXPECT_FALSE(run.object("lipCream1").activeSelf());
    EXPECT_FALSE(run.colliderOn("faceCream1"));

    for (const char* c : {"lipCream2", "lipCream3"}) {
        run.touch("cottonPad", "", c);
        run.lift("cottonPad", kRest);
    }
    run.seconds(1.1);
    EXPECT_EQ(run.level().taskNo, 4);
    EXPECT_FALSE(run.object("cottonPad").activeSelf());
    EXPECT_TRUE(run.object("maskBrush").activeSelf());
    for (const char* f : {"faceCream1", "faceCream2", "faceCream3", "faceCream4"}) EXPECT_TRUE(run.colliderOn(f)) << f;
    EXPECT_GE(run.plays("audWipe"), 1);
}

// ---- face cream and the mask ---------------------------------------------------------------------

TEST(LipSpaMask, TheLastDabSetsTheMaskThenTheSpongeMayRubIt) {
    LipRun run;
    run.playUntil("Step 5");
    for (const char* f : {"faceCream1", "faceCream2", "faceCream3"}) run.touch("maskBrush", "maskBrushTip", f);
    run.seconds(0.6);
    EXPECT_EQ(run.level().faceCreamNo, 1);
    EXPECT_TRUE(run.object("maskBrush").activeSelf());
    EXPECT_FLOAT_EQ(run.alpha("faceMask"), 0);

    run.touch("maskBrush", "maskBrushTip", "faceCream4");
    run.seconds(1.0);  // the dab's 0.5 s, then half of the mask's second
    // The brush goes at once; the mask sets over a second, and only then is the sponge offered.
    EXPECT_FALSE(run.object("maskBrush").activeSelf());
    EXPECT_FALSE(run.object("sponge").activeSelf());
    EXPECT_FALSE(run.canRub("faceMask"));
    EXPECT_GT(run.alpha("faceMask"), 0.2f);
    EXPECT_LT(run.alpha("faceMask"), 0.8f);
    run.seconds(0.55);
    EXPECT_FLOAT_EQ(run.alpha("faceMask"), 1);
    EXPECT_TRUE(run.object("sponge").activeSelf());
    EXPECT_EQ(run.level().taskNo, 5);
    EXPECT_TRUE(run.canRub("faceMask"));
    EXPECT_FALSE(run.object("faceCream").activeSelf());
    EXPECT_LT(run.alpha("cleanFace"), 1);  // still fading in, over 2 s
    run.seconds(2.1);
    EXPECT_FLOAT_EQ(run.alpha("cleanFace"), 1);
}

// ---- the chain's ends ----------------------------------------------------------------------------

TEST(LipSpaChain, ASwitchPastTheLastToolKeepsTheLastTool) {
    LipRun run;
    auto& level = run.level();
    level.taskNo = static_cast<int>(level.tools.size()) - 1;
    run.object("glossWand").setActive(true);
    level.SwitchTask();
    EXPECT_EQ(level.taskNo, static_cast<int>(level.tools.size()) - 1);
    EXPECT_TRUE(run.object("glossWand").activeSelf());
}

TEST(LipSpaChain, TheGlossEndsTheLevelOnceEvenIfCalledAgain) {
    LipRun run;
    run.playWalkthrough();
    ASSERT_TRUE(run.completed());
    run.level().LevelComp();
    run.frames(2);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 2);
}

// ---- the session around it -----------------------------------------------------------------------

TEST(LipSpaSession, TheClockRunningOutMidLevelFailsItAndTheHaltedLevelIgnoresTheTools) {
    LipRun run;
    run.playUntil("Step 4");
    run.control().timeToDisplay = 0.5f;
    run.seconds(8);  // the review's five counts of 1.2 s pass with no extra time
    EXPECT_TRUE(run.failed());
    EXPECT_FALSE(run.completed());
    EXPECT_EQ(run.levelEvents("Fail"), 1);
    EXPECT_EQ(run.stars(), 0);
    // The halted level ignores the pad: nothing moves on.
    run.play(json::array({{{"do", "drag"}, {"from", "@cottonPad"}, {"to", "@lipCream1"}, {"seconds", 0.5}},
                          {{"do", "wait"}, {"seconds", 1.2}}}));
    EXPECT_EQ(run.level().lipCreamNo, 3);
}

TEST(LipSpaSession, FinishingInTheLastSecondsCompletesWithTwoStars) {
    LipRun run;
    run.playUntil("Step 7");
    run.control().timeToDisplay = 6;
    run.play(rubLips("glossWand", kGlossTip));
    run.seconds(1.2);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.failed());
    EXPECT_GT(run.timeLeft(), 0);
    EXPECT_EQ(run.stars(), 2);
}

TEST(LipSpaSession, ARelaunchMidLevelStartsItAfresh) {
    LipRun run;
    run.playUntil("Step 5");
    run.runner().relaunch();
    run.frames(1);
    LipSpaManager& level = run.component<LipSpaManager>("level");
    EXPECT_EQ(LipSpaManager::instance.get(), &level);
    EXPECT_EQ(level.taskNo, 0);
    EXPECT_EQ(level.acneNo, 4);
    EXPECT_TRUE(run.object("tweezers").activeSelf());
    EXPECT_FALSE(run.object("maskBrush").activeSelf());
    EXPECT_TRUE(run.object("pimple1").activeSelf());
    EXPECT_FALSE(run.canRub("peelLayer"));
    // And it plays through again from there.
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.stars(), 2);
}

}  // namespace
