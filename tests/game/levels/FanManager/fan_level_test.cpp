// The fan level on the shipped scene: the blade removal (the clean blades come only with the
// third blade, a blade counts once), the cleaning chain that ends with the front frame, the two
// running in either order without waiting for each other, and the level ending only when both
// are done.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../level_run.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/FanManager/completion_gate.hpp"
#include "game/levels/FanManager/fan_manager.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr float kTimeLimit = 90;  // the scene's timeToDisplay

// Two ways of driving the level are mixed here. Taps and scripted drags go through the scene as a
// player's would, while calls on level() reach the script directly and skip the tool's travel and
// the layer's animation. Tests that check timing use the first way, and tests that check counting
// or bad arguments also use the second.
class FanRun : public LevelRun {
public:
    FanRun() : LevelRun("FanClean") {}
    FanManager& level() { return component<FanManager>("level"); }
    float x(const std::string& id) { return object(id).transform().position().x; }
    float y(const std::string& id) { return object(id).transform().position().y; }
    const std::string& capSprite() { return component<engine::SpriteRenderer>("cap").sprite->name; }
    void tapBlade(int k) { tap("bladeTap" + std::to_string(k)); }
    // The third tap starts the swap instead of adding to the count, so wingNo stays at 2
    // afterwards. One second covers both the fall of the last blade, over by 0.6 s, and the slide
    // that brings the clean blades to their resting place.
    void dropAllBlades() {
        for (int k = 0; k < 3; ++k) tapBlade(k);
        seconds(1);
    }
    // Every cleaning step played by its tool, the way the walkthrough does it.
    void cleanAll() {
        // Each drag waits for its tool to become active, because a tool only comes out when the
        // layer before it is finished. Dragging earlier would find nothing to pick up. The last
        // wait is for the frame, which marks the end of the chain and not the end of the level.
        play(json::array({
            {{"do", "drag"}, {"from", "@dusterTip"}, {"to", json::array({0, 2})}, {"seconds", 0.4}},
            {{"do", "waitUntil"}, {"active", "@spray"}, {"timeout", 3}},
            {{"do", "drag"}, {"from", "@sprayTip"}, {"to", json::array({1, 2})}, {"seconds", 0.4}},
            {{"do", "waitUntil"}, {"active", "@cloth"}, {"timeout", 3}},
            {{"do", "drag"}, {"from", "@clothTip"}, {"to", json::array({0, 2.5})}, {"seconds", 0.4}},
            {{"do", "waitUntil"}, {"active", "@frame"}, {"timeout", 3}},
        }));
    }
};

TEST(FanPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("FanClean", kTimeLimit, 2);
}

TEST(FanPlaythrough, TheFanEndsReassembledAndClean) {
    FanRun run;
    run.playWalkthrough();
    EXPECT_TRUE(run.active("frame"));
    EXPECT_TRUE(run.active("wings"));
    // The blades and the old fan have traded places: the clean set rests at 0, where the fan stood
    // at the start, and the fan is off to the side at 8.
    EXPECT_FLOAT_EQ(run.x("wings"), 0);
    EXPECT_FLOAT_EQ(run.x("fan"), 8);
    EXPECT_EQ(run.capSprite(), "fan_cap_clean");
    // With three layers the step index runs from 0 to 2 and the last cleaning does not advance it,
    // so a finished chain still reads 2.
    EXPECT_EQ(run.level().stepNo, 2);
    for (const char* tool : {"duster", "spray", "cloth"}) EXPECT_FALSE(run.object(tool).activeSelf()) << tool;
    EXPECT_FLOAT_EQ(run.component<engine::SpriteRenderer>("shined").color.a, 1);
}

TEST(FanBlades, OnlyTheThirdBladeBringsTheCleanBladesAfterItHasFallen) {
    FanRun run;
    // The blades go in the order 1, 0, 2, so the swap has to depend on how many are off and not on
    // which index was tapped last.
    run.tapBlade(1);
    run.seconds(0.6);
    EXPECT_FLOAT_EQ(run.y("blade1"), FanManager::kDropY);
    EXPECT_EQ(run.level().wingNo, 1);
    run.tapBlade(0);
    run.seconds(0.6);
    EXPECT_EQ(run.level().wingNo, 2);
    // Two blades off: nothing else has moved.
    EXPECT_FALSE(run.object("wings").activeSelf());
    EXPECT_FLOAT_EQ(run.x("fan"), 0);
    EXPECT_EQ(run.capSprite(), "fan_cap_dirty");

    run.tapBlade(2);
    EXPECT_EQ(run.level().wingNo, 2);  // the third is not counted: it swaps
    // The two waits bracket the swap: at 0.4 s after the tap it has not happened, at 0.6 s it has.
    run.seconds(0.4);
    EXPECT_FALSE(run.object("wings").activeSelf());  // still falling
    run.seconds(0.2);
    EXPECT_TRUE(run.object("wings").activeSelf());
    EXPECT_EQ(run.capSprite(), "fan_cap_clean");
    // This completes one second since the third tap, by which time both slides have reached their
    // ends.
    run.seconds(0.4);
    EXPECT_FLOAT_EQ(run.x("wings"), 0);
    EXPECT_FLOAT_EQ(run.x("fan"), FanManager::kFanOutX);
    // The sound belongs to each blade's drop, so it plays three times although the counter stops
    // at 2.
    EXPECT_EQ(run.plays("wingAud"), 3);
}

// The blade a shown hand points at: the one whose collider holds the fingertip (the hand's pivot).
// -1 when no hand is shown; -2 when more than one is, or a shown hand points at no blade.
int pointedBlade(FanRun& run) {
    int pointed = -1;
    for (int h = 0; h < 3; ++h) {
        engine::GameObject& hand = run.object("wingHand" + std::to_string(h));
        if (!hand.activeInHierarchy()) continue;
        if (pointed != -1) return -2;
        const engine::Vec2 tip = hand.transform().position().xy();
        pointed = -2;
        for (int k = 0; k < 3; ++k)
            if (run.component<engine::BoxCollider>("blade" + std::to_string(k)).worldBox().contains(tip)) pointed = k;
        if (pointed == -2) return -2;
    }
    return pointed;
}

// The blades are the level's taps; a hand shows the player which one, as the other levels show
// their next tap: the first still on, moving on with each tap in whatever order they come, and
// gone once the third is off.
TEST(FanBlades, AHandPointsAtTheFirstBladeStillOnUntilAllAreOff) {
    struct Case {
        std::vector<int> taps;
        std::vector<int> pointed;  // before the first tap, then after each
    };
    for (const Case& c :
         {Case{{0, 1, 2}, {0, 1, 2, -1}}, Case{{2, 0, 1}, {0, 0, 1, -1}}, Case{{1, 1, 0, 2}, {0, 0, 0, 2, -1}}}) {
        FanRun run;
        std::string order;
        for (int t : c.taps) order += std::to_string(t);
        EXPECT_EQ(pointedBlade(run), c.pointed[0]) << "taps " << order << ", before any";
        for (size_t i = 0; i < c.taps.size(); ++i) {
            run.tapBlade(c.taps[i]);
            run.seconds(0.1);
            EXPECT_EQ(pointedBlade(run), c.pointed[i + 1]) << "taps " << order << ", after " << i + 1;
        }
        run.seconds(1);
        EXPECT_EQ(pointedBlade(run), -1) << "taps " << order << ", the clean blades are in";
    }
}

TEST(FanBlades, ABladeTappedAgainWhileFallingCountsOnce) {
    FanRun run;
    run.tapBlade(0);
    run.seconds(0.1);
    run.tapBlade(0);  // still under the finger on its way down
    // Calling the script directly bypasses the tap, so the repeat must be refused by WingDrop
    // itself. If repeats counted, the calls 0, 0, 0, 1 would already have reached the third blade
    // and set off the swap.
    run.level().WingDrop(0);
    run.tapBlade(1);
    run.seconds(1);
    // Two distinct blades: no swap yet, one sound per blade.
    EXPECT_EQ(run.level().wingNo, 2);
    EXPECT_FALSE(run.object("wings").activeSelf());
    EXPECT_EQ(run.plays("wingAud"), 2);
    EXPECT_FALSE(run.level().swapped());
}

TEST(FanBlades, ABladeOutsideTheListIsRefused) {
    FanRun run;
    // The valid indices are 0 to 2, so -1 and 3 are the nearest values outside on either side.
    // Each refusal leaves the count and the sound alone and logs one message, which gives the two
    // entries expected below.
    for (int wing : {-1, 3}) run.level().WingDrop(wing);
    run.seconds(1);
    EXPECT_EQ(run.level().wingNo, 0);
    EXPECT_EQ(run.plays("wingAud"), 0);
    EXPECT_EQ(run.count("log",
                        [](const json& d) {
                            // The empty default keeps a log entry without a message from throwing;
                            // it simply doesn't match.
                            return d.value("message", "").find("FanManager.WingDrop: index") != std::string::npos;
                        }),
              2);
}

TEST(FanChain, EachStepShowsItsOwnLayerAndToolAndTheLastPutsTheFrameBack) {
    FanRun run;
    const char* const dirts[] = {"body0", "body1", "body2"};
    const char* const tools[] = {"duster", "spray", "cloth"};
    // Both arrays are indexed by stepNo. At step 1, for example, only body1 and spray may be on.
    // Each pass checks the state first and then calls Cleaning, so the third call is the one that
    // finishes the chain.
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(run.level().stepNo, step);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(run.active(dirts[k]), k == step) << "step " << step << ": " << dirts[k];
            EXPECT_EQ(run.object(tools[k]).activeSelf(), k == step) << "step " << step << ": " << tools[k];
        }
        EXPECT_FALSE(run.object("frame").activeSelf());
        run.level().Cleaning();
    }
    EXPECT_EQ(run.level().stepNo, 2);
    EXPECT_TRUE(run.active("body2"));  // the last layer stays
    EXPECT_FALSE(run.object("cloth").activeSelf());
    EXPECT_TRUE(run.object("frame").activeSelf());
}

TEST(FanChain, WithASingleStepTheFirstCleaningPutsTheFrameBack) {
    FanRun run;
    // Shortening the list makes step 0 the last one as well, which shows that the end of the chain
    // follows the length of dirts and not a fixed count of three. It has to be replaced before the
    // first Cleaning call.
    run.level().dirts = {&run.object("body0")};
    run.level().Cleaning();
    EXPECT_FALSE(run.object("duster").activeSelf());
    EXPECT_FALSE(run.object("spray").activeSelf());
    EXPECT_TRUE(run.object("frame").activeSelf());
    EXPECT_TRUE(run.active("body0"));
}

TEST(FanOrder, CleaningFirstWaitsForTheBladesBeforeTheLevelEnds) {
    FanRun run;
    run.cleanAll();
    run.seconds(3);
    // The frame is back but the dirty blades are still on: the level goes on.
    EXPECT_FALSE(run.completed());
    EXPECT_FALSE(SceneControl::gameStatus.get());
    // The gate has heard from one of the two halves, the cleaning, and holds the level open until
    // the blades report too.
    EXPECT_EQ(run.component<CompletionGate>("finish").reported, 1);
    // The blades can still be taken off with the frame on.
    for (int k = 0; k < 3; ++k) run.level().WingDrop(k);
    // At 0.55 s the swap is done, but the gate still has its own delay of about a second to run.
    // The level is therefore not complete here, only after the further wait below.
    run.seconds(0.55);
    EXPECT_TRUE(run.object("wings").activeSelf());
    EXPECT_FALSE(run.completed());
    run.seconds(1);
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.levelEvents("Complete"), 1);
}

TEST(FanOrder, BladesTakenOffMidChainLeaveTheChainWhereItWas) {
    FanRun run;
    run.play(json::array({{{"do", "drag"}, {"from", "@dusterTip"}, {"to", json::array({0, 2})}, {"seconds", 0.4}},
                          {{"do", "waitUntil"}, {"active", "@spray"}, {"timeout", 3}}}));
    // The whole swap runs while the chain stands at step 1. The blades keep their own counter, so
    // neither stepNo nor the tool in hand may change.
    run.dropAllBlades();
    EXPECT_TRUE(run.level().swapped());
    EXPECT_EQ(run.level().stepNo, 1);
    EXPECT_TRUE(run.object("spray").activeSelf());
    EXPECT_FALSE(run.completed());
    // And the chain goes on to the end, which now ends the level.
    run.play(json::array({{{"do", "drag"}, {"from", "@sprayTip"}, {"to", json::array({1, 2})}, {"seconds", 0.4}},
                          {{"do", "waitUntil"}, {"active", "@cloth"}, {"timeout", 3}},
                          {{"do", "drag"}, {"from", "@clothTip"}, {"to", json::array({0, 2.5})}, {"seconds", 0.4}},
                          {{"do", "waitUntil"}, {"active", "@ui/lvlComp"}, {"timeout", 5}}}));
    EXPECT_TRUE(run.completed());
}

TEST(FanSession, FinishingInTheLastSecondStillCompletes) {
    FanRun run;
    run.dropAllBlades();
    run.play(json::array({{{"do", "drag"}, {"from", "@dusterTip"}, {"to", json::array({0, 2})}, {"seconds", 0.4}},
                          {{"do", "waitUntil"}, {"active", "@spray"}, {"timeout", 3}},
                          {{"do", "drag"}, {"from", "@sprayTip"}, {"to", json::array({1, 2})}, {"seconds", 0.4}},
                          {{"do", "waitUntil"}, {"active", "@cloth"}, {"timeout", 3}}}));
    // From here the cloth needs about 0.3 s of dragging and 2 s for its layer, so the work is done
    // near 2.3 s, just inside the 2.6 s left. The gate's extra second ends near 3.3 s, so the
    // clock must no longer count against the player while the gate waits.
    run.control().timeToDisplay = 2.6f;
    // The cloth's layer takes 2 s, the gate 1 s more: the clock would run out in between.
    run.play(json::array({{{"do", "drag"}, {"from", "@clothTip"}, {"to", json::array({0, 2.5})}, {"seconds", 0.3}}}));
    run.seconds(3.5);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.active("ui/timeReview"));
    // Long enough for a time review and its countdown to have run to a failure, had the clock
    // still been going.
    run.seconds(8);
    EXPECT_FALSE(run.failed());
    EXPECT_EQ(run.stars(), 2);
}

TEST(FanSession, TheClockRunningOutFailsTheLevel) {
    FanRun run;
    run.dropAllBlades();
    run.control().timeToDisplay = 0.3f;
    // This covers the 0.3 s left on the clock and then the review's countdown, which has to expire
    // before the level counts as failed. The blades alone are only half the work, so no completion
    // can get in first.
    run.seconds(7.5);
    EXPECT_TRUE(run.failed());
    EXPECT_EQ(run.levelEvents("Fail"), 1);
    EXPECT_EQ(run.levelEvents("Complete"), 0);
    EXPECT_EQ(run.stars(), 0);
}

TEST(FanSession, ARelaunchMidLevelStartsAfresh) {
    FanRun run;
    run.playUntil("Step 3");
    run.runner().relaunch();
    // The new scene needs a frame before its state is read. level() looks the component up on each
    // call, so no reference into the old scene is carried over.
    run.frames(1);
    EXPECT_EQ(run.level().stepNo, 0);
    EXPECT_EQ(run.level().wingNo, 0);
    EXPECT_FALSE(run.object("wings").activeSelf());
    EXPECT_TRUE(run.object("duster").activeSelf());
    EXPECT_EQ(run.capSprite(), "fan_cap_dirty");
    // The store outlives the scene: 1 is the mark of a level that was started but not completed.
    EXPECT_EQ(run.world().store().getInt("FanClean"), 1);
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
}

}  // namespace
