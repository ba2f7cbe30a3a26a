// The make-over level played on the shipped scene: the whole walkthrough, the task switch and its
// waits, the band, the pumps, the paint-in layers opening only with their tools, the lashes, the
// finish that happens once, and the session around it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../level_run.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "game/components/restoring.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Melon/melon_manager.hpp"
#include "game/levels/Melon/pump_spot.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr const char* kScene = "MakeOver";
constexpr float kTimeLimit = 120;

MelonManager& level(LevelRun& run) { return run.component<MelonManager>("level"); }
engine::EraseSurface& surface(LevelRun& run, const std::string& id) { return run.component<engine::EraseSurface>(id); }
// Painting needs both the surface and the layer on the same object to accept input. EXPECT_FALSE
// on this therefore passes as soon as either one is off, while EXPECT_TRUE demands both.
bool canPaint(LevelRun& run, const std::string& id) {
    return surface(run, id).inputEnabled && run.component<engine::EraseLayer>(id).inputEnabled;
}

// The walkthrough's steps from the log step starting with `from` up to the one starting with `to`.
json section(const std::string& from, const std::string& to) {
    json steps = json::array();
    bool in = false;
    for (const auto& s : level_test::walkthrough(kScene).steps) {
        // Steps that are not log steps, and logs without a message, give an empty string here.
        // Neither test below matches it, so such steps just follow the state set by the last
        // matching log step.
        const std::string msg = s.op == "log" ? s.json.value("message", "") : "";
        // Testing for the end before the start leaves the closing log step out of the result. A
        // `to` that matches nothing lets the section run to the last step.
        if (!msg.empty() && msg.rfind(to, 0) == 0) break;
        // This is a plain prefix match, so a `from` of "Step 1" would also accept a message
        // starting with "Step 10".
        if (!msg.empty() && msg.rfind(from, 0) == 0) in = true;
        if (in) steps.push_back(s.json);
    }
    // An empty section would play nothing and let a caller pass without doing its work. EXPECT is
    // used because the ASSERT macros cannot stand in a function that returns a value.
    EXPECT_FALSE(steps.empty()) << from;
    return steps;
}

TEST(MakeOverPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes(kScene, kTimeLimit, 2);
}

TEST(MakeOverScene, StartsOnTheBandWithEveryLayerShut) {
    LevelRun run(kScene);
    MelonManager& m = level(run);
    EXPECT_EQ(m.taskNo, 0);
    ASSERT_EQ(m.tools.size(), 10u);
    for (size_t i = 0; i < m.tools.size(); ++i) EXPECT_EQ(m.tools[i]->activeSelf(), i == 0) << i;
    EXPECT_TRUE(run.active("trayA"));
    EXPECT_FALSE(run.active("trayB"));
    for (const char* layer : {"dirt", "foam", "skinBare", "liner", "shade", "blush", "lips"})
        EXPECT_FALSE(canPaint(run, layer)) << layer;
    ASSERT_EQ(m.makeup.size(), 4u);
    // Here the make-up is hidden by its alpha. Once the face is clean the alpha is 1 and the
    // erased mask hides it instead.
    for (auto* r : m.makeup) EXPECT_FLOAT_EQ(r->color.a, 0);
    EXPECT_FALSE(run.component<engine::SpriteRenderer>("faceBand").enabled());
    // The collider has to be on while the sprite is still hidden, since touching it with the band
    // is what fits the band.
    EXPECT_TRUE(run.colliderOn("faceBand"));
    for (auto* p : m.pumps) EXPECT_FALSE(p->enabled());
}

TEST(MakeOverBand, FittingTheBandOpensTheSprayLayerAndShowsTheSprayAfterASecond) {
    LevelRun run(kScene);
    run.touch("band", "bandTip", "faceBand");
    EXPECT_FALSE(run.object("band").activeSelf());
    EXPECT_TRUE(run.component<engine::SpriteRenderer>("faceBand").enabled());
    EXPECT_FALSE(run.colliderOn("faceBand"));
    EXPECT_TRUE(canPaint(run, "dirt"));
    EXPECT_FALSE(canPaint(run, "foam"));
    EXPECT_EQ(level(run).taskNo, 1);
    // The two waits bracket the one-second delay: nothing at 0.9 s, the spray at 1.1 s.
    run.seconds(0.9);
    EXPECT_FALSE(run.active("spray"));
    run.seconds(0.2);
    EXPECT_TRUE(run.active("spray"));
    EXPECT_NEAR(run.object("faceBand").transform().localScale().y, 0.98f, 1e-3);
    EXPECT_EQ(level(run).switches(), 1);
}

// Each later task's completion hides its tool at once and shows the next one half a second later.
TEST(MakeOverSwitch, EveryTaskAfterTheBandSwitchesAfterHalfASecond) {
    struct Case {
        const char* until;  // walkthrough step that opens the task
        void (MelonManager::*complete)();
        const char* tool;
        const char* next;
    };
    // The steps missing here have tests of their own: the band waits a full second, the pumps and
    // lashes count up to their last call, and the gloss ends the level.
    const Case cases[] = {
        {"Step 2", &MelonManager::SprayComplete, "spray", "sponge"},
        {"Step 3", &MelonManager::CleanComplete, "sponge", "pumpSpots"},
        {"Step 5", &MelonManager::CreamComp, "blender", "pencil"},
        {"Step 6", &MelonManager::LinerComp, "pencil", "shadowWand"},
        {"Step 7", &MelonManager::ShadeComp, "shadowWand", "lashCase"},
        {"Step 9", &MelonManager::BlushComp, "blushBrush", "glossWand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        LevelRun run(kScene);
        run.playUntil(c.until);
        // Read before the call because it differs by case: playing until "Step 6", for example,
        // leaves taskNo at 5, and the completion must raise it to 6.
        const int task = level(run).taskNo;
        // If the tool were not showing already, finding it hidden after the call would prove
        // nothing.
        ASSERT_TRUE(run.active(c.tool));
        (level(run).*c.complete)();
        // Checked with no frame run since the call, so the hiding and the new task number cannot
        // depend on the delay.
        EXPECT_FALSE(run.object(c.tool).activeSelf());
        EXPECT_EQ(level(run).taskNo, task + 1);
        run.seconds(0.4);
        EXPECT_FALSE(run.active(c.next));
        run.seconds(0.2);
        EXPECT_TRUE(run.active(c.next));
    }
}

TEST(MakeOverMakeup, TheCleanFaceGetsItsMakeupUnseenButReadyToPaint) {
    LevelRun run(kScene);
    run.playUntil("Step 3");
    // Plays the sponge's own strokes, so the make-up is prepared by a real cleaning and not by a
    // direct call to the completion.
    run.play(section("Step 3", "Step 4"));
    for (const char* layer : {"liner", "shade", "blush", "lips"}) {
        SCOPED_TRACE(layer);
        EXPECT_FLOAT_EQ(run.component<engine::SpriteRenderer>(layer).color.a, 1);
        EXPECT_FLOAT_EQ(surface(run, layer).progress(), 1);  // all erased: nothing shows yet
        EXPECT_FALSE(canPaint(run, layer));
    }
}

// Rubbing with the running task's tool leaves every layer of a later task as it was.
TEST(MakeOverOrder, ALaterLayerDoesNotTakeStrokesBeforeItsTask) {
    struct Case {
        const char* at;     // the task running
        const char* tool;   // its tool, pressed at this child
        const char* later;  // a later task's layer under the strokes
        // Layers that get rubbed away wait at 0, still whole. Paint-in layers wait at 1, wholly
        // erased, and fall towards 0 as they are painted.
        float untouched;    // that layer's progress before its task
    };
    const Case cases[] = {
        {"Step 2", "sprayTip", "foam", 0},
        {"Step 2", "sprayTip", "skinBare", 0},
        {"Step 7", "shadowWandTip", "blush", 1},
        {"Step 9", "blushBrushTip", "lips", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.at) + " " + c.later);
        LevelRun run(kScene);
        run.playUntil(c.at);
        // Over the whole face, cheeks and mouth included.
        run.play(json::array(
            {{{"do", "drag"},
              {"from", std::string("@") + c.tool},
              {"via", json::array({json::array({-1.6, 2.6}), json::array({1.6, 2.6}), json::array({1.6, 0.3}),
                                   json::array({-1.6, 0.3}), json::array({-0.5, -0.4})})},
              {"to", json::array({0.5, -0.4})},
              {"seconds", 1.5}}}));
        EXPECT_FLOAT_EQ(surface(run, c.later).progress(), c.untouched);
    }
}

// ---- foundation ------------------------------------------------------------------------------------

TEST(MakeOverFoundation, EachMarkPumpsOnceAndTheFourthShiftsTheKit) {
    LevelRun run(kScene);
    run.playUntil("Step 4");
    for (int i = 0; i < 3; ++i) {
        run.touch("bottle", "bottleTip", "pumpSpot" + std::to_string(i));
        run.lift("bottle", {1.7f, -5.75f, 0});
    }
    run.touch("bottle", "bottleTip", "pumpSpot0");  // again: that mark is used up
    run.lift("bottle", {1.7f, -5.75f, 0});
    // Four touches but three marks used: the repeat on pumpSpot0 must not count, or the kit would
    // shift with dot3 still unpumped.
    EXPECT_EQ(level(run).creamNo, 3);
    EXPECT_FALSE(run.active("pumpMark0"));
    EXPECT_FALSE(run.component<engine::SpriteRenderer>("dot3").enabled());
    EXPECT_TRUE(run.active("pumpSpots"));
    EXPECT_FALSE(canPaint(run, "skinBare"));

    run.touch("bottle", "bottleTip", "pumpSpot3");
    EXPECT_EQ(level(run).creamNo, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(run.component<engine::SpriteRenderer>("dot" + std::to_string(i)).enabled()) << i;
    EXPECT_FALSE(run.object("pumpSpots").activeSelf());
    EXPECT_FALSE(run.object("trayA").activeSelf());
    EXPECT_TRUE(canPaint(run, "skinBare"));
    EXPECT_TRUE(run.active("pumpHolder"));  // the bottle and its dots stay until blended
    // The tray and the blender wait out the half-second delay, although the layer is open from the
    // moment of the fourth pump.
    run.seconds(0.6);
    EXPECT_TRUE(run.active("trayB"));
    EXPECT_TRUE(run.active("blender"));
}

TEST(MakeOverFoundation, AFifthPumpCountsButSwitchesNothing) {
    LevelRun run(kScene);
    run.playUntil("Step 4");
    MelonManager& m = level(run);
    const int before = m.switches();
    // Calling Found directly gets past the used-up marks, which would stop a fifth pump made with
    // the bottle.
    for (int i = 0; i < 4; ++i) m.Found(i);
    m.Found(4);  // no such dot
    EXPECT_EQ(m.creamNo, 5);
    // Five calls make one switch: the fourth moves the task from 3 to 4, and the fifth raises only
    // creamNo.
    EXPECT_EQ(m.switches(), before + 1);
    EXPECT_EQ(m.taskNo, 4);
}

TEST(MakeOverFoundation, BlendingOverTheEyesDrawsNoLinerBeforeItsTool) {
    LevelRun run(kScene);
    run.playUntil("Step 5");
    ASSERT_TRUE(canPaint(run, "skinBare"));
    EXPECT_FALSE(canPaint(run, "liner"));
    // The liner's Restoring has its own start flag besides the two input flags, and all of them
    // must stay off until the pencil's task. The end of this test sees them on.
    EXPECT_FALSE(run.component<Restoring>("liner")._isStart);
    run.play(section("Step 5", "Step 6"));
    EXPECT_FLOAT_EQ(surface(run, "liner").progress(), 1);  // nothing of it drawn
    EXPECT_FALSE(run.active("pumpHolder"));
    EXPECT_TRUE(canPaint(run, "liner"));
    EXPECT_TRUE(run.component<Restoring>("liner")._isStart);
}

// ---- paint-in ---------------------------------------------------------------------------------------

TEST(MakeOverPaint, ALineReleasedHalfwayLeavesTheTaskOpenUntilFinished) {
    LevelRun run(kScene);
    run.playUntil("Step 6");
    // Only the left eye, once.
    json half = section("Step 6", "Step 7");
    json& drag = half[1];
    // Element 0 is the log step that opened the section, so the stroke is element 1. The edits
    // below rely on that shape, hence the stop if the walkthrough changes.
    ASSERT_EQ(drag["do"], "drag");
    json via = json::array();
    for (size_t i = 0; i < 5; ++i) via.push_back(drag["via"][i]);
    drag["via"] = via;
    // The stroke now ends on the fifth and last point kept, so the finger lifts there and does not
    // travel on to the original end.
    drag["to"] = drag["via"][4];
    drag["seconds"] = 1;
    // Only the log step and the shortened stroke remain. Erasing from index 2 onwards leaves the
    // `drag` reference to element 1 valid.
    half.erase(half.begin() + 2, half.end());
    run.play(half);
    // Gives a completion that is wrongly set off by the release time to show itself before the
    // checks.
    run.seconds(1.5);
    // Progress counts down for a paint-in layer, so this is the share not drawn yet. The bounds
    // below mean that something was painted, but not enough to finish.
    const float left = surface(run, "liner").progress();
    EXPECT_LT(left, 0.95f);
    EXPECT_GT(left, 0.3f);
    EXPECT_EQ(level(run).taskNo, 5);
    EXPECT_TRUE(run.active("pencil"));
    run.play(section("Step 6", "Step 7"));
    EXPECT_EQ(level(run).taskNo, 6);
    EXPECT_FLOAT_EQ(surface(run, "liner").progress(), 0);  // the rest painted in at once
}

// ---- lashes -----------------------------------------------------------------------------------------

TEST(MakeOverLashes, TwoTapsFlyTheLashesToTheirLidsAndAThirdCallChangesNothing) {
    LevelRun run(kScene);
    run.playUntil("Step 8");
    MelonManager& m = level(run);
    run.tap("lashCase");
    EXPECT_EQ(m.lashNo, 1);
    // The first lash is counted but the task stays at 7. Only the second moves it to 8 and opens
    // the blush.
    EXPECT_EQ(m.taskNo, 7);
    run.tap("lashCase");
    EXPECT_EQ(m.lashNo, 2);
    EXPECT_EQ(m.taskNo, 8);
    EXPECT_FALSE(run.object("lashCase").activeSelf());
    EXPECT_TRUE(canPaint(run, "blush"));
    EXPECT_EQ(run.plays("audLash"), 2);
    run.seconds(0.8);
    for (int i = 0; i < 2; ++i) {
        const engine::Transform& t = m.lashes[i]->transform();
        EXPECT_NEAR(t.localPosition().x, m.lashPos[i].x, 1e-3) << i;
        EXPECT_NEAR(t.localPosition().y, m.lashPos[i].y, 1e-3) << i;
        EXPECT_NEAR(t.localScale().x, 1, 1e-3) << i;
    }
    const int switches = m.switches();
    // Called directly because the case is hidden by now. Unlike creamNo, which goes on to 5,
    // lashNo stops at 2.
    m.Lash();
    EXPECT_EQ(m.lashNo, 2);
    EXPECT_EQ(m.switches(), switches);
    EXPECT_EQ(run.plays("audLash"), 2);
}

// ---- the finish and the session -----------------------------------------------------------------------

TEST(MakeOverFinish, TheGlossEndsTheLevelOnceOneAndAHalfSecondsLater) {
    LevelRun run(kScene);
    run.playUntil("Step 10");
    MelonManager& m = level(run);
    m.GlossComp();
    m.GlossComp();  // a completion arriving twice
    // Nine switches come from the tasks before the gloss and one from the gloss itself, so a
    // second call that counted would make 11.
    EXPECT_EQ(m.switches(), 10);
    run.seconds(0.6);
    // The session is already halted at 0.6 s, while the panel comes only after 1.5 s. The next
    // wait brings the total to 1.6 s.
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_FALSE(run.completed());
    for (auto* t : m.tools) EXPECT_FALSE(t->activeSelf()) << t->name();
    run.seconds(1.0);
    EXPECT_TRUE(run.completed());
    // Leaves room for a second completion to arrive late, which the event count would then show as
    // 2.
    run.seconds(3);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.stars(), 2);
}

TEST(MakeOverSession, TheClockRunningOutFailsTheLevelMidway) {
    LevelRun run(kScene);
    run.playUntil("Step 6");
    run.control().timeToDisplay = 0.5f;
    // Eight seconds run far past the half second left on the clock, giving the level time to reach
    // its failed state.
    run.seconds(8);
    EXPECT_TRUE(run.failed());
    EXPECT_FALSE(run.completed());
    EXPECT_EQ(run.stars(), 0);
}

TEST(MakeOverSession, CompletionInTheLastSecondsCounts) {
    LevelRun run(kScene);
    run.playUntil("Step 10");
    run.control().timeToDisplay = 5.5f;  // the gloss stroke, its finish and the 1.5 s to the panel
    // No log message starts with "no such step", so this plays everything from Step 10 to the end
    // of the walkthrough.
    run.play(section("Step 10", "no such step"));
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.failed());
    EXPECT_GT(run.timeLeft(), 0);
}

TEST(MakeOverSession, ARelaunchMidLevelStartsTheMakeOverAfresh) {
    LevelRun run(kScene);
    run.playUntil("Step 7");
    ASSERT_EQ(level(run).taskNo, 6);
    run.play(json::array({{{"do", "relaunch"}}}));
    run.frames(1);
    // The manager is looked up again after the relaunch; a reference taken before it could point
    // to an object of the old scene.
    EXPECT_EQ(level(run).taskNo, 0);
    EXPECT_TRUE(run.active("band"));
    EXPECT_TRUE(run.active("trayA"));
    EXPECT_FALSE(run.component<engine::SpriteRenderer>("faceBand").enabled());
    // By Step 7 the liner had been made opaque and painted, so an alpha of 0 shows that its state
    // was reset as well.
    EXPECT_FLOAT_EQ(run.component<engine::SpriteRenderer>("liner").color.a, 0);
    EXPECT_EQ(run.levelEvents("Complete"), 0);
    // Playing everything through in the same run shows that nothing left over from the abandoned
    // attempt blocks a later task.
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
}

}  // namespace
