// One sprite's pixels from its file, by each way there is to get them: the engine's PNG decoder
// (stb_image), libspng (when the machine has it, for comparison only), and the baked pixel
// cache beside the PNG. Each iteration decodes into a fresh buffer, as a level load does.
// Files: the level backgrounds (the largest pictures) and one mid-sized prop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/scene/pixel_file.hpp"

#ifdef SPOTLESS_BENCH_SPNG
#include <spng.h>
#endif

namespace {

std::string sprite(const char* rel) { return std::string(SPOTLESS_ASSETS_DIR) + "/sprites/" + rel; }

void BM_Stb(benchmark::State& state, const char* rel) {
    const std::string png = sprite(rel);
    for (auto _ : state) {
        std::vector<uint8_t> out;
        int w = 0, h = 0;
        std::string error;
        if (!engine::pixel_file::decodePng(png, w, h, out, false, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Cache(benchmark::State& state, const char* rel) {
    const std::string png = sprite(rel);
    int w = 0, h = 0;
    std::vector<uint8_t> probe;
    std::string error;
    if (!engine::pixel_file::decodePng(png, w, h, probe, true, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<uint8_t> out;
        if (engine::pixel_file::readCache(png, w, h, out, false) != engine::pixel_file::CacheRead::Used) {
            state.SkipWithError("no fresh pixel cache beside the PNG (SPOTLESS_PIXEL_CACHE off?)");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

#ifdef SPOTLESS_BENCH_SPNG
void BM_Spng(benchmark::State& state, const char* rel) {
    const std::string png = sprite(rel);
    for (auto _ : state) {
        std::FILE* f = std::fopen(png.c_str(), "rb");
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_file(ctx, f);
        size_t size = 0;
        std::vector<uint8_t> out;
        int err = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
        if (!err) {
            out.resize(size);
            err = spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, 0);
        }
        spng_ctx_free(ctx);
        if (f) std::fclose(f);
        if (err) state.SkipWithError(spng_strerror(err));
        benchmark::DoNotOptimize(out.data());
    }
}
#define SPNG(name, rel) BENCHMARK_CAPTURE(BM_Spng, name, rel)->Unit(benchmark::kMillisecond)
#else
#define SPNG(name, rel) static_assert(true)
#endif

#define FILE_CASE(name, rel)                                             \
    BENCHMARK_CAPTURE(BM_Stb, name, rel)->Unit(benchmark::kMillisecond); \
    SPNG(name, rel);                                                     \
    BENCHMARK_CAPTURE(BM_Cache, name, rel)->Unit(benchmark::kMillisecond)

FILE_CASE(toilet_bg_900x1600, "levels/ToiletClean/toilet_bg.png");
FILE_CASE(pool_bg_900x1600, "levels/PoolClean/pool_bg.png");
FILE_CASE(window_bg_1080x1920, "levels/WindowClean/window_bg.png");
FILE_CASE(menu_bg_1080x1920, "menu/menu_bg.png");
FILE_CASE(toilet_comode_560x900, "levels/ToiletClean/toilet_comode.png");

}  // namespace
