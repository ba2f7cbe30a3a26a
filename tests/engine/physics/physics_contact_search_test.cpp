// The contact search keeps what it knows of resting colliders between steps and looks only near
// each body. Whatever changes between steps (moves of a collider or of its parents, offsets and
// sizes, colliders and bodies switched on and off, re-parenting, new and destroyed objects), the
// contact set after a step must be exactly what testing every pair of colliders would find.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/physics/physics.hpp"
#include "engine/world/world.hpp"

using namespace engine;

namespace {

// A small deterministic generator, the same on every standard library.
struct Lcg {
    uint64_t state;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    // Multiples of a quarter, so edges often meet exactly (touching counts as overlapping).
    float quarter(int lo, int hi) { return 0.25f * static_cast<float>(lo * 4 + below((hi - lo) * 4 + 1)); }
};

bool overlapping(const OrientedBox& a, const OrientedBox& b) {
    Vec2 amin, amax, bmin, bmax;
    a.bounds(amin, amax);
    b.bounds(bmin, bmax);
    if (amax.x < bmin.x || bmax.x < amin.x || amax.y < bmin.y || bmax.y < amin.y) return false;
    return boxesOverlap(a, b);
}

// Every pair a step should find: two registered colliders of different bodies, at least one of
// them with a body, whose boxes overlap.
size_t expectedContacts(const World& world, const std::vector<Collider*>& colliders, std::string& missing) {
    const Physics& physics = const_cast<World&>(world).physics();
    size_t count = 0;
    for (size_t i = 0; i < colliders.size(); ++i) {
        for (size_t j = i + 1; j < colliders.size(); ++j) {
            Collider* a = colliders[i];
            Collider* b = colliders[j];
            RigidBody* ba = a->attachedRigidBody();
            RigidBody* bb = b->attachedRigidBody();
            if ((!ba && !bb) || ba == bb) continue;
            if (!overlapping(a->worldBox(), b->worldBox())) continue;
            ++count;
            if (!physics.isTouching(*a, *b) && missing.empty())
                missing = a->gameObject().name() + " / " + b->gameObject().name();
        }
    }
    return count;
}

struct ContactSearch : ::testing::Test {
    World world{WorldOptions{.temporaryStore = true}};
    Lcg rng{12345};
    std::vector<GameObject*> props;    // resting colliders without a body
    std::vector<GameObject*> holders;  // parents some props hang under, moved now and then
    std::vector<GameObject*> tools;    // objects with a body; the first four move every step
    int made = 0;

    GameObject* prop(Transform* parent = nullptr) {
        auto* o = world.createObject("prop" + std::to_string(made++), parent);
        o->transform().setLocalPosition({rng.quarter(-5, 5), rng.quarter(-8, 8), 0});
        if (rng.below(3) == 0) o->transform().setLocalEulerAngles({0, 0, 15.0f * rng.below(6)});
        auto* c = o->addComponent<BoxCollider>();
        c->size = {0.5f + 0.5f * rng.below(3), 0.5f + 0.5f * rng.below(3)};
        c->isTrigger = rng.below(2) == 0;
        props.push_back(o);
        return o;
    }

    void build() {
        for (int i = 0; i < 3; ++i) {
            auto* h = world.createObject("holder" + std::to_string(i));
            h->transform().setLocalPosition({rng.quarter(-3, 3), rng.quarter(-5, 5), 0});
            holders.push_back(h);
        }
        for (int i = 0; i < 400; ++i) prop(i % 10 == 0 ? &holders[i % 3]->transform() : nullptr);
        // A prop as large as the screen (too large for the grid's cells) and a long thin one.
        auto* backdrop = world.createObject("backdrop");
        backdrop->addComponent<BoxCollider>()->size = {10, 17};
        props.push_back(backdrop);
        auto* rail = world.createObject("rail");
        rail->addComponent<BoxCollider>()->size = {12, 0.25f};
        props.push_back(rail);
        for (int i = 0; i < 6; ++i) {
            auto* t = world.createObject("tool" + std::to_string(i));
            auto* b = t->addComponent<RigidBody>();
            b->bodyType = i == 5 ? BodyType::Static : BodyType::Kinematic;
            b->gravityScale = 0;
            t->addComponent<BoxCollider>()->size = {0.75f, 1.0f};
            if (i % 2 == 0) {
                // A second collider on a child: one body, two colliders that never touch each other.
                auto* tip = world.createObject("tip" + std::to_string(i), &t->transform());
                tip->transform().setLocalPosition({0, 1.0f, 0});
                tip->addComponent<BoxCollider>()->size = {0.5f, 0.5f};
            }
            tools.push_back(t);
        }
    }

    GameObject* pick(const std::vector<GameObject*>& from) {
        return from[static_cast<size_t>(rng.below(static_cast<int>(from.size())))];
    }

    // One random change of the kinds a scene makes between steps.
    void change() {
        switch (rng.below(15)) {
            case 0: {  // a prop moves (a tween, a drag without a body)
                GameObject* o = pick(props);
                o->transform().setLocalPosition({rng.quarter(-5, 5), rng.quarter(-8, 8), 0});
                break;
            }
            case 1: {  // a holder moves, carrying its props
                pick(holders)->transform().setLocalPosition({rng.quarter(-3, 3), rng.quarter(-5, 5), 0});
                break;
            }
            case 2: {  // a prop's collider grows or shifts
                auto* c = pick(props)->getComponent<BoxCollider>();
                if (rng.below(2) == 0)
                    c->size = {0.5f + 0.5f * rng.below(4), 0.5f + 0.5f * rng.below(4)};
                else
                    c->offset = {rng.quarter(-1, 1), rng.quarter(-1, 1)};
                break;
            }
            case 3: {  // a collider switched off or on
                auto* c = pick(rng.below(4) == 0 ? tools : props)->getComponent<BoxCollider>();
                c->setEnabled(!c->enabled());
                break;
            }
            case 4: {  // an object deactivated or activated
                GameObject* o = pick(rng.below(4) == 0 ? tools : props);
                o->setActive(!o->activeSelf());
                break;
            }
            case 5: {  // a body switched off or on: its colliders rest or move again
                auto* b = pick(tools)->getComponent<RigidBody>();
                b->setEnabled(!b->enabled());
                break;
            }
            case 6: {  // a prop picked up by a tool (now part of its body), or put down
                GameObject* o = pick(props);
                if (o->transform().parent() && rng.below(2) == 0)
                    o->transform().setParent(nullptr);
                else
                    o->transform().setParent(&pick(tools)->transform());
                break;
            }
            case 7: {  // a new prop
                prop(rng.below(3) == 0 ? &pick(holders)->transform() : nullptr);
                break;
            }
            case 8: {  // a prop destroyed
                if (props.size() > 10) {
                    const size_t i = static_cast<size_t>(rng.below(static_cast<int>(props.size())));
                    // Not one that became a tool: others may hang under it.
                    if (props[i]->getComponent<RigidBody>()) break;
                    world.destroy(props[i]);
                    props.erase(props.begin() + static_cast<long>(i));
                }
                break;
            }
            case 9: {  // a prop turned
                pick(props)->transform().setLocalEulerAngles({0, 0, 7.5f * rng.below(12)});
                break;
            }
            case 10: {  // every holder moves at once (a panel sliding in)
                for (auto* h : holders) h->transform().setLocalPosition({rng.quarter(-3, 3), rng.quarter(-5, 5), 0});
                break;
            }
            case 11: {  // a resting prop given a body of its own where it is
                GameObject* o = pick(props);
                if (!o->getComponent<RigidBody>()) {
                    auto* b = o->addComponent<RigidBody>();
                    b->bodyType = BodyType::Static;
                    tools.push_back(o);
                }
                break;
            }
            default:
                break;
        }
    }

    void moveTools(int frame) {
        for (size_t i = 0; i < 4; ++i) {
            const float t = 0.05f * static_cast<float>(frame) + static_cast<float>(i);
            tools[i]->transform().setPosition({4.5f * std::sin(t), 7.5f * std::cos(0.7f * t), 0});
        }
    }
};

TEST_F(ContactSearch, FindsExactlyThePairsThatTestingEveryPairFinds) {
    build();
    for (int frame = 0; frame < 240; ++frame) {
        moveTools(frame);
        const int changes = frame % 40 == 20 ? 60 : rng.below(4);  // now and then a burst
        for (int k = 0; k < changes; ++k) change();
        world.step(1.0 / 60);
        std::string missing;
        const size_t expected = expectedContacts(world, world.physics().colliders(), missing);
        ASSERT_TRUE(missing.empty()) << "frame " << frame << ": not in contact: " << missing;
        ASSERT_EQ(world.physics().contactCount(), expected) << "frame " << frame;
    }
}

TEST_F(ContactSearch, EveryRestingPropInTouchIsFoundWhileNothingElseChanges) {
    build();
    // Many steps with only the tools moving: the grid is built once and then reused.
    for (int frame = 0; frame < 120; ++frame) {
        moveTools(frame);
        world.step(1.0 / 60);
        std::string missing;
        const size_t expected = expectedContacts(world, world.physics().colliders(), missing);
        ASSERT_TRUE(missing.empty()) << "frame " << frame << ": not in contact: " << missing;
        ASSERT_EQ(world.physics().contactCount(), expected) << "frame " << frame;
        if (frame == 60) {
            ASSERT_GT(expected, 0u) << "the tools should be touching props by now";
        }
    }
}

TEST_F(ContactSearch, ABoxThatIsNotFiniteIsStillComparedWithEverything) {
    // Garbage coordinates must give the same answer as testing every pair, not skip colliders.
    build();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    world.step(1.0 / 60);
    tools[1]->transform().setPosition({nan, 0, 0});
    props[3]->transform().setLocalPosition({inf, 2, 0});
    props[4]->getComponent<BoxCollider>()->size = {inf, 1};
    for (int frame = 0; frame < 30; ++frame) {
        tools[0]->transform().setPosition({0.25f * static_cast<float>(frame) - 4, 0, 0});
        world.step(1.0 / 60);
        std::string missing;
        const size_t expected = expectedContacts(world, world.physics().colliders(), missing);
        ASSERT_TRUE(missing.empty()) << "frame " << frame << ": not in contact: " << missing;
        ASSERT_EQ(world.physics().contactCount(), expected) << "frame " << frame;
    }
}

}  // namespace
