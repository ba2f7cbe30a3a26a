// Scene and prefab documents, taken the way the game takes a scene: every component type of the
// game and its runtime registered, a fresh launch (new world, the runtime's bootstrap before the
// first scene), the scene's events wired and its objects woken by the load, then a few frames with
// a tap on each button the scene shows (up to eight), so the wired calls run, and a rub across the
// middle. A load either builds the scene or throws one SceneLoadError naming the file.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json_input.hpp"
#include "engine/core/log.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/host.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/sample.hpp"
#include "engine/scene/scene.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/game_types.hpp"
#include "json_mutator.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"

namespace {

constexpr double kFrame = 1.0 / 60;
// Buttons tapped per input: a menu has a handful; more only slows the target down.
constexpr size_t kMostTaps = 8;

void registerOnce() {
    static const bool done = [] {
        engine::setLogToStderr(false);
        engine::registerEngineTypes();
        engine::registerSampleTypes();
        registerGameTypes();
        Monetization::Runtime::registerRuntimeTypes();
        Monetization::Runtime::Sdk::MonetizationInitializeOnLoad::RegisterBootstrap();
        return true;
    }();
    (void)done;
}

// A press and a release on the screen point, a frame each, as a finger gives them.
void tap(engine::World& w, engine::Vec2 screen) {
    w.input().feedPointer(true, screen);
    w.input().feedTouchCount(1);
    w.step(kFrame);
    w.input().feedPointer(false, screen);
    w.input().feedTouchCount(0);
    w.step(kFrame);
}

void play(engine::World& w) {
    for (int i = 0; i < 3; ++i) w.step(kFrame);
    // The buttons as they are now; a tap may destroy or load anything, so each is looked up again.
    std::vector<std::string> ids;
    for (engine::GameObject* o : w.objects())
        if (o->getComponent<engine::Button>() && !o->id().empty() && ids.size() < kMostTaps) ids.push_back(o->id());
    for (const std::string& id : ids) {
        engine::GameObject* o = w.findById(id);
        if (!o || o->isDestroyed() || !o->activeInHierarchy()) continue;
        auto* rt = o->getComponent<engine::RectTransform>();
        if (!rt) continue;
        tap(w, w.ui().canvasToScreen(rt->canvasRect().center(), w.camera().screenSize()));
    }
    // And a rub across the middle of the world, where a level's tools and spots are.
    const engine::Vec2 from = w.camera().worldToScreen({-2, -3, 0}), to = w.camera().worldToScreen({2, 3, 0});
    w.input().feedTouchCount(1);
    for (int i = 0; i <= 6; ++i) {
        w.input().feedPointer(true, from + (to - from) * (static_cast<float>(i) / 6));
        w.step(kFrame);
    }
    w.input().feedPointer(false, to);
    w.input().feedTouchCount(0);
    w.step(kFrame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    registerOnce();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto doc = engine::tryParseJsonDocument(text, "scenes/Fuzz.json");
    if (!doc) return 0;
    engine::World w(engine::WorldOptions{.temporaryStore = true, .coverageOnlySprites = true});
    // A tapped link or settings button must not start the desktop's programs thousands of times.
    w.host().setUrlOpener([](std::string_view) { return true; });
    w.host().setNetworkSettingsCommand({});
    try {
        // A scene has "objects"; anything else is tried as a prefab placed into an empty scene.
        if (doc->is_object() && (doc->contains("objects") || !doc->contains("components"))) {
            w.scenes().loadNow(*doc, "scenes/Fuzz.json");
        } else {
            w.scenes().loadNow(engine::json{{"name", "Fuzz"}, {"objects", engine::json::array()}}, "scenes/Empty.json");
            engine::SceneLoader::instantiate(w, *doc, nullptr, "prefabs/Fuzz.json");
        }
    } catch (const engine::SceneLoadError& e) {
        const std::string m = e.what();
        if (m.rfind("scenes/", 0) != 0 && m.rfind("prefabs/", 0) != 0 && m.rfind("Resources/", 0) != 0)
            std::abort();  // a refusal names the file it found the fault in
        return 0;
    }
    play(w);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    return fuzz_json::mutate(data, size, maxSize, seed);
}
