// Erase-mask stamping: one brush stamp with its incremental progress update against a full
// recount of the mask (the baseline), and a whole frame of rubbing through the world.
//
// Targets: BM_StampIncremental (a 512x512 mask, a brush of radius 32 cells with the soft edge) at
// most 1 microsecond, and at least 20x faster than BM_FullRecount; BM_RubbingFrame (the stamps
// of one fast pointer move plus the rest of the frame) under 15 microseconds, with no heap
// allocation per frame.
#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/assets.hpp"
#include "engine/world/world.hpp"

namespace {

using namespace engine;

constexpr int kCells = 512;
constexpr float kRadius = 32;

// A picture with a transparent frame, so the counted cells are a real subset of the mask.
Sprite framed() {
    Sprite s = Sprite::solid("framed", 256, 256, {1, 1, 1, 1});
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (x < 20 || y < 20 || x >= 236 || y >= 236) s.rgba[(static_cast<size_t>(y) * 256 + x) * 4 + 3] = 0;
    return s;
}

CoverageMask makeMask() {
    static const Sprite sprite = framed();
    CoverageMask m;
    m.reset(kCells, kCells);
    m.countOpaque(&sprite, 128);
    // Half rubbed already, so the recount has real work everywhere.
    for (int y = 0; y < kCells; y += 24)
        for (int x = (y / 24 % 2) * 24; x < kCells; x += 48) m.stamp(x + 0.5f, y + 0.5f, 20, 20, EraseMode::Erase);
    return m;
}

// One stamp that changes every cell under it (erase, then restore the same disc, so every
// iteration does the full work) and the progress read that follows it.
void BM_StampIncremental(benchmark::State& state) {
    CoverageMask m = makeMask();
    float cx = 100.3f, cy = 140.7f;
    bool erase = true;
    for (auto _ : state) {
        m.stamp(cx, cy, kRadius, kRadius, erase ? EraseMode::Erase : EraseMode::Restore);
        benchmark::DoNotOptimize(m.progress());
        if (!erase) {
            cx = cx > 400 ? 100.3f : cx + 7;
            cy = cy > 400 ? 140.7f : cy + 5;
        }
        erase = !erase;
    }
    state.counters["cells/stamp"] = 3.14159 * kRadius * kRadius;
}
BENCHMARK(BM_StampIncremental);

// The baseline: progress by visiting every cell of the mask.
void BM_FullRecount(benchmark::State& state) {
    CoverageMask m = makeMask();
    for (auto _ : state) benchmark::DoNotOptimize(m.recount());
    state.counters["cells"] = static_cast<double>(kCells) * kCells;
}
BENCHMARK(BM_FullRecount);

// What a stamp would cost if progress were recounted after it.
void BM_StampThenRecount(benchmark::State& state) {
    CoverageMask m = makeMask();
    bool erase = true;
    for (auto _ : state) {
        m.stamp(200.5f, 260.5f, kRadius, kRadius, erase ? EraseMode::Erase : EraseMode::Restore);
        benchmark::DoNotOptimize(m.recount());
        erase = !erase;
    }
}
BENCHMARK(BM_StampThenRecount);

// A whole frame of fast rubbing: a 8x8 unit layer with a 512-cell mask and a brush of radius 0.5
// units (32 cells), the finger sweeping 2.5 units per frame (ten stamps at a spacing of 0.25). The mode flips each
// frame so every stamp changes cells.
void BM_RubbingFrame(benchmark::State& state) {
    World world{WorldOptions{.temporaryStore = true}};
    world.assets().addSprite(framed());
    auto* o = world.createObject("dirt");
    o->setActive(false);
    auto* renderer = o->addComponent<SpriteRenderer>();
    renderer->sprite = world.assets().sprite("framed");
    const Vec2 native = renderer->size();
    o->transform().setLocalScale({8 / native.x, 8 / native.y, 1});
    auto* layer = o->addComponent<EraseLayer>();
    layer->maskResolution = kCells;
    auto* surface = o->addComponent<EraseSurface>();
    surface->brushRadius = 0.5f;
    o->setActive(true);
    float progress = 0;
    surface->addProgressListener([&progress](float p) { progress = p; });

    auto feed = [&](bool down, Vec2 p) {
        world.input().feedPointer(down, world.camera().worldToScreen({p.x, p.y, 0}));
    };
    feed(true, {-3, -3});
    world.step(1.0 / 60);
    float x = -3, y = -3, dx = 2.5f;
    const int64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        x += dx;
        if (x > 3 || x < -3) {
            dx = -dx;
            x += 2 * dx;
            y = y > 3 ? -3 : y + 0.7f;
            surface->mode = surface->mode == EraseMode::Erase ? EraseMode::Restore : EraseMode::Erase;
        }
        feed(true, {x, y});
        world.step(1.0 / 60);
    }
    const int64_t allocations = g_allocations.load() - allocationsBefore;
    benchmark::DoNotOptimize(progress);
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RubbingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
