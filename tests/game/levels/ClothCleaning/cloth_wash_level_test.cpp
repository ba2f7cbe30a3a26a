// The cloth washing level on the shipped scene: the sorting that brings the machine, the door that
// shuts in the same tap once the clothes are in, the detergent box that alone arms the start
// button, the timed wash, the single completion, and the session around them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../level_run.hpp"
#include "engine/audio/audio.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "game/components/items.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/ClothCleaning/cloth_manager.hpp"

using nlohmann::json;

namespace {

// Each of the tests below that builds a ClothRun loads the ClothWash scene anew, so the flags and
// sound counts it checks belong to that run alone. Later stages are reached by playing the
// walkthrough up to a named step, which means the state a test starts from depends on the
// walkthrough's "Step n" markers.
class ClothRun : public level_test::LevelRun {
public:
    ClothRun() : LevelRun("ClothWash") {}
    // Looked up on every call instead of being stored, so no reference is held across a relaunch.
    ClothManager& level() { return component<ClothManager>("level"); }
    engine::SpriteRenderer& door() { return component<engine::SpriteRenderer>("door"); }
    // Both ends are object ids; the "@" makes the script aim at the object's place instead of a
    // coordinate. The six frames after the release give the level time to handle the drop before
    // anything is checked.
    void drag(const std::string& item, const std::string& to) {
        play({{{"do", "drag"}, {"from", "@" + item}, {"to", "@" + to}, {"seconds", 0.4}},
              {{"do", "wait"}, {"frames", 6}}});
    }
    // The extra frame lets the level's update run, so checks straight after the call see what the
    // tap led to.
    void tapAt(const std::string& id) {
        tap(id);
        frames(1);
    }
};

TEST(ClothWashPlaythrough, WalkthroughCompletesWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("ClothWash", 90, 2);
}

// ---- sorting ------------------------------------------------------------------------------------

TEST(ClothWashSorting, TheMachineComesOnlyWhenBothBasketsAreFull) {
    ClothRun run;
    // A refused item must stay usable: the jeans dropped on the white basket are not marked as
    // sorted, and the loop below then drags the same jeans to their own slot.
    run.drag("blueJeans", "whiteBox");
    EXPECT_FALSE(run.component<Items>("blueJeans")._inBox);
    EXPECT_EQ(run.plays("audWrong"), 1);
    for (const char* item : {"whiteShirt", "whiteTowel", "whiteSock", "redShirt", "blueJeans"})
        run.drag(item, std::string(item) + "Slot");
    // Five of the six items are in, so the bucket must still be up; the yellow dress is the one
    // that swaps it for the machine.
    EXPECT_TRUE(run.active("bucket"));
    EXPECT_FALSE(run.active("machine"));
    run.drag("yellowDress", "yellowDressSlot");
    EXPECT_FALSE(run.active("bucket"));
    EXPECT_TRUE(run.active("machine"));
    EXPECT_TRUE(run.active("mach1"));
    EXPECT_FALSE(run.active("mach2"));
    // The machine's arrival is a hand-over, not the end.
    run.seconds(1.5);
    // The wait is longer than the one second a completion takes to arrive, so a level end wrongly
    // scheduled by the sorting would show here.
    EXPECT_EQ(run.levelEvents("Complete"), 0);
}

TEST(ClothWashBaskets, ATapPushesBothBasketsAsideAndShowsTheReadyMachine) {
    ClothRun run;
    run.playUntil("Step 2");
    run.tapAt("swipTap");
    // The baskets slide, so their resting places can only be compared once the move has ended.
    run.seconds(0.6);
    EXPECT_NEAR(run.object("whiteBuc").transform().position().x, ClothManager::kWhiteBasketX, 1e-4f);
    EXPECT_NEAR(run.object("colorBuc").transform().position().x, ClothManager::kColourBasketX, 1e-4f);
    EXPECT_FALSE(run.active("mach1"));
    EXPECT_TRUE(run.active("mach2"));
}

// ---- the door ---------------------------------------------------------------------------------

TEST(ClothWashDoor, OnceTheClothesAreInTheNextTapShutsTheDoorOverThemAndArmsTheBox) {
    ClothRun run;
    run.playUntil("Step 3");
    run.tapAt("door");
    EXPECT_EQ(run.door().sprite->name, "cloth_door_open");
    EXPECT_TRUE(run.active("dirtPile"));
    EXPECT_FALSE(run.colliderOn("powderBoxSprite"));
    run.tapAt("dirtPile");
    // The flag is set by the tap itself, while the pile is swapped for the clothes in the drum
    // during the following half second.
    EXPECT_TRUE(run.level().doorCheck);
    run.seconds(0.5);
    EXPECT_TRUE(run.active("dirtInDrum"));
    EXPECT_FALSE(run.active("dirtPile"));

    run.tapAt("door");
    EXPECT_EQ(run.door().sprite->name, "cloth_door_closed");
    EXPECT_EQ(run.door().sortingOrder, ClothManager::kDoorShutOrder);
    EXPECT_FALSE(run.level().doorCheck);
    EXPECT_TRUE(run.level().deteCheck);
    EXPECT_TRUE(run.colliderOn("powderBoxSprite"));
    EXPECT_FALSE(run.colliderOn("door"));
    // One sound for the opening and one for the shutting. The count must still be 2 after the
    // extra tap below, which shows that tap was ignored.
    EXPECT_EQ(run.plays("audDoor"), 2);

    // Shut until the wash is over: another tap does nothing.
    run.tapAt("door");
    EXPECT_EQ(run.door().sprite->name, "cloth_door_closed");
    EXPECT_EQ(run.plays("audDoor"), 2);
}

// ---- detergent and start -----------------------------------------------------------------------

TEST(ClothWashDetergent, TheStartButtonWorksOnlyOnceTheBoxIsShutAfterPouring) {
    ClothRun run;
    run.playUntil("Step 5");
    // The button is tried three times: before any detergent, after pouring with the box still
    // open, and after the box is shut. Only the last may start the wash.
    run.tapAt("startBtn");
    EXPECT_FALSE(run.active("washingCloth"));

    run.tapAt("powderBoxSprite");
    EXPECT_EQ(run.component<engine::SpriteRenderer>("powderBoxSprite").sprite->name, "cloth_box_open");
    run.tapAt("drawer");
    EXPECT_FALSE(run.level().deteCheck);
    // With its collider off the drawer cannot be tapped for a second pour.
    EXPECT_FALSE(run.colliderOn("drawer"));
    run.seconds(0.9);
    EXPECT_EQ(run.plays("audPowder"), 0);  // the box is still tilting
    // This brings the time since the drawer tap to about 1.6 s, by which the powder has sounded
    // once and grown to full size.
    run.seconds(0.7);
    EXPECT_EQ(run.plays("audPowder"), 1);
    EXPECT_NEAR(run.object("powder").transform().localScale().x, 1, 1e-3f);
    run.tapAt("startBtn");
    EXPECT_FALSE(run.active("washingCloth"));

    // The same sprite took the tap that opened the box; now that the powder is poured, a tap shuts
    // it and hides the powder.
    run.tapAt("powderBoxSprite");
    EXPECT_EQ(run.component<engine::SpriteRenderer>("powderBoxSprite").sprite->name, "cloth_box_closed");
    EXPECT_FALSE(run.active("powder"));
    run.tapAt("startBtn");
    EXPECT_TRUE(run.active("washingCloth"));
    EXPECT_FALSE(run.colliderOn("startBtn"));
}

TEST(ClothWashDetergent, TheShutBoxCannotArmTheStartButtonAgainDuringTheWash) {
    ClothRun run;
    run.playUntil("Step 6");
    run.tapAt("startBtn");
    ASSERT_TRUE(run.active("washingCloth"));
    run.seconds(2);
    run.tapAt("powderBoxSprite");
    EXPECT_FALSE(run.colliderOn("startBtn"));
    run.tapAt("startBtn");
    // About 9.2 s have passed since the start, just beyond the nine-second wash. Had the second
    // tap at 2 s started another wash, its EndWash would be due near 11 s and still be pending
    // here.
    run.seconds(7.2);
    EXPECT_TRUE(run.level().cleanCheck);
    EXPECT_FALSE(run.level().isInvoking("EndWash"));  // one wash, one end
}

// ---- the wash ----------------------------------------------------------------------------------

TEST(ClothWashCycle, TheWashTurnsAndHumsForNineSecondsThenTheDoorOpensOnCleanClothes) {
    ClothRun run;
    run.playUntil("Step 6");
    run.tapAt("startBtn");
    auto& hum = run.component<engine::AudioSource>("washingCloth");
    EXPECT_TRUE(hum.isPlaying());
    const float turnedAt = run.object("drumSpin").transform().eulerAngles().z;
    run.seconds(0.5);
    // The absolute difference accepts a turn in either direction.
    EXPECT_GT(std::abs(run.object("drumSpin").transform().eulerAngles().z - turnedAt), 30);  // it turns
    EXPECT_FALSE(run.active("dirtInDrum"));
    // 0.5 + 8.3 puts the check at 8.8 s, with the wash still running; the 0.3 s further down moves
    // it to 9.1 s, just past the end.
    run.seconds(8.3);
    EXPECT_TRUE(run.active("washingCloth"));
    EXPECT_FALSE(run.colliderOn("door"));
    EXPECT_FALSE(run.level().cleanCheck);
    run.seconds(0.3);
    EXPECT_FALSE(run.active("washingCloth"));
    EXPECT_FALSE(hum.isPlaying());
    EXPECT_TRUE(run.level().cleanCheck);
    EXPECT_TRUE(run.colliderOn("door"));
    EXPECT_TRUE(run.active("cleanInDrum"));

    run.tapAt("door");
    EXPECT_EQ(run.door().sprite->name, "cloth_door_open");
    EXPECT_EQ(run.door().sortingOrder, ClothManager::kDoorOpenAfterWashOrder);
    EXPECT_TRUE(run.active("bucketClean"));
}

TEST(ClothWashCycle, TakingTheCleanClothesTwiceCompletesTheLevelOnce) {
    ClothRun run;
    run.playUntil("Step 7");
    run.tapAt("door");
    run.tapAt("bucketClean");
    run.seconds(0.3);
    // At 0.3 s the first tap's completion is still waiting out its second, so this tap lands in
    // the window where a second one could be scheduled. The 3 s that follow would let both arrive.
    run.tapAt("bucketClean");
    run.seconds(3);
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 2);
}

// ---- the session ------------------------------------------------------------------------------

TEST(ClothWashSession, TheClockRunningOutDuringTheWashFailsTheLevel) {
    ClothRun run;
    run.playUntil("Step 6");
    run.tapAt("startBtn");
    run.control().timeToDisplay = 2;
    // The first 2.5 s use up the two seconds left on the clock, and the other 6.5 s cover the
    // time-out review before the level counts as failed.
    run.seconds(2.5 + 6.5);
    EXPECT_TRUE(run.failed());
    EXPECT_EQ(run.stars(), 0);
    EXPECT_EQ(run.levelEvents("Complete"), 0);
}

TEST(ClothWashSession, TakingTheClothesOutInTheLastHalfSecondCompletesWithoutATimeOut) {
    ClothRun run;
    run.playUntil("Step 7");
    run.tapAt("door");
    run.control().timeToDisplay = 0.4f;  // less than the second the completion waits
    run.tapAt("bucketClean");
    // Long enough for a time-out and its review to have ended in a failure, so the checks below
    // show that the tap on the clothes stopped the clock.
    run.seconds(8);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.failed());
    EXPECT_FALSE(run.active("ui/timeReview"));
    EXPECT_EQ(run.stars(), 2);
    EXPECT_EQ(run.levelEvents("Fail"), 0);
}

TEST(ClothWashSession, ARelaunchMidWashStartsAgainFromTheSorting) {
    ClothRun run;
    run.playUntil("Step 6");
    run.tapAt("startBtn");
    // Three seconds in, the wash is unfinished, so its end is still outstanding when the relaunch
    // comes and must not carry over into the new session.
    run.seconds(3);
    run.play(json::array({{{"do", "relaunch"}}}));
    run.frames(1);
    EXPECT_TRUE(run.active("bucket"));
    EXPECT_FALSE(run.active("machine"));
    EXPECT_FALSE(run.level().cleanCheck);
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.levelEvents("Complete"), 1);
}

}  // namespace
