// The software renderer draws a frame again only where it differs from the last one. Its
// picture must be the one a whole redraw makes, pixel for pixel, whatever moves; and a frame in
// which little moves must draw little.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "backends/common/dirty_region.hpp"
#include "backends/sdl/offscreen.hpp"
#include "backends/sdl/renderer.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/particles.hpp"
#include "engine/platform/host.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/assets.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"

using namespace engine;
using backends::DirtyRegion;
using backends::PixelRect;
using backends::sdl::OffscreenTarget;
using backends::sdl::Renderer;

namespace {

constexpr double kDt = 1.0 / 60.0;

// A gradient with a soft round edge, so blending and scaling show in every pixel.
Sprite picture(const std::string& name, int w, int h, float ppu) {
    // The solid sprite supplies the pixel buffer at the right size; the loops then overwrite all
    // four bytes of each pixel.
    Sprite s = Sprite::solid(name, w, h, {1, 1, 1, 1});
    s.pixelsPerUnit = ppu;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &s.rgba[(static_cast<size_t>(y) * w + x) * 4];
            // Red grows with x and green with y, so a pixel fetched from the wrong column or row
            // tends to have another colour. At a width of 64 the last column gets 255 * 63 / 64 =
            // 251.
            p[0] = static_cast<uint8_t>(255 * x / w);
            p[1] = static_cast<uint8_t>(255 * y / h);
            p[2] = 120;
            // Distances are taken from pixel centres and as fractions of each side, so a picture
            // that isn't square gets an ellipse.
            const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Opaque up to 0.4, then falling to clear at 0.5: a distance of 0.45 gives an alpha of
            // about 127. The corners are fully clear.
            p[3] = d > 0.5f ? 0 : (d > 0.4f ? static_cast<uint8_t>(255 * (0.5f - d) / 0.1f) : 255);
        }
    return s;
}

struct PartialRedrawTest : ::testing::Test {
    World world{WorldOptions{.temporaryStore = true}};
    void SetUp() override { registerEngineTypes(); }

    // The renderer is returned so that a test can change its colour, or its object's transform,
    // between frames.
    SpriteRenderer* sprite(Sprite* s, Vec2 pos, int order, Vec3 scale = {1, 1, 1}, float degrees = 0) {
        GameObject* o = world.createObject(s->name);
        o->transform().setPosition({pos.x, pos.y, 0});
        o->transform().setLocalScale(scale);
        o->transform().setLocalEulerAngles({0, 0, degrees});
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = s;
        r->sortingOrder = order;
        return r;
    }
};

// Each case changes one thing a frame; the picture drawn in parts must equal a whole redraw of
// the same frame on another output.
TEST_F(PartialRedrawTest, APictureDrawnInPartsEqualsAWholeRedrawWhateverMoves) {
    // 300x500 pixels at 30 a unit is 10 by 16.7 units, more than the 9 by 16 in view. With the
    // scale of 1.07 each picture pixel covers 2.14 output pixels, so a part sampled from a
    // slightly wrong start would not match the whole.
    Sprite* backdrop = world.assets().addSprite(picture("backdrop", 300, 500, 30));
    Sprite* prop = world.assets().addSprite(picture("prop", 64, 64, 64));
    sprite(backdrop, {0, 0}, 0, {1.07f, 1.07f, 1});
    SpriteRenderer* mover = sprite(prop, {-2, 3}, 2);
    // The props cover separate ways of placing a picture: upright, turned by an odd angle,
    // mirrored by a negative scale, and turned by a quarter.
    SpriteRenderer* spinner = sprite(prop, {2, 3}, 3, {1.5f, 1, 1}, 10);
    SpriteRenderer* mirrored = sprite(prop, {-2, -1}, 4, {-1.3f, 1.2f, 1});
    SpriteRenderer* quarter = sprite(prop, {2, -1}, 5, {1.2f, 0.8f, 1}, 90);
    SpriteRenderer* fader = sprite(prop, {0, 0}, 6, {2, 2, 1});

    GameObject* dirtObj = world.createObject("dirt");
    // The object stays inactive while its components are added and set, and is switched on once
    // sprite, erase layer and brush radius are in place.
    dirtObj->setActive(false);
    dirtObj->transform().setPosition({0, -4, 0});
    dirtObj->transform().setLocalScale({3, 2, 1});
    auto* dirt = dirtObj->addComponent<SpriteRenderer>();
    dirt->sprite = prop;
    dirt->sortingOrder = 7;
    dirtObj->addComponent<EraseLayer>();
    auto* surface = dirtObj->addComponent<EraseSurface>();
    surface->brushRadius = 0.3f;
    dirtObj->setActive(true);

    GameObject* fx = world.createObject("sparkles");
    fx->setActive(false);
    fx->transform().setPosition({1, 5, 0});
    auto* ps = fx->addComponent<ParticleSystem>();
    ps->burstCount = 6;
    // 0.4 seconds is 24 steps, longer than the 11 this test takes.
    ps->lifetime = 0.4f;
    ps->sortingOrder = 8;
    fx->setActive(true);

    GameObject* canvas = world.createObject("canvas");
    canvas->addComponent<Canvas>();
    GameObject* labelObj = world.createObject("label", &canvas->transform());
    auto* rt = labelObj->addComponent<RectTransform>();
    // Anchored to the middle of the canvas's top edge; canvas y grows upwards, so -120 puts the
    // label below that edge, 60 output pixels down.
    rt->anchorMin = rt->anchorMax = {0.5f, 1};
    rt->anchoredPosition = {0, -120};
    rt->sizeDelta = {600, 120};
    auto* text = labelObj->addComponent<Text>();
    text->fontSize = 60;
    text->color = {1, 1, 1, 1};
    GameObject* badgeObj = world.createObject("badge", &canvas->transform());
    auto* brt = badgeObj->addComponent<RectTransform>();
    brt->anchorMin = brt->anchorMax = {0, 0};
    brt->anchoredPosition = {200, 300};
    brt->sizeDelta = {200, 200};
    auto* badge = badgeObj->addComponent<Image>();
    badge->sprite = prop;
    badge->type = ImageType::Filled;
    badge->fillMethod = FillMethod::Radial360;

    // Each entry computes its value from the frame number instead of adding to the last one,
    // because an entry doesn't run on every frame.
    const std::vector<std::function<void(int)>> changes = {
        [&](int f) {
            mover->gameObject().transform().setPosition({-2 + 0.13f * f, 3, 0});
        },
        [&](int f) {
            spinner->gameObject().transform().setLocalEulerAngles({0, 0, 10.0f + 7 * f});
        },
        [&](int f) {
            // The x scale stays negative throughout, so the prop grows wider without ever turning
            // back from its mirrored form.
            mirrored->gameObject().transform().setLocalScale({-1.3f - 0.05f * f, 1.2f, 1});
        },
        [&](int f) {
            quarter->gameObject().transform().setPosition({2, -1 + 0.07f * f, 0});
        },
        [&](int f) {
            // Alpha is 0.64 at frame 4 and 0.1 at frame 10, so the prop stays partly visible and
            // whatever lies under it has to be blended again.
            fader->color = {1, 1, 1, 1 - 0.09f * f};
        },
        [&](int f) {
            // The point is given in world units on the dirt's middle line and converted to the
            // screen position the pointer expects. Frame 5 gives x = -0.2 and frame 10 gives 0.8,
            // both inside the layer, which reaches 1.5 to either side.
            const Vec2 s = world.camera().worldToScreen({-1.2f + 0.2f * f, -4, 0});
            world.input().feedPointer(true, s);
        },
        [&](int f) { text->text = "Level " + std::to_string(f); },
        [&](int f) { badge->fillAmount = 0.1f * f; },
        [&](int f) {
            if (f == 1) world.host().showToast("Saved", false);
        },
        [&](int) {},  // particles move on their own
    };

    OffscreenTarget partial(540, 960), whole(540, 960);
    Renderer inParts(partial.renderer()), everything(whole.renderer());
    world.step(kDt);
    // This draw gives the partial renderer a picture to compare with; a first frame is always
    // drawn whole.
    inParts.drawFrame(world);
    for (int f = 1; f <= 10; ++f) {
        // Frames 1 to 8 run the single entry whose index equals the frame number, so frame 1 turns
        // the spinner to 17 degrees. Frames 9 and 10 run the whole list, which makes several areas
        // change together.
        for (size_t i = 0; i < changes.size(); ++i)
            if (static_cast<int>(i) == f % static_cast<int>(changes.size()) || f > 8) changes[i](f);
        world.step(kDt);
        inParts.drawFrame(world);
        // Needed before each draw, or this renderer would also redraw only the differences and no
        // longer serve as the reference. The world is not stepped between the two draws, so both
        // show the same state.
        everything.redrawAll();
        everything.drawFrame(world);
        // Stops at the first mismatch, since later partial frames are drawn over the same picture
        // and would carry the error along.
        ASSERT_EQ(partial.rgba(), whole.rgba()) << "frame " << f;
    }
    world.input().feedPointer(false, {0, 0});
    // Equal pictures alone would prove little: a renderer that redrew everything each time would
    // pass as well.
    EXPECT_GT(inParts.stats().partialFrames, 0u) << "some frames were drawn in parts";
    EXPECT_EQ(everything.stats().partialFrames, 0u);
}

TEST_F(PartialRedrawTest, AStillFrameDrawsNothingAndASmallMoveDrawsLittle) {
    Sprite* backdrop = world.assets().addSprite(picture("backdrop", 300, 500, 30));
    Sprite* prop = world.assets().addSprite(picture("prop", 64, 64, 64));
    sprite(backdrop, {0, 0}, 0);
    SpriteRenderer* mover = sprite(prop, {0, 0}, 1);
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    world.step(kDt);
    renderer.drawFrame(world);
    // redrawnPixels is a running total, so the checks below subtract what was counted earlier.
    const uint64_t first = renderer.stats().redrawnPixels;
    EXPECT_EQ(first, 540u * 960u) << "the first frame is drawn whole";
    world.step(kDt);
    renderer.drawFrame(world);
    EXPECT_EQ(renderer.stats().redrawnPixels, first) << "nothing changed, nothing drawn";
    // One unit (60 pixels) square moved by a tenth of a unit: its old and new places, a margin.
    mover->gameObject().transform().setPosition({0.1f, 0, 0});
    world.step(kDt);
    renderer.drawFrame(world);
    const uint64_t moved = renderer.stats().redrawnPixels - first;
    EXPECT_GT(moved, 60u * 60u);
    // The move is 6 pixels, so the old and new places together span 66x60. The limit allows fewer
    // than 6 more columns and 8 more rows for the margin.
    EXPECT_LT(moved, 72u * 68u);
    // Asked for: drawn whole again.
    renderer.redrawAll();
    // No step and no change precede this draw; only the request makes it cover all 518400 pixels.
    renderer.drawFrame(world);
    EXPECT_EQ(renderer.stats().redrawnPixels - first - moved, 540u * 960u);
}

TEST_F(PartialRedrawTest, ARubRedrawsAroundTheBrushNotTheWholeLayer) {
    Sprite* backdrop = world.assets().addSprite(picture("backdrop", 300, 500, 30));
    sprite(backdrop, {0, 0}, 0);
    GameObject* o = world.createObject("dirt");
    o->setActive(false);
    o->transform().setLocalScale({4, 4, 1});  // 240 x 240 pixels at 540x960
    auto* dirt = o->addComponent<SpriteRenderer>();
    dirt->sprite = world.assets().sprite("square");
    dirt->color = {0.6f, 0.4f, 0.2f, 1};
    dirt->sortingOrder = 1;
    o->addComponent<EraseLayer>();
    auto* surface = o->addComponent<EraseSurface>();
    surface->brushRadius = 0.3f;  // 18 pixels
    o->setActive(true);
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    world.step(kDt);
    renderer.drawFrame(world);
    const uint64_t before = renderer.stats().redrawnPixels;
    // The point is 30 pixels right of and above the centre, and the layer's edges are 120 away, so
    // the whole brush falls on the layer.
    world.input().feedPointer(true, world.camera().worldToScreen({0.5f, 0.5f, 0}));
    world.step(kDt);
    // Checked before drawing, so that a press that missed the layer is not mistaken for a fault in
    // the redraw.
    ASSERT_GT(surface->progress(), 0) << "the press rubbed";
    renderer.drawFrame(world);
    const uint64_t rubbed = renderer.stats().redrawnPixels - before;
    EXPECT_GT(rubbed, 36u * 36u) << "at least the brush";
    // The brush's box is 36x36 = 1296 pixels and the limit is 14400, a quarter of the layer, which
    // leaves room for a margin but not for a full repaint.
    EXPECT_LT(rubbed, 240u * 240u / 4) << "not the whole layer";
    world.input().feedPointer(false, world.camera().worldToScreen({0.5f, 0.5f, 0}));
}

TEST(DirtyRegionTest, RectanglesThatMeetMergeAndOthersStayApart) {
    struct Case {
        std::vector<PixelRect> added;
        std::vector<PixelRect> want;
    };
    // Rectangles are left, top, right, bottom. Equal left and right edges make one empty, and a
    // shared edge is enough to merge two. The bridge from 8 to 22 meets both of its neighbours, so
    // all three end as one.
    const Case cases[] = {
        {{{0, 0, 10, 10}, {20, 0, 30, 10}}, {{0, 0, 10, 10}, {20, 0, 30, 10}}},
        {{{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},                 // touching
        {{{0, 0, 10, 10}, {5, 5, 15, 15}}, {{0, 0, 15, 15}}},                  // overlapping
        {{{0, 0, 10, 10}, {20, 0, 30, 10}, {8, 0, 22, 4}}, {{0, 0, 30, 10}}},  // a bridge merges all
        {{{0, 0, 10, 10}, {3, 3, 3, 8}}, {{0, 0, 10, 10}}},                    // empty: ignored
    };
    for (const Case& c : cases) {
        DirtyRegion r;
        for (const PixelRect& a : c.added) r.add(a);
        EXPECT_EQ(r.rects(), c.want);
    }
    DirtyRegion many;
    // The loop adds one rectangle more than the limit. Each is 5 wide with a gap of 15 to the
    // next, so none merge by meeting and only the limit can join them.
    for (int i = 0; i <= DirtyRegion::kMaxRects; ++i) many.add({i * 20, 0, i * 20 + 5, 5});
    ASSERT_EQ(many.rects().size(), 1u) << "too many rectangles become their bounds";
    EXPECT_EQ(many.rects()[0], (PixelRect{0, 0, DirtyRegion::kMaxRects * 20 + 5, 5}));
}

TEST(DirtyRegionTest, OnlyCommandsThatDifferAddTheirOldAndNewBoxes) {
    using backends::ShownCommand;
    // Each entry pairs the box a command covers with a signature of what it shows; a difference in
    // either counts as a change.
    const std::vector<ShownCommand> before = {{{0, 0, 10, 10}, 1}, {{50, 50, 60, 60}, 2}, {{90, 0, 99, 9}, 3}};
    std::vector<ShownCommand> now = before;
    DirtyRegion same;
    backends::diffFrames(before, now, same);
    EXPECT_TRUE(same.rects().empty());
    now[1].box = {52, 50, 62, 60};  // moved
    // A command that is gone still adds its old box, because what lay beneath it has to be drawn
    // again.
    now.pop_back();                 // gone
    DirtyRegion changed;
    backends::diffFrames(before, now, changed);
    // The old box from 50 to 60 and the new one from 52 to 62 overlap and merge into 50 to 62. The
    // first command is unchanged and adds nothing.
    EXPECT_EQ(changed.rects(), (std::vector<PixelRect>{{50, 50, 62, 60}, {90, 0, 99, 9}}));
    now = before;
    now[0].signature = 7;  // another picture in the same place
    DirtyRegion repainted;
    backends::diffFrames(before, now, repainted);
    // The old and new boxes are the same here, so they merge into one.
    EXPECT_EQ(repainted.rects(), (std::vector<PixelRect>{{0, 0, 10, 10}}));
}

}  // namespace
