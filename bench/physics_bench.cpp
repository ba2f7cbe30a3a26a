// Contact detection: a few moving bodies among many resting colliders. The cost should grow about
// linearly with the number of colliders (never colliders squared): at most 8 ns per collider at
// 3,200 (the step's time over the collider count).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "allocation_counter.hpp"
#include "engine/physics/physics.hpp"
#include "engine/world/world.hpp"

namespace {

using namespace engine;

// Counts contact messages so the work cannot be optimised away.
struct Tally : Component {
    int64_t messages = 0;
    void onTriggerEnter(Collider&) override { ++messages; }
    void onTriggerStay(Collider&) override { ++messages; }
    void onTriggerExit(Collider&) override { ++messages; }
};

void BM_ContactDetection(benchmark::State& state) {
    const int colliders = static_cast<int>(state.range(0));
    constexpr int kBodies = 5;
    World world{WorldOptions{.temporaryStore = true}};
    // Resting trigger spots on a grid over the play area (9 x 16 units), none with a body.
    const int cols = static_cast<int>(std::ceil(std::sqrt(colliders * 9.0 / 16.0)));
    const int rows = (colliders + cols - 1) / cols;
    for (int i = 0; i < colliders - kBodies; ++i) {
        auto* o = world.createObject("spot");
        const float x = -4.5f + 9.0f * ((i % cols) + 0.5f) / cols;
        const float y = -8.0f + 16.0f * ((i / cols) + 0.5f) / rows;
        o->transform().setPosition({x, y, 0});
        o->transform().setLocalEulerAngles({0, 0, 15.0f * (i % 7)});
        auto* c = o->addComponent<BoxCollider>();
        c->size = {0.3f, 0.3f};
        c->isTrigger = true;
    }
    std::vector<GameObject*> tools;
    Tally* tally = nullptr;
    for (int b = 0; b < kBodies; ++b) {
        auto* o = world.createObject("tool");
        o->addComponent<RigidBody>()->bodyType = BodyType::Kinematic;
        o->addComponent<BoxCollider>()->size = {0.8f, 0.8f};
        tally = o->addComponent<Tally>();
        tools.push_back(o);
    }
    Physics& physics = world.physics();
    int64_t frame = 0;
    physics.step();  // warm-up: scratch storage reaches its working size
    const int64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        // Tools sweep across the grid on different paths, entering and leaving spots.
        const float t = static_cast<float>(frame++) * 0.016f;
        for (int b = 0; b < kBodies; ++b)
            tools[b]->transform().setPosition({4.0f * std::sin(t + b), 7.0f * std::cos(0.7f * t + 2 * b), 0});
        physics.step();
    }
    const int64_t allocations = g_allocations.load() - allocationsBefore;
    benchmark::DoNotOptimize(tally->messages);
    state.SetComplexityN(colliders);
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
    state.counters["allocs/step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ContactDetection)->Arg(50)->Arg(200)->Arg(800)->Arg(3200)->Complexity(benchmark::oN);

void BM_OverlapPoint(benchmark::State& state) {
    const int colliders = static_cast<int>(state.range(0));
    World world{WorldOptions{.temporaryStore = true}};
    for (int i = 0; i < colliders; ++i) {
        auto* o = world.createObject("spot");
        o->transform().setPosition({-4.5f + 9.0f * (i % 20) / 20, -8.0f + 16.0f * (i / 20) / (colliders / 20 + 1), 0});
        o->addComponent<BoxCollider>()->size = {0.6f, 0.6f};
    }
    float x = 0;
    for (auto _ : state) {
        x = x > 4 ? -4 : x + 0.37f;
        benchmark::DoNotOptimize(world.physics().overlapPoint({x, 0.5f * x}));
    }
    state.SetComplexityN(colliders);
}
BENCHMARK(BM_OverlapPoint)->Arg(50)->Arg(200)->Arg(800)->Arg(3200)->Complexity(benchmark::oN);

}  // namespace
