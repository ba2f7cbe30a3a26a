// The letter level as the player meets it: the pen writes the letter in, the written letter is
// tapped into the envelope, the stamp jumps to the middle and, once the hand points at it, one
// tap stamps the envelope and completes the level 2 s later.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../level_run.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/motion/animation.hpp"
#include "engine/platform/store.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Letter/letter_manager.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr float kTimeLimit = 60;  // the scene's timeToDisplay

LetterManager& letter(LevelRun& run) { return run.component<LetterManager>("level"); }
float ink(LevelRun& run) { return run.component<engine::EraseSurface>("ink").progress(); }
engine::Vec3 at(LevelRun& run, const std::string& id) { return run.object(id).transform().position(); }

// Rows over the letter, the way the walkthrough writes it, starting from `from`.
json write(const json& from, double seconds, int rows = 12) {
    json via = json::array();
    for (int i = 0; i < rows; ++i) {
        const double y = 4.8 - 0.5 * i;
        via.push_back({i % 2 ? 2.1 : -2.1, y});
        via.push_back({i % 2 ? -2.1 : 2.1, y});
    }
    const json to = via.back();
    via.erase(via.size() - 1);
    return {{"do", "drag"}, {"from", from}, {"via", via}, {"to", to}, {"seconds", seconds}};
}

TEST(LetterPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("Letter", kTimeLimit, 2);
}

TEST(LetterWriting, OnlyThePenWritesAndTheLetterWaitsUntilWritten) {
    LevelRun run("Letter");
    EXPECT_FLOAT_EQ(ink(run), 1);  // the handwriting starts unseen
    EXPECT_FALSE(run.active("paperPress"));
    // A finger over the letter without the pen writes nothing.
    run.play(json::array({write(json::array({0, 5.2}), 2)}));
    EXPECT_FLOAT_EQ(ink(run), 1);
    // The pen over a few lines only: the letter is not done.
    run.play(json::array({write("@pen", 1.5, 3), {{"do", "wait"}, {"seconds", 1.5}}}));
    EXPECT_LT(ink(run), 1);
    EXPECT_GT(ink(run), 0.2f);
    EXPECT_FALSE(run.active("paperPress"));
    EXPECT_TRUE(run.active("pen"));
    // Picked up again, it finishes the letter; then the pen goes and the letter can be tapped.
    run.play(json::array({write("@pen", 6), {{"do", "waitUntil"}, {"active", "@paperPress"}, {"timeout", 3}}}));
    EXPECT_FALSE(run.active("pen"));
    EXPECT_TRUE(run.active("paperHand"));
    EXPECT_FALSE(letter(run).landed());
}

TEST(LetterFold, OneTapFoldsTheLetterAndBringsTheStampOnce) {
    LevelRun run("Letter");
    run.playUntil("Step 2");
    run.tap("paperPress");
    // The fold hides its press area at once, so the letter cannot be folded twice.
    EXPECT_FALSE(run.active("paperPress"));
    EXPECT_FALSE(run.active("paperHand"));
    run.seconds(1.25);
    EXPECT_EQ(run.plays("audFold"), 1);
    EXPECT_TRUE(run.active("envelope"));
    EXPECT_FALSE(run.active("paper"));
    EXPECT_FALSE(letter(run).landed());
    run.seconds(0.6);
    EXPECT_TRUE(letter(run).landed());
    EXPECT_NEAR(at(run, "envelope").y, 0, 1e-3);
    EXPECT_NEAR(at(run, "stampHolder").x, 0, 1e-3);
    EXPECT_NEAR(at(run, "stampHolder").y, 0, 1e-3);
}

TEST(LetterStamp, TheHandAppearsOnlyOnceTheStampHasLanded) {
    LevelRun run("Letter");
    letter(run).StampSetup();
    run.seconds(0.4);
    EXPECT_FALSE(run.active("stampHand"));
    EXPECT_GT(at(run, "stampHolder").y, 0);  // still in the air
    run.seconds(0.15);
    EXPECT_TRUE(run.active("stampHand"));
    EXPECT_EQ(at(run, "stampHolder"), (engine::Vec3{0, 0, 0}));
}

TEST(LetterStamp, AStampBeforeItHasLandedDoesNothing) {
    LevelRun run("Letter");
    letter(run).Stamp();
    EXPECT_FALSE(letter(run).stamped());
    EXPECT_FALSE(SceneControl::gameStatus.get());
    EXPECT_FALSE(run.component<engine::Animator>("stampHolder").isPlaying());
    run.seconds(2.5);
    EXPECT_FALSE(run.completed());
    // The stamp on the desk is not a press target either.
    run.play(json::array({{{"do", "tap"}, {"at", "@stampBody"}}}));
    run.seconds(2.5);
    EXPECT_FALSE(run.completed());
    EXPECT_FALSE(letter(run).stamped());
}

TEST(LetterStamp, TheTapStampsHaltsAndCompletesTwoSecondsLaterOnce) {
    LevelRun run("Letter");
    run.playUntil("Step 3");
    run.tap("stampPress");
    EXPECT_TRUE(letter(run).stamped());
    EXPECT_FALSE(run.active("stampHand"));
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_TRUE(run.component<engine::Animator>("stampHolder").isPlaying());
    letter(run).Stamp();  // a second tap's call
    run.seconds(0.6);
    EXPECT_TRUE(run.active("postmark"));
    EXPECT_EQ(run.plays("audStamp"), 1);
    run.seconds(1.3);
    EXPECT_FALSE(run.completed());
    // The stamping is over before the completion.
    EXPECT_FALSE(run.component<engine::Animator>("stampHolder").isPlaying());
    run.seconds(0.2);
    EXPECT_TRUE(run.completed());
    run.seconds(3);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.stars(), 2);
}

TEST(LetterSession, StampingInTheLastSecondStillCompletes) {
    LevelRun run("Letter");
    run.playUntil("Step 3");
    run.control().timeToDisplay = 0.3f;
    run.tap("stampPress");
    run.seconds(2.5);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.active("ui/timeReview"));
    EXPECT_GT(run.timeLeft(), 0);
}

TEST(LetterSession, TheClockRunningOutWhileWritingFailsTheLevel) {
    LevelRun run("Letter");
    run.control().timeToDisplay = 0.5f;
    run.seconds(8);
    EXPECT_TRUE(run.failed());
    EXPECT_EQ(run.levelEvents("Complete"), 0);
}

TEST(LetterSession, ARelaunchMidLevelStartsTheLetterOver) {
    LevelRun run("Letter");
    run.playUntil("Step 3");
    run.play(json::array({{{"do", "relaunch"}}}));
    EXPECT_FLOAT_EQ(ink(run), 1);
    EXPECT_TRUE(run.active("pen"));
    EXPECT_TRUE(run.active("paper"));
    EXPECT_FALSE(run.active("stampHand"));
    EXPECT_FALSE(letter(run).landed());
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
}

}  // namespace
