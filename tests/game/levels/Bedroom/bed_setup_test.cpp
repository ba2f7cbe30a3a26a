// The bed-making level as the player meets it: the bedding comes off in order and uncovers the
// grid, the grid releases the wooden pieces and the first cleaning step, each step is rubbed with
// its own tool, and the clean bedding comes back in reverse order before the level completes once.
#include "game/levels/Bedroom/bed_setup.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../level_run.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/flow/scene_control.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

constexpr float kTimeLimit = 120;  // the scene's timeToDisplay
const char* const kBedding[] = {"pillowL", "pillowR", "blanket", "sheet"};
const char* const kLayers[] = {"dustLayer", "stainLayer", "lintLayer"};
const char* const kTools[] = {"vacuum", "spray", "roller"};

BedSetup& bed(LevelRun& run) { return run.component<BedSetup>("level"); }
float progress(LevelRun& run, const char* layer) { return run.component<engine::EraseSurface>(layer).progress(); }
engine::Vec3 at(LevelRun& run, const std::string& id) { return run.object(id).transform().position(); }
bool near(engine::Vec3 a, engine::Vec3 b) { return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f; }

// A sweep of the whole mattress with the tool, as the walkthrough does it.
json sweep(const std::string& tool, double seconds) {
    json via = json::array();
    for (int row = 0; row < 9; ++row) {
        const double y = 5.6 - 0.9 * row;
        via.push_back({row % 2 ? 2.5 : -2.5, y});
        via.push_back({row % 2 ? -2.5 : 2.5, y});
    }
    return {{"do", "drag"}, {"from", "@" + tool}, {"via", via}, {"to", {-2.5, -2.1}}, {"seconds", seconds}};
}

TEST(BedPlaythrough, WalkthroughEndsOnTheCompletePanelWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("BedSetup", kTimeLimit, 2);
}

TEST(BedBedding, OnlyTheNextPieceReactsAndTheFourthUncoversTheGrid) {
    LevelRun run("BedSetup");
    // Tapping the blanket while the pillows are still on it takes nothing off.
    run.tap("blanket");
    EXPECT_EQ(bed(run).bedNo, 0);
    EXPECT_TRUE(near(at(run, "blanket"), {0, 0.4f, 0}));

    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(run.colliderOn("grid")) << i;
        EXPECT_TRUE(run.colliderOn(kBedding[i])) << i;
        for (int j = i + 1; j < 4; ++j) EXPECT_FALSE(run.colliderOn(kBedding[j])) << i << " " << j;
        run.tap(kBedding[i]);
        EXPECT_EQ(bed(run).bedNo, i + 1);
        EXPECT_FALSE(run.colliderOn(kBedding[i]));
    }
    EXPECT_TRUE(run.colliderOn("grid"));
    EXPECT_EQ(run.logLines("Bed Clean"), 1);
    run.seconds(0.8);
    for (const char* piece : kBedding) EXPECT_TRUE(near(at(run, piece), BedSetup::kOffScreen)) << piece;
}

TEST(BedBedding, ASecondCallForAPieceAlreadyOffCountsNothing) {
    LevelRun run("BedSetup");
    run.tap("pillowL");
    bed(run).RemoveSet(0);
    EXPECT_EQ(bed(run).bedNo, 1);
    EXPECT_TRUE(run.colliderOn("pillowR"));
    EXPECT_FALSE(run.colliderOn("blanket"));
}

TEST(BedGrid, TheWoodDropsIntoTheBucketAndTheFirstStepFollows) {
    LevelRun run("BedSetup");
    run.playUntil("Step 3");
    EXPECT_FALSE(run.colliderOn("grid"));
    EXPECT_FLOAT_EQ(run.object("bucket").transform().localPosition().x, 0);
    for (const char* wood : {"woodA", "woodB", "woodC", "woodD"})
        EXPECT_TRUE(near(at(run, wood), BedSetup::kBucketDrop)) << wood;
    EXPECT_FLOAT_EQ(at(run, "grid").x, BedSetup::kGridOffX);
    EXPECT_EQ(run.logLines("This bed is ready"), 1);
    EXPECT_TRUE(run.active("vacuum"));
    EXPECT_FALSE(run.active("spray"));
    EXPECT_FALSE(run.active("roller"));
    EXPECT_GE(run.plays("audWood"), 1);
}

TEST(BedGrid, TheFirstStepWaitsForTheWoodToFinish) {
    LevelRun run("BedSetup");
    run.playUntil("Step 2");
    run.tap("grid");
    // 0.7 s, four pieces 0.2 s apart, 0.7 s, then 1 s: nothing before 3.2 s.
    run.seconds(3.0);
    EXPECT_FALSE(run.active("vacuum"));
    run.seconds(0.4);
    EXPECT_TRUE(run.active("vacuum"));
}

TEST(BedCleaning, RubbingBeforeTakingTheToolErasesNothing) {
    LevelRun run("BedSetup");
    run.playUntil("Step 3");
    // A finger swept over the mattress without the tool.
    json steps = sweep("vacuum", 2);
    steps["from"] = json::array({0, 5.6});
    run.play(json::array({steps}));
    EXPECT_FLOAT_EQ(progress(run, "dustLayer"), 0);
    EXPECT_EQ(bed(run).stepNo, 0);
}

TEST(BedCleaning, EachToolRubsOnlyItsOwnLayer) {
    LevelRun run("BedSetup");
    run.playUntil("Step 3");
    run.play(json::array({sweep("vacuum", 6), {{"do", "wait"}, {"seconds", 1.2}}}));
    EXPECT_EQ(bed(run).stepNo, 1);
    EXPECT_FALSE(run.active("dustLayer"));
    EXPECT_FALSE(run.active("vacuum"));
    EXPECT_TRUE(run.active("spray"));
    // The vacuum's sweep went over the stains as well and left them.
    EXPECT_FLOAT_EQ(progress(run, "stainLayer"), 0);
    EXPECT_FLOAT_EQ(progress(run, "lintLayer"), 0);
}

TEST(BedCleaning, ADragReleasedEarlyLeavesTheStepRunningAndCanBeFinished) {
    LevelRun run("BedSetup");
    run.playUntil("Step 3");
    run.play(
        json::array({{{"do", "drag"}, {"from", "@vacuum"}, {"via", {{-2.5, 5.6}}}, {"to", {2.5, 5.6}}, {"seconds", 1}},
                     {{"do", "wait"}, {"seconds", 1.5}}}));
    EXPECT_GT(progress(run, "dustLayer"), 0);
    EXPECT_LT(progress(run, "dustLayer"), 0.8f);
    EXPECT_EQ(bed(run).stepNo, 0);
    EXPECT_TRUE(run.active("vacuum"));
    run.play(json::array({sweep("vacuum", 6), {{"do", "wait"}, {"seconds", 1.2}}}));
    EXPECT_EQ(bed(run).stepNo, 1);
}

TEST(BedMaking, TheLastStepsEndStartsTheBedMaking) {
    LevelRun run("BedSetup");
    run.playUntil("Step 6");
    EXPECT_TRUE(bed(run).making());
    EXPECT_EQ(bed(run).stepNo, 2);
    EXPECT_FALSE(run.active("roller"));
    EXPECT_EQ(run.logLines("Bed has been cleaned"), 1);
}

TEST(BedMaking, TheBeddingReturnsCleanInReverseOrder) {
    LevelRun run("BedSetup");
    run.playUntil("Step 5");
    // The roller's layer reports its end (its Cleaner's event).
    bed(run).Cleaning();
    // The bedding was reversed with its places and pictures: the sheet, removed last, leads.
    ASSERT_EQ(bed(run).bedSet.size(), 4u);
    EXPECT_EQ(bed(run).bedSet.front()->id(), "sheet");
    EXPECT_EQ(bed(run).bedSet.back()->id(), "pillowL");
    EXPECT_EQ(bed(run).bedSetPos.front(), (engine::Vec3{0, 1.8f, 0}));
    EXPECT_EQ(bed(run).bedSetSP.front()->name, "bed_sheet_clean");

    // Pieces leave 0.3 s apart and fly 0.5 s: the sheet has landed before the pillow set off.
    run.seconds(0.9);
    EXPECT_TRUE(near(at(run, "sheet"), {0, 1.8f, 0}));
    EXPECT_TRUE(near(at(run, "pillowL"), BedSetup::kOffScreen));
    run.seconds(1.5);
    const std::pair<const char*, engine::Vec3> places[] = {{"pillowL", {-1.3f, 5.0f, 0}},
                                                           {"pillowR", {1.3f, 5.0f, 0}},
                                                           {"blanket", {0, 0.4f, 0}},
                                                           {"sheet", {0, 1.8f, 0}}};
    for (const auto& [id, pos] : places) {
        EXPECT_TRUE(near(at(run, id), pos)) << id;
        EXPECT_NE(run.component<engine::SpriteRenderer>(id).sprite->name.find("_clean"), std::string::npos) << id;
    }
    EXPECT_EQ(run.plays("audSwip"), 4);
}

TEST(BedMaking, TheLevelHaltsThenCompletesOnce) {
    LevelRun run("BedSetup");
    run.playUntil("Step 5");
    bed(run).Cleaning();
    // A second end-of-step report (a second Cleaner, a scene wiring it twice) changes nothing.
    bed(run).Cleaning();
    EXPECT_EQ(bed(run).bedSet.front()->id(), "sheet");
    run.play(json::array({{{"do", "waitUntil"}, {"active", "@endAnim"}, {"timeout", 5}}}));
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_FALSE(run.completed());
    run.seconds(2.9);
    EXPECT_FALSE(run.completed());
    run.seconds(0.2);
    EXPECT_TRUE(run.completed());
    run.seconds(5);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.stars(), 2);
}

TEST(BedSession, TheClockRunningOutMidCleaningFailsTheLevel) {
    LevelRun run("BedSetup");
    run.playUntil("Step 3");
    run.control().timeToDisplay = 0.5f;
    run.seconds(1);
    EXPECT_TRUE(run.active("ui/timeReview"));
    run.seconds(6.5);
    EXPECT_TRUE(run.failed());
    EXPECT_EQ(run.levelEvents("Complete"), 0);
    EXPECT_EQ(run.stars(), 0);
}

TEST(BedSession, CompletingInTheLastSecondsStillCompletes) {
    LevelRun run("BedSetup");
    run.playUntil("Step 5");
    bed(run).Cleaning();
    // The level halts 2.2 s after the last step (four pieces 0.3 s apart, then 1 s).
    run.control().timeToDisplay = 2.5f;
    run.seconds(2.3);
    EXPECT_TRUE(SceneControl::gameStatus.get());
    run.seconds(3.2);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.active("ui/timeReview"));
    EXPECT_GT(run.timeLeft(), 0);
}

TEST(BedSession, ARelaunchMidLevelStartsTheBedOver) {
    LevelRun run("BedSetup");
    run.playUntil("Step 3");
    run.play(json::array({{{"do", "relaunch"}}}));
    EXPECT_EQ(bed(run).bedNo, 0);
    EXPECT_EQ(bed(run).stepNo, 0);
    EXPECT_TRUE(run.colliderOn("pillowL"));
    EXPECT_FALSE(run.colliderOn("grid"));
    EXPECT_FALSE(run.active("vacuum"));
    // The level plays through again from the start.
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
}

}  // namespace
