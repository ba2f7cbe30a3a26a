#include "engine/erase/erase_mask.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/draw_list.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"

using namespace engine;

namespace {

constexpr double kDt = 1.0 / 60.0;

// A picture `w` x `h` pixels, fully transparent within `margin` pixels of its edges and opaque
// inside.
Sprite framedSprite(const std::string& name, int w, int h, int margin) {
    Sprite s = Sprite::solid(name, w, h, {1, 1, 1, 1});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < margin || y < margin || x >= w - margin || y >= h - margin)
                s.rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] = 0;
    return s;
}

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = ab.dot(ab);
    const float t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
    return distance(p, a + ab * t);
}

struct EraseTest : ::testing::Test {
    World world{WorldOptions{.temporaryStore = true}};
    GameObject* obj = nullptr;
    SpriteRenderer* renderer = nullptr;
    EraseLayer* layer = nullptr;
    EraseSurface* surface = nullptr;
    std::vector<float> reports;

    void SetUp() override { registerEngineTypes(); }

    // A layer of `size` world units showing `sprite` (the white square when null), built with the
    // fields set before it awakes.
    void makeLayer(Sprite* sprite, Vec2 size, float brush = 0.25f, int resolution = 256, bool startErased = false,
                   EraseMode mode = EraseMode::Erase) {
        obj = world.createObject("dirt");
        obj->setActive(false);
        renderer = obj->addComponent<SpriteRenderer>();
        renderer->sprite = sprite ? sprite : world.assets().sprite("square");
        const Vec2 native = renderer->size();
        obj->transform().setLocalScale({size.x / native.x, size.y / native.y, 1});
        layer = obj->addComponent<EraseLayer>();
        layer->maskResolution = resolution;
        layer->startErased = startErased;
        surface = obj->addComponent<EraseSurface>();
        surface->brushRadius = brush;
        surface->mode = mode;
        obj->setActive(true);
        surface->addProgressListener([this](float p) { reports.push_back(p); });
    }

    void feed(bool down, Vec2 p) { world.input().feedPointer(down, world.camera().worldToScreen({p.x, p.y, 0})); }
    void press(Vec2 p) {
        feed(true, p);
        world.step(kDt);
    }
    void moveTo(Vec2 p) {
        feed(true, p);
        world.step(kDt);
    }
    void release(Vec2 p) {
        feed(false, p);
        world.step(kDt);
    }
    // A finger stroke from a to b in `frames` moves, then lifted.
    void swipe(Vec2 a, Vec2 b, int frames) {
        press(a);
        for (int i = 1; i <= frames; ++i) moveTo(a + (b - a) * (static_cast<float>(i) / frames));
        release(b);
    }
    // Rubs every row of the rectangle [lo, hi] with strokes `step` apart.
    void rubRect(Vec2 lo, Vec2 hi, float step) {
        for (float y = lo.y; y <= hi.y + 1e-4f; y += step) swipe({lo.x, y}, {hi.x, y}, 6);
    }

    // World point at the centre of mask cell (x, y), through the draw list's corners, so the
    // expectation does not reuse the layer's own mapping.
    Vec2 cellCentreWorld(int x, int y) {
        DrawItem item;
        renderer->worldCorners(item.corners);
        const CoverageMask& m = layer->mask();
        float u = (x + 0.5f) / m.width();
        float v = 1.0f - (y + 0.5f) / m.height();  // v up from the bottom of the picture
        if (renderer->flipX) u = 1 - u;
        if (renderer->flipY) v = 1 - v;
        const Vec2 bl = item.corners[0], br = item.corners[1], tl = item.corners[3];
        return bl + (br - bl) * u + (tl - bl) * v;
    }
};

// ---- the mask on its own ----------------------------------------------------------------------

TEST(CoverageMaskTest, IncrementalCounterMatchesAFullRecountThroughMixedStampsFillAndClear) {
    Sprite s = framedSprite("framed", 80, 50, 9);
    CoverageMask m;
    m.reset(256, 160);
    ASSERT_TRUE(m.countOpaque(&s, 128));
    const int counted = m.countedCount();
    EXPECT_GT(counted, 0);
    EXPECT_LT(counted, 256 * 160);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> px(-20, 276), py(-20, 180), pr(0.5f, 40);
    for (int i = 0; i < 400; ++i) {
        if (i == 150) m.fill();
        if (i == 300) m.clear();
        const EraseMode mode = (i % 3 == 2) ? EraseMode::Restore : EraseMode::Erase;
        m.stamp(px(rng), py(rng), pr(rng), pr(rng), mode);
        ASSERT_EQ(m.erasedCount(), m.recount()) << "after stamp " << i;
        ASSERT_EQ(m.countedCount(), counted);
    }
    EXPECT_FLOAT_EQ(m.progress(), static_cast<float>(m.recount()) / counted);
}

TEST(CoverageMaskTest, AStampErasesExactlyTheCellsWhoseCentreIsInsideTheBrush) {
    CoverageMask m;
    m.reset(64, 64);
    EXPECT_EQ(m.takeDirty(), (MaskRect{0, 0, 64, 64}));  // a fresh mask is uploaded whole
    EXPECT_TRUE(m.dirty().empty());
    ASSERT_TRUE(m.stamp(20.3f, 30.7f, 6.0f, 3.5f, EraseMode::Erase));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = (x + 0.5f - 20.3f) / 6.0f, dy = (y + 0.5f - 30.7f) / 3.5f;
            const float q = dx * dx + dy * dy;
            if (q < 0.98f) {
                EXPECT_TRUE(m.erased(x, y)) << x << "," << y;
            }
            if (q > 1.02f) {
                EXPECT_FALSE(m.erased(x, y)) << x << "," << y;
            }
        }
    // The changed rectangle is the bounding box of the brush and its soft edge, clipped to what
    // changed.
    const MaskRect d = m.dirty();
    const float grow = 1 + CoverageMask::kSoftEdgeCells / (2 * 3.5f);  // the edge in brush radii
    EXPECT_GE(d.x0, static_cast<int>(std::floor(20.3f - 6 * grow)));
    EXPECT_LE(d.x1, static_cast<int>(std::ceil(20.3f + 6 * grow)) + 1);
    EXPECT_GE(d.y0, static_cast<int>(std::floor(30.7f - 3.5f * grow)));
    EXPECT_LE(d.y1, static_cast<int>(std::ceil(30.7f + 3.5f * grow)) + 1);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (m.erased(x, y)) {
                EXPECT_TRUE(x >= d.x0 && x < d.x1 && y >= d.y0 && y < d.y1) << x << "," << y;
            }
}

TEST(CoverageMaskTest, AStampsEdgeIsAnAntialiasedRampCentredOnItsOutline) {
    CoverageMask m;
    m.reset(64, 64);
    const float cx = 32, cy = 32.5f, r = 10;  // the middle row's cell centres lie on y = cy
    ASSERT_TRUE(m.stamp(cx, cy, r, r, EraseMode::Erase));
    const int row = 32;
    // Out from the centre: full, then falling through the ramp, then untouched.
    int partial = 0;
    for (int x = 32; x < 64; ++x) {
        const float d = x + 0.5f - cx;  // distance of the cell centre from the brush centre
        const int v = m.at(x, row);
        if (x > 32) {
            EXPECT_LE(v, m.at(x - 1, row)) << x;
        }
        if (d <= r - CoverageMask::kSoftEdgeCells / 2) {
            EXPECT_EQ(v, CoverageMask::kErased) << x;
        }
        if (d >= r + CoverageMask::kSoftEdgeCells / 2) {
            EXPECT_EQ(v, CoverageMask::kCovered) << x;
        }
        if (v > 0 && v < 255) {
            ++partial;
            // The amount is how far inside the outline the centre lies, a half on the outline.
            EXPECT_NEAR(v, 255 * (0.5f + (r - d) / CoverageMask::kSoftEdgeCells), 1.0f) << x;
        }
        EXPECT_EQ(m.erased(x, row), d <= r) << x;
    }
    EXPECT_GE(partial, 1);
    EXPECT_EQ(m.erasedCount(), m.recount());

    // A later stamp only ever moves a cell towards its mode: the overlap keeps the most erased.
    std::vector<uint8_t> before(m.cells(), m.cells() + 64 * 64);
    ASSERT_TRUE(m.stamp(cx + 12, cy, r, r, EraseMode::Erase));
    for (int i = 0; i < 64 * 64; ++i) EXPECT_GE(m.cells()[i], before[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(m.erasedCount(), m.recount());
    // Restoring paints back with the same soft edge, never erasing.
    before.assign(m.cells(), m.cells() + 64 * 64);
    ASSERT_TRUE(m.stamp(cx + 6, cy, r, r, EraseMode::Restore));
    for (int i = 0; i < 64 * 64; ++i) EXPECT_LE(m.cells()[i], before[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(m.erasedCount(), m.recount());
    EXPECT_EQ(m.at(38, row), CoverageMask::kCovered);  // the restore's middle
}

TEST(CoverageMaskTest, StampsThatChangeNothingReportNoChange) {
    CoverageMask m;
    m.reset(32, 32);
    const uint64_t r0 = m.revision();
    EXPECT_FALSE(m.stamp(10, 10, 4, 4, EraseMode::Restore));  // nothing erased to restore
    EXPECT_FALSE(m.stamp(-50, 10, 4, 4, EraseMode::Erase));   // entirely off the mask
    EXPECT_FALSE(m.stamp(10, 10, 0, 4, EraseMode::Erase));    // no brush
    EXPECT_FALSE(m.stamp(NAN, 10, 4, 4, EraseMode::Erase));
    EXPECT_EQ(m.revision(), r0);
    EXPECT_TRUE(m.stamp(10, 10, 4, 4, EraseMode::Erase));
    EXPECT_FALSE(m.stamp(10, 10, 4, 4, EraseMode::Erase));  // same place again
    EXPECT_TRUE(m.fill());
    EXPECT_FALSE(m.fill());
    EXPECT_TRUE(m.clear());
    EXPECT_FALSE(m.clear());
}

// A picture that only ever has its alpha, as in a run that draws nothing.
struct AlphaOnlySource : PixelSource {
    std::vector<uint8_t> alpha;
    bool decode(Sprite& sprite, bool) const override {
        sprite.alphaStore() = alpha;
        return true;
    }
    bool coverageOnly() const override { return true; }
};

TEST(CoverageMaskTest, TheCellsThatCountAreThoseOverOpaquePixelsWhetherTheSpriteHasColourOrOnlyAlpha) {
    const int w = 37, h = 23;
    std::mt19937 rng(3);
    Sprite colour = Sprite::solid("colour", w, h, {1, 1, 1, 1});
    AlphaOnlySource source;
    for (int i = 0; i < w * h; ++i) {
        const auto a = static_cast<uint8_t>(rng() % 256);
        colour.rgba[static_cast<size_t>(i) * 4 + 3] = a;
        source.alpha.push_back(a);
    }
    Sprite alphaOnly;
    alphaOnly.width = w;
    alphaOnly.height = h;
    alphaOnly.source = &source;
    // Fewer cells than pixels, more, and a different aspect.
    for (const auto& [mw, mh] : {std::pair{16, 11}, std::pair{80, 50}, std::pair{37, 64}}) {
        for (const Sprite* sprite : {&colour, &alphaOnly}) {
            SCOPED_TRACE(std::to_string(mw) + "x" + std::to_string(mh) + (sprite == &colour ? " colour" : " alpha"));
            CoverageMask m;
            m.reset(mw, mh);
            ASSERT_TRUE(m.countOpaque(sprite, 128));
            int expected = 0;
            for (int y = 0; y < mh; ++y)
                for (int x = 0; x < mw; ++x) {
                    const int px = std::min(w - 1, static_cast<int>((x + 0.5) * w / mw));
                    const int py = std::min(h - 1, static_cast<int>((y + 0.5) * h / mh));
                    const bool opaque = sprite->alphaAt(px, py) >= 128;
                    expected += opaque;
                    ASSERT_EQ(m.counted(x, y), opaque) << "cell " << x << "," << y;
                }
            EXPECT_EQ(m.countedCount(), expected);
        }
    }
    EXPECT_TRUE(alphaOnly.rgba.empty()) << "counting needs no colour";
}

TEST(CoverageMaskTest, ASpriteWithoutOpaquePixelsFallsBackToCountingEveryCell) {
    Sprite clear = Sprite::solid("clear", 10, 10, {1, 1, 1, 0});
    CoverageMask m;
    m.reset(40, 40);
    EXPECT_FALSE(m.countOpaque(&clear, 128));
    EXPECT_EQ(m.countedCount(), 40 * 40);
    m.fill();
    EXPECT_FLOAT_EQ(m.progress(), 1.0f);
}

// ---- strokes ---------------------------------------------------------------------------------

struct SwipeCase {
    const char* name;
    int frames;  // pointer moves along the path
};

struct SwipeTest : EraseTest, ::testing::WithParamInterface<SwipeCase> {};

// However the path is cut into frames (a few huge moves, or many moves each shorter than the
// stamp spacing, which only add up through the carried distance), every cell near the path is
// erased and nothing far from it is.
TEST_P(SwipeTest, LeavesNoUnstampedGapAlongThePath) {
    makeLayer(nullptr, {8, 8}, 0.2f);
    const Vec2 a{-3.6f, 0.35f}, b{3.4f, -0.45f};
    swipe(a, b, GetParam().frames);
    const CoverageMask& m = layer->mask();
    const float r = 0.2f;
    const float cell = 8.0f / m.width();
    int near = 0;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            const float d = distanceToSegment(cellCentreWorld(x, y), a, b);
            if (d < 0.9f * r) {
                ++near;
                ASSERT_TRUE(m.erased(x, y)) << "gap at cell " << x << "," << y << ", " << d << " from the path";
            }
            if (d > r + cell) {
                ASSERT_FALSE(m.erased(x, y)) << "stray stamp at " << x << "," << y;
            }
        }
    EXPECT_GT(near, 1000);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SwipeTest,
                         ::testing::Values(SwipeCase{"ThreeHugeMoves", 3}, SwipeCase{"OneMove", 1},
                                           SwipeCase{"TinyMovesShorterThanTheSpacing", 300}),
                         [](const auto& info) { return std::string(info.param.name); });

// A path to a point far off the layer: the stamps along the part that crosses the layer are all
// made (the far part is skipped, not spread thin), in either direction, and the move ends. Far
// enough out a float position could no longer advance by the spacing.
TEST_F(EraseTest, AStrokeToAFarPointErasesAcrossTheLayerAndEnds) {
    makeLayer(nullptr, {8, 8}, 0.05f);
    const Vec2 a{-3.5f, 0.0f}, far{1e7f, 0.0f}, back{-3.5f, 1.0f};
    surface->strokeTo(a);
    surface->strokeTo(far);
    surface->strokeTo(back);
    surface->endStroke();
    const CoverageMask& m = layer->mask();
    int near = 0;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            const Vec2 c = cellCentreWorld(x, y);
            if (c.x < a.x + 0.1f) continue;
            const float d = std::min(distanceToSegment(c, a, far), distanceToSegment(c, far, back));
            if (d < 0.9f * 0.05f) {
                ++near;
                ASSERT_TRUE(m.erased(x, y)) << "gap at cell " << x << "," << y;
            }
        }
    EXPECT_GT(near, 400);
}

TEST_F(EraseTest, ABrushFarBelowACellOrAPointAtInfinityEndsTheMove) {
    makeLayer(nullptr, {8, 8}, 1e-6f);
    surface->strokeTo({-3, 0});
    surface->strokeTo({3, 0});
    surface->strokeTo({1e9f, 2});
    surface->strokeTo({std::numeric_limits<float>::infinity(), 0});
    EXPECT_FALSE(surface->stroking());
    surface->brushRadius = 0.25f;
    surface->strokeTo({std::nanf(""), 0});
    EXPECT_FALSE(surface->stroking());
    surface->strokeTo({0, 0});
    EXPECT_TRUE(surface->stroking());
    EXPECT_GT(layer->progress(), 0.0f);
}

struct MarginCase {
    int margin;  // transparent pixels around the opaque part
};

struct MarginTest : EraseTest, ::testing::WithParamInterface<MarginCase> {};

TEST_P(MarginTest, RubbingTheWholeOpaqueAreaReachesProgressOne) {
    const int margin = GetParam().margin;
    world.assets().addSprite(framedSprite("framed", 100, 60, margin));
    makeLayer(world.assets().sprite("framed"), {6, 3.6f}, 0.3f);
    // World extent of the opaque part: 0.06 world units per pixel.
    const float px = 6.0f / 100;
    const Vec2 lo{-3 + margin * px, -1.8f + margin * px}, hi{3 - margin * px, 1.8f - margin * px};
    rubRect(lo, hi, 0.3f);
    ASSERT_FALSE(reports.empty());
    EXPECT_FLOAT_EQ(reports.back(), 1.0f);
    EXPECT_FLOAT_EQ(layer->progress(), 1.0f);
    const CoverageMask& m = layer->mask();
    EXPECT_EQ(m.erasedCount(), m.recount());
    if (margin > 2) {
        EXPECT_FALSE(m.erased(0, 0));  // the rubbing never reached the corner
    }
}

INSTANTIATE_TEST_SUITE_P(Margins, MarginTest, ::testing::Values(MarginCase{0}, MarginCase{10}, MarginCase{22}),
                         [](const auto& info) { return "Margin" + std::to_string(info.param.margin); });

TEST_F(EraseTest, ProgressCountsOnlyOpaqueCellsOfTheBuiltInCircle) {
    makeLayer(world.assets().sprite("circle"), {6, 6}, 0.3f);
    const CoverageMask& m = layer->mask();
    // The disc covers about pi/4 of its square.
    EXPECT_NEAR(static_cast<double>(m.countedCount()) / (m.width() * m.height()), kPi / 4, 0.02);
    EXPECT_FALSE(m.counted(0, 0));
    EXPECT_TRUE(m.counted(m.width() / 2, m.height() / 2));
    // Rubbing only the inscribed disc (plus a little) finishes it, the corners stay covered.
    for (float y = -3; y <= 3.01f; y += 0.3f) {
        const float half = std::sqrt(std::max(0.0f, 9.0f - y * y)) + 0.1f;
        swipe({-half, y}, {half, y}, 4);
    }
    EXPECT_FLOAT_EQ(layer->progress(), 1.0f);
    EXPECT_FALSE(m.erased(0, 0));
}

TEST_F(EraseTest, RestoreModePaintsBackAndProgressCountsDown) {
    makeLayer(nullptr, {4, 4}, 0.4f, 256, /*startErased=*/true, EraseMode::Restore);
    world.step(kDt);
    EXPECT_FLOAT_EQ(layer->progress(), 1.0f);
    EXPECT_TRUE(reports.empty());  // the state the layer starts in is not reported
    swipe({-2, -1}, {2, -1}, 5);
    swipe({-2, 1}, {2, 1}, 5);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_LT(reports[0], 1.0f);
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_LT(reports[i], reports[i - 1]) << "report " << i;
    const CoverageMask& m = layer->mask();
    EXPECT_FLOAT_EQ(reports.back(), static_cast<float>(m.recount()) / m.countedCount());
    EXPECT_LT(reports.back(), 0.75f);
    // Painting everything back reaches 0.
    rubRect({-2, -2}, {2, 2}, 0.4f);
    EXPECT_FLOAT_EQ(layer->progress(), 0.0f);
    EXPECT_FLOAT_EQ(reports.back(), 0.0f);
}

TEST_F(EraseTest, FillAndClearInstantlyReportOnceInTheNextUpdate) {
    makeLayer(nullptr, {4, 4});
    surface->FillInstantly();
    EXPECT_FLOAT_EQ(layer->progress(), 1.0f);
    world.step(kDt);
    surface->FillInstantly();  // already erased everywhere: no change, no report
    world.step(kDt);
    EXPECT_EQ(reports, std::vector<float>{1.0f});
    layer->ClearInstantly();  // the card offers it too
    world.step(kDt);
    world.step(kDt);
    EXPECT_EQ(reports, (std::vector<float>{1.0f, 0.0f}));
    const CoverageMask& m = layer->mask();
    EXPECT_EQ(m.recount(), 0);
    EXPECT_FALSE(m.erased(m.width() / 2, m.height() / 2));
}

TEST_F(EraseTest, ReportsOncePerFrameInWhichTheMaskChanged) {
    makeLayer(nullptr, {8, 8}, 0.2f);
    press({-3, 0});
    EXPECT_EQ(reports.size(), 1u);
    moveTo({3, 0});  // dozens of stamps, one report
    EXPECT_EQ(reports.size(), 2u);
    moveTo({3, 0});  // held still
    moveTo({3, 0});
    EXPECT_EQ(reports.size(), 2u);
    release({3, 0});
    world.step(kDt);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_GT(reports[1], reports[0]);
}

struct FlagCase {
    bool surfaceInput, layerInput, erases;
};

struct FlagTest : EraseTest, ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagTest, BothInputFlagsMustBeOn) {
    makeLayer(nullptr, {4, 4}, 0.3f);
    surface->inputEnabled = GetParam().surfaceInput;
    layer->inputEnabled = GetParam().layerInput;
    swipe({-1.5f, 0}, {1.5f, 0}, 4);
    EXPECT_EQ(layer->progress() > 0, GetParam().erases);
    EXPECT_EQ(!reports.empty(), GetParam().erases);
}

INSTANTIATE_TEST_SUITE_P(Flags, FlagTest,
                         ::testing::Values(FlagCase{true, true, true}, FlagCase{false, true, false},
                                           FlagCase{true, false, false}, FlagCase{false, false, false}));

TEST_F(EraseTest, SwitchingInputOnMidPressStartsAFreshStrokeWhereTheFingerIs) {
    makeLayer(nullptr, {8, 8}, 0.2f);
    surface->inputEnabled = false;
    press({-3, 0});
    moveTo({-1, 0});
    surface->SetInputEnabled(true);
    moveTo({0, 0});
    moveTo({1, 0});
    release({1, 0});
    const CoverageMask& m = layer->mask();
    // Nothing before the switch, no line joined back to where the press began.
    EXPECT_FALSE(m.erased(m.width() / 8, m.height() / 2));
    EXPECT_FALSE(m.erased(3 * m.width() / 8 - 8, m.height() / 2));
    EXPECT_TRUE(m.erased(m.width() / 2, m.height() / 2));
    EXPECT_TRUE(m.erased(9 * m.width() / 16, m.height() / 2));
}

TEST_F(EraseTest, AClosedPlayerGateStopsAStrokeAndReopeningStartsAFreshOne) {
    makeLayer(nullptr, {8, 8}, 0.2f);
    bool open = true;
    EraseSurface::setPlayerInputGate([&open] { return open; });
    press({-3, 0});
    moveTo({-2.5f, 0});
    open = false;  // the game halts while the finger is down
    const float halted = layer->progress();
    moveTo({-1, 0});
    moveTo({0, 0});
    EXPECT_FLOAT_EQ(layer->progress(), halted);
    open = true;
    moveTo({1, 0});
    moveTo({2, 0});
    release({2, 0});
    EraseSurface::setPlayerInputGate({});
    const CoverageMask& m = layer->mask();
    EXPECT_TRUE(m.erased(m.width() / 8, m.height() / 2));       // before the halt
    EXPECT_FALSE(m.erased(3 * m.width() / 8, m.height() / 2));  // while halted
    EXPECT_TRUE(m.erased(5 * m.width() / 8, m.height() / 2));   // after it
}

TEST_F(EraseTest, AHiddenLayerIsNotRubbed) {
    makeLayer(nullptr, {4, 4}, 0.3f);
    auto* host = world.createObject("host");
    auto* detached = host->addComponent<EraseSurface>();  // drives a layer on another object
    detached->layer = layer;
    obj->setActive(false);
    swipe({-1.5f, 0}, {1.5f, 0}, 4);
    EXPECT_FLOAT_EQ(layer->progress(), 0.0f);
}

TEST_F(EraseTest, ASurfaceFindsTheLayerOnItsObjectOrBelow) {
    auto* parent = world.createObject("parent");
    parent->setActive(false);
    auto* child = world.createObject("card", &parent->transform());
    child->addComponent<SpriteRenderer>()->sprite = world.assets().sprite("square");
    auto* card = child->addComponent<EraseLayer>();
    auto* manager = parent->addComponent<EraseSurface>();
    parent->setActive(true);
    EXPECT_EQ(manager->layer, card);
    manager->FillInstantly();
    EXPECT_FLOAT_EQ(manager->progress(), 1.0f);
}

TEST_F(EraseTest, ListenersCanBeRemovedAndAddedFromInsideAReport) {
    makeLayer(nullptr, {4, 4});
    std::vector<std::string> calls;
    int second = 0;
    const int first = surface->addProgressListener([&](float) {
        calls.push_back("first");
        surface->removeProgressListener(second);
        surface->addProgressListener([&](float) { calls.push_back("late"); });
    });
    second = surface->addProgressListener([&](float) { calls.push_back("second"); });
    surface->FillInstantly();
    world.step(kDt);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    surface->removeProgressListener(first);
    surface->ClearInstantly();
    world.step(kDt);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
}

// ---- geometry --------------------------------------------------------------------------------

struct PoseCase {
    const char* name;
    float rotation;
    Vec2 scale;
    bool flipX, flipY;
    Vec2 pivot;
};

struct PoseTest : EraseTest, ::testing::WithParamInterface<PoseCase> {};

// A dab at the world point where the draw list shows a cell erases that cell of the mask, so the
// backend draws the hole where the finger was.
TEST_P(PoseTest, ADabErasesTheCellDrawnUnderTheFinger) {
    const PoseCase& c = GetParam();
    Sprite s = Sprite::solid("pic", 200, 100, {1, 1, 1, 1});
    s.pivot = c.pivot;
    world.assets().addSprite(s);
    makeLayer(world.assets().sprite("pic"), {4, 2}, 0.05f);
    obj->transform().setPosition({0.7f, -1.2f, 0});
    obj->transform().setLocalEulerAngles({0, 0, c.rotation});
    const Vec3 sc = obj->transform().localScale();
    obj->transform().setLocalScale({sc.x * c.scale.x, sc.y * c.scale.y, 1});
    renderer->flipX = c.flipX;
    renderer->flipY = c.flipY;
    const CoverageMask& m = layer->mask();
    const int cx = m.width() / 5, cy = m.height() / 4;  // off-centre, so any mirroring shows
    surface->strokeTo(cellCentreWorld(cx, cy));
    surface->endStroke();
    EXPECT_TRUE(m.erased(cx, cy));
    EXPECT_FALSE(m.erased(m.width() - 1 - cx, cy));
    EXPECT_FALSE(m.erased(cx, m.height() - 1 - cy));
    // The brush is round in the world: the cells it erased lie within its radius of the dab.
    const Vec2 at = cellCentreWorld(cx, cy);
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (m.erased(x, y)) {
                EXPECT_LE(distance(cellCentreWorld(x, y), at), 0.05f + 1e-3f) << x << "," << y;
            }
}

INSTANTIATE_TEST_SUITE_P(Poses, PoseTest,
                         ::testing::Values(PoseCase{"Plain", 0, {1, 1}, false, false, {0.5f, 0.5f}},
                                           PoseCase{"Rotated", 90, {1, 1}, false, false, {0.5f, 0.5f}},
                                           PoseCase{"RotatedOdd", 33, {1.5f, 1.5f}, false, false, {0.5f, 0.5f}},
                                           PoseCase{"Stretched", 0, {2, 0.5f}, false, false, {0.5f, 0.5f}},
                                           PoseCase{"FlippedX", 0, {1, 1}, true, false, {0.5f, 0.5f}},
                                           PoseCase{"FlippedBoth", 45, {1, 1}, true, true, {0.5f, 0.5f}},
                                           PoseCase{"CornerPivot", 20, {1, 1}, false, true, {0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EraseTest, TheMaskHasFixedResolutionOnTheLongSideAndSquareCells) {
    world.assets().addSprite(Sprite::solid("wide", 300, 100, {1, 1, 1, 1}));
    makeLayer(world.assets().sprite("wide"), {6, 2}, 0.3f, 400);
    EXPECT_EQ(layer->mask().width(), 400);
    EXPECT_EQ(layer->mask().height(), 133);
    // Out of range resolutions are brought into 256..512.
    auto* o = world.createObject("tiny");
    o->setActive(false);
    o->addComponent<SpriteRenderer>()->sprite = world.assets().sprite("square");
    auto* l = o->addComponent<EraseLayer>();
    l->maskResolution = 16;
    o->setActive(true);
    EXPECT_EQ(l->mask().width(), 256);
}

// ---- tools -----------------------------------------------------------------------------------

// A tool of its own object; the tests hold it and carry it, as a drag component would.
struct ToolTest : EraseTest {
    GameObject* toolObj = nullptr;
    EraseTool* tool = nullptr;

    void makeTool(Vec2 workingEnd, Transform* parent = nullptr) {
        toolObj = world.createObject("razor", parent);
        tool = toolObj->addComponent<EraseTool>();
        tool->workingEnd = workingEnd;
        surface->tools = {tool};
    }
    // The tool held and carried from a to b over `frames` frames, the finger on it all along.
    void carry(Vec2 a, Vec2 b, int frames) {
        toolObj->transform().setPosition({a.x, a.y, 0});
        tool->setHeld(true);
        press(a);
        for (int i = 1; i <= frames; ++i) {
            const Vec2 p = a + (b - a) * (static_cast<float>(i) / frames);
            toolObj->transform().setPosition({p.x, p.y, 0});
            moveTo(p);
        }
        tool->setHeld(false);
        release(b);
    }
    bool erasedAt(Vec2 world) {
        const Vec2 c = layer->mapping().toCell(world);
        const CoverageMask& m = layer->mask();
        const int x = static_cast<int>(std::floor(c.x)), y = static_cast<int>(std::floor(c.y));
        EXPECT_TRUE(x >= 0 && y >= 0 && x < m.width() && y < m.height())
            << world.x << "," << world.y << " is off the layer";
        return x >= 0 && y >= 0 && x < m.width() && y < m.height() && m.erased(x, y);
    }
};

struct ToolPoseCase {
    const char* name;
    float rotation;
    float scale;
    float parentScale;
    Vec2 workingEnd;
    Vec2 offset;  // where the working end lies from the tool's position, worked out by hand (off
                  // the carrying direction, so its path and the finger's part)
};

struct ToolPoseTest : ToolTest, ::testing::WithParamInterface<ToolPoseCase> {};

// The stroke runs under the working end, turned, grown and carried with the tool; under the
// finger holding the tool nothing is erased.
TEST_P(ToolPoseTest, TheStrokeRunsUnderTheWorkingEndNotUnderTheFinger) {
    const ToolPoseCase& c = GetParam();
    makeLayer(nullptr, {8, 8}, 0.2f);
    auto* parent = world.createObject("hand");
    parent->transform().setLocalScale({c.parentScale, c.parentScale, 1});
    makeTool(c.workingEnd, &parent->transform());
    toolObj->transform().setLocalEulerAngles({0, 0, c.rotation});
    toolObj->transform().setLocalScale({c.scale, c.scale, 1});
    toolObj->transform().setPosition({-3, -1, 0});
    const Vec2 end = tool->workingEndWorld();
    EXPECT_NEAR(end.x, -3 + c.offset.x, 1e-4f);
    EXPECT_NEAR(end.y, -1 + c.offset.y, 1e-4f);

    carry({-3, -1}, {1.5f, -1}, 12);
    for (float x = -2.8f; x <= 1.3f; x += 0.1f) {
        EXPECT_TRUE(erasedAt(Vec2{x, -1} + c.offset)) << "under the working end at x " << x;
        EXPECT_FALSE(erasedAt({x, -1})) << "under the finger at x " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Poses, ToolPoseTest,
                         ::testing::Values(ToolPoseCase{"Upright", 0, 1, 1, {0, 1}, {0, 1}},
                                           ToolPoseCase{"Turned", 90, 1, 1, {1, 1}, {-1, 1}},
                                           ToolPoseCase{"TurnedAndGrown", -90, 1.5f, 1, {0.5f, 1}, {1.5f, -0.75f}},
                                           ToolPoseCase{"InAScaledParent", 0, 1, 2, {0, -0.75f}, {0, -1.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolTest, ABareFingerRubsNothingOnALayerWorkedWithATool) {
    makeLayer(nullptr, {4, 4}, 0.3f);
    makeTool({0, 1});
    toolObj->transform().setPosition({0, -3, 0});
    swipe({-1.5f, 0}, {1.5f, 0}, 6);
    EXPECT_FLOAT_EQ(layer->progress(), 0.0f);
    EXPECT_TRUE(reports.empty());
    // Held but carried nowhere: one dab under the working end, nothing under the finger.
    tool->setHeld(true);
    toolObj->transform().setPosition({0, -1, 0});
    swipe({-1.5f, 0}, {1.5f, 0}, 6);
    tool->setHeld(false);
    world.step(kDt);
    EXPECT_TRUE(erasedAt({0, 0}));
    EXPECT_FALSE(erasedAt({-1.2f, 0}));
    EXPECT_FALSE(erasedAt({1.2f, 0}));
}

// A fast carry keeps the stamp spacing (no gap), letting go ends the stroke, and a tool carried
// while not held erases nothing more.
TEST_F(ToolTest, AToolStrokeKeepsItsSpacingAndEndsWhenLetGo) {
    makeLayer(nullptr, {8, 8}, 0.15f);
    makeTool({0, 0.5f});
    carry({-3.5f, -0.5f}, {3.5f, -0.5f}, 1);  // the whole width in one frame
    const CoverageMask& m = layer->mask();
    for (float x = -3.4f; x <= 3.4f; x += 0.05f) EXPECT_TRUE(erasedAt({x, 0})) << x;
    const float done = layer->progress();
    toolObj->transform().setPosition({0, 2, 0});
    world.step(kDt);
    toolObj->transform().setPosition({2, 2, 0});
    world.step(kDt);
    EXPECT_FLOAT_EQ(layer->progress(), done);
    EXPECT_FALSE(m.erased(m.width() / 2, m.height() / 8));
}

TEST_F(ToolTest, AHiddenOrDestroyedToolStrokesNothing) {
    makeLayer(nullptr, {4, 4}, 0.3f);
    makeTool({0, 0});
    toolObj->setActive(false);
    tool->setHeld(true);  // whatever drags it says so, but it is not there to work
    carry({-1.5f, 0}, {1.5f, 0}, 4);
    EXPECT_FLOAT_EQ(layer->progress(), 0.0f);
    // Destroyed while held: the surface no longer reaches it, and the finger still rubs nothing.
    toolObj->setActive(true);
    tool->setHeld(true);
    world.destroy(toolObj);
    world.step(kDt);  // its last frame: a dab where it lay
    const float before = layer->progress();
    swipe({-1.5f, 1}, {1.5f, 1}, 4);
    EXPECT_FLOAT_EQ(layer->progress(), before);
}

TEST_F(ToolTest, AClosedPlayerGateStopsAToolStrokeAndReopeningStartsAFreshOne) {
    makeLayer(nullptr, {8, 8}, 0.2f);
    makeTool({0, 1});
    bool open = true;
    EraseSurface::setPlayerInputGate([&open] { return open; });
    tool->setHeld(true);
    for (float x : {-3.0f, -2.5f}) {
        toolObj->transform().setPosition({x, -1, 0});
        world.step(kDt);
    }
    open = false;
    for (float x : {-1.0f, 0.0f}) {
        toolObj->transform().setPosition({x, -1, 0});
        world.step(kDt);
    }
    open = true;
    for (float x : {1.0f, 2.0f}) {
        toolObj->transform().setPosition({x, -1, 0});
        world.step(kDt);
    }
    tool->setHeld(false);
    world.step(kDt);
    EraseSurface::setPlayerInputGate({});
    EXPECT_TRUE(erasedAt({-2.75f, 0}));  // before the halt
    EXPECT_FALSE(erasedAt({-0.5f, 0}));  // while halted, and no line joined across it
    EXPECT_TRUE(erasedAt({1.5f, 0}));    // after it
}

// ---- drawing ---------------------------------------------------------------------------------

TEST_F(EraseTest, TheDrawListCarriesTheMaskAndWhatChangedOncePerFrame) {
    makeLayer(nullptr, {4, 4}, 0.3f);
    DrawList list;
    buildDrawList(world, list);
    ASSERT_EQ(list.worldCount, 1u);
    const DrawItem first = list.items[0];
    EXPECT_EQ(first.mask, layer->mask().cells());
    EXPECT_EQ(first.maskWidth, 256);
    EXPECT_EQ(first.maskHeight, 256);
    EXPECT_EQ(first.maskRevision, 1u);  // the whole fresh mask
    EXPECT_EQ(first.maskDirty[2] - first.maskDirty[0], 256);

    world.step(kDt);
    buildDrawList(world, list);
    EXPECT_EQ(list.items[0].maskRevision, 1u);  // nothing changed

    surface->strokeTo({1, 1});  // upper right quarter of the picture
    surface->endStroke();
    world.step(kDt);
    buildDrawList(world, list);
    const DrawItem after = list.items[0];
    EXPECT_EQ(after.maskRevision, 2u);
    const int x0 = after.maskDirty[0], y0 = after.maskDirty[1], x1 = after.maskDirty[2], y1 = after.maskDirty[3];
    EXPECT_GE(x0, 128);
    EXPECT_LE(y1, 128);
    EXPECT_LE(x1 - x0, 2 * 0.3f * 64 + 2);
    EXPECT_GT(x1 - x0, 0);
    EXPECT_GT(y1 - y0, 0);
    // A second build in the same frame (a screenshot) sees the same hand-over.
    buildDrawList(world, list);
    EXPECT_EQ(list.items[0].maskRevision, 2u);
    EXPECT_EQ(list.items[0].maskDirty[0], x0);

    // Plain sprites carry no mask.
    auto* plain = world.createObject("plain");
    plain->addComponent<SpriteRenderer>();
    buildDrawList(world, list);
    for (const auto& item : list.items)
        if (item.source != renderer) {
            EXPECT_EQ(item.mask, nullptr);
        }
}

// ---- a scene under a scripted finger -----------------------------------------------------------

TEST(EraseSceneTest, TheFixtureSceneIsRubbedCleanByItsScript) {
    registerEngineTypes();
    const std::string fixtures = std::string(SPOTLESS_SOURCE_DIR) + "/tests/fixtures";
    ScenarioOptions options;
    options.world.assetsRoot = fixtures;
    options.world.temporaryStore = true;
    ScenarioRunner runner(options);
    runner.launch();
    std::ifstream sceneFile(fixtures + "/scenes/EraseRub.json");
    runner.world().scenes().loadNow(nlohmann::json::parse(sceneFile), "scenes/EraseRub.json");
    auto* layer = runner.world().findById("dirt")->getComponent<EraseLayer>();
    auto* surface = runner.world().findById("dirt")->getComponent<EraseSurface>();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(surface, nullptr);
    EXPECT_FLOAT_EQ(surface->brushRadius, 0.45f);
    std::vector<float> reports;
    surface->addProgressListener([&](float p) { reports.push_back(p); });

    const ScenarioResult r = runner.run(ScenarioScript::load(fixtures + "/scenarios/EraseRub.json"));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_FALSE(reports.empty());
    EXPECT_FLOAT_EQ(reports.back(), 1.0f);
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i], reports[i - 1]);
    // The circle's transparent corners were never rubbed and never counted.
    EXPECT_FALSE(layer->mask().erased(0, 0));
}

}  // namespace
