/*
 * Checks the immediate-mode button of a World's gui: a component draws it from onGui on each frame
 * and counts the calls that return true. The fixture feeds pointer states to the input and steps
 * the world, since a press or release takes effect when a frame runs.
 */
#include "engine/input/gui.hpp"

#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/input/input.hpp"

using namespace engine;

namespace {

struct Corner : Component {
    int presses = 0;
    void onGui() override {
        world().gui().setColor({1, 1, 1, 0});
        if (world().gui().button({800, 1400, 200, 400}, "Use Logs")) ++presses;
    }
};

struct GuiTest : ::testing::Test {
    World world{WorldOptions{.temporaryStore = true}};
    Corner* corner = world.createObject("corner")->addComponent<Corner>();
    void frame() { world.step(1.0 / 60.0); }
    // Press and release get a frame each, because the button has to see the press before it can
    // answer the release.
    void tapAt(Vec2 p) {
        world.input().feedPointer(true, p);
        frame();
        world.input().feedPointer(false, p);
        frame();
    }
};

TEST_F(GuiTest, ButtonAnswersOnReleaseOverItAfterPressOverIt) {
    tapAt({900, 1500});
    EXPECT_EQ(corner->presses, 1);
    tapAt({100, 100});  // elsewhere
    EXPECT_EQ(corner->presses, 1);
    // Four frames have run, yet one item is listed: items are rebuilt per frame, not piled up.
    ASSERT_EQ(world.gui().items().size(), 1u);
    EXPECT_EQ(world.gui().items()[0].label, "Use Logs");
    // The button is fully transparent and still took the tap above.
    EXPECT_EQ(world.gui().items()[0].color.a, 0.0f);
}

TEST_F(GuiTest, PressOutsideReleasedInsideDoesNotCount) {
    world.input().feedPointer(true, {100, 100});
    frame();
    // The pointer slides onto the button while still held, so the release is over it but the press
    // was not.
    world.input().feedPointer(true, {900, 1500});
    frame();
    world.input().feedPointer(false, {900, 1500});
    frame();
    EXPECT_EQ(corner->presses, 0);
}

TEST_F(GuiTest, DisabledOrInactiveComponentsDrawNothing) {
    corner->setEnabled(false);
    frame();
    EXPECT_TRUE(world.gui().items().empty());
    tapAt({900, 1500});
    EXPECT_EQ(corner->presses, 0);
}

}  // namespace
