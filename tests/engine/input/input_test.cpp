/*
 * Follows a pointer from screen coordinates to the object that reacts to it. The camera tests
 * check the conversion both ways. The others queue events with feedPointer, let world steps take
 * them up, and then read the pointer state or the callbacks logged by Counting components. A press
 * goes to the user interface first and otherwise to the front-most collider, and whoever got it
 * keeps it until the release. Events must be fed before the step meant to show them, and a queued
 * press and release need two steps.
 */
#include "engine/input/input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "testing/counting_component.hpp"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// ---- camera -----------------------------------------------------------------------------------

TEST(CameraTest, ScreenToWorldOfKnownPoints) {
    struct Case {
        Vec2 screenSize;
        Vec2 screen;
        Vec2 world;
    };
    // The view is 9 by 16 units. At 1080x1920 a unit is 120 px, so (810, 480) is 270 / 120 = 2.25
    // right and 480 / 120 = 4 up. At 1920x1080 it is 67.5 px, which puts the left edge at 960 -
    // 303.75 = 656.25. At 1080x2400 the bars take 240 px above and below.
    const Case cases[] = {
        {{1080, 1920}, {540, 960}, {0, 0}},
        {{1080, 1920}, {0, 0}, {-4.5f, 8}},  // top-left: y grows downward on screen
        {{1080, 1920}, {1080, 0}, {4.5f, 8}},
        {{1080, 1920}, {0, 1920}, {-4.5f, -8}},
        {{1080, 1920}, {1080, 1920}, {4.5f, -8}},
        {{1080, 1920}, {810, 480}, {2.25f, 4}},
        {{540, 960}, {0, 960}, {-4.5f, -8}},  // same view at another resolution
        // Landscape window: the 9:16 view is 607.5 px wide, centred, bars left and right.
        {{1920, 1080}, {960, 540}, {0, 0}},
        {{1920, 1080}, {656.25f, 0}, {-4.5f, 8}},
        {{1920, 1080}, {0, 540}, {-14.222f, 0}},  // on the bar: beyond the view's edge
        // Very tall screen: bars above and below.
        {{1080, 2400}, {540, 240}, {0, 8}},
    };
    for (const Case& c : cases) {
        Camera cam;
        cam.setScreenSize(c.screenSize);
        const Vec3 w = cam.screenToWorld(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-3f) << c.screen.x << "," << c.screen.y << " on " << c.screenSize.x;
        EXPECT_NEAR(w.y, c.world.y, 1e-3f) << c.screen.x << "," << c.screen.y << " on " << c.screenSize.x;
        // With no depth given, the point lies at the camera's own z.
        EXPECT_FLOAT_EQ(w.z, -10);
        // The way back must hold for points on the bars too, so neither conversion may clamp to
        // the view.
        const Vec2 back = cam.worldToScreen(w);
        EXPECT_NEAR(back.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(back.y, c.screen.y, 1e-2f);
    }
}

TEST(CameraTest, PositionDepthAndBadScreenSize) {
    Camera cam;
    cam.position = {1, 2, -10};
    EXPECT_TRUE(approxEqual(cam.screenToWorld({540, 960}), Vec3{1, 2, -10}));
    // The depth counts from the camera: -10 + 10 = 0.
    EXPECT_TRUE(approxEqual(cam.screenToWorld({540, 960}, 10), Vec3{1, 2, 0}));
    // 5.5 is 4.5 right of the camera's x of 1, which is the right edge. The point's z has no
    // effect on it.
    EXPECT_NEAR(cam.worldToScreen({5.5f, 2, 7}).x, 1080, 1e-3f);
    cam.setScreenSize({0, 100});
    cam.setScreenSize({-5, 100});
    // Sizes with a zero or negative side are ignored and the earlier size stays.
    EXPECT_EQ(cam.screenSize(), (Vec2{1080, 1920}));
    cam.setScreenSize({720, 1280});
    EXPECT_EQ(cam.screenSize(), (Vec2{720, 1280}));
}

// ---- pointer state ----------------------------------------------------------------------------

struct InputTest : ::testing::Test {
    void SetUp() override {
        registerCountingComponent();
        setLogToStderr(false);
    }
    // The log switch is not tied to the world, so it is turned back on for the tests that follow.
    void TearDown() override { setLogToStderr(true); }
    World world{WorldOptions{.temporaryStore = true}};
    Input& input() { return world.input(); }
    void frame() { world.step(1.0 / 60.0); }

    // One frame's three flags together, so that a single comparison checks them all.
    struct State {
        bool down, held, up;
        bool operator==(const State&) const = default;
    };
    State state() { return {input().pointerDown(), input().pointerHeld(), input().pointerUp()}; }

    // A collider object at a world position; screen point for that position.
    GameObject* target(const std::string& name, Vec3 pos, Vec2 size = {1, 1}, int sortingOrder = -1) {
        auto* o = world.createObject(name);
        o->transform().setPosition(pos);
        o->addComponent<BoxCollider>()->size = size;
        // A negative order means no sprite renderer at all, leaving a bare collider.
        if (sortingOrder >= 0) o->addComponent<SpriteRenderer>()->sortingOrder = sortingOrder;
        o->addComponent<Counting>();
        return o;
    }
    Vec2 screenOf(Vec2 worldPos) { return world.camera().worldToScreen(worldPos); }
    static Log pointerLog(GameObject* o) {
        Log out;
        for (auto& s : o->getComponent<Counting>()->log)
            if (s.rfind("pointer", 0) == 0) out.push_back(s);
        return out;
    }
};

TEST_F(InputTest, PressHoldReleaseAcrossFrames) {
    frame();
    EXPECT_EQ(state(), (State{false, false, false}));
    input().feedPointer(true, {100, 200});
    frame();
    // Down and held are set together on the first frame. On release up stands alone, and both down
    // and up last one frame.
    EXPECT_EQ(state(), (State{true, true, false}));
    EXPECT_EQ(input().pointerPosition(), (Vec2{100, 200}));
    input().feedPointer(true, {150, 250});
    frame();
    EXPECT_EQ(state(), (State{false, true, false}));
    EXPECT_EQ(input().pointerPosition(), (Vec2{150, 250}));
    // No event was fed, and the press is still held.
    frame();
    EXPECT_EQ(state(), (State{false, true, false}));
    input().feedPointer(false, {160, 260});
    frame();
    EXPECT_EQ(state(), (State{false, false, true}));
    EXPECT_EQ(input().pointerPosition(), (Vec2{160, 260}));
    frame();
    EXPECT_EQ(state(), (State{false, false, false}));
}

TEST_F(InputTest, QuickPressAndReleaseBetweenFramesShowOnTwoFrames) {
    frame();
    input().feedPointer(true, {10, 10});
    input().feedPointer(true, {20, 20});
    input().feedPointer(false, {30, 30});
    input().feedPointer(true, {40, 40});
    input().feedPointer(false, {50, 50});
    // A frame takes one press or one release. A move waiting before a release is folded into it,
    // so (20, 20) never shows, and the five events need four frames. The fifth shows that the
    // queue is empty.
    const std::vector<std::pair<State, Vec2>> expected = {
        {{true, true, false}, {10, 10}},   // the press, where it happened
        {{false, false, true}, {30, 30}},  // the move, then the release
        {{true, true, false}, {40, 40}},  {{false, false, true}, {50, 50}}, {{false, false, false}, {50, 50}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        frame();
        EXPECT_EQ(state(), expected[i].first) << "frame " << i;
        EXPECT_EQ(input().pointerPosition(), expected[i].second) << "frame " << i;
    }
}

TEST_F(InputTest, WorldPositionTouchCountAndFlags) {
    // A release with nothing pressed just moves the pointer, here to the top-left corner.
    input().feedPointer(false, {0, 0});
    input().feedTouchCount(3);
    frame();
    EXPECT_NEAR(input().pointerWorldPosition().x, -4.5f, 1e-4f);
    EXPECT_NEAR(input().pointerWorldPosition().y, 8, 1e-4f);
    EXPECT_EQ(input().touchCount(), 3);
    input().setMultiTouchEnabled(false);
    frame();
    // The three touches fed earlier now read as one, without a new feed.
    EXPECT_EQ(input().touchCount(), 1);
    input().feedTouchCount(-2);  // refused, counts as none
    frame();
    EXPECT_EQ(input().touchCount(), 0);
    EXPECT_TRUE(input().cursorVisible());
    input().setCursorVisible(false);
    EXPECT_FALSE(input().cursorVisible());
    // A non-finite position is refused and the last one stays.
    input().feedPointer(true, {NAN, 5});
    frame();
    // The whole event is dropped, so the press doesn't happen at the old position either.
    EXPECT_FALSE(input().pointerDown());
    EXPECT_EQ(input().pointerPosition(), (Vec2{0, 0}));
}

// ---- routing to colliders ---------------------------------------------------------------------

TEST_F(InputTest, PressedColliderGetsDownDragsAndUpAsButton) {
    auto* tool = target("tool", {1, 1, 0});
    auto* other = target("other", {-3, -3, 0});
    // The tool covers 0.5 to 1.5 on both axes, so this is off its centre but inside.
    input().feedPointer(true, screenOf({1.2f, 1.1f}));
    frame();
    EXPECT_EQ(pointerLog(tool), (Log{"pointerDown"}));
    EXPECT_EQ(input().pressedObject(), tool);
    // Dragging far away keeps the press on the tool.
    input().feedPointer(true, screenOf({-3, -3}));
    frame();
    // A drag is reported again although the pointer didn't move.
    frame();
    input().feedPointer(false, screenOf({1, 1}));
    frame();
    frame();
    // Release over the pressed object gives pointerUp and then pointerUpAsButton, with no drag on
    // that frame. The extra frame shows that neither repeats.
    EXPECT_EQ(pointerLog(tool), (Log{"pointerDown", "pointerDrag", "pointerDrag", "pointerUp", "pointerUpAsButton"}));
    EXPECT_TRUE(pointerLog(other).empty());
    EXPECT_EQ(input().pressedObject(), nullptr);
}

TEST_F(InputTest, ReleaseAwayFromThePressedObjectIsNotAButtonPress) {
    auto* tool = target("tool", {0, 0, 0});
    auto* other = target("other", {3, 0, 0});
    input().feedPointer(true, screenOf({0, 0}));
    // Queued along with the press, so the two frames below take one event each and no drag comes
    // between.
    input().feedPointer(false, screenOf({3, 0}));
    frame();
    frame();
    EXPECT_EQ(pointerLog(tool), (Log{"pointerDown", "pointerUp"}));
    EXPECT_TRUE(pointerLog(other).empty());
}

TEST_F(InputTest, PressOnEmptyWorldGoesNowhere) {
    auto* tool = target("tool", {0, 0, 0});
    input().feedPointer(true, screenOf({3, 3}));
    frame();
    input().feedPointer(true, screenOf({0, 0}));  // dragging onto a collider does not press it
    frame();
    input().feedPointer(false, screenOf({0, 0}));
    frame();
    EXPECT_TRUE(pointerLog(tool).empty());
}

TEST_F(InputTest, OnlyEnabledComponentsOfThePressedObjectHearThePointer) {
    auto* tool = target("tool", {0, 0, 0});
    // A second recorder on the same object, switched off, shows that delivery is decided per
    // component.
    auto* off = tool->addComponent<Counting>();
    off->setEnabled(false);
    input().feedPointer(true, screenOf({0, 0}));
    input().feedPointer(false, screenOf({0, 0}));
    frame();
    frame();
    EXPECT_EQ(pointerLog(tool), (Log{"pointerDown", "pointerUp", "pointerUpAsButton"}));
    EXPECT_EQ(off->count("pointerDown") + off->count("pointerUp"), 0);
}

TEST_F(InputTest, FrontMostColliderTakesThePress) {
    struct Made {
        const char* name;
        int sortingOrder;  // -1: no sprite renderer
        float z;
    };
    struct Case {
        std::vector<Made> objects;  // creation order
        const char* winner;
    };
    // The higher sorting order wins, then the smaller z, then the later created. A collider
    // without a sprite loses to one with a sprite. Pairs appear in both creation orders so that
    // age can't decide by accident.
    const Case cases[] = {
        {{{"low", 1, 0}, {"high", 4, 0}}, "high"},
        {{{"high", 4, 0}, {"low", 1, 0}}, "high"},
        {{{"plain", -1, 0}, {"below", -1, 0}, {"sprite", 1, 0}}, "sprite"},
        {{{"near", 2, -2}, {"far", 2, 3}}, "near"},
        {{{"far", 2, 3}, {"near", 2, -2}}, "near"},
        {{{"deep", 5, 9}, {"close", 4, -9}}, "deep"},  // sorting order before z
        {{{"older", 0, 0}, {"newer", 0, 0}}, "newer"},
    };
    for (const Case& c : cases) {
        std::vector<GameObject*> made;
        // All are 2 by 2 around the origin, so the press at (0.3, -0.2) lies inside each of them.
        for (const Made& s : c.objects) made.push_back(target(s.name, {0, 0, s.z}, {2, 2}, s.sortingOrder));
        input().feedPointer(true, screenOf({0.3f, -0.2f}));
        input().feedPointer(false, screenOf({0.3f, -0.2f}));
        frame();
        frame();
        for (auto* o : made) {
            const bool isWinner = o->name() == c.winner;
            EXPECT_EQ(pointerLog(o).empty(), !isWinner) << o->name() << " in case won by " << c.winner;
        }
        // Removed at once, or they would compete for the press in the next case.
        for (auto* o : made) world.destroyImmediate(o);
    }
}

TEST_F(InputTest, PressedObjectDestroyedOrDeactivatedGetsNothingMore) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        auto* tool = target("tool", {0, 0, 0});
        auto* rec = tool->getComponent<Counting>();
        input().feedPointer(true, screenOf({0, 0}));
        frame();
        frame();
        // The first frame gave the press and the second one drag. That count must not grow from
        // here on.
        EXPECT_EQ(rec->count("pointerDrag"), 1);
        Log seen;
        // The recorder is gone after the destroy, so its log is copied out as it goes.
        rec->onDestroyed = [&] { seen = rec->log; };
        if (destroy)
            world.destroy(tool);
        else
            tool->setActive(false);
        frame();
        frame();
        input().feedPointer(false, screenOf({0, 0}));
        frame();
        if (!destroy) {
            // Woken only after the release, to show that nothing was kept back for later delivery.
            tool->setActive(true);
            frame();
            seen = rec->log;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "pointerDrag"), 1);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "pointerUp"), 0);
        EXPECT_EQ(input().pressedObject(), nullptr);
        // The destroyed object is already gone, so only the deactivated one needs clearing before
        // the next round.
        if (!destroy) world.destroyImmediate(tool);
    }
}

TEST_F(InputTest, ColliderAddedUnderTheHeldPointerDoesNotStealThePress) {
    auto* tool = target("tool", {0, 0, 0});
    input().feedPointer(true, screenOf({0, 0}));
    frame();
    // Order 9 would win a new press at this point, but the press has already been given out.
    auto* cover = target("cover", {0, 0, 0}, {1, 1}, 9);
    frame();
    input().feedPointer(false, screenOf({0, 0}));
    frame();
    // The tool still gets its pointerUp, but no pointerUpAsButton, because the cover is now
    // front-most at the release point.
    EXPECT_EQ(pointerLog(tool), (Log{"pointerDown", "pointerDrag", "pointerUp"}));
    EXPECT_TRUE(pointerLog(cover).empty());
}

// ---- the user interface comes first -----------------------------------------------------------

struct InputUiTest : InputTest {
    // A canvas with one 200x200 image in the middle of the screen, optionally a button.
    GameObject* canvas = nullptr;
    GameObject* panel = nullptr;
    Image* image = nullptr;
    Button* button = nullptr;
    int clicks = 0;

    // The panel spans x 440 to 640 and y 860 to 1060 on the default screen. Calling this again
    // builds a second canvas and points the members at it, while clicks keeps counting.
    void makeUi(bool withButton) {
        canvas = world.createObject("canvas");
        canvas->addComponent<Canvas>();
        panel = world.createObject("panel", &canvas->transform());
        panel->addComponent<RectTransform>()->sizeDelta = {200, 200};
        image = panel->addComponent<Image>();
        if (withButton) {
            button = panel->addComponent<Button>();
            button->onClick.addListener([this] { ++clicks; });
        }
    }
    // The middle of the screen is world (0, 0); 200 canvas units are 200 px on a 1080x1920 screen.
    void tap(Vec2 down, Vec2 up) {
        // Both events are queued together, and the two frames take one each.
        input().feedPointer(true, down);
        input().feedPointer(false, up);
        frame();
        frame();
    }
};

TEST_F(InputUiTest, RaycastTargetConsumesThePressBeforeColliders) {
    makeUi(false);
    // Sorting order 50 doesn't help: the user interface is asked before any collider.
    auto* tool = target("tool", {0, 0, 0}, {4, 4}, 50);
    tap({540, 960}, {540, 960});
    EXPECT_TRUE(pointerLog(tool).empty());
    // Away from the image the collider gets the press.
    tap({540 + 150, 960}, {540 + 150, 960});
    EXPECT_EQ(pointerLog(tool), (Log{"pointerDown", "pointerUp", "pointerUpAsButton"}));
    // Not a raycast target: the press passes through to the world.
    image->raycastTarget = false;
    tap({540, 960}, {540, 960});
    // Two full presses of three entries each, the second one through the image.
    EXPECT_EQ(pointerLog(tool).size(), 6u);
}

TEST_F(InputUiTest, ButtonClicksOnReleaseOverItself) {
    makeUi(true);
    auto* tool = target("tool", {0, 0, 0}, {4, 4});
    struct Case {
        const char* name;
        Vec2 down, up;
        bool interactable;
        int clicks;
    };
    // The fourth case starts at y 1180, below the button's edge at 1060 but within the collider,
    // which reaches 1200.
    const Case cases[] = {
        {"tap on it", {540, 960}, {540, 960}, true, 1},
        {"slide within", {460, 900}, {620, 1040}, true, 1},
        {"released outside", {540, 960}, {540, 1200}, true, 0},
        {"pressed outside, released on it", {540, 1180}, {540, 960}, true, 0},
        {"not interactable", {540, 960}, {540, 960}, false, 0},
    };
    for (const Case& c : cases) {
        clicks = 0;
        button->interactable = c.interactable;
        tap(c.down, c.up);
        EXPECT_EQ(clicks, c.clicks) << c.name;
    }
    // The press that started outside the button went to the collider under it, and only that one.
    EXPECT_EQ(pointerLog(tool), (Log{"pointerDown", "pointerUp", "pointerUpAsButton"}));
}

TEST_F(InputUiTest, ButtonHiddenOrDestroyedBeforeTheReleaseDoesNotClick) {
    makeUi(true);
    input().feedPointer(true, {540, 960});
    frame();
    // Hidden between press and release, with the release at the very same point, so only the
    // hiding can stop the click.
    panel->setActive(false);
    input().feedPointer(false, {540, 960});
    frame();
    EXPECT_EQ(clicks, 0);
    panel->setActive(true);
    input().feedPointer(true, {540, 960});
    frame();
    world.destroy(panel);
    // Lets the destroy take effect before the release is fed.
    frame();
    input().feedPointer(false, {540, 960});
    frame();
    EXPECT_EQ(clicks, 0);
    // A fresh button at the same place works: the failures above were about the pressed one.
    makeUi(true);
    tap({540, 960}, {540, 960});
    // Exactly one, so neither of the broken presses delivers a late click.
    EXPECT_EQ(clicks, 1);
}

}  // namespace
