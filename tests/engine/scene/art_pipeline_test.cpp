// The baked art as the game sees it: sprites found by name through the asset library with the
// pixel size, pixels-per-unit and pivot of their SVG source, dirt layers whose alpha the erase
// mask can count, and overlays that line up with what they cover. Skips when the sprites have
// not been baked (the bake_art target, which needs rsvg-convert from librsvg2-bin).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/erase/erase_mask.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/pixel_file.hpp"
#include "engine/world/world.hpp"

namespace fs = std::filesystem;

namespace {

fs::path assetsRoot() {
    if (const char* env = std::getenv("SPOTLESS_ASSETS"); env && *env) return env;
    return fs::path(SPOTLESS_ASSETS_DIR);
}

class ArtPipeline : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = assetsRoot();
        if (!fs::is_directory(root_ / "art")) GTEST_SKIP() << "no art sources under " << (root_ / "art");
        if (!fs::is_directory(root_ / "sprites"))
            GTEST_SKIP() << "sprites are not baked under " << (root_ / "sprites")
                         << ": build the bake_art target (needs rsvg-convert, Debian package librsvg2-bin)";
        world_ =
            std::make_unique<engine::World>(engine::WorldOptions{.assetsRoot = root_.string(), .temporaryStore = true});
    }

    engine::Sprite* load(const std::string& name) {
        engine::Sprite* s = world_->assets().sprite(name);
        EXPECT_NE(s, nullptr) << "sprite '" << name << "' is not found under " << (root_ / "sprites");
        if (s) {
            EXPECT_TRUE(s->hasPixels()) << "sprite '" << name << "' has no pixels";
        }
        return s;
    }

    fs::path root_;
    std::unique_ptr<engine::World> world_;
};

// The root element's declared width and height of an SVG source.
bool svgSize(const fs::path& file, int& w, int& h) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::smatch root;
    if (!std::regex_search(text, root, std::regex("<svg[^>]*>"))) return false;
    const std::string tag = root.str();
    std::smatch mw, mh;
    if (!std::regex_search(tag, mw, std::regex("\\swidth=\"([0-9]+)\"")) ||
        !std::regex_search(tag, mh, std::regex("\\sheight=\"([0-9]+)\"")))
        return false;
    w = std::stoi(mw[1]);
    h = std::stoi(mh[1]);
    return true;
}

struct Expected {
    const char* name;
    int width, height;
    float pivotX, pivotY;
};

}  // namespace

TEST_F(ArtPipeline, SpritesLoadWithTheirPixelSizePpuAndPivot) {
    const Expected cases[] = {
        {"toilet_comode", 560, 900, 0.5f, 0.5f},     // 5.6 x 9 units on the 9 x 16 view
        {"toilet_shower_water", 190, 240, 0.5f, 1},  // hangs from the shower head
        {"pool_water", 680, 800, 0.5f, 0.5f},
        {"pool_water_flow", 90, 420, 0.5f, 1},  // grows down from the tap
        {"window_glass_muddy", 560, 740, 0.5f, 0.5f},
        {"window_bg", 1080, 1920, 0.5f, 0.5f},  // a canvas-sized UI image
        {"ui_btn_pause", 140, 140, 0.5f, 0.5f},
        {"ui_hint_hand", 130, 170, 0.43f, 0.98f},  // points with its fingertip
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.name);
        engine::Sprite* s = load(e.name);
        if (!s) continue;
        EXPECT_EQ(s->width, e.width);
        EXPECT_EQ(s->height, e.height);
        EXPECT_FLOAT_EQ(s->pixelsPerUnit, 100);
        EXPECT_FLOAT_EQ(s->pivot.x, e.pivotX);
        EXPECT_FLOAT_EQ(s->pivot.y, e.pivotY);
        EXPECT_FLOAT_EQ(s->worldSize().x, e.width / 100.0f);
    }
}

// Every source is baked, under a name no other source uses, at the size its SVG declares: a
// stale or missing bake, or two sources sharing a name, shows here.
TEST_F(ArtPipeline, EverySourceIsBakedAtItsDeclaredSize) {
    int sources = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "art")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".svg") continue;
        ++sources;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(entry.path().string());
        int w = 0, h = 0;
        ASSERT_TRUE(svgSize(entry.path(), w, h)) << "no whole-pixel width and height on the <svg> root";
        const fs::path baked = root_ / "sprites" / fs::relative(entry.path(), root_ / "art").replace_extension(".png");
        EXPECT_TRUE(fs::exists(baked)) << "not baked: " << baked;
        engine::Sprite* s = load(name);
        if (!s) continue;
        EXPECT_EQ(s->path, baked.string()) << "the name '" << name << "' resolves to another file";
        EXPECT_EQ(s->width, w);
        EXPECT_EQ(s->height, h);
    }
    EXPECT_GT(sources, 0);
}

// Rub-to-clean layers: the mask counts only cells at least half opaque, so a layer needs a fair
// share of those, and fully clear margins so nothing outside the dirt has to be rubbed.
TEST_F(ArtPipeline, EraseLayersHaveCountableDirtAndClearMargins) {
    for (const char* name : {"pool_stain_layer", "pool_mud_layer"}) {
        SCOPED_TRACE(name);
        engine::Sprite* s = load(name);
        if (!s || !s->hasPixels()) continue;
        const int margin = 12;
        int marginAlpha = 0, opaque = 0, partial = 0;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) {
                const uint8_t a = s->alphaAt(x, y);
                const bool edge = x < margin || y < margin || x >= s->width - margin || y >= s->height - margin;
                if (edge) marginAlpha = std::max<int>(marginAlpha, a);
                if (a >= 128) ++opaque;
                if (a > 0 && a < 255) ++partial;
            }
        EXPECT_EQ(marginAlpha, 0) << "the margin must be fully transparent";
        const double share = static_cast<double>(opaque) / (s->width * s->height);
        EXPECT_GT(share, 0.25) << "too little dirt to rub";
        EXPECT_LT(share, 0.95) << "dirt should be blobs, not a sheet";
        EXPECT_GT(partial, 0) << "dirt should be semi-opaque";

        // The erase mask sees the same dirt.
        engine::CoverageMask mask;
        mask.reset(256, 256 * s->height / s->width);
        ASSERT_TRUE(mask.countOpaque(s, 128));
        const double counted = static_cast<double>(mask.countedCount()) / (mask.width() * mask.height());
        EXPECT_NEAR(counted, share, 0.05);
        EXPECT_FALSE(mask.counted(0, 0));
        EXPECT_FALSE(mask.counted(mask.width() - 1, mask.height() - 1));
    }
}

// Overlays are placed at the position of what they cover, so they must share its size.
TEST_F(ArtPipeline, OverlaysShareTheSizeOfWhatTheyCover) {
    const std::vector<std::vector<const char*>> groups = {
        {"toilet_comode", "toilet_comode_clean", "toilet_uper_dirt", "toilet_inner_dirt", "toilet_foam",
         "toilet_gel_layer", "toilet_brush_wash", "toilet_bowl_foam", "toilet_flush_water"},
        {"toilet_drain", "toilet_drain_clean"},
        {"toilet_flush_off", "toilet_flush_on"},
        {"toilet_long_brush", "toilet_long_brush_scrub"},
        {"pool_water", "pool_stain_layer", "pool_mud_layer", "pool_dirt_body"},
        {"window_glass_muddy", "window_glass_sprayed", "window_glass_soapy", "window_glass_streaky",
         "window_glass_clean"},
        {"window_bg", "window_bg_complete"},
        {"ui_starbar_empty", "ui_starbar_full"},
        {"ui_btn_sound_on", "ui_btn_sound_off", "ui_btn_vib_on", "ui_btn_vib_off"},
        {"menu_level_locked", "menu_level_unlocked", "menu_level_toilet", "menu_level_pool", "menu_level_window"},
    };
    for (const auto& group : groups) {
        engine::Sprite* first = load(group.front());
        if (!first) continue;
        for (const char* name : group) {
            SCOPED_TRACE(std::string(name) + " against " + group.front());
            engine::Sprite* s = load(name);
            if (!s) continue;
            EXPECT_EQ(s->width, first->width);
            EXPECT_EQ(s->height, first->height);
            EXPECT_EQ(s->pivot, first->pivot);
        }
    }
}

// Particle sprites are white where they show, so the particle colour tints them.
TEST_F(ArtPipeline, ParticleSpritesAreWhiteForTinting) {
    for (const char* name : {"ui_particle_star", "ui_particle_sparkle", "ui_particle_confetti", "ui_particle_bubble"}) {
        SCOPED_TRACE(name);
        engine::Sprite* s = load(name);
        if (!s || !s->hasPixels()) continue;
        int shown = 0;
        for (int y = 0; y < s->height; ++y)
            for (int x = 0; x < s->width; ++x) {
                if (s->alphaAt(x, y) < 128) continue;
                ++shown;
                const engine::Color c = s->pixelAt(x, y);
                EXPECT_GT(std::min({c.r, c.g, c.b}), 0.9f) << "pixel " << x << "," << y;
                if (::testing::Test::HasFailure()) return;
            }
        EXPECT_GT(shown, 0);
    }
}

// Every baked sprite has a pixel cache made from its PNG as it is now (so loading reads the
// cache), and a level's worth of caches read back exactly what the PNGs decode to.
TEST_F(ArtPipeline, EverySpriteHasAFreshPixelCacheWithThePngsPixels) {
    std::vector<fs::path> pngs;
    size_t caches = 0;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "sprites")) {
        if (e.path().extension() == ".png") pngs.push_back(e.path());
        if (e.path().extension() == ".pixels") ++caches;
    }
    if (!SPOTLESS_PIXEL_CACHE_BAKED) GTEST_SKIP() << "this build bakes no pixel caches (SPOTLESS_PIXEL_CACHE is off)";
    ASSERT_GT(caches, 0u) << "no pixel caches under " << (root_ / "sprites") << ": build the bake_art target";
    ASSERT_FALSE(pngs.empty());
    for (const fs::path& png : pngs) {
        SCOPED_TRACE(png.string());
        int w = 0, h = 0;
        std::vector<uint8_t> fromPng, fromCache;
        std::string error;
        const bool decodeAll = png.parent_path().filename() == "ToiletClean";
        if (decodeAll) {
            ASSERT_TRUE(engine::pixel_file::decodePng(png.string(), w, h, fromPng, false, error)) << error;
        } else {
            // The size from the sprite, the pixels only for one level (decoding all is slow).
            engine::Sprite* s = world_->assets().sprite(png.stem().string());
            ASSERT_NE(s, nullptr);
            w = s->width;
            h = s->height;
        }
        ASSERT_EQ(engine::pixel_file::readCache(png.string(), w, h, fromCache, false),
                  engine::pixel_file::CacheRead::Used);
        if (decodeAll) {
            EXPECT_TRUE(fromCache == fromPng) << "the cache differs from the PNG";
        }
    }
}
