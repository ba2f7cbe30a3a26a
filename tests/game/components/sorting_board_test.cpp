/*
 * Plays the SortingBoard fixture scene with a virtual finger and checks what the board does with
 * it. A press goes to the Draggable, a release lets a BoxManager accept or refuse the item, and
 * the BoxContainer counts full boxes in fixedBox until the level completes. Results are read from
 * component fields, from the trace of sounds and log lines, and from the world's store.
 * SceneControl::gameStatus and Draggable::currentSortingOrder are reached through their classes,
 * not through a scene object. The last tests skip the finger: they call the completion methods by
 * name and hand hit lists straight to GetTopmostObject.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/physics/physics.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/components/box_container.hpp"
#include "game/components/box_manager.hpp"
#include "game/components/draggable.hpp"
#include "game/components/items.hpp"
#include "game/flow/scene_control.hpp"
#include "testing/counting_component.hpp"
#include "tool_fixture.hpp"

namespace {

using engine::Vec2;
using engine::Vec3;
using nlohmann::json;

// SortingBoard: box A at (-2, 3) takes the cup and the plate, box B at (2, 3) the fork (with its
// own placed order); the knife (order 4) lies over the spoon (order 2) at about (-1.9, -0.45).
class SortingBoardTest : public ::testing::Test {
protected:
    // Must stay the first member: the references below are bound from it in declaration order, and
    // its constructor has loaded the scene by then. They live only as long as this run.
    tool_test::SceneRun run{"SortingBoard"};
    BoxContainer& board = run.component<BoxContainer>("board");
    Draggable& dragger = run.component<Draggable>("dragger");
    BoxManager& boxA = run.component<BoxManager>("boxA");
    BoxManager& boxB = run.component<BoxManager>("boxB");
    Counting& counter = run.component<Counting>("counter");

    // One frame lets the components start before a test touches them; tests that build their own
    // SceneRun step it themselves.
    void SetUp() override { run.frames(1); }

    Items& item(const std::string& id) { return run.component<Items>(id); }
    engine::Transform& at(const std::string& id) { return run.object(id).transform(); }
    int order(const std::string& id) { return run.component<engine::SpriteRenderer>(id).sortingOrder; }

    // Drags one item and lets the board settle.
    void move(const json& from, const json& to) {
        // The ten frames after the drag let the release be handled, so callers can check the
        // outcome at once.
        run.play({{{"do", "drag"}, {"from", from}, {"to", to}, {"seconds", 0.3}}, {{"do", "wait"}, {"frames", 10}}});
    }
    // The tests take a stored value of 2 under this key as the sign that the level was completed.
    bool completed() { return run.world().store().getInt("SortingBoardstar") == 2; }
};

TEST_F(SortingBoardTest, AnItemDroppedOnAnotherBoxIsRefusedAndStaysWhereItWasDropped) {
    // The drop point is a little off box B's centre at (2, 3), so an unchanged position below
    // shows that the cup was not snapped to the box.
    move("@cup", json::array({2.3, 3.2}));
    Items& cup = item("cup");
    EXPECT_FALSE(cup._inBox);
    EXPECT_FALSE(cup._drag);
    EXPECT_EQ(run.plays("wrongAud"), 1);
    EXPECT_EQ(run.plays("rightAud"), 0);
    EXPECT_TRUE(boxB.placedObj.empty());
    EXPECT_NEAR(at("cup").position().x, 2.3f, 1e-4f);
    EXPECT_NEAR(at("cup").position().y, 3.2f, 1e-4f);
    EXPECT_NEAR(at("cup").eulerAngles().z, 25.0f, 1e-3f);  // its own rotation again
    EXPECT_NEAR(at("cup").localScale().x, 1.0f, 1e-4f);
    EXPECT_EQ(board.fixedBox, 0);
}

TEST_F(SortingBoardTest, AnItemSnapsWhileHeldButIsCountedOnlyOnceReleased) {
    EXPECT_TRUE(run.component<engine::BoxCollider>("boxA").enabled());  // switched on at start
    // The shadow marks take their item's rotation.
    EXPECT_NEAR(at("shadowA1").eulerAngles().z, 25.0f, 1e-3f);
    EXPECT_NEAR(at("shadowA2").eulerAngles().z, -15.0f, 1e-3f);

    run.runner().pointerDown({"cup"});
    run.frames(1);
    EXPECT_TRUE(dragger.isDragging);
    EXPECT_EQ(dragger.draggedObject, &run.object("cup"));
    EXPECT_EQ(run.plays("swipAud"), 1);
    EXPECT_NEAR(dragger.scaleSiz, 1.3f, 1e-6f);
    // Carries the cup straight up from its place towards box A, one frame at each of 12 points
    // from y = -3 to y = 2.5; the move after the loop ends on the box itself.
    for (Vec2 p = {-2, -3}; p.y < 3; p.y += 0.5f) {
        run.runner().pointerMoveTo(p);
        run.frames(1);
    }
    run.runner().pointerMoveTo({-2, 3});
    // Still held over the box: _inBox is already set, but placedObj stays empty and no sound plays
    // until the release.
    run.frames(5);
    EXPECT_TRUE(item("cup")._inBox);
    EXPECT_TRUE(item("cup")._drag);
    EXPECT_TRUE(boxA.placedObj.empty());
    EXPECT_EQ(run.plays("rightAud"), 0);

    // The long wait leaves the released cup resting in the trigger, so counting it again on a
    // later frame would show as a second rightAud.
    run.runner().pointerUpAt({-2, 3});
    run.frames(30);
    EXPECT_FALSE(item("cup")._drag);
    EXPECT_TRUE(item("cup")._inBox);
    ASSERT_EQ(boxA.placedObj.size(), 1u);
    EXPECT_EQ(run.plays("rightAud"), 1);  // once, though it stays in the trigger
    EXPECT_EQ(run.plays("wrongAud"), 0);
    const Vec3 slot = at("slotA1").position();
    EXPECT_TRUE(engine::approxEqual(at("cup").position(), slot));
    // The placed rotation of 10 replaces the cup's own 25.
    EXPECT_NEAR(at("cup").eulerAngles().z, 10.0f, 1e-3f);
    EXPECT_NEAR(at("cup").localScale().x, 1.0f, 1e-4f);
    EXPECT_EQ(order("cup"), 1);  // box A puts placed items at order 1
    // Box A has two slots and only the cup is in, so it is not full and the board's count stays at
    // 0.
    EXPECT_FALSE(boxA._sot);
    EXPECT_EQ(board.fixedBox, 0);
}

TEST_F(SortingBoardTest, PullingAnItemOutOfAFullBoxUncountsItAndPuttingItBackCountsAgain) {
    // Box B takes the fork alone, so this single drop fills it. The asserts stop the test here if
    // it did not, as the rest is about undoing that state.
    move("@fork", "@boxB");
    ASSERT_TRUE(boxB._sot);
    ASSERT_EQ(board.fixedBox, 1);
    EXPECT_EQ(order("fork"), 9);  // box B uses the item's own placed order

    move("@fork", json::array({2, -1}));
    EXPECT_FALSE(boxB._sot);
    EXPECT_TRUE(boxB.placedObj.empty());
    EXPECT_EQ(board.fixedBox, 0);
    EXPECT_FALSE(item("fork")._inBox);
    // Out of the box, the fork goes back from the placed order 9 to the order kept in spLayer.
    EXPECT_EQ(order("fork"), item("fork").spLayer);

    move("@fork", "@boxB");
    EXPECT_TRUE(boxB._sot);
    EXPECT_EQ(board.fixedBox, 1);
    // The trace is never cleared between moves, so this is the total of both placements.
    EXPECT_EQ(run.plays("rightAud"), 2);
    EXPECT_FALSE(completed());
}

TEST_F(SortingBoardTest, TheLevelCompletesOnlyWhenEveryBoxIsFullAtOnce) {
    move("@fork", "@boxB");
    move("@cup", "@boxA");
    // Taking the fork out before the plate goes in means each box has been full once, but never
    // both together: fixedBox goes 1, 1, 0, 1 over the four moves. A count that only went up would
    // reach 2 here.
    move("@fork", json::array({2, -1}));  // B is no longer full
    move("@plate", "@boxA");
    EXPECT_EQ(board.fixedBox, 1);
    EXPECT_FALSE(SceneControl::gameStatus);
    // Waits longer than the completion at the end of this test needs, so a completion wrongly
    // started would have shown by now.
    run.seconds(2);
    EXPECT_FALSE(completed());

    move("@fork", "@boxB");
    EXPECT_EQ(board.fixedBox, 2);
    EXPECT_TRUE(SceneControl::gameStatus);
    EXPECT_EQ(run.logLines("if_____This scene has been set"), 1);
    // No bump means the board did not hand over; with _finish set, the same full board bumps the
    // counter once.
    EXPECT_EQ(counter.bumps, 0);
    // The game is halted as soon as the board is full, but the star is stored only after a delay.
    EXPECT_FALSE(completed());
    run.seconds(1);
    EXPECT_TRUE(completed());
}

TEST(SortingBoardFinish, WithFinishSetTheFullBoardHandsOverInsteadOfCompleting) {
    // The edit runs on the parsed document before it is loaded, so the board already has _finish
    // set when it starts. It relies on the board's container being the first entry in its
    // components.
    tool_test::SceneRun run("SortingBoard", [](json& scene) {
        for (auto& o : scene["objects"])
            if (o.value("id", "") == "board") o["components"][0]["_finish"] = true;
    });
    run.frames(1);
    for (const char* itemId : {"cup", "plate", "fork"})
        run.play({{{"do", "drag"},
                   {"from", std::string("@") + itemId},
                   {"to", std::string(itemId) == "fork" ? "@boxB" : "@boxA"},
                   {"seconds", 0.3}},
                  {{"do", "wait"}, {"frames", 10}}});
    EXPECT_EQ(run.component<BoxContainer>("board").fixedBox, 2);
    EXPECT_EQ(run.component<Counting>("counter").bumps, 1);
    EXPECT_EQ(run.logLines("else________This scene has been set"), 1);
    EXPECT_FALSE(SceneControl::gameStatus);
    // Longer than the normal completion takes, so the missing star is not just a matter of
    // waiting.
    run.seconds(3);
    EXPECT_NE(run.world().store().getInt("SortingBoardstar"), 2);
}

TEST_F(SortingBoardTest, OverlappingItemsGiveTheHigherOrderAndThePickedItemComesOnTop) {
    const json overlap = json::array({-1.9, -0.45});
    run.play({{{"do", "press"}, {"at", overlap}}});
    EXPECT_EQ(dragger.draggedObject, &run.object("knife"));
    // A pick-up replaces the item's order with the next value of a shared counter, whatever it was
    // before: the counter stands at 2, so the knife goes from 4 down to 3. The spoon then gets 4,
    // and 5 when it is picked up again.
    EXPECT_EQ(order("knife"), 3);  // the first pick-up of the app instance
    run.play({{{"do", "move"}, {"at", {1, 0}}}, {{"do", "release"}, {"at", {1, 0}}}});

    // The knife has been moved away, so this press finds the spoon uncovered.
    move("@spoon", json::array({1, 0}));  // onto the knife
    EXPECT_EQ(order("spoon"), 4);
    // Knife (3) and spoon (4) now lie under the same point, and the higher order wins.
    run.play({{{"do", "press"}, {"at", {1, 0}}}});
    EXPECT_EQ(dragger.draggedObject, &run.object("spoon"));
    EXPECT_EQ(order("spoon"), 5);
    EXPECT_EQ(Draggable::currentSortingOrder.get(), 5);
}

TEST_F(SortingBoardTest, NothingIsPickedWhileHaltedAndAHeldItemIsKept) {
    // A true gameStatus halts picking; it is set before the press so that the press itself is
    // ignored.
    SceneControl::gameStatus = true;
    run.play({{{"do", "press"}, {"at", "@cup"}}, {{"do", "release"}, {"at", "@cup"}}});
    EXPECT_FALSE(dragger.isDragging);
    EXPECT_EQ(run.plays("swipAud"), 0);

    SceneControl::gameStatus = false;
    // Leaves the cup held at (0, 0), the position it must keep while the game is halted.
    run.play({{{"do", "press"}, {"at", "@cup"}}, {{"do", "move"}, {"at", {0, 0}}}});
    ASSERT_TRUE(dragger.isDragging);
    SceneControl::gameStatus = true;
    run.play({{{"do", "move"}, {"at", {1, 1}}}, {{"do", "release"}, {"at", {1, 1}}}, {{"do", "wait"}, {"frames", 3}}});
    EXPECT_TRUE(dragger.isDragging);  // not dropped
    EXPECT_TRUE(item("cup")._drag);
    EXPECT_NEAR(at("cup").position().x, 0.0f, 1e-4f);  // and not dragged either

    // The next press once the level goes on drops it and picks up what lies under the finger.
    SceneControl::gameStatus = false;
    // The held cup lies outside both boxes, so putting it down counts as a refused drop and plays
    // wrongAud once, before the plate is lifted.
    run.play({{{"do", "press"}, {"at", "@plate"}}});
    EXPECT_FALSE(item("cup")._drag);
    EXPECT_EQ(run.plays("wrongAud"), 1);
    EXPECT_EQ(dragger.draggedObject, &run.object("plate"));
}

TEST_F(SortingBoardTest, APressOnSomethingThatIsNoItemPicksNothing) {
    run.play({{{"do", "press"}, {"at", {3.5, 3}}}});  // box B's own area, outside any item
    EXPECT_FALSE(dragger.isDragging);
    EXPECT_EQ(dragger.draggedObject, nullptr);
    // Still the starting value: a press that picks nothing uses up no order.
    EXPECT_EQ(Draggable::currentSortingOrder.get(), 2);
}

// A button drawn over the cup (-2, -3), as the hint and skip buttons lie over a sorting board: the
// canvas is 1080x1920 over the camera's 9x16 units, so 120 canvas units to a world unit.
void addButtonOverTheCup(json& scene) {
    // Anchored to the canvas centre, -2 x 120 = -240 and -3 x 120 = -360 put the button's middle
    // on the cup. Its click bumps the counter by 1, which lets the test see who got the press.
    scene["objects"].push_back(
        {{"id", "overlay"},
         {"components", json::array({{{"type", "Canvas"}, {"sortingOrder", 10}}})},
         {"children", json::array({{{"id", "cupButton"},
                                    {"components", json::array({{{"type", "RectTransform"},
                                                                 {"anchorMin", {0.5, 0.5}},
                                                                 {"anchorMax", {0.5, 0.5}},
                                                                 {"anchoredPosition", {-240, -360}},
                                                                 {"sizeDelta", {200, 200}}},
                                                                {{"type", "Image"}},
                                                                {{"type", "Button"},
                                                                 {"onClick", json::array({{{"target", "@counter"},
                                                                                           {"method", "BumpBy"},
                                                                                           {"arg", 1}}})}}})}}})}});
}

TEST(SortingBoardUi, APressThatAButtonOverAnItemTookLiftsNothing) {
    tool_test::SceneRun run("SortingBoard", addButtonOverTheCup);
    run.frames(1);
    Draggable& dragger = run.component<Draggable>("dragger");
    const Vec3 rest = run.object("cup").transform().position();

    run.play({{{"do", "press"}, {"at", "@cupButton"}}});
    EXPECT_FALSE(dragger.isDragging);
    EXPECT_EQ(dragger.draggedObject, nullptr);
    EXPECT_FALSE(run.component<Items>("cup")._drag);
    // The finger leaves the button and comes back before the release, so a cup lifted by mistake
    // would follow it and play a sound, while the button still gets its click.
    run.play({{{"do", "move"}, {"at", {0, 0}}},
              {{"do", "move"}, {"at", "@cupButton"}},
              {{"do", "release"}, {"at", "@cupButton"}},
              {{"do", "wait"}, {"frames", 5}}});
    EXPECT_EQ(run.component<Counting>("counter").bumps, 1);  // the button had the press
    EXPECT_EQ(run.plays("swipAud"), 0);
    EXPECT_EQ(run.plays("wrongAud"), 0);
    EXPECT_EQ(run.object("cup").transform().position(), rest);
    EXPECT_EQ(Draggable::currentSortingOrder.get(), 2);

    // Without the button the same press lifts the cup: it does lie under the finger.
    run.object("cupButton").setActive(false);
    // Presses at the remembered coordinates, as the target used before is now inactive.
    run.play({{{"do", "press"}, {"at", json::array({rest.x, rest.y})}}});
    EXPECT_EQ(dragger.draggedObject, &run.object("cup"));
}

TEST(SortingBoardSlots, SlotsReadFromTheSceneAndBadSlotsAreReported) {
    tool_test::SceneRun run("SortingBoard");
    // No frame has been stepped: the slots and their object references are filled by the load
    // alone.
    const auto& slots = run.component<BoxManager>("boxA").slots;
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[1].assignedObject, &run.object("plate"));
    EXPECT_EQ(slots[1].placePosition, &run.object("slotA2"));

    // SceneRun loads in its constructor, so building it is what throws. The unedited scene loaded
    // just above, which rules out a missing file as the cause.
    EXPECT_THROW(tool_test::SceneRun("SortingBoard",
                                     [](json& scene) {
                                         for (auto& o : scene["objects"])
                                             if (o.value("id", "") == "boxB")
                                                 o["components"][2]["slots"][0]["assigned"] = "@fork";
                                     }),
                 std::exception);
}

// One completion method, the seconds until it stores the star, and whether gameStatus is set right
// after the call.
struct SceneCallCase {
    const char* method;
    float delay;
    bool halts;
};

class BoxContainerCallTest : public ::testing::TestWithParam<SceneCallCase> {};

TEST_P(BoxContainerCallTest, CompletesTheLevelAfterItsDelay) {
    const SceneCallCase c = GetParam();
    tool_test::SceneRun run("SortingBoard");
    run.frames(1);
    ASSERT_TRUE(engine::invokeMethod(run.component<BoxContainer>("board"), c.method));
    EXPECT_EQ(static_cast<bool>(SceneControl::gameStatus), c.halts);
    auto completed = [&] { return run.world().store().getInt("SortingBoardstar") == 2; };
    // Brackets the delay by a tenth of a second on each side: for a delay of 2, no star at 1.9 s
    // and a star at 2.1 s.
    run.seconds(c.delay - 0.1);
    EXPECT_FALSE(completed());
    run.seconds(0.2);
    EXPECT_TRUE(completed());
}

// The method name becomes part of the test's name, so it must be unique and hold only characters
// gtest allows there.
INSTANTIATE_TEST_SUITE_P(SceneCalls, BoxContainerCallTest,
                         ::testing::Values(SceneCallCase{"WaterComplete", 10, false},
                                           SceneCallCase{"LevelComplete", 2, true}),
                         [](const auto& info) { return std::string(info.param.method); });

// ---- which item a press picks ------------------------------------------------------------------------

struct TopmostCase {
    const char* name;
    std::vector<int> orders;  // sorting order of each hit, in hit order (-1: no sprite renderer)
    int picked;               // index of the hit picked, -1 none
};
// Found by gtest through the argument's type, so a failure shows the case's name instead of the
// struct's raw bytes.
void PrintTo(const TopmostCase& c, std::ostream* os) { *os << c.name; }

class Topmost : public ::testing::TestWithParam<TopmostCase> {};

TEST_P(Topmost, TheHighestSortingOrderWinsAndTheEarlierHitOnATie) {
    const TopmostCase& c = GetParam();
    // A bare world without a scene is enough, as GetTopmostObject is static and looks only at the
    // hits it is given.
    engine::World world{engine::WorldOptions{.temporaryStore = true}};
    std::vector<engine::Collider*> hits;
    std::vector<engine::GameObject*> objects;
    for (size_t i = 0; i < c.orders.size(); ++i) {
        engine::GameObject* o = world.createObject("hit" + std::to_string(i));
        // A negative order leaves the object with a collider but no renderer, so it is still among
        // the hits but can't be picked.
        if (c.orders[i] >= 0) o->addComponent<engine::SpriteRenderer>()->sortingOrder = c.orders[i];
        hits.push_back(o->addComponent<engine::BoxCollider>());
        objects.push_back(o);
    }
    engine::GameObject* expected = c.picked < 0 ? nullptr : objects[static_cast<size_t>(c.picked)];
    EXPECT_EQ(Draggable::GetTopmostObject(hits), expected);
}

// In {1, 4, 4} the first 4 beats the 1 and the second 4 does not replace it, so index 1 is picked.
// In {-1, 0} an order of 0 must still win over a hit without a renderer.
INSTANTIATE_TEST_SUITE_P(
    Hits, Topmost,
    ::testing::Values(TopmostCase{"HigherOrderLater", {2, 5}, 1}, TopmostCase{"HigherOrderFirst", {5, 2}, 0},
                      TopmostCase{"TieKeepsTheEarlierHit", {3, 3}, 0}, TopmostCase{"TieAfterALowerOne", {1, 4, 4}, 1},
                      TopmostCase{"NoRendererIsNeverPicked", {-1, 0}, 1},
                      TopmostCase{"NothingWithARenderer", {-1, -1}, -1}, TopmostCase{"NoHits", {}, -1}),
    [](const ::testing::TestParamInfo<TopmostCase>& i) { return std::string(i.param.name); });

}  // namespace
