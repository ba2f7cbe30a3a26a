/*
 * Feeds pointer events to a world, steps it, and checks what the components' onGui passes drew and
 * which buttons answered. A step runs the pass, where button both records an item and reports a
 * completed press, so events must be fed before the step and items read after it. The first
 * fixture follows presses on one button. The second uses labelled buttons to see which components
 * are visited, and in what order, as objects come, go, sleep or are suspended.
 */
#include "engine/input/gui.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/world/world.hpp"

using namespace engine;

namespace {

struct Corner : Component {
    int presses = 0;
    void onGui() override {
        // Alpha 0 makes the button invisible, yet it must still answer presses.
        world().gui().setColor({1, 1, 1, 0});
        // Covers x 800 to 1000 and y 1400 to 1800, so the tests' tap at (900, 1500) lands inside.
        if (world().gui().button({800, 1400, 200, 400}, "Use Logs")) ++presses;
    }
};

struct GuiTest : ::testing::Test {
    World world{WorldOptions{.temporaryStore = true}};
    // Must stay below world, because members are initialised in order of declaration.
    Corner* corner = world.createObject("corner")->addComponent<Corner>();
    void frame() { world.step(1.0 / 60.0); }
    // Steps once for the press and once for the release, so the pass sees both states.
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
    // Four frames have run but one item is listed: the list holds the latest pass, not a history.
    ASSERT_EQ(world.gui().items().size(), 1u);
    EXPECT_EQ(world.gui().items()[0].label, "Use Logs");
    EXPECT_EQ(world.gui().items()[0].color.a, 0.0f);
}

TEST_F(GuiTest, PressOutsideReleasedInsideDoesNotCount) {
    world.input().feedPointer(true, {100, 100});
    frame();
    // Slides onto the button while still held, so the release alone happens over it after a press
    // elsewhere.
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

// ---- which components the pass visits -----------------------------------------------------------

// Draws a labelled button on the frames it is asked to, and can run something from its pass.
struct Labelled : Component {
    std::string label;
    bool drawing = true;
    int passes = 0;
    std::function<void()> during;
    void onGui() override {
        // Counted before the drawing check, which tells a visit without a button from no visit at
        // all.
        ++passes;
        if (drawing) world().gui().button({0, 0, 10, 10}, label);
        // Runs after the component's own button, so a component that destroys itself here has
        // already drawn in that pass.
        if (during) during();
    }
};

// Overrides nothing of the pass.
struct Plain : Component {};

struct GuiListTest : ::testing::Test {
    World world{WorldOptions{.temporaryStore = true}};
    void frame() { world.step(1.0 / 60.0); }
    Labelled* labelled(const std::string& label, bool active = true) {
        auto* o = world.createObject(label);
        // Set before the component is added, so that an inactive one starts out on an inactive
        // object.
        o->setActive(active);
        auto* c = o->addComponent<Labelled>();
        c->label = label;
        return c;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        // The cast lets this const helper call gui(), and the items are only read.
        for (const auto& item : const_cast<World&>(world).gui().items()) out.push_back(item.label);
        return out;
    }
};

TEST_F(GuiListTest, ComponentsDrawInCreationOrderThroughDestroysAndLaterArrivals) {
    std::vector<Labelled*> made;
    for (const char* name : {"a", "b", "c", "d"}) {
        made.push_back(labelled(name));
        // Components without onGui sit between the others, to show that they don't disturb the
        // order.
        world.createObject(std::string("plain ") + name)->addComponent<Plain>();
    }
    frame();
    EXPECT_EQ(labels(), (std::vector<std::string>{"a", "b", "c", "d"}));
    world.destroy(&made[1]->gameObject());
    labelled("e");
    frame();
    EXPECT_EQ(labels(), (std::vector<std::string>{"a", "c", "d", "e"}));
    world.destroy(&made[0]->gameObject());
    // Index 3 is still "d", since "e" was never put in made.
    world.destroy(&made[3]->gameObject());
    labelled("f");
    frame();
    EXPECT_EQ(labels(), (std::vector<std::string>{"c", "e", "f"}));
}

TEST_F(GuiListTest, AComponentThatDrawsNothingForAWhileStillDrawsLater) {
    Labelled* quiet = labelled("quiet");
    quiet->drawing = false;
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(labels().empty());
    quiet->drawing = true;
    frame();
    EXPECT_EQ(labels(), (std::vector<std::string>{"quiet"}));
    // Five silent passes and one that drew: silence doesn't drop a component from the pass.
    EXPECT_EQ(quiet->passes, 6);
}

TEST_F(GuiListTest, AnObjectInactiveAtFirstDrawsOnceActivated) {
    Labelled* late = labelled("late", false);
    frame();
    frame();
    EXPECT_EQ(late->passes, 0);
    late->gameObject().setActive(true);
    frame();
    EXPECT_EQ(labels(), (std::vector<std::string>{"late"}));
    late->setEnabled(false);
    frame();
    EXPECT_TRUE(labels().empty());
    late->setEnabled(true);
    frame();
    // One pass after activation and one after being enabled again. The inactive and disabled
    // frames add none.
    EXPECT_EQ(late->passes, 2);
}

TEST_F(GuiListTest, ChangesMadeFromInsideThePassAreSafeAndTakeEffectInOrder) {
    Labelled* first = labelled("first");
    Labelled* second = labelled("second");
    Labelled* third = labelled("third");
    Labelled* added = nullptr;
    // The first destroys the second outright and adds a component that draws from the next pass.
    first->during = [&] {
        // Nulling the pointer makes this run once. Later passes would otherwise destroy a dead
        // object and add more buttons.
        if (second) {
            world.destroyImmediate(&second->gameObject());
            second = nullptr;
            added = labelled("added");
        }
    };
    frame();
    EXPECT_EQ(labels(), (std::vector<std::string>{"first", "third"}));
    ASSERT_NE(added, nullptr);
    // The newcomer is not visited in the pass that created it, while "third", behind the destroyed
    // one, still is.
    EXPECT_EQ(added->passes, 0);
    frame();
    EXPECT_EQ(labels(), (std::vector<std::string>{"first", "third", "added"}));
    // One that destroys itself from its own pass is not visited again.
    third->during = [&] { world.destroyImmediate(&third->gameObject()); };
    frame();
    // A second frame is needed because "third" draws before destroying itself in the first.
    frame();
    EXPECT_EQ(labels(), (std::vector<std::string>{"first", "added"}));
}

TEST_F(GuiListTest, WhileTheGameIsSuspendedOnlyMarkedObjectsDraw) {
    labelled("game");
    Labelled* ad = labelled("ad");
    ad->gameObject().setRunsWhileGameSuspended(true);
    world.suspendGame("ad");
    frame();
    EXPECT_EQ(labels(), (std::vector<std::string>{"ad"}));
    world.resumeGame("ad");
    frame();
    // After resuming, both draw in creation order again, so the suspension didn't move "ad" to the
    // front.
    EXPECT_EQ(labels(), (std::vector<std::string>{"game", "ad"}));
}

}  // namespace
