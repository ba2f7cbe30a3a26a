// The living room on the shipped scene: the baskets' board hands over to the items' board, the
// items cannot move before the baskets are placed, the mop only rubs once the items are tidied,
// and the clean floor ends the level once; plus the session around it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "../level_run.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/physics/physics.hpp"
#include "game/components/box_container.hpp"
#include "game/components/drag_control.hpp"
#include "game/components/items.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/LivingRoom/living_room_manager.hpp"

using nlohmann::json;

namespace {

const char* const kItems[] = {"ball", "bear", "redBook", "greenBook", "sock", "shirt"};

class LivingRun : public level_test::LevelRun {
public:
    LivingRun() : LevelRun("LivingRoom") {}
    engine::EraseSurface& floor() { return component<engine::EraseSurface>("floorDirt"); }
    BoxContainer& board(const std::string& id) { return component<BoxContainer>(id); }
    engine::Vec3 at(const std::string& id) { return object(id).transform().position(); }
    void drag(const json& from, const json& to, double s = 0.4) {
        play({{{"do", "drag"}, {"from", from}, {"to", to}, {"seconds", s}}, {{"do", "wait"}, {"frames", 6}}});
    }
    // Rubs a stripe across the floor with the finger held down from the mop's head.
    void rubFloor() { drag(json::array({3.3, 1.45}), json::array({-3.5, -2.5}), 1.0); }
};

TEST(LivingRoomPlaythrough, WalkthroughCompletesWithinTheTimeLimit) {
    level_test::expectWalkthroughCompletes("LivingRoom", 90, 2);
}

TEST(LivingRoomBaskets, ItemsCannotBeMovedBeforeTheBasketsArePlaced) {
    LivingRun run;
    EXPECT_FALSE(run.active("itemBoard"));
    EXPECT_EQ(BoxContainer::instance.get(), &run.board("basketBoard"));
    const engine::Vec3 before = run.at("ball");
    run.drag("@ball", "@toysSpot");
    EXPECT_TRUE(engine::approxEqual(run.at("ball"), before));
    for (const char* item : kItems) EXPECT_FALSE(run.colliderOn(item)) << item;
}

TEST(LivingRoomBaskets, TheLastBasketHandsOverToTheItemsBoard) {
    LivingRun run;
    run.drag("@toysLoose", "@toysSpot");
    run.drag("@booksLoose", "@booksSpot");
    // Not all placed yet: nothing handed over.
    EXPECT_TRUE(run.active("objectHolder"));
    EXPECT_FALSE(run.active("toysBasket"));
    run.drag("@clothesLoose", "@clothesSpot");
    EXPECT_EQ(run.board("basketBoard").fixedBox, 3);
    EXPECT_FALSE(run.active("objectHolder"));
    EXPECT_FALSE(run.active("basketBoard"));
    EXPECT_TRUE(run.active("itemBoard"));
    EXPECT_EQ(BoxContainer::instance.get(), &run.board("itemBoard"));
    for (const char* b : {"toysBasket", "booksBasket", "clothesBasket"}) EXPECT_TRUE(run.active(b)) << b;
    for (const char* item : kItems) EXPECT_TRUE(run.colliderOn(item)) << item;
    // The level goes on: the first board's full count does not complete it.
    run.seconds(1.5);
    EXPECT_FALSE(SceneControl::gameStatus.get());
    EXPECT_EQ(run.levelEvents("Complete"), 0);
}

TEST(LivingRoomItems, AnItemInTheWrongBasketIsRefusedAndTheFullBoardFreesTheMopHalfASecondLater) {
    LivingRun run;
    run.playUntil("Step 2");
    const int wrongBefore = run.plays("audWrong");  // the walkthrough's wrong basket
    run.drag("@bear", "@booksBasket");
    EXPECT_FALSE(run.component<Items>("bear")._inBox);
    EXPECT_EQ(run.plays("audWrong"), wrongBefore + 1);
    for (const char* item : kItems) run.drag("@" + std::string(item), "@" + std::string(item) + "Slot");
    EXPECT_EQ(run.board("itemBoard").fixedBox, 3);
    EXPECT_FALSE(run.dragOn("mop"));
    run.seconds(0.3);
    EXPECT_FALSE(run.dragOn("mop"));
    run.seconds(0.3);
    EXPECT_TRUE(run.dragOn("mop"));
}

TEST(LivingRoomMop, TheFloorOnlyRubsOnceTheMopHasTouchedIt) {
    LivingRun run;
    run.playUntil("Step 3");
    // The items are tidied but the mop is not free yet: a stroke moves nothing and rubs nothing.
    const engine::Vec3 rest = run.at("mop");
    run.rubFloor();
    EXPECT_TRUE(engine::approxEqual(run.at("mop"), rest));
    EXPECT_FLOAT_EQ(run.floor().progress(), 0);
    EXPECT_FALSE(run.floor().inputEnabled);
    run.seconds(0.6);
    run.rubFloor();
    EXPECT_TRUE(run.floor().inputEnabled);
    EXPECT_TRUE(run.component<engine::EraseLayer>("floorDirt").inputEnabled);
    EXPECT_GT(run.floor().progress(), 0.05f);
}

TEST(LivingRoomMop, TheCleanFloorHidesTheMopAtOnceAndCompletesTheLevelOnceASecondLater) {
    LivingRun run;
    run.playUntil("Step 3");
    run.seconds(0.6);
    run.runner().pointerDownAt({3.3f, 1.45f});
    run.frames(1);
    // Every row of the floor, until the clean floor takes the mop away.
    for (float y = 0.6f; y > -5.6f && run.active("mop"); y -= 0.9f)
        for (float x = -4.3f; x <= 4.3f && run.active("mop"); x += 0.25f) {
            run.runner().pointerMoveTo({x, y});
            run.frames(1);
        }
    run.runner().pointerUpAt({0, -5});
    run.frames(1);
    ASSERT_FALSE(run.active("mop"));
    EXPECT_FALSE(run.dragOn("mop"));
    EXPECT_TRUE(SceneControl::gameStatus.get());
    EXPECT_FALSE(run.completed());
    run.seconds(1.1);
    EXPECT_TRUE(run.completed());
    run.seconds(3);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_FLOAT_EQ(run.floor().progress(), 1);
}

TEST(LivingRoomItems, TakingAnItemOutAndBackAfterTheBoardIsFullStillEndsTheLevelOnce) {
    LivingRun run;
    run.playUntil("Step 3");
    run.drag("@ball", json::array({0, -4}));
    EXPECT_EQ(run.board("itemBoard").fixedBox, 2);
    run.drag("@ball", "@ballSlot");
    EXPECT_EQ(run.board("itemBoard").fixedBox, 3);
    run.seconds(0.6);
    run.play(json::array(
        {{{"do", "drag"},
          {"from", json::array({3.3, 1.45})},
          {"via", json::array({json::array({-4.3, 0.6}), json::array({4.3, -0.3}), json::array({-4.3, -1.2}),
                               json::array({4.3, -2.1}), json::array({-4.3, -3.0}), json::array({4.3, -3.9}),
                               json::array({-4.3, -4.8})})},
          {"to", json::array({4.3, -5.5})},
          {"seconds", 6}},
         {{"do", "wait"}, {"seconds", 3}}}));
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.levelEvents("Complete"), 1);
}

TEST(LivingRoomSession, TheClockRunningOutWhileTidyingFailsTheLevel) {
    LivingRun run;
    run.playUntil("Step 2");
    run.control().timeToDisplay = 0.5f;
    run.seconds(1 + 6.5);
    EXPECT_TRUE(run.failed());
    EXPECT_EQ(run.stars(), 0);
    // A failed level cannot be finished behind the panel.
    for (const char* item : kItems) run.drag("@" + std::string(item), "@" + std::string(item) + "Slot");
    EXPECT_EQ(run.board("itemBoard").fixedBox, 0);
}

TEST(LivingRoomSession, ARelaunchAfterTheBasketsStartsTheRoomAgain) {
    LivingRun run;
    run.playUntil("Step 2");
    run.play(json::array({{{"do", "relaunch"}}}));
    run.frames(1);
    EXPECT_TRUE(run.active("objectHolder"));
    EXPECT_FALSE(run.active("itemBoard"));
    EXPECT_EQ(BoxContainer::instance.get(), &run.board("basketBoard"));
    run.playWalkthrough();
    EXPECT_TRUE(run.completed());
    EXPECT_EQ(run.stars(), 2);
}

}  // namespace
