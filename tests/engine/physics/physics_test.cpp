/*
 * Checks the contact messages, shapes, body motion, point queries and type registration of the
 * physics code by stepping a small World and comparing what arrives with exact expectations. Most
 * tests place boxes, give at least one a body, run frames, then compare the ordered message log
 * that a Counting component kept on each object. Contacts are found during a step, so a moved
 * object shows its effect in the logs only after the next frame. The final tests recompute world
 * matrices from local values and compare them with the cached ones after each of a chain of
 * changes.
 */
#include "engine/physics/physics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/reflection.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "testing/counting_component.hpp"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Runs a callback from a trigger enter, to provoke changes in the middle of dispatch.
struct EnterHook : Component {
    // May be empty: a test sets it to nullptr to switch the hook off while the component stays on
    // the object.
    std::function<void(Collider&)> onEnter;
    void onTriggerEnter(Collider& other) override {
        // Calling an empty std::function throws, so a hook without a callback has to be passed
        // over here.
        if (onEnter) onEnter(other);
    }
};

// GoogleTest builds a new fixture for each test, so each starts with an empty world. Inside one
// test the world is shared, which is why loops over cases destroy their objects before the next
// case.
struct PhysicsTest : ::testing::Test {
    void SetUp() override { registerCountingComponent(); }
    World world{WorldOptions{.temporaryStore = true}};
    void frame() { world.step(1.0 / 60.0); }

    // An object with a box collider and a Counting recorder.
    GameObject* box(const std::string& name, Vec3 pos, Vec2 size = {1, 1}, bool trigger = false,
                    Transform* parent = nullptr) {
        // The position is local, so with a parent given it is relative to that parent. The
        // recorder is added last here; a component that a test adds later, such as EnterHook,
        // comes after it on the object.
        auto* o = world.createObject(name, parent);
        o->transform().setLocalPosition(pos);
        auto* c = o->addComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        o->addComponent<Counting>();
        return o;
    }
    // Kinematic is the default because gravity leaves such a body alone: a test can place it with
    // setPosition and it stays there. The returned pointer lets a caller adjust the body before
    // the first frame.
    RigidBody* body(GameObject* o, BodyType type = BodyType::Kinematic) {
        auto* b = o->addComponent<RigidBody>();
        b->bodyType = type;
        return b;
    }
    // The contact messages a Counting recorder received, in order.
    static Log contacts(GameObject* o) {
        // The recorder's log can hold other messages too. Searching backwards from index 0 can
        // match only at the start of a string, so the loop keeps entries by prefix and in their
        // order of arrival.
        Log out;
        for (auto& s : o->getComponent<Counting>()->log)
            if (s.rfind("trigger", 0) == 0 || s.rfind("collision", 0) == 0) out.push_back(s);
        return out;
    }
    // Holds just the latest partner's name, so with several contacts it tells only who came last.
    static std::string lastOther(GameObject* o) { return o->getComponent<Counting>()->lastOther; }
};

// ---- contact sequences ------------------------------------------------------------------------

TEST_F(PhysicsTest, TriggerContactEntersStaysAndExitsOnBothObjects) {
    // Both boxes are 1 wide, so they meet when their centres are at most 0.5 + 0.5 = 1 apart. At x
    // = 5 the gap is 4, at 0.8 they overlap by 0.2, and at 1.2 they are clear again.
    auto* spot = box("spot", {0, 0, 0}, {1, 1}, true);
    auto* tool = box("tool", {5, 0, 0});
    body(tool);
    frame();
    EXPECT_TRUE(contacts(spot).empty());

    tool->transform().setPosition({0.8f, 0, 0});
    frame();
    EXPECT_EQ(contacts(spot), (Log{"triggerEnter"}));
    EXPECT_EQ(contacts(tool), (Log{"triggerEnter"}));
    EXPECT_EQ(lastOther(spot), "tool");
    EXPECT_EQ(lastOther(tool), "spot");

    // The first frame in touch gave the enter; each further frame in touch adds one stay.
    frame();
    frame();
    EXPECT_EQ(contacts(spot), (Log{"triggerEnter", "triggerStay", "triggerStay"}));

    // Two frames follow the move, so the comparison also shows that the exit comes once and not on
    // each frame spent apart.
    tool->transform().setPosition({1.2f, 0, 0});  // edges 0.2 apart
    frame();
    frame();
    EXPECT_EQ(contacts(spot), (Log{"triggerEnter", "triggerStay", "triggerStay", "triggerExit"}));
    EXPECT_EQ(contacts(tool), (Log{"triggerEnter", "triggerStay", "triggerStay", "triggerExit"}));
    EXPECT_EQ(world.physics().contactCount(), 0u);
}

TEST_F(PhysicsTest, ContactMessagesReachDisabledComponentsOfActiveObjects) {
    auto* spot = box("spot", {0, 0, 0}, {1, 1}, true);
    // Only the recorder is disabled; the collider and the object stay active, so the pair still
    // forms and the message must still be delivered.
    spot->getComponent<Counting>()->setEnabled(false);
    auto* tool = box("tool", {0, 0, 0});
    body(tool);
    frame();
    EXPECT_EQ(contacts(spot), (Log{"triggerEnter"}));
}

TEST_F(PhysicsTest, SolidPairSendsCollisionEnterOnceThenAgainAfterSeparating) {
    auto* wall = box("wall", {0, 0, 0});
    auto* tool = box("tool", {0.5f, 0, 0});
    body(tool);
    // Three frames in touch leave a single entry for a solid pair, where a trigger pair would have
    // logged two stays as well.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(contacts(wall), (Log{"collisionEnter"}));
    EXPECT_EQ(contacts(tool), (Log{"collisionEnter"}));
    EXPECT_EQ(lastOther(wall), "tool");

    // The frame run while apart is needed: moving away and back between two steps would look like
    // unbroken contact, and no second enter would come.
    tool->transform().setPosition({3, 0, 0});
    frame();
    tool->transform().setPosition({0.5f, 0, 0});
    frame();
    EXPECT_EQ(contacts(wall), (Log{"collisionEnter", "collisionEnter"}));
}

TEST_F(PhysicsTest, EitherColliderBeingATriggerMakesATriggerPair) {
    struct Case {
        bool spotTrigger, toolTrigger;
        const char* expected;
    };
    // The four combinations show that one trigger on either side is enough; only two solid
    // colliders give a collision message.
    for (const Case& c : {Case{true, false, "triggerEnter"}, Case{false, true, "triggerEnter"},
                          Case{true, true, "triggerEnter"}, Case{false, false, "collisionEnter"}}) {
        auto* spot = box("spot", {0, 0, 0}, {1, 1}, c.spotTrigger);
        auto* tool = box("tool", {0, 0, 0}, {1, 1}, c.toolTrigger);
        body(tool);
        frame();
        EXPECT_EQ(contacts(spot), (Log{c.expected})) << c.spotTrigger << c.toolTrigger;
        EXPECT_EQ(contacts(tool), (Log{c.expected})) << c.spotTrigger << c.toolTrigger;
        // Each case puts its boxes at the origin, so leftovers would touch the next case's tool
        // and add messages to its log.
        world.destroyImmediate(spot);
        world.destroyImmediate(tool);
    }
}

// ---- ending contacts at once ------------------------------------------------------------------

TEST_F(PhysicsTest, EndingAColliderSendsExitsAtOnceAndNothingAfterwards) {
    // Each case changes one side of a settled contact and lists the full log expected on both
    // sides. An object that is itself deactivated, directly or through its parent, gets no exit,
    // while its partner does. An object that only loses its collider stays active and still hears
    // the exit.
    struct Case {
        const char* name;
        std::function<void(World&, GameObject* tool, GameObject* spot)> act;
        // World::destroy waits until the end of a frame, so those cases expect one more stay
        // before the exit; the other changes send the exit within the call itself.
        bool needsFrame;  // the change takes effect at the end of the next frame
        Log toolAfter, spotAfter;
    };
    // What the two frames before the change leave in both logs: an enter, then a stay.
    const Log entered{"triggerEnter", "triggerStay"};
    // Takes the log by value, so the shared starting log is not altered from one case to the next.
    auto plus = [](Log l, std::initializer_list<std::string> more) {
        l.insert(l.end(), more);
        return l;
    };
    const std::vector<Case> cases = {
        {"disable tool collider",
         [](World&, GameObject* t, GameObject*) { t->getComponent<BoxCollider>()->setEnabled(false); }, false,
         plus(entered, {"triggerExit"}), plus(entered, {"triggerExit"})},
        {"disable spot collider",
         [](World&, GameObject*, GameObject* s) { s->getComponent<BoxCollider>()->setEnabled(false); }, false,
         plus(entered, {"triggerExit"}), plus(entered, {"triggerExit"})},
        {"deactivate tool", [](World&, GameObject* t, GameObject*) { t->setActive(false); }, false, entered,
         plus(entered, {"triggerExit"})},
        {"deactivate spot's parent",
         [](World&, GameObject*, GameObject* s) { s->transform().parent()->gameObject().setActive(false); }, false,
         plus(entered, {"triggerExit"}), entered},
        {"destroy tool", [](World& w, GameObject* t, GameObject*) { w.destroy(t); }, true,
         plus(entered, {"triggerStay"}), plus(entered, {"triggerStay", "triggerExit"})},
        {"destroy spot collider only",
         [](World& w, GameObject*, GameObject* s) { w.destroy(s->getComponent<BoxCollider>()); }, true,
         plus(entered, {"triggerStay", "triggerExit"}), plus(entered, {"triggerStay", "triggerExit"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* holder = world.createObject("holder");
        auto* spot = box("spot", {0, 0, 0}, {1, 1}, true, &holder->transform());
        auto* tool = box("tool", {0, 0, 0});
        body(tool);
        // This raw pointer stays usable through the case because no case destroys the spot object;
        // the last one destroys only its collider.
        auto* spotLog = spot->getComponent<Counting>();
        auto* toolLog = tool->getComponent<Counting>();
        // One case destroys the tool, after which the raw pointer must not be used. The reference
        // can be resolved again and gives null once the object is gone.
        const ObjectRef toolRef = tool->ref();
        frame();
        frame();
        c.act(world, tool, spot);
        if (c.needsFrame) frame();
        EXPECT_EQ(contacts(spot), c.spotAfter);
        if (world.resolve(toolRef)) {
            EXPECT_EQ(contacts(tool), c.toolAfter);
        }
        EXPECT_EQ(world.physics().contactCount(), 0u);
        // Nothing more while the change holds.
        const size_t spotN = spotLog->log.size();
        frame();
        frame();
        // Looks only at what arrived during the last two frames. A late enter or stay here would
        // mean that the ended contact was still alive or had been formed again.
        Log tail(spotLog->log.begin() + spotN, spotLog->log.end());
        EXPECT_EQ(std::count(tail.begin(), tail.end(), "triggerEnter"), 0);
        EXPECT_EQ(std::count(tail.begin(), tail.end(), "triggerStay"), 0);
        (void)toolLog;
        world.destroyImmediate(holder);
        if (GameObject* t = world.resolve(toolRef)) world.destroyImmediate(t);
    }
}

TEST_F(PhysicsTest, ReenabledColliderEntersAgain) {
    auto* spot = box("spot", {0, 0, 0}, {1, 1}, true);
    auto* tool = box("tool", {0, 0, 0});
    body(tool);
    frame();
    // Disabling sends the exit at once. The frame after it adds nothing, and the frame after
    // enabling finds the pair as new, so the log shows a second enter rather than a stay.
    tool->getComponent<BoxCollider>()->setEnabled(false);
    frame();
    tool->getComponent<BoxCollider>()->setEnabled(true);
    frame();
    EXPECT_EQ(contacts(spot), (Log{"triggerEnter", "triggerExit", "triggerEnter"}));
}

// ---- who may touch whom -----------------------------------------------------------------------

TEST_F(PhysicsTest, CollidersWithoutABodyNeverTouchEachOther) {
    // All three boxes overlap one another, being only 0.2 apart, so the empty logs come from the
    // missing bodies and not from distance.
    auto* a = box("a", {0, 0, 0}, {1, 1}, true);
    auto* b = box("b", {0.2f, 0, 0}, {1, 1}, false);
    auto* c = box("c", {0, 0.2f, 0}, {1, 1}, true);
    frame();
    frame();
    EXPECT_TRUE(contacts(a).empty());
    EXPECT_TRUE(contacts(b).empty());
    EXPECT_TRUE(contacts(c).empty());
    EXPECT_EQ(world.physics().contactCount(), 0u);

    // A body added at run time brings its object into contact with the others.
    body(b, BodyType::Dynamic)->gravityScale = 0;
    // Now b pairs with a and with c, hence its two enters. The pair of a and c still has no body,
    // so each of them logs only one. Although b is solid, its partners are triggers, so the
    // messages are trigger messages.
    frame();
    EXPECT_EQ(contacts(a), (Log{"triggerEnter"}));
    EXPECT_EQ(contacts(c), (Log{"triggerEnter"}));
    EXPECT_EQ(contacts(b), (Log{"triggerEnter", "triggerEnter"}));
}

TEST_F(PhysicsTest, TwoBodiesMakeOnePairNotTwo) {
    auto* a = box("a", {0, 0, 0}, {1, 1}, true);
    auto* b = box("b", {0.5f, 0, 0});
    body(a);
    body(b, BodyType::Dynamic)->gravityScale = 0;
    frame();
    frame();
    // With a body on both sides the pair could be met once from each; a count of 1 and a single
    // enter per object show that it is kept once.
    EXPECT_EQ(world.physics().contactCount(), 1u);
    EXPECT_EQ(contacts(a), (Log{"triggerEnter", "triggerStay"}));
    EXPECT_EQ(contacts(b), (Log{"triggerEnter", "triggerStay"}));
    EXPECT_TRUE(world.physics().isTouching(*a->getComponent<BoxCollider>(), *b->getComponent<BoxCollider>()));
}

TEST_F(PhysicsTest, CollidersOfOneBodyDoNotTouchEachOther) {
    auto* tool = box("tool", {0, 0, 0});
    body(tool);
    // The tip has no body of its own and belongs to its parent's. The boxes overlap by 0.7, so
    // only the shared body keeps them from forming a contact.
    auto* tip = box("tip", {0.3f, 0, 0}, {1, 1}, true, &tool->transform());
    frame();
    EXPECT_TRUE(contacts(tool).empty());
    EXPECT_TRUE(contacts(tip).empty());
}

TEST_F(PhysicsTest, DisabledBodyCountsAsNoBody) {
    auto* spot = box("spot", {0, 0, 0}, {1, 1}, true);
    auto* tool = box("tool", {0, 0, 0});
    // The collider itself stays enabled, so the boxes overlap throughout. What is missing is a
    // working body on either side, and enabling it again is enough for the next frame to report
    // the enter.
    body(tool)->setEnabled(false);
    frame();
    EXPECT_TRUE(contacts(spot).empty());
    EXPECT_EQ(tool->getComponent<BoxCollider>()->attachedRigidBody(), nullptr);
    tool->getComponent<RigidBody>()->setEnabled(true);
    frame();
    EXPECT_EQ(contacts(spot), (Log{"triggerEnter"}));
}

TEST_F(PhysicsTest, CompoundCollidersOnChildrenBelongToTheNearestBody) {
    // tool (body, no collider) -> tip (collider), and a separate body on its own child "blade".
    auto* tool = world.createObject("tool");
    tool->addComponent<Counting>();
    auto* toolBody = body(tool);
    auto* tip = box("tip", {2, 0, 0}, {1, 1}, false, &tool->transform());
    auto* blade = box("blade", {-2, 0, 0}, {1, 1}, false, &tool->transform());
    auto* bladeBody = body(blade);
    auto* spot = box("spot", {2, 0, 0}, {1, 1}, true);
    EXPECT_EQ(tip->getComponent<BoxCollider>()->attachedRigidBody(), toolBody);
    EXPECT_EQ(blade->getComponent<BoxCollider>()->attachedRigidBody(), bladeBody);

    frame();
    EXPECT_EQ(contacts(spot), (Log{"triggerEnter"}));
    EXPECT_EQ(lastOther(spot), "tip");
    EXPECT_EQ(contacts(tip), (Log{"triggerEnter"}));
    EXPECT_TRUE(contacts(tool).empty());  // the body's own object has no collider in the pair

    // Moving the root carries the child colliders: the blade now covers the spot, the tip left.
    tool->transform().setPosition({4, 0, 0});
    // The tool's move to x = 4 puts the blade at 4 - 2 = 2, right on the spot, and the tip at 4 +
    // 2 = 6. One step therefore ends one contact and starts another, and the spot's log has the
    // exit ahead of the new enter.
    frame();
    EXPECT_EQ(contacts(spot), (Log{"triggerEnter", "triggerExit", "triggerEnter"}));
    EXPECT_EQ(lastOther(spot), "blade");
    // Two bodies of one tree still touch each other when their colliders overlap.
    tip->transform().setLocalPosition({-2, 0.5f, 0});
    // The tip is now at (2, 0.5) in the world and the blade at (2, 0), so they overlap by half a
    // box. Their bodies differ and neither is a trigger, which makes it a collision.
    frame();
    EXPECT_EQ(blade->getComponent<Counting>()->count("collisionEnter"), 1);
    EXPECT_EQ(tip->getComponent<Counting>()->count("collisionEnter"), 1);
}

// ---- shapes -----------------------------------------------------------------------------------

TEST_F(PhysicsTest, RotatedBoxesUseTheirOrientedShapeNotTheirBounds) {
    struct Case {
        float rotation;  // degrees, of a 4 x 0.2 bar at the origin
        Vec3 smallPos;   // a 0.4 x 0.4 box with a body
        bool touches;
    };
    const Case cases[] = {
        // 45 degrees: the bar runs along y = x; its bounds cover the whole +-1.5 square.
        {45, {1.2f, -1.2f, 0}, false},  // inside the bar's bounds, far from the bar
        {45, {1.2f, 1.2f, 0}, true},
        {0, {1.2f, 1.2f, 0}, false},
        {0, {1.8f, 0, 0}, true},
        {90, {0, 1.8f, 0}, true},
        {90, {1.8f, 0, 0}, false},
        {-30, {1.5f, -0.866f, 0}, true},  // along the bar at 30 degrees below the x axis
        {30, {1.5f, -0.866f, 0}, false},
    };
    // For the first case the small box lies about 1.70 from the bar's centre line, while the two
    // shapes reach only 0.1 + 0.28 = 0.38 across it. A test by bounds alone would report a
    // contact, since the bar's bounds extend to about 1.49.
    for (const Case& c : cases) {
        auto* bar = box("bar", {0, 0, 0}, {4, 0.2f}, true);
        bar->transform().setLocalEulerAngles({0, 0, c.rotation});
        auto* small = box("small", c.smallPos, {0.4f, 0.4f});
        body(small);
        frame();
        EXPECT_EQ(!contacts(bar).empty(), c.touches) << c.rotation << " at " << c.smallPos.x << "," << c.smallPos.y;
        world.destroyImmediate(bar);
        world.destroyImmediate(small);
    }
}

TEST(OrientedBoxTest, SeparatingAxisTestOnCornerCases) {
    // Builds a box from an angle in degrees. The axes must be unit length and at right angles, so
    // axisY is axisX turned by a quarter turn.
    auto make = [](Vec2 c, float deg, Vec2 half) {
        OrientedBox b;
        b.center = c;
        const float r = deg * kDegToRad;
        b.axisX = {std::cos(r), std::sin(r)};
        b.axisY = {-std::sin(r), std::cos(r)};
        b.halfExtents = half;
        return b;
    };
    const OrientedBox unit = make({0, 0}, 0, {0.5f, 0.5f});
    EXPECT_TRUE(boxesOverlap(unit, make({1.0f, 0}, 0, {0.5f, 0.5f})));  // edges touch
    // The half widths add up to 1.0, so a centre distance of 1.01 leaves a gap of 0.01, just past
    // the touching case above.
    EXPECT_FALSE(boxesOverlap(unit, make({1.01f, 0}, 0, {0.5f, 0.5f})));
    // A diamond whose corner pokes into the square, and one whose bounds overlap but not it.
    EXPECT_TRUE(boxesOverlap(unit, make({1.1f, 0}, 45, {0.5f, 0.5f})));
    // The half diagonal is 0.707, so the diamond's bounds start at 1.1 - 0.707 = 0.393, inside the
    // square's edge at 0.5. Along the diagonal the centres are 1.556 apart but the shapes reach
    // only 0.707 + 0.5 = 1.207, so that axis separates them.
    EXPECT_FALSE(boxesOverlap(unit, make({1.1f, 1.1f}, 45, {0.5f, 0.5f})));
    Vec2 lo, hi;
    make({0, 0}, 45, {0.5f, 0.5f}).bounds(lo, hi);
    // Turned by 45 degrees, each bound is 0.5 cos 45 + 0.5 sin 45 = 0.7071 from the centre.
    EXPECT_NEAR(hi.x, 0.7071f, 1e-4f);
    EXPECT_NEAR(lo.y, -0.7071f, 1e-4f);
}

TEST_F(PhysicsTest, WorldBoxFollowsOffsetRotationAndLossyScale) {
    // The scale differs per axis and the child is turned by 90 degrees, so a mix-up of which
    // factor stretches which side of the box would show in the numbers.
    auto* parent = world.createObject("parent");
    parent->transform().setLocalPosition({1, 1, 0});
    parent->transform().setLocalScale({2, 3, 1});
    auto* child = world.createObject("child", &parent->transform());
    child->transform().setLocalEulerAngles({0, 0, 90});
    auto* c = child->addComponent<BoxCollider>();
    c->size = {2, 1};
    c->offset = {0.5f, 0};
    const OrientedBox b = c->worldBox();
    // Offset (0.5, 0) rotated to (0, 0.5) in the parent, scaled by (2, 3): (0, 1.5) + (1, 1).
    EXPECT_NEAR(b.center.x, 1, 1e-4f);
    EXPECT_NEAR(b.center.y, 2.5f, 1e-4f);
    // The local x axis points along world y, where the parent stretches by 3.
    EXPECT_NEAR(std::fabs(b.axisX.y), 1, 1e-4f);
    // Half of size 2 is 1, stretched by 3; half of size 1 is 0.5, stretched by 2. The centre is
    // taken from the offset and the extents from the size, each through the parent's scale.
    EXPECT_NEAR(b.halfExtents.x, 3, 1e-4f);
    EXPECT_NEAR(b.halfExtents.y, 1, 1e-4f);
    // The box spans y from 2.5 - 3 = -0.5 to 5.5 and x from 0 to 2, so these points lie 0.1 inside
    // and 0.1 outside the top and right edges.
    EXPECT_TRUE(c->overlapPoint({1, 5.4f}));
    EXPECT_FALSE(c->overlapPoint({1, 5.6f}));
    EXPECT_TRUE(c->overlapPoint({1.9f, 2.5f}));
    EXPECT_FALSE(c->overlapPoint({2.1f, 2.5f}));
}

// ---- bodies -----------------------------------------------------------------------------------

TEST_F(PhysicsTest, BodiesMoveByTypeGravityScaleAndTimeScale) {
    struct Case {
        const char* name;
        BodyType type;
        float gravityScale;
        Vec2 velocity;
        float timeScale;
        int frames;
        Vec2 expected;
    };
    const float dt = 1.0f / 60.0f;
    // Velocity first, then position (semi-implicit Euler): y = -g dt^2 n (n + 1) / 2.
    const float fall60 = -9.81f * dt * dt * 60 * 61 / 2;
    // Without gravity the expected shift is velocity times frames / 60: -3 over 30 frames gives
    // -1.5. A kinematic body follows its velocity but not gravity, and a static one follows
    // neither.
    const Case cases[] = {
        {"dynamic falls", BodyType::Dynamic, 1, {0, 0}, 1, 60, {0, fall60}},
        {"half gravity", BodyType::Dynamic, 0.5f, {0, 0}, 1, 60, {0, fall60 / 2}},
        {"no gravity drifts", BodyType::Dynamic, 0, {1, 2}, 1, 60, {1, 2}},
        {"kinematic ignores gravity", BodyType::Kinematic, 1, {-3, 0}, 1, 30, {-1.5f, 0}},
        {"static never moves", BodyType::Static, 1, {5, 5}, 1, 30, {0, 0}},
        {"paused time", BodyType::Dynamic, 1, {1, 1}, 0, 30, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one world, so each sets the time scale anew; otherwise a value would
        // carry over into the next case.
        world.time().timeScale = c.timeScale;
        auto* o = world.createObject("o");
        // The depth of 3 must come back exactly, as the motion is only in x and y.
        o->transform().setLocalPosition({0, 0, 3});
        auto* b = body(o, c.type);
        b->gravityScale = c.gravityScale;
        b->velocity = c.velocity;
        for (int i = 0; i < c.frames; ++i) frame();
        EXPECT_NEAR(o->transform().position().x, c.expected.x, 1e-3f);
        EXPECT_NEAR(o->transform().position().y, c.expected.y, 1e-3f);
        EXPECT_EQ(o->transform().position().z, 3);
        world.destroyImmediate(o);
    }
}

TEST_F(PhysicsTest, CutStrandFallsUnderGravityIntoATrigger) {
    auto* basket = box("basket", {0, -2, 0}, {4, 0.5f}, true);
    auto* strand = box("strand", {0, 0, 0}, {0.2f, 0.2f});
    // Neither object has a body yet, so this frame shows that the strand hangs still and nothing
    // is reported.
    frame();
    EXPECT_TRUE(contacts(basket).empty());
    // Cutting adds a default body: dynamic, full gravity.
    strand->addComponent<RigidBody>();
    int frames = 0;
    // The limit of 120 frames keeps a strand that never arrives from looping for ever; the
    // assertion after the loop then fails.
    while (contacts(basket).empty() && frames < 120) {
        frame();
        ++frames;
    }
    ASSERT_EQ(contacts(basket), (Log{"triggerEnter"}));
    EXPECT_EQ(lastOther(basket), "strand");
    // The strand's bottom (y - 0.1) first reaches the basket's top (-1.75) after falling 1.65:
    // 9.81 dt^2 n (n + 1) / 2 >= 1.65 first holds at n = 35.
    EXPECT_EQ(frames, 35);
    // Reaching a trigger does not stop the fall: the body still has its downward speed.
    EXPECT_LT(strand->getComponent<RigidBody>()->velocity.y, 0);
}

// ---- point queries ----------------------------------------------------------------------------

TEST_F(PhysicsTest, OverlapPointFindsEveryEnabledColliderWhateverItsBody) {
    auto* plain = box("plain", {0, 0, 0}, {2, 2});
    auto* trigger = box("trigger", {0.5f, 0, 0}, {2, 2}, true);
    auto* withBody = box("withBody", {0, 0.5f, 0}, {2, 2});
    body(withBody);
    auto* disabled = box("disabled", {0, 0, 0}, {2, 2});
    disabled->getComponent<BoxCollider>()->setEnabled(false);
    auto* inactive = box("inactive", {0, 0, 0}, {2, 2});
    inactive->setActive(false);
    box("far", {5, 5, 0});

    // Sorted by name because this test is about which colliders are found, not their order. No
    // frame is run first, so the queries have to answer from the objects as they stand.
    auto names = [&](Vec2 p) {
        std::vector<std::string> out;
        for (Collider* c : world.physics().overlapPointAll(p)) out.push_back(c->gameObject().name());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names({0, 0}), (std::vector<std::string>{"plain", "trigger", "withBody"}));
    // The trigger covers x from -0.5 to 1.5, while the other two end at 1, so only the trigger
    // holds this point.
    EXPECT_EQ(names({1.4f, 0}), (std::vector<std::string>{"trigger"}));
    EXPECT_TRUE(names({3, -3}).empty());
    EXPECT_EQ(world.physics().overlapPoint({3, -3}), nullptr);
    (void)plain;
    (void)trigger;
}

TEST_F(PhysicsTest, OverlapPointOrdersFrontMostFirst) {
    // Lower z is nearer the front among equal sorting orders. When both are equal, the object
    // created later comes first, so the order in the list is part of the case.
    struct Made {
        const char* name;
        int sortingOrder;  // -1: no sprite renderer
        float z;
    };
    struct Case {
        std::vector<Made> objects;  // in creation order
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{{"low", 1, 0}, {"high", 5, 0}}, {"high", "low"}},
        {{{"high", 5, 0}, {"low", 1, 0}}, {"high", "low"}},
        {{{"none", -1, 0}, {"negative", -2, 0}}, {"none", "negative"}},  // no renderer counts as 0
        {{{"far", 2, 1}, {"near", 2, -1}}, {"near", "far"}},
        {{{"near", 2, -1}, {"order", 3, 5}}, {"order", "near"}},  // sorting order beats z
        {{{"first", 0, 0}, {"second", 0, 0}, {"third", 0, 0}}, {"third", "second", "first"}},
    };
    for (const Case& c : cases) {
        std::vector<GameObject*> made;
        for (const Made& s : c.objects) {
            auto* o = box(s.name, {0, 0, s.z});
            // Because -1 means that no renderer is added, it cannot be tested as a real sorting
            // order; the negative case uses -2 instead.
            if (s.sortingOrder != -1) o->addComponent<SpriteRenderer>()->sortingOrder = s.sortingOrder;
            made.push_back(o);
        }
        std::vector<std::string> got;
        for (Collider* col : world.physics().overlapPointAll({0.1f, 0.1f})) got.push_back(col->gameObject().name());
        EXPECT_EQ(got, c.expected);
        ASSERT_NE(world.physics().overlapPoint({0.1f, 0.1f}), nullptr);
        // The single query must agree with the first entry of the full list.
        EXPECT_EQ(world.physics().overlapPoint({0.1f, 0.1f})->gameObject().name(), c.expected.front());
        for (auto* o : made) world.destroyImmediate(o);
    }
}

// ---- changes in the middle of dispatch ---------------------------------------------------------

TEST_F(PhysicsTest, DisablingTheOtherColliderDuringEnterCancelsItsPendingEnters) {
    auto* tool = box("tool", {0, 0, 0});
    body(tool);
    auto* first = box("first", {0, 0, 0}, {1, 1}, true);
    auto* second = box("second", {0.2f, 0, 0}, {1, 1}, true);
    // The tool overlaps both triggers, so two enters are due in this step. Disabling it from the
    // first one ends that contact at once, with an exit to both sides, and the enter still due for
    // "second" must be dropped. The triggers have no bodies and so never pair with each other.
    first->addComponent<EnterHook>()->onEnter = [](Collider& other) { other.setEnabled(false); };
    frame();
    frame();
    EXPECT_EQ(contacts(first), (Log{"triggerEnter", "triggerExit"}));
    EXPECT_EQ(contacts(tool), (Log{"triggerEnter", "triggerExit"}));
    EXPECT_TRUE(contacts(second).empty());
    EXPECT_EQ(world.physics().contactCount(), 0u);
}

TEST_F(PhysicsTest, DestroyingTheOtherObjectDuringEnterEndsItsContactsSafely) {
    auto* tool = box("tool", {0, 0, 0});
    body(tool);
    auto* first = box("first", {0, 0, 0}, {1, 1}, true);
    auto* second = box("second", {0.2f, 0, 0}, {1, 1}, true);
    const ObjectRef toolRef = tool->ref();
    // Destroys an object while its own message is being handed out, so the dispatch must not touch
    // the tool or its collider after this callback returns.
    first->addComponent<EnterHook>()->onEnter = [this](Collider& other) {
        world.destroyImmediate(&other.gameObject());
    };
    frame();
    frame();
    EXPECT_EQ(world.resolve(toolRef), nullptr);
    EXPECT_EQ(world.physics().contactCount(), 0u);
    EXPECT_EQ(contacts(first), (Log{"triggerEnter", "triggerExit"}));
    // The tool was gone before "second" heard of it.
    EXPECT_TRUE(contacts(second).empty());
}

TEST_F(PhysicsTest, ObjectDeactivatingItselfDuringEnterStopsDeliveryToBothSides) {
    // The spot is created first, so it hears of the contact before the tool does.
    auto* self = world.createObject("self");
    self->addComponent<BoxCollider>()->isTrigger = true;
    // The hook is added before the recorder on this object, so it runs first. Once it has
    // deactivated the object, the recorder behind it must not hear the enter, and neither must the
    // tool.
    self->addComponent<EnterHook>()->onEnter = [self](Collider&) { self->setActive(false); };
    auto* late = self->addComponent<Counting>();
    auto* tool = box("tool", {0.3f, 0, 0});
    body(tool);
    frame();
    frame();
    EXPECT_EQ(late->count("triggerEnter"), 0);
    EXPECT_TRUE(contacts(tool).empty());
    EXPECT_EQ(world.physics().contactCount(), 0u);
    // Back on, without the hook: a fresh contact, heard by both.
    self->getComponent<EnterHook>()->onEnter = nullptr;
    // The hook's callback was cleared first; left in place, it would switch the object off again
    // during the next enter.
    self->setActive(true);
    frame();
    EXPECT_EQ(late->count("triggerEnter"), 1);
    EXPECT_EQ(contacts(tool), (Log{"triggerEnter"}));
}

TEST_F(PhysicsTest, RegisteredForSceneFiles) {
    // The registry is a single shared instance, so these types stay registered after this test
    // ends.
    registerPhysicsTypes(TypeRegistry::instance());
    auto& r = TypeRegistry::instance();
    auto box = r.create("BoxCollider");
    ASSERT_NE(box, nullptr);
    // The object was made from a name alone; the cast proves that its real type matches, and the
    // static casts below rely on it.
    ASSERT_NE(dynamic_cast<BoxCollider*>(box.get()), nullptr);
    const TypeInfo* info = r.find("BoxCollider");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isA("Collider"));
    FieldContext ctx;
    // Fields are read from JSON by name, as scene data would set them: a Vec2 from an array of two
    // numbers, a flag from a boolean and an enum from its name.
    info->findField("size")->read(*box, json::array({2, 3}), ctx);
    info->findField("isTrigger")->read(*box, true, ctx);
    info->findField("offset")->read(*box, json::array({0.5, 0}), ctx);
    EXPECT_EQ(static_cast<BoxCollider&>(*box).size, (Vec2{2, 3}));
    EXPECT_TRUE(static_cast<BoxCollider&>(*box).isTrigger);

    auto rb = r.create("RigidBody");
    ASSERT_NE(rb, nullptr);
    const TypeInfo* rbInfo = r.find("RigidBody");
    rbInfo->findField("bodyType")->read(*rb, "Kinematic", ctx);
    rbInfo->findField("gravityScale")->read(*rb, 0.25, ctx);
    EXPECT_EQ(static_cast<RigidBody&>(*rb).bodyType, BodyType::Kinematic);
    EXPECT_FLOAT_EQ(static_cast<RigidBody&>(*rb).gravityScale, 0.25f);
    // A name that matches no body type must throw a FieldError, not leave the old value in place
    // silently.
    EXPECT_THROW(rbInfo->findField("bodyType")->read(*rb, "Floating", ctx), FieldError);
}

}  // namespace

// ---- cached world data ------------------------------------------------------------------------

namespace {

// The world matrix and box worked out from scratch, to compare the cached ones against.
Affine freshMatrix(const Transform& t) {
    // Uses only the local values, never localToWorld, so an outdated cache cannot slip into the
    // matrix it is compared with.
    const Affine local = Affine::trs(t.localPosition(), t.localEulerAngles(), t.localScale());
    // Climbs to the top parent and multiplies back down, parent on the left, so the local
    // transform applies first. An object without a parent ends the recursion.
    return t.parent() ? freshMatrix(*t.parent()) * local : local;
}

void expectSameMatrix(const Affine& a, const Affine& b, const std::string& what) {
    // The two matrices come from different sequences of float operations, so they are compared
    // within a small tolerance rather than exactly.
    for (size_t i = 0; i < a.m.size(); ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << what << " element " << i;
}

}  // namespace

TEST(CachedWorldData, MatricesAndBoxesFollowEveryChangeAfterBeingRead) {
    World world{WorldOptions{.temporaryStore = true}};
    // The box sits on the leaf, two levels below the root, so a change to either ancestor has to
    // reach it through the whole chain.
    GameObject* root = world.createObject("root");
    GameObject* mid = world.createObject("mid", &root->transform());
    GameObject* leaf = world.createObject("leaf", &mid->transform());
    GameObject* other = world.createObject("other");
    auto* box = leaf->addComponent<BoxCollider>();
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes build on one another and their order matters: moving "other" affects the leaf
    // only because the step before put the middle under it.
    const std::vector<Change> changes = {
        {"the root moved",
         [&] {
             root->transform().setLocalPosition({1, 2, 0});
         }},
        {"the middle turned",
         [&] {
             mid->transform().setLocalEulerAngles({0, 0, 30});
         }},
        {"the root scaled",
         [&] {
             root->transform().setLocalScale({2, 0.5f, 1});
         }},
        {"the leaf placed in world space",
         [&] {
             leaf->transform().setPosition({-3, 1, 0});
         }},
        {"the leaf turned in world space",
         [&] {
             leaf->transform().setEulerAngles({0, 0, 100});
         }},
        {"the middle moved under another parent", [&] { mid->transform().setParent(&other->transform()); }},
        {"the new parent moved",
         [&] {
             other->transform().setLocalPosition({5, -5, 0});
         }},
        {"the middle back at the top", [&] { mid->transform().setParent(nullptr, false); }},
        {"the collider's offset",
         [&] {
             box->offset = {0.25f, 0};
         }},
        {"the collider's size",
         [&] {
             box->size = {3, 1};
         }},
    };
    for (const Change& c : changes) {
        // Read first, so a stale cache would be what answers after the change.
        (void)leaf->transform().localToWorld();
        const OrientedBox before = box->worldBox();
        // Taken before the change, so that a version left the same afterwards shows that the
        // transform's readers were not told.
        const uint64_t version = leaf->transform().version();
        c.apply();
        expectSameMatrix(leaf->transform().localToWorld(), freshMatrix(leaf->transform()), c.what);
        const OrientedBox after = box->worldBox();
        const Affine m = freshMatrix(leaf->transform());
        // The box centre is the collider's offset carried through the world matrix, so this covers
        // both a moved transform and a changed offset.
        EXPECT_NEAR(after.center.x, m.apply({box->offset.x, box->offset.y, 0}).x, 1e-4f) << c.what;
        EXPECT_NEAR(after.center.y, m.apply({box->offset.x, box->offset.y, 0}).y, 1e-4f) << c.what;
        // Offset and size belong to the collider and not to the transform, so for these two the
        // transform's version is not required to change, though the box still is.
        const bool shapeOnly =
            c.what == std::string("the collider's offset") || c.what == std::string("the collider's size");
        if (!shapeOnly) {
            EXPECT_NE(leaf->transform().version(), version) << c.what;
        }
        // One differing part is enough: a new size leaves the centre and axis alone and shows only
        // in the half extents.
        EXPECT_FALSE(after.center == before.center && after.halfExtents == before.halfExtents &&
                     after.axisX == before.axisX)
            << c.what << ": the box did not follow";
    }
    // Nothing changed: the same version, the same box.
    const uint64_t v = leaf->transform().version();
    const OrientedBox a = box->worldBox();
    (void)leaf->transform().localToWorld();
    // Reading must not count as a change; if it did, whoever compares versions would redo work
    // after each read.
    EXPECT_EQ(leaf->transform().version(), v);
    EXPECT_EQ(box->worldBox().center, a.center);
}
