// The hair level as the player meets it: the right tool bumping into a strand cuts it once (it
// drops, loses its collider and is removed 1.5 s later), the razor replaces the trimmer exactly
// when 35 strands are left, and the level completes 1.5 s after the last strand.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "../level_run.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/store.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/HairClean/hair.hpp"
#include "game/levels/HairClean/hair_manager.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr float kTimeLimit = 90;  // the scene's timeToDisplay
// Together with the stubble this makes 95 strands. Once the 60 here are cut, 35 remain, which must
// equal HairManager::kSecondToolAt for the razor to appear as the trimmer runs out of work.
constexpr int kBeard = 60;        // the trimmer's strands
constexpr int kStubble = 35;      // the razor's

// Ids are padded to two digits to match the scene: 5 gives beard05 and 30 gives beard30.
std::string beard(int i) { return (i < 10 ? "beard0" : "beard") + std::to_string(i); }
std::string stubble(int i) { return (i < 10 ? "stubble0" : "stubble") + std::to_string(i); }
HairManager& level(LevelRun& run) { return run.component<HairManager>("level"); }
// The head is a separate object from the tool, named after it. The collider on the tool itself is
// the grip, which must not cut.
engine::Collider& head(LevelRun& run, const std::string& tool) {
    return run.component<engine::BoxCollider>(tool + "Head");
}
// The tool's edge meets the strand, as the physics reports it.
void bump(LevelRun& run, const std::string& tool, const std::string& strand) {
    // The handler is called directly, so no frame or physics step passes and the strand's collider
    // is not consulted. That lets a test hit a strand that has already lost its collider, and cut
    // many strands at a single moment.
    run.component<Hair>(strand).onCollisionEnter(head(run, tool));
}
// A destroyed object may still be found by its id, so a missing object and one flagged as
// destroyed both count as gone.
bool gone(LevelRun& run, const std::string& id) {
    engine::GameObject* o = run.world().findById(id);
    return !o || o->isDestroyed();
}

TEST(HairPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("HairClean", kTimeLimit, 2);
}

TEST(HairPlaythrough, EveryStrandIsCutOnceAndRemoved) {
    LevelRun run("HairClean");
    EXPECT_EQ(level(run).hairCount, kBeard + kStubble);
    run.playWalkthrough();
    // The last strand is removed 1.5 s after its cut, so the removal checks need this extra time.
    run.seconds(2);
    EXPECT_EQ(level(run).hairCount, 0);
    EXPECT_EQ(run.logLines("Cutting"), kBeard + kStubble);
    // The line is logged twice in a full run: once when the trimmer's share is done and the razor
    // comes out, and once when no strand is left.
    EXPECT_EQ(run.logLines("Level Complete"), 2);
    const std::vector<int64_t> v = run.vibrations();
    EXPECT_EQ(std::count(v.begin(), v.end(), Hair::kCutVibrationMs), kBeard + kStubble);
    for (int i = 0; i < kBeard; ++i) EXPECT_TRUE(gone(run, beard(i))) << beard(i);
    for (int i = 0; i < kStubble; ++i) EXPECT_TRUE(gone(run, stubble(i))) << stubble(i);
}

TEST(HairCut, TheRightToolCutsTheStrandItTouches) {
    LevelRun run("HairClean");
    const std::string id = beard(30);
    const float rootY = run.object(id).transform().position().y;
    run.touch("trimmer", "trimmerHead", id);
    EXPECT_TRUE(run.component<Hair>(id).cut());
    EXPECT_FALSE(run.colliderOn(id));
    auto* body = run.object(id).getComponent<engine::RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->bodyType, engine::BodyType::Dynamic);
    // The moving head may also meet neighbouring strands, so the count is only required to be
    // below 95, not exactly 94.
    EXPECT_LT(level(run).hairCount, kBeard + kStubble);
    // It drops, and is removed 1.5 s after the cut.
    run.lift("trimmer", {0, -6.2f, 0});
    // The waits add up to 1.4 s with the strand still there and 1.6 s with it gone, which brackets
    // the removal at 1.5 s.
    run.seconds(0.5);
    EXPECT_LT(run.object(id).transform().position().y, rootY - 0.5f);
    run.seconds(0.9);
    EXPECT_FALSE(gone(run, id));
    run.seconds(0.2);
    EXPECT_TRUE(gone(run, id));
}

TEST(HairCut, AStrandCountsOnceHoweverOftenItIsBumped) {
    LevelRun run("HairClean");
    bump(run, "trimmer", beard(0));
    // The second bump reaches the handler although the collider is already off, so the strand
    // itself must remember that it was cut. The count goes from 95 to 94 and stays there.
    bump(run, "trimmer", beard(0));
    EXPECT_EQ(level(run).hairCount, kBeard + kStubble - 1);
    EXPECT_EQ(run.logLines("Cutting"), 1);
    // Touching it again with the tool finds no collider: the second touch of the same place
    // cuts nothing more.
    run.touch("trimmer", "trimmerHead", beard(0));
    // The sweep may have cut neighbours, so the count is taken afresh here and the second touch is
    // compared with it.
    const int afterFirst = level(run).hairCount;
    run.lift("trimmer", {0, -6.2f, 0});
    run.touch("trimmer", "trimmerHead", beard(0));
    EXPECT_EQ(level(run).hairCount, afterFirst);
}

TEST(HairCut, AnotherToolNeitherCountsNorMovesTheStrand) {
    LevelRun run("HairClean");
    const std::string id = stubble(10);
    const engine::Vec3 before = run.object(id).transform().position();
    run.touch("trimmer", "trimmerHead", id);  // a stubble strand is the razor's
    run.seconds(0.5);
    EXPECT_FALSE(run.component<Hair>(id).cut());
    EXPECT_TRUE(run.colliderOn(id));
    // An uncut strand has no rigid body at all; the cut is what gives it one, so its absence shows
    // that nothing was set in motion.
    EXPECT_EQ(run.object(id).getComponent<engine::RigidBody>(), nullptr);
    EXPECT_EQ(run.object(id).transform().position(), before);
    // The tool's grip (its untagged collider) over a strand does nothing either.
    run.component<Hair>(beard(5)).onCollisionEnter(run.component<engine::BoxCollider>("trimmer"));
    EXPECT_FALSE(run.component<Hair>(beard(5)).cut());
}

TEST(HairTools, TheRazorComesExactlyWhen35AreLeftWhicheverWereCut) {
    LevelRun run("HairClean");
    std::vector<int> order(kBeard);
    for (int i = 0; i < kBeard; ++i) order[static_cast<size_t>(i)] = i;
    // The fixed seed keeps the order repeatable, so a failure can be reproduced.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int k = 0; k < kBeard; ++k) {
        // The tools are checked before each cut. In the last pass 95 - 59 = 36 strands are left
        // and the trimmer must still be out, so a swap even one strand early fails here.
        EXPECT_TRUE(run.active("trimmer")) << k;
        EXPECT_FALSE(run.active("razor")) << k;
        bump(run, "trimmer", beard(order[static_cast<size_t>(k)]));
    }
    EXPECT_EQ(level(run).hairCount, HairManager::kSecondToolAt);
    run.frames(1);
    EXPECT_FALSE(run.active("trimmer"));
    EXPECT_TRUE(run.active("razor"));
    EXPECT_EQ(level(run).toolInUse(), 1);
    EXPECT_EQ(run.logLines("Level Complete"), 1);
    // Twice the completion delay: the first "Level Complete" line belongs to the tool change and
    // must not end the level.
    run.seconds(3);
    EXPECT_FALSE(run.completed());
}

TEST(HairTools, TheLevelCompletesOneAndAHalfSecondsAfterTheLastStrand) {
    LevelRun run("HairClean");
    for (int i = 0; i < kBeard; ++i) bump(run, "trimmer", beard(i));
    // A frame passes so that the razor is out before its strands are cut.
    run.frames(1);
    for (int i = 0; i < kStubble; ++i) bump(run, "razor", stubble(i));
    EXPECT_EQ(level(run).hairCount, 0);
    run.frames(1);
    EXPECT_FALSE(run.active("razor"));
    run.seconds(1.4);
    EXPECT_FALSE(run.completed());
    // The last strand is still falling.
    EXPECT_FALSE(gone(run, stubble(kStubble - 1)));
    // With the frame above, the waits come to just over 1.4 s and then 1.55 s, so the panel has to
    // appear close to 1.5 s after the last cut.
    run.seconds(0.15);
    EXPECT_TRUE(run.completed());
    run.seconds(2);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.stars(), 2);
}

TEST(HairSession, TheClockRunningOutMidTrimFailsTheLevel) {
    LevelRun run("HairClean");
    // 75 strands are left, far from both the tool change and the end, so nothing but the clock can
    // decide the level.
    for (int i = 0; i < 20; ++i) bump(run, "trimmer", beard(i));
    run.control().timeToDisplay = 0.3f;
    run.seconds(7.5);
    EXPECT_TRUE(run.failed());
    EXPECT_EQ(run.levelEvents("Complete"), 0);
}

TEST(HairSession, TheLastStrandInTheFinalSecondsStillCompletes) {
    LevelRun run("HairClean");
    for (int i = 0; i < kBeard; ++i) bump(run, "trimmer", beard(i));
    // No frame runs between the two loops, so the count drops from 95 to 0 in one go and the level
    // must still finish properly.
    for (int i = 0; i < kStubble; ++i) bump(run, "razor", stubble(i));
    // The completion delay takes 1.5 s of these 1.6 s, so the finish comes just before the clock
    // would run out.
    run.control().timeToDisplay = 1.6f;
    run.seconds(1.6);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.active("ui/timeReview"));
}

TEST(HairSession, ARelaunchMidLevelGrowsEveryStrandBack) {
    LevelRun run("HairClean");
    run.playUntil("Step 2");
    run.play(json::array({{{"do", "relaunch"}}, {{"do", "wait"}, {"frames", 1}}}));
    EXPECT_EQ(level(run).hairCount, kBeard + kStubble);
    EXPECT_TRUE(run.active("trimmer"));
    EXPECT_FALSE(run.active("razor"));
    // A cut strand loses its collider and is later destroyed, so finding each collider on shows
    // that the strands were built anew.
    for (int i = 0; i < kBeard; ++i) EXPECT_TRUE(run.colliderOn(beard(i))) << beard(i);
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
}

}  // namespace
