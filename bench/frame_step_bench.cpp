// One frame step of a busy scene: 200 objects with sprites and a small behaviour, 100 of them
// with colliders (5 moving bodies), 50 running tweens. Budget: 3 microseconds on one core.
#include <benchmark/benchmark.h>

#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"

namespace {

struct Wobble : engine::Component {
    float phase = 0;
    void update() override {
        phase += world().time().deltaTime;
        if (phase > 1) phase -= 1;
    }
};

void BM_FrameStep200Objects(benchmark::State& state) {
    engine::World world{engine::WorldOptions{.temporaryStore = true}};
    for (int i = 0; i < 200; ++i) {
        auto* o = world.createObject("o" + std::to_string(i));
        o->transform().setLocalPosition({-4.0f + (i % 20) * 0.4f, -7.0f + (i / 20) * 1.4f, 0});
        auto* sr = o->addComponent<engine::SpriteRenderer>();
        sr->sortingOrder = i % 7;
        o->addComponent<Wobble>();
        if (i < 100) {
            auto* c = o->addComponent<engine::BoxCollider>();
            c->isTrigger = true;
            c->size = {0.3f, 0.3f};
        }
        if (i < 5) {
            auto* b = o->addComponent<engine::RigidBody>();
            b->bodyType = engine::BodyType::Kinematic;
        }
        if (i >= 100 && i < 150) {
            world.tweens()
                .move(o, o->transform().position() + engine::Vec3{0.5f, 0.5f, 0}, 1.0f)
                .setLoops(-1, engine::LoopType::Yoyo);
        }
    }
    world.step(1.0 / 60.0);  // starts everything
    int frame = 0;
    auto bodies = world.physics().bodies();
    for (auto _ : state) {
        // The bodies sweep across the colliders like dragged tools.
        ++frame;
        for (size_t b = 0; b < bodies.size(); ++b)
            bodies[b]->gameObject().transform().setLocalPosition({-4.0f + (frame % 200) * 0.04f, -7.0f + b * 3.0f, 0});
        world.step(1.0 / 60.0);
    }
    state.counters["contacts"] = static_cast<double>(world.physics().contactCount());
}
BENCHMARK(BM_FrameStep200Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
