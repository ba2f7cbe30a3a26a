// Frame cost of running tweens: a 200-object world with 50 tweens in flight (endless yoyo loops,
// so the set never drains), and the steady-state heap allocations per frame (expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "allocation_counter.hpp"
#include "engine/motion/tween.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"

namespace {

using namespace engine;

// Creates the same 200 objects whatever tweenCount is, so runs with different arguments differ
// only in their tweens. The -1 loop count keeps each tween running for the whole measurement.
void setUpTweens(World& world, int tweenCount) {
    std::vector<GameObject*> objs;
    for (int i = 0; i < 200; ++i) {
        GameObject* o = world.createObject("o" + std::to_string(i));
        o->addComponent<SpriteRenderer>();
        objs.push_back(o);
    }
    for (int i = 0; i < tweenCount; ++i) {
        // Wraps past 200 tweens: tween 205 lands on object 5 again. As 200 is a multiple of 5, an
        // object gets the same kind each time; with 500 tweens, objects 0 to 99 are given three
        // and the rest two.
        GameObject* o = objs[i % objs.size()];
        switch (i % 5) {
            case 0:
                world.tweens().move(o, {1, 2, 0}, 0.5f).setLoops(-1, LoopType::Yoyo);
                break;
            case 1:
                world.tweens().scale(o, 1.5f, 0.7f).setLoops(-1, LoopType::Yoyo);
                break;
            case 2:
                world.tweens().fade(o->getComponent<SpriteRenderer>(), 0, 0.3f).setLoops(-1, LoopType::Yoyo);
                break;
            case 3:
                world.tweens().jump(o, {2, 0, 0}, 1, 2, 0.9f).setLoops(-1, LoopType::Yoyo);
                break;
            case 4:
                world.tweens().shakeScale(o, 1.0f).setLoops(-1, LoopType::Restart);
                break;
        }
    }
}

void BM_FrameStepWithTweens(benchmark::State& state) {
    World world{WorldOptions{.temporaryStore = true}};
    setUpTweens(world, static_cast<int>(state.range(0)));
    for (int i = 0; i < 120; ++i) world.step(1.0 / 60.0);  // warm up: every tween started
    // Read after the warm-up, so allocations from building the world and its first 120 steps (2
    // simulated seconds, twice the longest tween) stay out of the figure.
    const long before = g_allocations.load();
    int64_t frames = 0;
    for (auto _ : state) {
        world.step(1.0 / 60.0);
        ++frames;
    }
    // Divides as doubles so that rare allocations still show: 3 over 1000 frames gives 0.003, not
    // 0.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames));
    state.counters["tweens"] = static_cast<double>(world.tweens().activeCount());
}
// The run with 0 tweens is the baseline: subtract it to get what the tweens add to a frame.
BENCHMARK(BM_FrameStepWithTweens)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_TweenUpdateOnly(benchmark::State& state) {
    World world{WorldOptions{.temporaryStore = true}};
    setUpTweens(world, static_cast<int>(state.range(0)));
    for (int i = 0; i < 120; ++i) world.step(1.0 / 60.0);
    for (auto _ : state) {
        // No world.step() runs in this loop, so the frame count and both deltas are set by hand
        // before each update.
        world.time().frameCount++;
        world.time().deltaTime = world.time().unscaledDeltaTime = 1.0f / 60;
        world.tweens().update();
    }
}
BENCHMARK(BM_TweenUpdateOnly)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
