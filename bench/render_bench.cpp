// Frame time of the desktop front end with SDL's software renderer on an offscreen surface: one
// world step plus drawing the whole picture. A level-sized scene built here (full-screen
// backdrop, props, a rubbed erase layer, particles, the level's interface) at 540x960 and at
// 1080x1920, and every scene of the build list at both sizes.
// Targets for the level scene: median under 4 ms at 540x960 and under 12 ms at 1080x1920.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "backends/sdl/frame_stats.hpp"
#include "backends/sdl/offscreen.hpp"
#include "backends/sdl/renderer.hpp"
#include "engine/core/log.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/particles.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/sample.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"

namespace {

using namespace engine;

constexpr double kDt = 1.0 / 60.0;

// A picture with some variety in it (a gradient with soft round edges), so blending does real work.
Sprite picture(const std::string& name, int w, int h, float ppu, bool round) {
    Sprite s = Sprite::solid(name, w, h, {1, 1, 1, 1});
    s.pixelsPerUnit = ppu;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &s.rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(255 * x / w);
            p[1] = static_cast<uint8_t>(255 * y / h);
            p[2] = 180;
            if (round) {
                const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
                const float d = std::sqrt(dx * dx + dy * dy);
                p[3] = d > 0.5f ? 0 : (d > 0.45f ? static_cast<uint8_t>(255 * (0.5f - d) / 0.05f) : 255);
            }
        }
    return s;
}

void buildLevel(World& world) {
    AssetLibrary& a = world.assets();
    Sprite* backdrop = a.addSprite(picture("backdrop", 1080, 1920, 120, false));  // fills the 9x16 view
    Sprite* prop = a.addSprite(picture("prop", 256, 256, 128, true));
    Sprite* dirt = a.addSprite(picture("dirt", 512, 512, 128, true));

    GameObject* bg = world.createObject("backdrop");
    bg->addComponent<SpriteRenderer>()->sprite = backdrop;
    for (int i = 0; i < 30; ++i) {
        GameObject* o = world.createObject("prop" + std::to_string(i));
        o->transform().setPosition({-3.5f + (i % 6) * 1.4f, -6.5f + (i / 6) * 2.6f, 0});
        o->transform().setLocalEulerAngles({0, 0, (i % 3 == 0) ? 25.0f * i : 0.0f});
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = prop;
        r->sortingOrder = 1 + i % 4;
        r->color = {1, 1, 1, i % 5 == 0 ? 0.6f : 1.0f};
    }
    // The thing being cleaned, half rubbed.
    GameObject* layerObj = world.createObject("dirt");
    layerObj->setActive(false);
    layerObj->transform().setLocalScale({1.5f, 1.5f, 1});
    auto* dr = layerObj->addComponent<SpriteRenderer>();
    dr->sprite = dirt;
    dr->sortingOrder = 6;
    auto* layer = layerObj->addComponent<EraseLayer>();
    layer->maskResolution = 512;
    auto* surface = layerObj->addComponent<EraseSurface>();
    surface->brushRadius = 0.4f;
    layerObj->setActive(true);
    for (int i = 0; i < 40; ++i) surface->strokeTo({-2.5f + i * 0.12f, std::sin(i * 0.4f) * 2});
    surface->endStroke();

    GameObject* fx = world.createObject("sparkles");
    fx->setActive(false);
    auto* ps = fx->addComponent<ParticleSystem>();
    ps->loop = true;
    ps->burstCount = 40;
    ps->rateOverTime = 60;
    ps->lifetime = 1.5f;
    ps->sortingOrder = 8;
    fx->setActive(true);

    // The level's interface: top bar, timer, buttons with labels, a hint badge filling radially.
    GameObject* canvas = world.createObject("canvas");
    canvas->addComponent<Canvas>();
    auto rect = [&](const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
        GameObject* o = world.createObject(name, &canvas->transform());
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return o;
    };
    rect("bar", {0.5f, 1}, {0, -90}, {1080, 180})->addComponent<Image>()->color = {0, 0, 0, 0.4f};
    for (int i = 0; i < 4; ++i) {
        GameObject* b = rect("button", {0, 1}, {140.0f + i * 260, -90}, {220, 120});
        b->addComponent<Image>()->color = {0.2f, 0.7f, 0.4f, 1};
        auto* t = b->addComponent<Text>();
        t->text = i == 0 ? "Hint" : i == 1 ? "Skip" : i == 2 ? "Level 12" : "00:42";
        t->fontSize = 48;
        t->color = {1, 1, 1, 1};
    }
    auto* badge = rect("badge", {1, 0}, {-150, 150}, {200, 200})->addComponent<Image>();
    badge->sprite = prop;
    badge->type = ImageType::Filled;
    badge->fillMethod = FillMethod::Radial360;
    badge->fillAmount = 0.6f;
}

void runFrames(benchmark::State& state, World& world, int w, int h) {
    backends::sdl::OffscreenTarget target(w, h);
    backends::sdl::Renderer renderer(target.renderer());
    world.step(kDt);
    renderer.drawFrame(world);  // warm the texture and label caches
    // The targets are about the median frame, so every frame's time is kept (as the window's
    // frame-time line does).
    backends::sdl::FrameStats frames;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.step(kDt);
        renderer.drawFrame(world);
        SDL_RenderFlush(target.renderer());
        frames.add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["median_ms"] = frames.median();
    state.counters["worst_ms"] = frames.worst();
}

void BM_LevelFrame(benchmark::State& state) {
    setLogToStderr(false);
    registerEngineTypes();
    World world{WorldOptions{.temporaryStore = true}};
    buildLevel(world);
    runFrames(state, world, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}
BENCHMARK(BM_LevelFrame)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

// Every scene of the build list, as it stands.
void BM_BuildSceneFrame(benchmark::State& state, std::string scene) {
    setLogToStderr(false);
    registerEngineTypes();
    registerSampleTypes();
    registerGameTypes();
    Monetization::Runtime::registerRuntimeTypes();  // the runtime's components in the menu and levels
    World world{WorldOptions{.temporaryStore = true}};
    try {
        world.scenes().loadNow(scene);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    runFrames(state, world, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

const bool registered = [] {
    registerEngineTypes();
    World probe{WorldOptions{.temporaryStore = true}};
    for (int i = 0; i < probe.scenes().sceneCount(); ++i) {
        const std::string name = probe.scenes().sceneNameAt(i);
        benchmark::RegisterBenchmark(("BM_BuildSceneFrame/" + name).c_str(), BM_BuildSceneFrame, name)
            ->Args({540, 960})
            ->Args({1080, 1920})
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
