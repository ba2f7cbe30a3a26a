/*
 * Checks when a component's callbacks run as its object is created, activated, disabled,
 * batch-loaded and destroyed, and how transforms combine through parents. The lifecycle tests
 * attach a Counting component, which records its callbacks by name in log, then step the world and
 * compare that log. Awake and enable happen inside the call that makes the object active, start
 * and update wait for the next step, and destruction waits for the end of a frame.
 */
#include <gtest/gtest.h>

#include "engine/core/reflection.hpp"
#include "engine/world/world.hpp"
#include "testing/counting_component.hpp"

using namespace engine;

namespace {

// Each test gets its own World, built as a member before SetUp registers the component type.
// frame() advances the world by a sixtieth of a second.
struct LifecycleTest : ::testing::Test {
    void SetUp() override { registerCountingComponent(); }
    World world{WorldOptions{.temporaryStore = true}};
    void frame() { world.step(1.0 / 60.0); }
};

TEST_F(LifecycleTest, AwakeAndEnableAtOnceStartAndUpdateOnNextFrame) {
    auto* o = world.createObject("a");
    auto* c = o->addComponent<Counting>();
    EXPECT_EQ(c->log, (std::vector<std::string>{"awake", "onEnable"}));
    frame();
    EXPECT_EQ(c->log, (std::vector<std::string>{"awake", "onEnable", "start", "update"}));
    // A second frame updates again but must not repeat start.
    frame();
    EXPECT_EQ(c->count("update"), 2);
    EXPECT_EQ(c->count("start"), 1);
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilFirstActivation) {
    auto* parent = world.createObject("p");
    // The parent is switched off before the child exists, so the child is never active in the
    // hierarchy although its own flag stays true.
    parent->setActive(false);
    auto* child = world.createObject("c", &parent->transform());
    auto* c = child->addComponent<Counting>();
    EXPECT_TRUE(c->log.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    frame();
    EXPECT_TRUE(c->log.empty());
    parent->setActive(true);
    EXPECT_EQ(c->log, (std::vector<std::string>{"awake", "onEnable"}));
    // Awake runs once in a component's life, while enable and disable follow each change: two
    // enables here, the first activation and this one.
    parent->setActive(false);
    parent->setActive(true);
    EXPECT_EQ(c->count("awake"), 1);
    EXPECT_EQ(c->count("onEnable"), 2);
    EXPECT_EQ(c->count("onDisable"), 1);
}

TEST_F(LifecycleTest, DisabledComponentAwakesButDoesNotEnableStartOrUpdate) {
    auto* o = world.createObject("a");
    // The object is inactive while the component is added, which leaves time to disable the
    // component before its awake can run.
    o->setActive(false);
    auto* c = o->addComponent<Counting>();
    c->setEnabled(false);
    o->setActive(true);
    frame();
    EXPECT_EQ(c->log, (std::vector<std::string>{"awake"}));
    c->setEnabled(true);
    frame();
    EXPECT_EQ(c->log, (std::vector<std::string>{"awake", "onEnable", "start", "update"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToEndOfFrameAndInvalidatesHandles) {
    auto* o = world.createObject("a");
    auto* c = o->addComponent<Counting>();
    // A ref holds a slot and a generation, so it can be asked about safely after the object is
    // gone, unlike the raw pointer.
    ObjectRef ref = o->ref();
    frame();
    world.destroy(o);
    EXPECT_EQ(world.resolve(ref), o);  // still there until the frame ends
    frame();
    EXPECT_EQ(world.resolve(ref), nullptr);
    // The slot is reused by a new object with a new generation; the old handle stays dead.
    auto* n = world.createObject("b");
    EXPECT_EQ(n->ref().slot, ref.slot);
    EXPECT_EQ(world.resolve(ref), nullptr);
    (void)c;
}

TEST_F(LifecycleTest, DestroyAfterDelayWaitsGameTime) {
    auto* o = world.createObject("a");
    ObjectRef ref = o->ref();
    world.destroy(o, 0.5f);
    // 29 frames reach only about 0.483 s, so the object must still be there; the 30th reaches the
    // 0.5 s delay.
    for (int i = 0; i < 29; ++i) frame();
    EXPECT_NE(world.resolve(ref), nullptr);
    frame();  // t = 0.5
    EXPECT_EQ(world.resolve(ref), nullptr);
}

TEST_F(LifecycleTest, DestroyCallsDisableThenDestroyChildrenToo) {
    auto* p = world.createObject("p");
    auto* ch = world.createObject("c", &p->transform());
    auto* pc = p->addComponent<Counting>();
    auto* cc = ch->addComponent<Counting>();
    // The logs are copied out from inside onDestroyed because the components no longer exist once
    // frame() returns.
    std::vector<std::string> parentLog, childLog;
    pc->onDestroyed = [&] { parentLog = pc->log; };
    cc->onDestroyed = [&] { childLog = cc->log; };
    // Only the parent is destroyed by name; the child has to go with it, which the object count of
    // zero confirms.
    world.destroy(p);
    frame();
    EXPECT_EQ(parentLog.back(), "onDestroy");
    EXPECT_EQ(parentLog[parentLog.size() - 2], "onDisable");
    EXPECT_EQ(childLog.back(), "onDestroy");
    EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(LifecycleTest, LoadBatchHoldsAwakeUntilAllObjectsExist) {
    // Between begin and end, adding a component to an active object does not wake it. Without the
    // batch, a would awake before b was created.
    world.beginLoadBatch();
    auto* a = world.createObject("a");
    auto* ca = a->addComponent<Counting>();
    auto* b = world.createObject("b", &a->transform());
    auto* cb = b->addComponent<Counting>();
    EXPECT_TRUE(ca->log.empty());
    // Awake of a can already see b.
    ca->onAwake = [&] { EXPECT_EQ(world.objectCount(), 2u); };
    world.endLoadBatch();
    EXPECT_EQ(ca->log, (std::vector<std::string>{"awake", "onEnable"}));
    EXPECT_EQ(cb->log, (std::vector<std::string>{"awake", "onEnable"}));
}

TEST_F(LifecycleTest, WorldPositionThroughParents) {
    auto* p = world.createObject("p");
    p->transform().setLocalPosition({1, 2, 0});
    p->transform().setLocalEulerAngles({0, 0, 90});
    p->transform().setLocalScale({2, 2, 1});
    auto* c = world.createObject("c", &p->transform());
    c->transform().setLocalPosition({1, 0, 0});
    // Scale, then rotation, then translation: (1, 0, 0) doubles to (2, 0, 0), turns 90 degrees
    // about z to (0, 2, 0), and moves by (1, 2, 0) to (1, 4, 0).
    EXPECT_TRUE(approxEqual(c->transform().position(), Vec3{1, 4, 0}));
    c->transform().setPosition({0, 0, 0});
    EXPECT_TRUE(approxEqual(c->transform().position(), Vec3{0, 0, 0}));
    // Detaching keeps the world placement, so the parent's scale of 2 moves into the child's own
    // local scale.
    c->transform().setParent(nullptr);
    EXPECT_TRUE(approxEqual(c->transform().localPosition(), Vec3{0, 0, 0}));
    EXPECT_TRUE(approxEqual(c->transform().localScale(), Vec3{2, 2, 1}));
}

}  // namespace
