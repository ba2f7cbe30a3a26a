// One frame step of the hair level while the trimmer sweeps the beard: 95 strands, each its own
// object with a solid collider, cut strands falling as bodies without colliders. The scene is
// reloaded (untimed) whenever the trimmer's strands run out, so every measured step has a full
// head of work. Budget: 20 microseconds on one core.
#include <benchmark/benchmark.h>

#include "engine/core/log.hpp"
#include "engine/physics/physics.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/game_types.hpp"
#include "game/levels/HairClean/hair_manager.hpp"
#include "monetization/runtime_types.hpp"

namespace {

void BM_HairLevelFrame(benchmark::State& state) {
    engine::setLogToStderr(false);
    engine::registerEngineTypes();
    registerGameTypes();
    Monetization::Runtime::registerRuntimeTypes();  // the level interface's app-open guard
    engine::World world{engine::WorldOptions{.temporaryStore = true}};
    auto load = [&world]() -> engine::GameObject* {
        world.scenes().loadNow("HairClean");
        world.step(1.0 / 60.0);  // starts everything; the trimmer comes out
        return world.findById("trimmer");
    };
    engine::GameObject* trimmer = nullptr;
    try {
        trimmer = load();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        HairManager* level = HairManager::instance;
        if (!level || level->hairCount <= HairManager::kSecondToolAt || !trimmer) {
            state.PauseTiming();
            trimmer = load();
            frame = 0;
            state.ResumeTiming();
        }
        // Row by row over the beard, the way a player sweeps it.
        ++frame;
        const int row = (frame / 40) % 9;
        const float t = static_cast<float>(frame % 40) / 40.0f;
        const float x = row % 2 ? 3.0f - 6.0f * t : -3.0f + 6.0f * t;
        trimmer->transform().setPosition({x, -1.2f - 0.45f * static_cast<float>(row), 0});
        world.step(1.0 / 60.0);
    }
    state.counters["bodies"] = static_cast<double>(world.physics().bodies().size());
    state.counters["colliders"] = static_cast<double>(world.physics().colliders().size());
}
BENCHMARK(BM_HairLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
