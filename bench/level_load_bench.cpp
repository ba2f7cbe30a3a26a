// Level load in one process: the scene built and the pixels of what it shows decoded, in a world
// that draws (window, screenshots) and in one that does not (headless: alpha on demand only).
// Each load goes into a fresh world (made and destroyed untimed), after one untimed load of the
// same level, so the files are warm in the page cache and the process has loaded a scene before,
// as a game's second level has. A run is 15 single loads: the time column is their mean, and the
// counters give their median, the worst of the 15 and the page faults of one load (all threads).
// Target: median under 5 ms, the worst of 15 under 10 ms, every level, in a world that draws.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"

namespace {

using Clock = std::chrono::steady_clock;

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

void BM_LevelLoad(benchmark::State& state, const char* scene, bool picture) {
    engine::setLogToStderr(false);
    engine::registerEngineTypes();
    registerGameTypes();
    Monetization::Runtime::registerRuntimeTypes();  // the level interface's app-open guard
    const engine::WorldOptions options{.temporaryStore = true, .coverageOnlySprites = !picture};
    engine::World(options).scenes().loadNow(scene);  // warm
    size_t bytes = 0;
    long faults = 0;
    std::vector<double> loads;
    for (auto _ : state) {
        auto world = std::make_unique<engine::World>(options);
        const long faultsBefore = minorFaults();
        const auto start = Clock::now();
        world->scenes().loadNow(scene);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        faults += minorFaults() - faultsBefore;
        state.SetIterationTime(seconds);
        loads.push_back(seconds);
        bytes = world->assets().pixelStats().residentBytes;
        world.reset();
    }
    std::sort(loads.begin(), loads.end());
    state.counters["median_ms"] = loads[loads.size() / 2] * 1e3;
    state.counters["worst_ms"] = loads.back() * 1e3;
    state.counters["faults"] = static_cast<double>(faults) / static_cast<double>(loads.size());
    state.counters["pixels_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

#define LEVEL(scene)                                                 \
    BENCHMARK_CAPTURE(BM_LevelLoad, scene##_picture, #scene, true)   \
        ->UseManualTime()                                            \
        ->Iterations(15)                                             \
        ->Unit(benchmark::kMillisecond);                             \
    BENCHMARK_CAPTURE(BM_LevelLoad, scene##_headless, #scene, false) \
        ->UseManualTime()                                            \
        ->Iterations(15)                                             \
        ->Unit(benchmark::kMillisecond)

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
