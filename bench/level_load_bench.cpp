// Level load in one process: the scene built and the pixels of what it shows decoded, in a world
// that draws (window, screenshots) and in one that does not (headless: alpha on demand only).
// Each iteration loads into a fresh world (made untimed) so nothing is cached in memory but the
// files (warm in the page cache after the first iteration).
// Target: a level's load under 8 ms warm in a world that draws.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/engine_types.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/scene.hpp"
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"

namespace {

void BM_LevelLoad(benchmark::State& state, const char* scene, bool picture) {
    engine::setLogToStderr(false);
    engine::registerEngineTypes();
    registerGameTypes();
    Monetization::Runtime::registerRuntimeTypes();  // the level interface's app-open guard
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>(
            engine::WorldOptions{.temporaryStore = true, .coverageOnlySprites = !picture});
        state.ResumeTiming();
        world->scenes().loadNow(scene);
        state.PauseTiming();
        bytes = world->assets().pixelStats().residentBytes;
        world.reset();
        state.ResumeTiming();
    }
    state.counters["pixels_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

#define LEVEL(scene)                                                                               \
    BENCHMARK_CAPTURE(BM_LevelLoad, scene##_picture, #scene, true)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_LevelLoad, scene##_headless, #scene, false)->Unit(benchmark::kMillisecond)

LEVEL(ToiletClean);
LEVEL(PoolClean);
LEVEL(WindowClean);
LEVEL(Sushi);
LEVEL(MakeOver);
LEVEL(Vegetable);
LEVEL(BedSetup);
LEVEL(BedroomSetup);
LEVEL(ClothWash);
LEVEL(FaceSpa);
LEVEL(LipSpa);
LEVEL(LivingRoom);
LEVEL(HairClean);
LEVEL(LegSpa);
LEVEL(FloorClean);
LEVEL(Kitchen);
LEVEL(FanClean);
LEVEL(CarpetClean);
LEVEL(Letter);
LEVEL(Selection);

}  // namespace
