// The kitchen level on the shipped scene: how the washing counts fades, how a dish ends, what is
// left once the fourth dish is done, the sorting board that ends the level, and the session
// around it (time-out, completion in the last second, relaunch).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../level_run.hpp"
#include "engine/audio/audio.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/render.hpp"
#include "game/components/box_container.hpp"
#include "game/components/box_manager.hpp"
#include "game/components/items.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Kitchen/kitchen_manager.hpp"

using nlohmann::json;

namespace {

const engine::Vec3 kToolsAway{0, -5.6f, 0};  // below the sink, clear of every spot

// Each test builds its own run on the kitchen scene and drives it by touches, drags and elapsed
// time, then reads counters and object states back. The helpers keep contact and waiting apart,
// because the counts under test change when a fade ends and not when a tool lands.
class KitchenRun : public level_test::LevelRun {
public:
    KitchenRun() : LevelRun("Kitchen") {}
    KitchenManager& level() { return component<KitchenManager>("level"); }
    // Alpha shows where a spot's fade stands: low just after a contact, 1 once it has finished.
    float alpha(const std::string& id) { return component<engine::SpriteRenderer>(id).color.a; }

    // The liquid tip on a stain for one frame, then away.
    void squirt(const std::string& stain) {
        // No time is allowed for the fade here, so a caller must wait about a second before it
        // reads the count.
        touch("cleaner", "cleanerTip", stain);
        lift("cleaner", kToolsAway);
    }
    void scrub(const std::string& spot) {
        touch("spoange", "spongeFace", spot);
        lift("spoange", kToolsAway);
    }
    // Liquid and sponge on the current dish, ending with the shower shown.
    void washUpToShower(const std::string& dish) {
        // Three squirts use up the liquid count of 3, and the 1.2 s after them outlasts the last
        // fade, so the sponge is out before the scrubbing starts.
        for (int i = 1; i <= 3; ++i) squirt(dish + "Stain" + std::to_string(i));
        seconds(1.2);
        // The index runs 1, 2, 3, 4, 1, 2, 3, 4, 1, 2 over the four suds. The first dish needs 8
        // scrubs, so ten leave two to spare, and extra fades do no harm.
        for (int n = 0; n < 10; ++n) scrub(dish + "Suds" + std::to_string(n % 4 + 1));
        seconds(1.2);
    }
    // Holds the shower by hand with its spray on `spot` for `s` seconds, then lets go.
    void spray(const std::string& spot, double s) {
        // The shower is picked up and given a frame before the positions are read, so the offset
        // between head and spray is the one that holds while it is dragged.
        runner().pointerDown({"shower"});
        frames(1);
        const engine::Vec3 water = object("showerWater").transform().position();
        const engine::Vec3 head = object("shower").transform().position();
        const engine::Vec3 target = object(spot).transform().position();
        // The spray's collider reaches about 1.2 units beyond its pivot.
        const engine::Vec3 to = head + (target - water) - engine::Vec3{0, 1.2f, 0};
        // The head moves by the distance the spray still has to go, less 1.2 in height. With the
        // head at (3, -4), the spray at (3, -2) and the spot at (0, 1), the pointer goes to (0,
        // -2.2); the spray's pivot then lies at (0, -0.2), 1.2 below the spot.
        runner().pointerMoveTo({to.x, to.y});
        seconds(s);
        // Letting go at the same point keeps the release from dragging the spray across another
        // spot.
        runner().pointerUpAt({to.x, to.y});
        frames(2);
    }
};

// ---- the whole level --------------------------------------------------------------------------

TEST(KitchenPlaythrough, WalkthroughCompletesWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("Kitchen", 120, 2);
}

TEST(KitchenPlaythrough, EverythingIsPutAwayAndTheHintShowsTheSortingPicture) {
    KitchenRun run;
    run.playWalkthrough();
    EXPECT_FALSE(run.active("washing"));
    for (const char* tool : {"cleaner", "spoange", "shower"}) EXPECT_FALSE(run.object(tool).activeSelf()) << tool;
    // The counter is in boxes, not pieces: the six pieces below fill three boxes.
    EXPECT_EQ(run.component<BoxContainer>("sorting").fixedBox, 3);
    for (const char* box : {"shelfBox", "rackBox", "potBox"}) EXPECT_TRUE(run.component<BoxManager>(box)._sot) << box;
    // The first entry is spelled out as a pair because the element type is deduced from it; the
    // bare braces after it could not supply one.
    for (auto [item, slot] : {std::pair{"itemMug", "slotMug"},
                              {"itemPan", "slotPan"},
                              {"itemPlate", "slotPlate"},
                              {"itemBowl", "slotBowl"},
                              {"itemSpoon", "slotSpoon"},
                              {"itemFork", "slotFork"}})
        EXPECT_TRUE(
            engine::approxEqual(run.object(item).transform().position(), run.object(slot).transform().position()))
            << item;
    auto& hint = run.component<engine::Image>("ui/hintHand");
    // This has to stop the test on failure, since the next line reads through the pointer.
    ASSERT_NE(hint.sprite, nullptr);
    EXPECT_EQ(hint.sprite->name, "kitchen_hint_sort");
    const engine::Vec2 size = run.component<engine::RectTransform>("ui/hintHand").sizeDelta;
    EXPECT_NEAR(size.x, 320, 0.5);  // the picture's own size
    EXPECT_NEAR(size.y, 240, 0.5);
}

// ---- liquid and sponge: fades count, not contacts ---------------------------------------------

TEST(KitchenLiquid, AContactCountsWhenItsFadeCompletesThoughTheToolLeftAtOnce) {
    KitchenRun run;
    ASSERT_TRUE(run.object("cleaner").activeSelf());  // shown by the level script at start
    run.squirt("plateStain1");
    // The contact alone leaves the count at 3, while the sound has already played and the stain
    // has dropped to nearly clear.
    EXPECT_EQ(run.level().liqNo, 3);
    EXPECT_LT(run.alpha("plateStain1"), 0.2f);
    EXPECT_EQ(run.plays("audLiquid"), 1);
    // The tool has been gone the whole time, yet the fade runs to its end and takes the count from
    // 3 to 2.
    run.seconds(1.05);
    EXPECT_EQ(run.level().liqNo, 2);
    EXPECT_FLOAT_EQ(run.alpha("plateStain1"), 1);
}

TEST(KitchenLiquid, TheSameStainCountsAgainAndTheThirdFadeBringsTheSponge) {
    KitchenRun run;
    // Stain 2 is used twice and stain 1 not at all: the count goes 3, 2, 1 and then 0 with stain
    // 3, so it follows finished fades and not different stains.
    run.squirt("plateStain2");
    run.seconds(1.1);
    run.squirt("plateStain2");
    run.seconds(1.1);
    EXPECT_EQ(run.level().liqNo, 1);
    EXPECT_FALSE(run.object("spoange").activeSelf());
    run.squirt("plateStain3");
    run.seconds(1.1);
    EXPECT_EQ(run.level().liqNo, 0);
    EXPECT_EQ(run.logLines("Liquid complete"), 1);
    EXPECT_FALSE(run.object("cleaner").activeSelf());
    EXPECT_TRUE(run.object("spoange").activeSelf());
    EXPECT_TRUE(run.object("plateSoap").activeSelf());
    // Only the current dish gets its soap; the bowl's turn has not come.
    EXPECT_FALSE(run.object("bowlSoap").activeSelf());
    // Sent back to its rest position while hidden.
    const engine::Vec3 p = run.object("cleaner").transform().position();
    EXPECT_NEAR(p.x, run.level().waherPos.x, 1e-4f);
    EXPECT_NEAR(p.y, run.level().waherPos.y, 1e-4f);
}

TEST(KitchenLiquid, FadesCompletingPastTheLastCountChangeNothing) {
    KitchenRun run;
    // The five squirts follow each other without a wait, so their fades overlap, and the repeats
    // on stains 1 and 2 begin before the first fades are over.
    for (const char* stain : {"plateStain1", "plateStain2", "plateStain3", "plateStain1", "plateStain2"})
        run.squirt(stain);
    run.seconds(1.2);
    // All five fades count, 3 - 5 = -2. The counter may pass below zero, but the step is reported
    // once and the shower is not brought early.
    EXPECT_EQ(run.level().liqNo, -2);
    EXPECT_EQ(run.logLines("Liquid complete"), 1);
    EXPECT_TRUE(run.object("spoange").activeSelf());
    EXPECT_FALSE(run.object("shower").activeSelf());
}

TEST(KitchenSponge, TenCompletedScrubsOnTheFirstDishTakeTheScenesCountAndBringTheShower) {
    KitchenRun run;
    for (int i = 1; i <= 3; ++i) run.squirt("plateStain" + std::to_string(i));
    run.seconds(1.2);
    ASSERT_EQ(run.level().brushNo, 8);  // the first dish's own value
    // Seven scrubs take the count from 8 to 1, one short of the end, which shows that the shower
    // waits for the eighth.
    for (int n = 0; n < 7; ++n) run.scrub("plateSuds" + std::to_string(n % 4 + 1));
    run.seconds(1.2);
    EXPECT_EQ(run.level().brushNo, 1);
    EXPECT_FALSE(run.object("shower").activeSelf());
    run.scrub("plateStain1");  // a liquid spot counts the sponge too
    run.seconds(1.2);
    EXPECT_EQ(run.level().brushNo, 0);
    EXPECT_EQ(run.logLines("Brush complete"), 1);
    EXPECT_FALSE(run.object("spoange").activeSelf());
    EXPECT_TRUE(run.object("shower").activeSelf());
}

// ---- the rinse ------------------------------------------------------------------------------------

TEST(KitchenRinse, WaterFadesTheSpotsButOnlyTheFinishedRinseEndsTheDish) {
    KitchenRun run;
    run.washUpToShower("plate");
    ASSERT_TRUE(run.object("shower").activeSelf());
    run.spray("plateStain2", 0.6);
    // Rinsing counts nothing: the dish is still the first one.
    EXPECT_EQ(run.level().washNo, 0);
    EXPECT_TRUE(run.object("plate").activeSelf());
    EXPECT_LT(run.alpha("plateStain2"), 1);
    // The shower was let go before this wait, so the rinse goes on by itself once begun and then
    // moves the level to the next dish.
    run.seconds(1.6);
    EXPECT_EQ(run.level().washNo, 1);
    EXPECT_FALSE(run.object("plate").activeSelf());
    EXPECT_TRUE(run.object("bowl").activeSelf());
    EXPECT_FALSE(run.object("shower").activeSelf());
    EXPECT_TRUE(run.object("cleaner").activeSelf());
    EXPECT_FALSE(run.component<engine::AudioSource>("audShower").isPlaying());
    // The later dishes take the fixed counts.
    EXPECT_EQ(run.level().liqNo, KitchenManager::kLiquidPerDish);
    EXPECT_EQ(run.level().brushNo, KitchenManager::kSpongePerDish);
}

TEST(KitchenRinse, AfterTheFourthDishNoToolComesBackAndAFurtherCallIsRefused) {
    KitchenRun run;
    run.playUntil("Step 13");
    // The further call below means something only if all four dishes are already done, so the test
    // stops here otherwise.
    ASSERT_EQ(run.level().washNo, 4);
    EXPECT_EQ(run.logLines("Wash complete"), 1);
    EXPECT_TRUE(run.active("sorting"));
    // Called directly, as if a fifth rinse had ended: the dish count must stay at 4, the tools
    // hidden and the log line single.
    run.level().WashComplete();
    run.seconds(0.5);
    EXPECT_EQ(run.level().washNo, 4);
    for (const char* tool : {"cleaner", "spoange", "shower"}) EXPECT_FALSE(run.object(tool).activeSelf()) << tool;
    EXPECT_TRUE(run.active("sorting"));
    EXPECT_EQ(run.logLines("Wash complete"), 1);
}

// ---- the sorting board -------------------------------------------------------------------------

TEST(KitchenSorting, AWrongBoxRefusesTheDishAndOnlyAllThreeFullBoxesEndTheLevel) {
    KitchenRun run;
    run.playUntil("Step 13");
    // The target is either an object's id with "@" or an [x, y] point. The six frames after the
    // drag let the drop be judged before anything is checked.
    auto drag = [&run](const std::string& item, const json& to) {
        run.play(
            {{{"do", "drag"}, {"from", "@" + item}, {"to", to}, {"seconds", 0.4}}, {{"do", "wait"}, {"frames", 6}}});
    };
    drag("itemPlate", "@potBox");
    EXPECT_FALSE(run.component<Items>("itemPlate")._inBox);
    EXPECT_EQ(run.plays("audWrong"), 1);
    EXPECT_TRUE(run.component<BoxManager>("potBox").placedObj.empty());

    drag("itemPlate", "@slotPlate");
    drag("itemBowl", "@slotBowl");
    BoxContainer& board = run.component<BoxContainer>("sorting");
    // Plate and bowl together fill one box. The refused drop added no clink, so the two clinks
    // below are one for each accepted piece.
    EXPECT_EQ(board.fixedBox, 1);
    EXPECT_EQ(run.plays("audClink"), 2);
    drag("itemBowl", json::array({0, -3}));  // taken out again
    // A full box is not final: taking a piece out lowers the count again, and putting it back
    // restores it.
    EXPECT_EQ(board.fixedBox, 0);
    drag("itemBowl", "@slotBowl");
    for (auto [item, slot] : {std::pair{"itemMug", "@slotMug"}, {"itemPan", "@slotPan"}, {"itemSpoon", "@slotSpoon"}})
        drag(item, slot);
    // Five of the six pieces are in, and the box waiting for the fork does not count yet.
    EXPECT_EQ(board.fixedBox, 2);
    // Longer than the 1.2 s allowed for the real completion below, so a level ending too early
    // would show here.
    run.seconds(2);
    EXPECT_FALSE(run.completed());
    drag("itemFork", "@slotFork");
    EXPECT_EQ(board.fixedBox, 3);
    // The game status is set as soon as the last box fills, while the completion itself follows
    // after a delay.
    EXPECT_TRUE(SceneControl::gameStatus.get());
    run.seconds(1.2);
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.levelEvents("Complete"), 1);
}

// ---- the session ------------------------------------------------------------------------------

TEST(KitchenSession, TheClockRunningOutMidWashFailsTheLevel) {
    KitchenRun run;
    run.control().timeToDisplay = 2;
    run.squirt("plateStain1");
    // The 2 s clock and the 6 s review make 8 s, which leaves 1 s of the 9 to spare for the
    // failure to arrive.
    run.seconds(2.5 + 6.5);  // the time-out review counts down 6 s
    EXPECT_TRUE(run.failed());
    EXPECT_FALSE(run.completed());
    EXPECT_EQ(run.stars(), 0);
    EXPECT_EQ(run.levelEvents("Complete"), 0);
}

TEST(KitchenSession, TheLastPieceInTheFinalSecondStillCompletes) {
    KitchenRun run;
    run.playUntil("Step 14");
    // With 0.9 s the drag fits but drag and delay, 1.6 s together, do not. The level completes
    // only because the clock no longer counts against it once the last piece is in.
    run.control().timeToDisplay = 0.9f;  // the last drag takes 0.6 s; the completion waits 1 s more
    run.play(json::array({{{"do", "drag"}, {"from", "@itemFork"}, {"to", "@slotFork"}, {"seconds", 0.6}},
                          {{"do", "wait"}, {"seconds", 1.5}}}));
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.active("ui/timeReview"));
    EXPECT_EQ(run.stars(), 2);
    EXPECT_GT(run.timeLeft(), 0);
}

TEST(KitchenSession, ARelaunchMidWashStartsTheDishesAgainAndTheLevelCanStillBeFinished) {
    KitchenRun run;
    run.playUntil("Step 5");
    // The relaunch must happen with one dish finished, or the return to 0 below would prove
    // nothing.
    ASSERT_EQ(run.level().washNo, 1);
    run.play(json::array({{{"do", "relaunch"}}}));
    run.frames(1);
    // The level is looked up again after the relaunch, and no reference from before it is used.
    EXPECT_EQ(run.level().washNo, 0);
    EXPECT_TRUE(run.object("plate").activeSelf());
    EXPECT_FALSE(run.object("bowl").activeSelf());
    EXPECT_TRUE(run.object("cleaner").activeSelf());
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
    // One completion over both launches: the abandoned first attempt reported none.
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.stars(), 2);
}

}  // namespace
