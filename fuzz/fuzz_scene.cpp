// Scene and prefab documents: a load either builds the scene or throws one SceneLoadError; a
// refused load leaves the running scene alone.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/engine_types.hpp"
#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/scene.hpp"

namespace {

engine::World& world() {
    static std::unique_ptr<engine::World> w = [] {
        engine::setLogToStderr(false);
        engine::registerEngineTypes();
        return std::make_unique<engine::World>(engine::WorldOptions{.temporaryStore = true});
    }();
    return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::World& w = world();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        w.scenes().loadNowFromText(text, "scenes/Fuzz.json");
        w.step(1.0 / 60);
    } catch (const engine::SceneLoadError&) {
    }
    // The trace would grow with every run.
    w.trace().clear();
    return 0;
}
