// What the desktop renderer puts on an offscreen picture: where things land through the
// letterbox, drawing order, colour and alpha, rotation, scale and flips, image fills, labels,
// particles, controls, toasts and erase layers.
#include "engine/render/render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "backends/common/fill_shape.hpp"
#include "backends/common/letterbox.hpp"
#include "backends/sdl/offscreen.hpp"
#include "backends/sdl/renderer.hpp"
#include "backends/sdl/window.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/canvas_order.hpp"
#include "engine/input/gui.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/particles.hpp"
#include "engine/platform/host.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"

using namespace engine;
using backends::Letterbox;
using backends::sdl::OffscreenTarget;
using backends::sdl::Renderer;
using backends::sdl::Rgba8;

namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kWhite{1, 1, 1, 1};

// Compares the three colour channels one by one and leaves alpha out, so a caller learns only what
// colour ended up on the picture. The default tolerance of 3 absorbs rounding: half intensity is
// 127.5, which may be stored as 127 or 128.
bool near(Rgba8 p, int r, int g, int b, int tol = 3) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

std::string show(Rgba8 p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

// Google Test builds a new fixture object for each test, so each starts with its own empty world.
// The member world is constructed before SetUp runs; the engine types are registered after that
// but before the test body adds its first component.
struct RenderTest : ::testing::Test {
    World world{WorldOptions{.temporaryStore = true}};

    void SetUp() override { registerEngineTypes(); }

    // A square sprite (1x1 world units at scale 1) at `pos`.
    SpriteRenderer* square(Vec2 pos, Color color, int order = 0, Vec3 scale = {1, 1, 1}, float degrees = 0) {
        GameObject* o = world.createObject("square");
        o->transform().setPosition({pos.x, pos.y, 0});
        o->transform().setLocalScale(scale);
        o->transform().setLocalEulerAngles({0, 0, degrees});
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = world.assets().sprite("square");
        r->color = color;
        r->sortingOrder = order;
        return r;
    }

    // An image on a fresh canvas: `size` canvas units centred at `center`.
    Image* image(Vec2 center, Vec2 size, Color color) {
        // Each call makes a canvas of its own, so a test can reach one image's canvas through the
        // parent transform and change its sorting order without touching other images.
        GameObject* canvas = world.createObject("canvas");
        canvas->addComponent<Canvas>();
        GameObject* o = world.createObject("image", &canvas->transform());
        auto* rt = o->addComponent<RectTransform>();
        // With both anchors on the canvas's bottom-left corner the position is measured from
        // there, y upwards. Because the anchors coincide, sizeDelta is the size itself and not a
        // margin added to a stretched rectangle.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        auto* img = o->addComponent<Image>();
        img->color = color;
        return img;
    }

    // Draws the fixture's world as it stands, without stepping it. A test that depends on
    // component updates, input or timers has to call world.step first.
    void draw(OffscreenTarget& target, Renderer& renderer) { renderer.drawFrame(world); }
};

// ---- letterbox --------------------------------------------------------------------------------

struct FitCase {
    // The window size, followed by the box expected inside it: its left and top edges, width and
    // height, all in output pixels.
    int w, h;
    float x, y, bw, bh;
};

// The smaller of the two possible scales decides the box, and what is left over is split evenly
// between the two sides. For 1920x1080 the height decides: 1080 * 9 / 16 = 607.5 wide, with (1920
// - 607.5) / 2 = 656.25 on either side.
TEST(LetterboxTest, FitsTheLargestCentred9By16Box) {
    const FitCase cases[] = {
        {540, 960, 0, 0, 540, 960},     // exact
        {800, 960, 130, 0, 540, 960},   // wide: bars left and right
        {540, 1200, 0, 120, 540, 960},  // tall: bars above and below
        {1080, 1920, 0, 0, 1080, 1920}, {1920, 1080, 656.25f, 0, 607.5f, 1080},
    };
    for (const FitCase& c : cases) {
        const Letterbox b = Letterbox::fit(c.w, c.h);
        EXPECT_NEAR(b.x, c.x, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(b.y, c.y, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(b.w, c.bw, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(b.h, c.bh, 0.01) << c.w << "x" << c.h;
    }
}

TEST(LetterboxTest, InputMappingIsTheInverseOfDrawingOnEveryScreenShape) {
    // A click where a world point is drawn lands on that world point, whatever the window's and
    // the logical screen's shapes.
    const Vec2 screens[] = {{1080, 1920}, {1080, 2400}, {1440, 1920}};
    // Each output is tried with each screen, nine pairs in all. Only the first pair has the same
    // shape on both sides, so a mapping that forgets the bars or mixes up the two scales fails on
    // the others.
    const int outputs[][2] = {{540, 960}, {800, 960}, {540, 1300}};
    for (Vec2 screen : screens) {
        Camera cam;
        cam.setScreenSize(screen);
        for (const auto& out : outputs) {
            const Letterbox b = Letterbox::fit(out[0], out[1]);
            const Vec2 world{2, 3};
            const Vec2 px = b.worldToOutput(cam, world);
            // The 10 is the depth handed to screenToWorld. Only x and y of the result are
            // compared, so the depth it comes back with does not matter here.
            const Vec3 back = cam.screenToWorld(b.outputToLogical(cam, px), 10);
            EXPECT_NEAR(back.x, world.x, 1e-3) << screen.x << "x" << screen.y << " on " << out[0] << "x" << out[1];
            EXPECT_NEAR(back.y, world.y, 1e-3) << screen.x << "x" << screen.y << " on " << out[0] << "x" << out[1];
            // The same round trip started from the output side. On the 800 wide window x = 17 lies
            // in the 130 px left bar, and on the 1300 tall one y = 33 lies in the 170 px top bar,
            // so the mapping must run on past the picture's edge instead of clamping to it.
            EXPECT_NEAR(b.logicalToOutput(cam, b.outputToLogical(cam, {17, 33})).x, 17, 1e-3);
        }
    }
}

TEST_F(RenderTest, AKnownWorldPointLandsWhereTheLetterboxPutsIt) {
    OffscreenTarget target(800, 960);  // wider than 9:16: 130 px bars left and right
    Renderer renderer(target.renderer());
    // A blue background keeps the view distinguishable from the black bars. With a black one, the
    // probes at x = 60 and x = 135 would read the same and could not tell where the box begins.
    world.camera().backgroundColor = {0, 0, 0.5f, 1};
    square({2, 3}, kRed, 0, {0.2f, 0.2f, 1});
    draw(target, renderer);
    // x = 130 + (2 / 4.5 + 1) / 2 * 540 = 520, y = (1 - 3 / 8) / 2 * 960 = 300.
    EXPECT_TRUE(near(target.pixel(520, 300), 255, 0, 0)) << show(target.pixel(520, 300));
    // 0.2 units at 60 px a unit is 12 px, so the square reaches 6 px from its centre and 10 px is
    // clear of it. The background's 0.5 blue becomes 127.5, hence 128.
    EXPECT_TRUE(near(target.pixel(520 + 10, 300), 0, 0, 128)) << "the square is 12 px wide";
    EXPECT_TRUE(near(target.pixel(60, 480), 0, 0, 0)) << "bars stay black: " << show(target.pixel(60, 480));
    EXPECT_TRUE(near(target.pixel(740, 480), 0, 0, 0));
    // Five pixels inside the box, whose left edge is at x = 130. It pins that edge down from the
    // inside, as the probe at x = 60 does from the outside.
    EXPECT_TRUE(near(target.pixel(135, 480), 0, 0, 128)) << "the view has the camera's background";
}

TEST_F(RenderTest, TheCanvasFillsTheLetterboxedView) {
    OffscreenTarget target(540, 1200);  // bars above and below (120 px each)
    Renderer renderer(target.renderer());
    // Two canvas units make one output pixel here, so the 100 unit image covers x 490 to 540 and y
    // 120 to 170. The probes below sit inside it, on the bar above it, and diagonally past its
    // inner corner.
    image({1080 - 50, 1920 - 50}, {100, 100}, kRed);  // the canvas's top-right corner
    draw(target, renderer);
    EXPECT_TRUE(near(target.pixel(540 - 10, 120 + 10), 255, 0, 0)) << show(target.pixel(530, 130));
    EXPECT_TRUE(near(target.pixel(540 - 10, 110), 0, 0, 0)) << "nothing on the bar above";
    EXPECT_TRUE(near(target.pixel(540 - 60, 120 + 60), 0, 0, 0)) << "the image is 50 px on this output";
}

// The screen grows beyond 1080x1920 only along the axis that has bars, at the picture's own scale.
// For 540x1170 the scale is 1080 / 540 = 2, giving 1170 * 2 = 2340 high. A window without width
// falls back to the plain 1080x1920 instead of dividing by zero.
TEST(LetterboxTest, TheLogicalScreenTakesTheOutputsShape) {
    struct Case {
        int w, h;
        Vec2 screen;
    } cases[] = {
        {540, 960, {1080, 1920}},   // 9:16: the picture is the screen
        {540, 1170, {1080, 2340}},  // 19.5:9: 210 logical pixels of bar above and below
        {800, 960, {1600, 1920}},   // wider: bars left and right
        {0, 960, {1080, 1920}},     // nothing to fit
    };
    for (const Case& c : cases) {
        const Vec2 got = Letterbox::logicalScreen(c.w, c.h);
        EXPECT_NEAR(got.x, c.screen.x, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(got.y, c.screen.y, 0.01) << c.w << "x" << c.h;
    }
    // A click on the bar below the picture lands below the canvas, where a banner there lies.
    Camera cam;
    // The camera must have the window's logical size before a click is converted, because both
    // outputToLogical and screenToCanvas take the screen size from it.
    Letterbox::fitCamera(cam, 540, 1170);
    const Letterbox b = Letterbox::fit(540, 1170);
    World w{WorldOptions{.temporaryStore = true}};
    const Vec2 canvas = w.ui().screenToCanvas(b.outputToLogical(cam, {270, 1170 - 20}), cam.screenSize());
    EXPECT_NEAR(canvas.x, 540, 0.5);
    // The click is at output y 1150 and the picture ends at 105 + 960 = 1065, so it is 85 px, or
    // 170 canvas units, below the canvas's zero line. That is the same as 40 units above the
    // window's bottom edge at -210.
    EXPECT_NEAR(canvas.y, -210 + 40, 0.5);
}

// Canvases of the ad bands reach into the bars; the game's are cut at the picture's edge.
TEST_F(RenderTest, AdCanvasesAreDrawnInTheBarsAndTheGamesAreCut) {
    OffscreenTarget target(540, 1170);  // 105 px bars above and below
    Renderer renderer(target.renderer());
    // Both images get the same height and size, and differ only in x, colour and their canvas's
    // sorting order. The order is therefore the one thing that can decide whether an image shows
    // in the bar.
    auto below = [&](int order, Color color, float x) {
        Image* img = image({x, -100}, {100, 100}, color);  // canvas y -150..-50: in the bottom bar
        img->gameObject().transform().parent()->gameObject().getComponent<Canvas>()->sortingOrder = order;
    };
    below(canvas_order::kScene, kRed, 200);
    below(canvas_order::kBanners, kBlue, 800);
    draw(target, renderer);
    // Canvas y -100 is 50 units (25 px) below the picture's bottom edge at 1065.
    EXPECT_TRUE(near(target.pixel(400, 1065 + 25), 0, 0, 255)) << show(target.pixel(400, 1090));
    EXPECT_TRUE(near(target.pixel(100, 1065 + 25), 0, 0, 0)) << "the game's canvas stays in the picture";
}

// ---- order, colour, alpha -------------------------------------------------------------------

TEST_F(RenderTest, HigherSortingOrderIsDrawnOverLowerAtTheOverlap) {
    // The two orders and the colour expected where the squares overlap. The first case is the one
    // creation order would get wrong, and the last shows that negative orders compare by value: -3
    // is drawn over -5.
    struct Case {
        int redOrder, blueOrder;
        bool redOnTop;
    };
    for (const Case c : {Case{1, 2, false}, Case{2, 1, true}, Case{-3, -5, true}}) {
        // A new world for each case, so squares from the case before cannot cover the ones being
        // probed.
        World fresh{WorldOptions{.temporaryStore = true}};
        // Blue is made first, so creation order alone would put red on top.
        auto make = [&](Vec2 p, Color col, int order) {
            GameObject* o = fresh.createObject("s");
            o->transform().setPosition({p.x, p.y, 0});
            auto* r = o->addComponent<SpriteRenderer>();
            r->sprite = fresh.assets().sprite("square");
            r->color = col;
            r->sortingOrder = order;
        };
        // Blue spans world x 0 to 1 and red -0.5 to 0.5, so they share 0 to 0.5, which is output x
        // 270 to 300. The overlap probe at 285 is in the middle of that strip, and the other two
        // each touch one square.
        make({0.5f, 0}, kBlue, c.blueOrder);
        make({0, 0}, kRed, c.redOrder);
        OffscreenTarget target(540, 960);
        Renderer renderer(target.renderer());
        renderer.drawFrame(fresh);
        const Rgba8 overlap = target.pixel(270 + 15, 480);   // world x 0.25: both squares
        const Rgba8 redOnly = target.pixel(270 - 20, 480);   // world x -0.33
        const Rgba8 blueOnly = target.pixel(270 + 50, 480);  // world x 0.83
        EXPECT_TRUE(near(overlap, c.redOnTop ? 255 : 0, 0, c.redOnTop ? 0 : 255))
            << "orders red " << c.redOrder << " blue " << c.blueOrder << ": " << show(overlap);
        EXPECT_TRUE(near(redOnly, 255, 0, 0)) << show(redOnly);
        EXPECT_TRUE(near(blueOnly, 0, 0, 255)) << show(blueOnly);
    }
}

TEST_F(RenderTest, AlphaBlendsOverWhatIsBelow) {
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    // Three units wide, so it covers rows 390 to 570. The squares at y = 3 and y = -3 are centred
    // on rows 300 and 660, clear of it, and blend with the black background alone.
    square({0, 0}, kRed, 0, {3, 3, 1});
    square({0, 0}, {1, 1, 1, 0.5f}, 1);
    square({0, 3}, {1, 1, 1, 0.25f}, 1);  // over the black background
    square({0, -3}, {0, 1, 0, 0}, 1);     // fully transparent: nothing at all
    draw(target, renderer);
    // Half white over red: red stays at 255, while green and blue rise to 0.5 * 255 = 127.5. A
    // quarter white over black gives 63.75 in each channel, the 64 checked next.
    EXPECT_TRUE(near(target.pixel(270, 480), 255, 128, 128)) << show(target.pixel(270, 480));
    EXPECT_TRUE(near(target.pixel(270, 300), 64, 64, 64)) << show(target.pixel(270, 300));
    EXPECT_TRUE(near(target.pixel(270, 660), 0, 0, 0)) << show(target.pixel(270, 660));
}

TEST_F(RenderTest, SpritePixelsAreTintedByTheRendererColour) {
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    Sprite half = Sprite::solid("half", 2, 1, {1, 1, 1, 1});
    half.pixelsPerUnit = 1;  // 2x1 world units
    // Pixels are four bytes in the order red, green, blue, alpha, so byte 4 + 3 is the alpha of
    // the second pixel. Its colour bytes stay white, so if alpha were ignored the probe on the
    // right would see green.
    half.rgba[4 + 3] = 0;    // the right pixel is transparent
    Sprite* s = world.assets().addSprite(half);
    GameObject* o = world.createObject("half");
    auto* r = o->addComponent<SpriteRenderer>();
    r->sprite = s;
    r->color = {0, 1, 0, 1};
    draw(target, renderer);
    // The sprite is 120 px wide, 60 px for each source pixel, and the probes sit 30 px from the
    // middle, at the centre of each half. That is as far as possible from the seam, where
    // smoothing could mix the two.
    EXPECT_TRUE(near(target.pixel(270 - 30, 480), 0, 255, 0, 10)) << show(target.pixel(240, 480));
    EXPECT_TRUE(near(target.pixel(270 + 30, 480), 0, 0, 0, 10)) << show(target.pixel(300, 480));
}

// ---- transform ------------------------------------------------------------------------------

TEST_F(RenderTest, RotationAndScaleShapeTheSprite) {
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    // 2 x 0.5 units, turned a quarter: 0.5 wide and 2 tall.
    square({0, 0}, kRed, 0, {2, 0.5f, 1}, 90);
    draw(target, renderer);
    const Letterbox b = renderer.letterbox();
    // Probes are given in world units and go through the renderer's own letterbox, so the checks
    // below can be read against the sprite's size without working out pixels.
    const auto at = [&](float x, float y) {
        const Vec2 p = b.worldToOutput(world.camera(), {x, y});
        return target.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // After the quarter turn the sprite reaches 1 unit up and down and 0.25 to the sides. The
    // probes at 0.85 on the two axes would swap results if the turn were skipped, and 0.2 stays
    // just inside the narrow side.
    EXPECT_TRUE(near(at(0, 0.85f), 255, 0, 0)) << "tall after the turn";
    EXPECT_TRUE(near(at(0, -0.85f), 255, 0, 0));
    EXPECT_TRUE(near(at(0.85f, 0), 0, 0, 0)) << "no longer wide";
    EXPECT_TRUE(near(at(0.2f, 0), 255, 0, 0));
}

TEST_F(RenderTest, RotatedByFortyFiveDegreesIsADiamond) {
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    square({0, 0}, kRed, 0, {2, 2, 1}, 45);
    draw(target, renderer);
    // Tips at 1.41 units along the axes, the unrotated corner (0.9, 0.9) empty.
    EXPECT_TRUE(near(target.pixel(270 + 78, 480), 255, 0, 0)) << "x tip at 1.3 units";
    EXPECT_TRUE(near(target.pixel(270, 480 - 78), 255, 0, 0)) << "y tip";
    EXPECT_TRUE(near(target.pixel(270 + 54, 480 - 54), 0, 0, 0)) << "corner of the unturned square";
}

TEST_F(RenderTest, FlipsNegativeScalesAndTurnsMirrorThePicture) {
    // A 2x1 unit picture: red on the left, blue on the right.
    Sprite lr = Sprite::solid("lr", 40, 20, {1, 0, 0, 1});
    lr.pixelsPerUnit = 20;
    // Repaints the right half, columns 20 to 39, by moving the full value from the red byte to the
    // blue one. Green and alpha are left as solid() made them.
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) {
            lr.rgba[(y * 40 + x) * 4 + 0] = 0;
            lr.rgba[(y * 40 + x) * 4 + 2] = 255;
        }
    Sprite* s = world.assets().addSprite(lr);
    GameObject* o = world.createObject("lr");
    auto* r = o->addComponent<SpriteRenderer>();
    r->sprite = s;
    struct Case {
        bool flipX, flipY;
        float scaleX, degrees;
        Vec2 probe;  // world point
        bool red;
    };
    // A flip mirrors the picture in its own axes, then the scale applies, then the turn. For scale
    // -1 and 90 degrees, the red point at (-0.5, 0) is mirrored to (0.5, 0) and turned to (0,
    // 0.5), so red is expected above the centre. The probe of the last case is (-0.5, 0) turned by
    // 30 degrees.
    const Case cases[] = {
        {false, false, 1, 0, {-0.5f, 0}, true},
        {true, false, 1, 0, {-0.5f, 0}, false},
        {false, false, -1, 0, {-0.5f, 0}, false},  // mirrored by the scale
        {true, false, -1, 0, {-0.5f, 0}, true},    // both: back to normal
        {false, true, 1, 0, {-0.5f, 0}, true},     // a vertical flip keeps left and right
        {false, false, 1, 180, {-0.5f, 0}, false},
        {false, false, 1, 90, {0, -0.5f}, true},  // turned: the left end points down
        {true, false, 1, 90, {0, -0.5f}, false},
        {false, true, 1, 90, {0, -0.5f}, true},
        {false, false, 1, 270, {0, 0.5f}, true},
        {false, false, -1, 90, {0, 0.5f}, true},
        {true, false, 1, 30, {-0.43f, -0.25f}, false},
    };
    // One object is posed again for each case, and all four settings are written each time, so
    // nothing carries over from the case before. The target and renderer are new as well, which
    // keeps each picture free of earlier textures.
    for (const Case& c : cases) {
        r->flipX = c.flipX;
        r->flipY = c.flipY;
        o->transform().setLocalScale({c.scaleX, 1, 1});
        o->transform().setLocalEulerAngles({0, 0, c.degrees});
        OffscreenTarget target(540, 960);
        Renderer renderer(target.renderer());
        draw(target, renderer);
        const Vec2 px = renderer.letterbox().worldToOutput(world.camera(), c.probe);
        const Rgba8 p = target.pixel(static_cast<int>(px.x), static_cast<int>(px.y));
        EXPECT_TRUE(c.red ? near(p, 255, 0, 0, 10) : near(p, 0, 0, 255, 10))
            << "flipX " << c.flipX << " flipY " << c.flipY << " scale " << c.scaleX << " turn " << c.degrees << ": "
            << show(p);
    }
}

// ---- fills ----------------------------------------------------------------------------------

bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // The sign of each cross product tells on which side of an edge the point lies. The point is
    // inside when no two signs oppose each other, which holds for either winding. Values within
    // 1e-6 of zero count as neither side, so a point on an edge is inside.
    const auto cross = [](Vec2 o, Vec2 u, Vec2 v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
    const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    const bool neg = d1 < -1e-6f || d2 < -1e-6f || d3 < -1e-6f;
    const bool pos = d1 > 1e-6f || d2 > 1e-6f || d3 > 1e-6f;
    return !(neg && pos);
}

// Checks the drawn outline against fillCovers, which answers for a single point, over 240
// combinations of method, origin, amount and direction. If only one of the two is changed, the two
// disagree on what a fill covers and this test fails.
TEST(FillShapeTest, PolygonAgreesWithFillCoversAwayFromItsEdges) {
    const FillMethod methods[] = {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial90,
                                  FillMethod::Radial180, FillMethod::Radial360};
    const float amounts[] = {0.1f, 0.3f, 0.5f, 0.62f, 0.8f, 0.97f};
    for (FillMethod m : methods)
        for (int origin = 0; origin < 4; ++origin)
            for (float amount : amounts)
                for (bool cw : {true, false}) {
                    Vec2 poly[backends::kMaxFillPoints];
                    const int n = backends::fillPolygon(ImageType::Filled, m, origin, amount, cw, poly);
                    // The amounts lie strictly between 0 and 1, so the shape must have an area and
                    // needs at least three corners. The assertion stops the test before corners
                    // that were never written are read.
                    ASSERT_GE(n, 3);
                    int mismatches = 0;
                    // Samples run from 1/40 to 39/40, so none lies on the border of the unit
                    // square, where either answer could be right.
                    for (int i = 1; i < 40; ++i)
                        for (int j = 1; j < 40; ++j) {
                            const Vec2 uv{i / 40.0f, j / 40.0f};
                            const bool want = fillCovers(m, origin, amount, cw, uv);
                            // Points next to the fill's edge may go either way.
                            bool edge = false;
                            // Looks 0.01 to each of the four sides. If fillCovers changes its
                            // answer at one of them, the fill's edge is that close and the sample
                            // is left out.
                            for (Vec2 d : {Vec2{0.01f, 0}, Vec2{-0.01f, 0}, Vec2{0, 0.01f}, Vec2{0, -0.01f}})
                                edge |= fillCovers(m, origin, amount, cw, uv + d) != want;
                            if (edge) continue;
                            bool got = false;
                            // Reads the polygon as a fan around its first point: five corners give
                            // the triangles 0-1-2, 0-2-3 and 0-3-4. fillPolygon must therefore put
                            // first a corner that sees the whole shape, which matters for a radial
                            // fill past half, as that is not convex.
                            for (int k = 1; k + 1 < n && !got; ++k) got = inTriangle(uv, poly[0], poly[k], poly[k + 1]);
                            if (got != want) ++mismatches;
                        }
                    EXPECT_EQ(mismatches, 0) << EnumNames<FillMethod>::names[static_cast<int>(m)] << " origin "
                                             << origin << " amount " << amount << (cw ? " cw" : " ccw");
                }
}

TEST(FillShapeTest, EmptyAndFullFills) {
    Vec2 poly[backends::kMaxFillPoints];
    // A return value of 0 means there is nothing to draw. Amounts outside 0 to 1 act like the
    // nearest end: -2 is empty, and 1.5 is the full rectangle with its four corners.
    EXPECT_EQ(backends::fillPolygon(ImageType::Filled, FillMethod::Radial360, 0, 0, true, poly), 0);
    EXPECT_EQ(backends::fillPolygon(ImageType::Filled, FillMethod::Horizontal, 0, -2, true, poly), 0);
    EXPECT_EQ(backends::fillPolygon(ImageType::Filled, FillMethod::Radial90, 1, 1.5f, true, poly), 4);
    EXPECT_EQ(backends::fillPolygon(ImageType::Simple, FillMethod::Radial90, 1, 0, true, poly), 4)
        << "a simple image ignores its fill amount";
}

TEST_F(RenderTest, HorizontalAndRadialFillsShowOnlyTheirPart) {
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    // 400x400 canvas units = 200x200 px; left image centred at output (150, 300), right at (390, 300).
    Image* h = image({300, 1320}, {400, 400}, kRed);
    h->type = ImageType::Filled;
    h->fillMethod = FillMethod::Horizontal;
    h->fillOrigin = 0;
    h->fillAmount = 0.5f;
    Image* r = image({780, 1320}, {400, 400}, kBlue);
    r->type = ImageType::Filled;
    r->fillMethod = FillMethod::Radial360;
    r->fillOrigin = 2;  // from the top
    // A quarter turn, clockwise from the top, sweeps exactly the top-right quadrant. The three
    // probes are 50 px from the centre in different quadrants, so a wrong origin or direction
    // lights one that should be dark.
    r->fillAmount = 0.25f;
    r->fillClockwise = true;
    // The method and origin stay at their defaults, because with an amount of 0 the image must
    // vanish whichever way it would have been filled.
    Image* none = image({540, 600}, {400, 400}, kRed);
    none->type = ImageType::Filled;
    none->fillAmount = 0;
    draw(target, renderer);
    EXPECT_TRUE(near(target.pixel(150 - 60, 300), 255, 0, 0)) << "left half shown";
    EXPECT_TRUE(near(target.pixel(150 + 60, 300), 0, 0, 0)) << "right half hidden";
    EXPECT_TRUE(near(target.pixel(390 + 50, 300 - 50), 0, 0, 255)) << "top-right quarter shown";
    EXPECT_TRUE(near(target.pixel(390 - 50, 300 - 50), 0, 0, 0)) << "top-left hidden";
    EXPECT_TRUE(near(target.pixel(390 + 50, 300 + 50), 0, 0, 0)) << "bottom-right hidden";
    EXPECT_TRUE(near(target.pixel(270, 660), 0, 0, 0)) << "an empty fill draws nothing";
}

// ---- labels, particles, controls, toasts ------------------------------------------------------

// Pixels in a rectangle brighter than `level` on every channel.
int brightPixels(const OffscreenTarget& t, int x0, int y0, int x1, int y1, int level = 180) {
    // The rectangle includes x0 and y0 but not x1 and y1, so neighbouring rectangles do not count
    // a pixel twice. All three channels must pass the level, which leaves strongly coloured areas
    // out and counts only near-white ink.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgba8 p = t.pixel(x, y);
            if (p.r > level && p.g > level && p.b > level) ++n;
        }
    return n;
}

TEST_F(RenderTest, TextLabelsAreDrawnInsideTheirRectangle) {
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    // An assertion and not an expectation, because without a font there are no glyphs and each
    // check below would fail for the same reason.
    ASSERT_TRUE(renderer.hasFont()) << "DejaVu Sans (fonts-dejavu-core) is needed for labels";
    GameObject* canvas = world.createObject("canvas");
    canvas->addComponent<Canvas>();
    GameObject* o = world.createObject("label", &canvas->transform());
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {540, 960};
    rt->sizeDelta = {600, 200};  // output: x 120..420, y 430..530
    auto* text = o->addComponent<Text>();
    text->text = "Spotless";
    text->fontSize = 80;
    text->color = kWhite;
    draw(target, renderer);
    EXPECT_GT(brightPixels(target, 120, 430, 420, 530), 200) << "glyphs inside the label";
    // The label's box is rows 430 to 530, and these two checks leave 10 px free on either side so
    // that a glyph's soft edge does not count as a spill.
    EXPECT_EQ(brightPixels(target, 0, 0, 540, 420), 0) << "nothing above it";
    EXPECT_EQ(brightPixels(target, 0, 540, 540, 960), 0) << "nothing below it";

    // Scaled by its transform (a pulse), the label is stretched, not laid out again.
    const auto inkWidth = [&] {
        int lo = 540, hi = -1;
        // Measures the distance between the leftmost and rightmost bright columns. The rows 380 to
        // 579 leave room for the enlarged label, which at 1.5 times 100 px covers about 405 to
        // 555. With no ink at all the result is negative, not zero.
        for (int y = 380; y < 580; ++y)
            for (int x = 0; x < 540; ++x) {
                const Rgba8 p = target.pixel(x, y);
                if (p.r > 180 && p.g > 180 && p.b > 180) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
        return hi - lo;
    };
    const int width = inkWidth();
    // The counter keeps running across frames, so it is saved after the first draw and compared
    // after the second. If it stays the same, the enlarged label came from the text picture
    // already held.
    const uint64_t rasterised = renderer.stats().textRasterised;
    o->transform().setLocalScale({1.5f, 1.5f, 1});
    draw(target, renderer);
    EXPECT_EQ(renderer.stats().textRasterised, rasterised);
    EXPECT_NEAR(inkWidth(), width * 1.5, width * 0.1) << "the glyphs grow with the scale";
    // Back to normal size first, or the left-aligned text would start outside the columns counted
    // below.
    o->transform().setLocalScale({1, 1, 1});

    // Left alignment moves the glyphs to the left edge.
    text->alignment = TextAlign::Left;
    draw(target, renderer);
    EXPECT_GT(brightPixels(target, 120, 430, 200, 530), 50);
    EXPECT_EQ(brightPixels(target, 360, 430, 540, 530), 0);
}

TEST_F(RenderTest, ParticlesAreDrawnInTheWorldPass) {
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    GameObject* o = world.createObject("burst");
    // The system is activated only after all its fields are set, so the step that follows sees the
    // complete settings and not the defaults.
    o->setActive(false);
    auto* ps = o->addComponent<ParticleSystem>();
    ps->burstCount = 5;
    // Without speed the five particles stay stacked on the object at the origin, and without
    // fading they keep full red. The centre pixel is then predictable whatever directions the
    // burst picks.
    ps->startSpeed = 0;
    ps->startSize = 1;
    ps->lifetime = 5;
    ps->fadeOut = false;
    ps->color = kRed;
    o->setActive(true);
    world.step(1.0 / 60.0);
    ASSERT_FALSE(ps->particles().empty());
    draw(target, renderer);
    EXPECT_TRUE(near(target.pixel(270, 480), 255, 0, 0)) << show(target.pixel(270, 480));
    // A particle is 60 px wide, so its circle has a radius of 30. The point 29 px across and 29 px
    // down is inside the bounding square but about 41 px from the centre, so only a round picture
    // leaves it empty.
    EXPECT_TRUE(near(target.pixel(270 + 29, 480 + 29), 0, 0, 0)) << "the circle sprite's corner stays clear";
}

struct GuiButton : Component {
    // The rectangle is x, y, width and height in logical pixels from the top left. At half size it
    // covers output x 50 to 200 and y 50 to 110, which is where the probes at 45, 55 and 205 come
    // from.
    void onGui() override { world().gui().button({100, 100, 300, 120}, "Go"); }
};

TEST_F(RenderTest, ImmediateModeControlsAreDrawnInLogicalScreenPixels) {
    OffscreenTarget target(540, 960);  // half the 1080x1920 logical screen
    Renderer renderer(target.renderer());
    world.createObject("gui")->addComponent<GuiButton>();
    // The step calls onGui, which records the button as an item, and drawFrame draws the recorded
    // items afterwards. Without this step the list would be empty and there would be nothing to
    // see.
    world.step(1.0 / 60.0);
    ASSERT_EQ(world.gui().items().size(), 1u);
    draw(target, renderer);
    const Rgba8 inside = target.pixel(55, 55);  // logical (110, 110)
    EXPECT_GT(inside.r, 20) << show(inside);
    EXPECT_TRUE(near(target.pixel(45, 55), 0, 0, 0)) << "left of the control";
    EXPECT_TRUE(near(target.pixel(205, 55), 0, 0, 0)) << "right of it";
}

TEST_F(RenderTest, ToastsShowNearTheBottomUntilTheyExpire) {
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    world.host().showToast("Sorry, No Internet Connection!", false);
    world.step(1.0 / 60.0);
    draw(target, renderer);
    EXPECT_GT(brightPixels(target, 0, 700, 540, 860), 50) << "the toast's text";
    EXPECT_EQ(brightPixels(target, 0, 0, 540, 600), 0);
    // 180 steps of a sixtieth of a second make 3 seconds of world time, a full second past the
    // expiry, so rounding in the accumulated time cannot leave the toast up.
    for (int i = 0; i < 60 * 3; ++i) world.step(1.0 / 60.0);  // past the short toast's 2 s
    draw(target, renderer);
    EXPECT_EQ(brightPixels(target, 0, 700, 540, 860), 0);
}

// ---- erase layers ---------------------------------------------------------------------------

struct EraseRenderTest : RenderTest {
    // Both pointers stay null until makeLayer runs. Tests that build a layer by hand set only
    // `dirt` and stamp the layer directly, so `surface` must not be used there.
    EraseSurface* surface = nullptr;
    SpriteRenderer* dirt = nullptr;

    void makeLayer() {
        GameObject* o = world.createObject("dirt");
        // Kept inactive while the parts are put together, so the layer and the surface come to
        // life on an object that already has its sprite, colour, scale and brush size.
        o->setActive(false);
        dirt = o->addComponent<SpriteRenderer>();
        dirt->sprite = world.assets().sprite("square");
        dirt->color = {0.6f, 0.4f, 0.2f, 1};
        o->transform().setLocalScale({4, 4, 1});
        o->addComponent<EraseLayer>();
        surface = o->addComponent<EraseSurface>();
        surface->brushRadius = 0.4f;
        o->setActive(true);
    }
    // Taps once at a world point, going through the camera and the input like a real touch. Press
    // and release each get a step of their own, so two taps in a row are separate touches and do
    // not rub the stretch between them. The world moves on by two steps.
    void rubAt(Vec2 p) {
        const Vec2 s = world.camera().worldToScreen({p.x, p.y, 0});
        world.input().feedPointer(true, s);
        world.step(1.0 / 60.0);
        world.input().feedPointer(false, s);
        world.step(1.0 / 60.0);
    }
};

TEST_F(EraseRenderTest, RubbedPlacesShowWhatIsBehindTheLayer) {
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    makeLayer();
    world.step(1.0 / 60.0);
    draw(target, renderer);
    // The layer's colour 0.6, 0.4, 0.2 in bytes is 153, 102, 51. Checked before the rub, so that
    // black afterwards can only mean the layer was cleared there.
    ASSERT_TRUE(near(target.pixel(270, 480), 153, 102, 51)) << show(target.pixel(270, 480));
    rubAt({0, 0});
    ASSERT_GT(surface->progress(), 0);
    draw(target, renderer);
    EXPECT_TRUE(near(target.pixel(270, 480), 0, 0, 0)) << "cleared where rubbed: " << show(target.pixel(270, 480));
    // 90 px is 1.5 units each way, so this point is about 2.1 units from the rub, far beyond the
    // 0.4 brush, yet still inside the layer, which reaches 2 units from its centre.
    EXPECT_TRUE(near(target.pixel(270 + 90, 480 - 90), 153, 102, 51)) << "still dirty elsewhere";
}

TEST_F(EraseRenderTest, OnlyTheChangedRectangleIsUploadedAgain) {
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    makeLayer();
    world.step(1.0 / 60.0);
    draw(target, renderer);
    // The counter only grows, so each later figure is a difference from a saved value. What the
    // first frame uploads is the baseline for the partial update.
    const uint64_t full = renderer.stats().uploadedPixels;
    ASSERT_GE(full, 100u * 100u) << "the first frame uploads the whole layer";
    rubAt({1, 1});
    draw(target, renderer);
    const uint64_t partial = renderer.stats().uploadedPixels - full;
    EXPECT_GT(partial, 0u);
    EXPECT_LT(partial, 100u * 100u / 4) << "a brush of a tenth of the layer re-uploads a small part";
    // Nothing changed: nothing uploaded.
    const uint64_t before = renderer.stats().uploadedPixels;
    world.step(1.0 / 60.0);
    draw(target, renderer);
    EXPECT_EQ(renderer.stats().uploadedPixels, before);
    // A rub while frames went undrawn: the picture is still complete (a full upload).
    rubAt({-1, -1});
    // No frame is drawn between these two rubs, so the renderer has to catch up with two changes
    // at once. If it applied only the latest changed rectangle, the first place would still look
    // dirty.
    rubAt({-1, 1});
    draw(target, renderer);
    const Letterbox b = renderer.letterbox();
    // The point (1, 1) was rubbed and drawn earlier. It is checked again because the later upload
    // must not bring its dirt back.
    for (Vec2 p : {Vec2{-1, -1}, Vec2{-1, 1}, Vec2{1, 1}}) {
        const Vec2 px = b.worldToOutput(world.camera(), p);
        EXPECT_TRUE(near(target.pixel(static_cast<int>(px.x), static_cast<int>(px.y)), 0, 0, 0))
            << "rubbed at " << p.x << ", " << p.y;
    }
}

// A mask coarser than the picture (1024 pixels, 256 cells: four pixels a cell) drawn 1:1: the
// edge of a rubbed place is a ramp across the cell, not a hard step of whole cells.
TEST_F(EraseRenderTest, AnErasedEdgeOfACoarseMaskIsARampNotAStep) {
    OffscreenTarget target(1080, 1920);  // 120 pixels per world unit
    Renderer renderer(target.renderer());
    Sprite big = Sprite::solid("bigDirt", 1024, 1024, {1, 1, 1, 1});
    big.pixelsPerUnit = 120;
    GameObject* o = world.createObject("dirt");
    o->setActive(false);
    dirt = o->addComponent<SpriteRenderer>();
    dirt->sprite = world.assets().addSprite(big);
    auto* layer = o->addComponent<EraseLayer>();
    // Set before the object is activated, so that the mask is made at this size. The width is
    // asserted below because the expected ramp is worked out from it.
    layer->maskResolution = 256;
    o->setActive(true);
    world.step(1.0 / 60.0);
    ASSERT_EQ(layer->mask().width(), 256);
    // A disc 1.5 world units across in the middle.
    ASSERT_TRUE(layer->stampWorld(layer->mapping(), {0, 0}, 1.5f, EraseMode::Erase));
    world.step(1.0 / 60.0);
    draw(target, renderer);
    // Along the middle row, from the cleared centre out to the dirty white: the pixels that are
    // neither. A step has none; the stamp's soft edge (kSoftEdgeCells cells of about four pixels)
    // read bilinearly is a ramp a little wider than that.
    int between = 0;
    bool sawClear = false, sawDirty = false;
    // Walks 300 px, or 2.5 world units, to the right from the centre. That is long enough to leave
    // the cleared disc and reach untouched dirt, and the sprite itself goes on past it to 512 px.
    for (int x = 540; x < 540 + 300; ++x) {
        const Rgba8 p = target.pixel(x, 960);
        if (p.r < 20)
            sawClear = true;
        else if (p.r > 235)
            sawDirty = true;
        else
            ++between;
    }
    // Both ends must have been seen. Otherwise the count could come from a scan that never crossed
    // the edge, and the bounds below would say nothing.
    ASSERT_TRUE(sawClear && sawDirty);
    const int cellPx = 1024 / 256;
    // One mask cell covers 1024 / 256 = 4 pixels. The ramp may be as narrow as the soft edge less
    // 2 px, or as wide as the soft edge plus one cell and 2 px, which leaves a window of 8 px
    // between the bounds.
    EXPECT_GE(between, static_cast<int>(CoverageMask::kSoftEdgeCells * cellPx) - 2) << "a hard edge";
    EXPECT_LE(between, static_cast<int>((CoverageMask::kSoftEdgeCells + 1) * cellPx) + 2)
        << "the edge is blurred wider than its soft edge and one cell";
}

}  // namespace

// ---- unchanged frames -------------------------------------------------------------------------

TEST_F(EraseRenderTest, TheFrameSignatureChangesExactlyWhenThePictureWould) {
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    // The square, the image and the dirt layer are placed apart from each other, so each change
    // below alters something that is visible and not covered.
    SpriteRenderer* sq = square({-2, 3}, kRed);
    Image* img = image({540, 300}, {200, 100}, kBlue);
    makeLayer();
    world.step(1.0 / 60.0);
    // The draw list is built anew on each call, so a change made directly to the world shows up at
    // once, with no step in between.
    const auto signature = [&] { return renderer.frameSignature(world, buildDrawList(world)); };
    const uint64_t still = signature();
    world.step(1.0 / 60.0);
    EXPECT_EQ(signature(), still) << "a step that changes nothing keeps the picture";

    // What to change and how to put it back. The undo has to restore the exact starting value,
    // because the signature is then compared with the first one and any leftover would also spoil
    // the changes that follow.
    struct Change {
        const char* what;
        std::function<void()> apply, undo;
    };
    const std::vector<Change> changes = {
        {"a sprite moved",
         [&] {
             sq->transform().setPosition({-2, 3.01f, 0});
         },
         [&] {
             sq->transform().setPosition({-2, 3, 0});
         }},
        {"a tint", [&] { sq->color.a = 0.5f; }, [&] { sq->color.a = 1; }},
        {"an image fill", [&] { img->fillAmount = 0.5f; }, [&] { img->fillAmount = 1; }},
        {"the camera", [&] { world.camera().position.x = 0.1f; }, [&] { world.camera().position.x = 0; }},
        {"the background", [&] { world.camera().backgroundColor.g = 0.5f; },
         [&] { world.camera().backgroundColor.g = 0; }},
        {"hidden", [&] { sq->gameObject().setActive(false); }, [&] { sq->gameObject().setActive(true); }},
    };
    for (const Change& c : changes) {
        c.apply();
        EXPECT_NE(signature(), still) << c.what;
        c.undo();
        EXPECT_EQ(signature(), still) << c.what << " undone";
    }
    rubAt({0, 0});
    ASSERT_GT(surface->progress(), 0);
    EXPECT_NE(signature(), still) << "a rubbed erase layer";
    // The rub cannot be undone, so a new reference is taken here. The first signature would differ
    // anyway and could no longer show what the toast adds.
    const uint64_t rubbed = signature();
    world.host().showToast("Saved", false);
    world.step(1.0 / 60.0);
    EXPECT_NE(signature(), rubbed) << "a toast";
}

// ---- texture memory -------------------------------------------------------------------------

namespace {

// A picture with a different colour at every pixel, so a copy drawn a pixel off shows.
Sprite gradient(const std::string& name, int size, float pixelsPerUnit) {
    Sprite s = Sprite::solid(name, size, size, kWhite);
    s.pixelsPerUnit = pixelsPerUnit;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &s.rgba[(static_cast<size_t>(y) * size + x) * 4];
            // Red and green rise slowly: at size 512 the first three columns all have red 0. Blue
            // takes the lowest bits of x xor y, which change with each single step across or down,
            // so neighbouring pixels still differ.
            p[0] = static_cast<uint8_t>(x * 255 / size);
            p[1] = static_cast<uint8_t>(y * 255 / size);
            p[2] = static_cast<uint8_t>((x ^ y) & 255);
        }
    return s;
}

// The same world drawn once by a renderer that holds nothing yet.
std::vector<uint8_t> freshPicture(World& world, int w, int h) {
    // The target is declared first and so destroyed last, after the renderer that draws through
    // it. The world is not stepped here, so the picture shows the same moment as the frame it is
    // compared with.
    OffscreenTarget target(w, h);
    Renderer renderer(target.renderer());
    renderer.drawFrame(world);
    return target.rgba();
}

}  // namespace

TEST_F(RenderTest, APictureDrawnOnlyScaledKeepsOnlyItsCopyAndLooksTheSame) {
    constexpr int kSize = 512;  // 60 output pixels a unit at 540x960: drawn at 307 pixels
    OffscreenTarget target(540, 960);
    Renderer renderer(target.renderer());
    GameObject* o = world.createObject("picture");
    // The offsets are 7.8 and 16.2 output pixels, not whole numbers, so a copy that was rounded to
    // another place or size shows up in the exact comparison below.
    o->transform().setPosition({0.13f, -0.27f, 0});
    auto* r = o->addComponent<SpriteRenderer>();
    r->sprite = world.assets().addSprite(gradient("picture", kSize, 100));
    world.step(1.0 / 60.0);
    // 512 * 512 * 4 = 1,048,576 bytes. A copy of about 308 by 308 pixels takes some 380,000, which
    // fits under half of that, while the full-size texture does not fit even by itself.
    const size_t full = static_cast<size_t>(kSize) * kSize * 4;
    // The first frame has to make the scaled copy and the later ones can draw from it. Comparing
    // whole pictures byte for byte, without a tolerance, shows that both ways give the same
    // result.
    for (int frame = 0; frame < 3; ++frame) {
        renderer.drawFrame(world);
        EXPECT_LT(renderer.textureBytes(), full / 2) << "frame " << frame << ": the full-size picture is still held";
        EXPECT_EQ(target.rgba(), freshPicture(world, 540, 960)) << "frame " << frame;
    }
    // Drawn at another size, turned or moved by a fraction: the same as a fresh renderer draws it.
    struct Case {
        const char* what;
        Vec3 scale;
        float degrees;
        Vec2 pos;
    };
    // One renderer goes through all the poses in turn, so a copy made for one pose is still around
    // when the next is drawn. The last case returns to the first pose and would show a copy left
    // over from the steps between.
    for (const Case& c :
         {Case{"scaled", {1.3f, 1.3f, 1}, 0, {0.13f, -0.27f}}, Case{"mirrored", {-1, 1, 1}, 0, {0.13f, -0.27f}},
          Case{"turned", {1, 1, 1}, 30, {0.13f, -0.27f}}, Case{"moved", {1, 1, 1}, 0, {0.5f, 1.04f}},
          Case{"back", {1, 1, 1}, 0, {0.13f, -0.27f}}}) {
        o->transform().setLocalScale(c.scale);
        o->transform().setLocalEulerAngles({0, 0, c.degrees});
        o->transform().setPosition({c.pos.x, c.pos.y, 0});
        world.step(1.0 / 60.0);
        renderer.drawFrame(world);
        EXPECT_EQ(target.rgba(), freshPicture(world, 540, 960)) << c.what;
    }
    // A new picture in the sprite: drawn anew, not from the copy of the old one.
    r->sprite->rgba.assign(r->sprite->rgba.size(), 200);
    // The revision is what marks the pixels as changed. Code that edits a sprite's bytes in place
    // has to raise it, or a renderer may go on showing the texture it already holds.
    ++r->sprite->revision;
    world.step(1.0 / 60.0);
    renderer.drawFrame(world);
    EXPECT_EQ(target.rgba(), freshPicture(world, 540, 960)) << "a new revision";
}

TEST_F(RenderTest, ALargePictureNoLongerDrawnIsReleasedBeforeTheNextFrame) {
    // 120 output pixels a unit at 1080x1920 and 120 pixels a unit in the sprite: drawn 1:1, so
    // each is held whole.
    OffscreenTarget target(1080, 1920);
    Renderer renderer(target.renderer());
    constexpr int kSize = 600;
    const size_t picture = static_cast<size_t>(kSize) * kSize * 4;
    std::vector<GameObject*> rooms;
    for (const char* name : {"dirtyRoom", "cleanRoom"}) {
        GameObject* o = world.createObject(name);
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = world.assets().addSprite(gradient(name, kSize, 120));
        rooms.push_back(o);
    }
    rooms[1]->setActive(false);
    world.step(1.0 / 60.0);
    renderer.drawFrame(world);
    ASSERT_GE(renderer.textureBytes(), picture);
    // Swaps the rooms between two frames. The next frame needs the second picture while the first
    // is still held, and the first has to be gone by the time that frame is finished.
    rooms[0]->setActive(false);
    rooms[1]->setActive(true);
    world.step(1.0 / 60.0);
    renderer.drawFrame(world);
    EXPECT_GE(renderer.textureBytes(), picture);
    // One picture is 600 * 600 * 4 = 1,440,000 bytes. At least one must be held, since the clean
    // room is on screen, and less than two shows that the other was let go.
    EXPECT_LT(renderer.textureBytes(), 2 * picture) << "the dirty room is held beside the clean one";
    EXPECT_EQ(target.rgba(), freshPicture(world, 1080, 1920));
    // Shown again, it is drawn again.
    rooms[0]->setActive(true);
    rooms[1]->setActive(false);
    world.step(1.0 / 60.0);
    renderer.drawFrame(world);
    EXPECT_EQ(target.rgba(), freshPicture(world, 1080, 1920));
}

TEST_F(RenderTest, ASmallPictureGoesWithItsSceneButOutlivesBeingHiddenInIt) {
    // Drawn 1:1 (60 output pixels a unit at 540x960), so the texture is the picture's size.
    constexpr int kSize = 64;
    const size_t picture = static_cast<size_t>(kSize) * kSize * 4;
    struct Case {
        const char* what;
        bool switchScene;
        bool kept;
    };
    // In both cases the badge is drawn once and then no longer shown. What differs is whether its
    // scene still exists, and that alone decides if the 16,384 byte texture is kept.
    for (const Case& c : {Case{"hidden in the scene", false, true}, Case{"its scene unloaded", true, false}}) {
        SCOPED_TRACE(c.what);
        World w;
        OffscreenTarget target(540, 960);
        Renderer renderer(target.renderer());
        GameObject* o = w.createObject("badge");
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = w.assets().addSprite(gradient("badge", kSize, 60));
        w.step(1.0 / 60.0);
        renderer.drawFrame(w);
        ASSERT_GE(renderer.textureBytes(), picture);
        // Loading the empty scene removes the badge together with the old scene, so `o` and `r`
        // must not be used after this branch.
        if (c.switchScene)
            w.scenes().loadNowFromText(R"({"name": "Next", "objects": []})", "scenes/Next.json");
        else
            o->setActive(false);
        w.step(1.0 / 60.0);
        renderer.drawFrame(w);
        if (c.kept)
            EXPECT_GE(renderer.textureBytes(), picture) << "a small picture waits out the eviction's age";
        else
            EXPECT_EQ(renderer.textureBytes(), 0u) << "the scene before's picture is still held";
        EXPECT_EQ(target.rgba(), freshPicture(w, 540, 960));
    }
}

TEST_F(EraseRenderTest, ALayerErasedEverywhereHoldsNoTextureAndShowsAgainWhenRestored) {
    OffscreenTarget target(1080, 1920);
    Renderer renderer(target.renderer());
    GameObject* o = world.createObject("paint");
    o->setActive(false);
    dirt = o->addComponent<SpriteRenderer>();
    dirt->sprite = world.assets().addSprite(gradient("paint", 600, 120));
    auto* layer = o->addComponent<EraseLayer>();
    o->setActive(true);
    world.step(1.0 / 60.0);
    renderer.drawFrame(world);
    ASSERT_GE(renderer.textureBytes(), 600u * 600u * 4) << "a covered layer is drawn";
    // Despite its name this erases the whole layer, as the assertion on the mask confirms. The
    // sprite stays active, so the renderer has to notice from the mask that there is nothing left
    // to draw.
    layer->FillInstantly();
    ASSERT_TRUE(layer->mask().allErased());
    world.step(1.0 / 60.0);
    renderer.drawFrame(world);
    EXPECT_LT(renderer.textureBytes(), 600u * 600u * 4) << "a layer that shows nothing keeps its texture";
    EXPECT_EQ(target.rgba(), freshPicture(world, 1080, 1920));
    // Painted back in one place: drawn whole again (the partial update has nothing to start from).
    ASSERT_TRUE(layer->stampWorld(layer->mapping(), {0.5f, 0.5f}, 1.0f, EraseMode::Restore));
    world.step(1.0 / 60.0);
    renderer.drawFrame(world);
    EXPECT_EQ(target.rgba(), freshPicture(world, 1080, 1920)) << "restored";
    const Letterbox b = renderer.letterbox();
    const Vec2 px = b.worldToOutput(world.camera(), {0.5f, 0.5f});
    // The spot maps to column 300 + 60 = 360 of the picture, where the gradient's red is 360 * 255
    // / 600 = 153. Red above 0 therefore means that paint is back and not the black background.
    EXPECT_GT(target.pixel(static_cast<int>(px.x), static_cast<int>(px.y)).r, 0) << "the restored paint shows";
}

TEST_F(EraseRenderTest, UpdatesFromTheAlphaAloneMatchAWholeComposeOfAPicture) {
    OffscreenTarget target(1080, 1920);
    Renderer renderer(target.renderer());
    GameObject* o = world.createObject("dirt");
    o->setActive(false);
    dirt = o->addComponent<SpriteRenderer>();
    Sprite picture = gradient("dirtPicture", 600, 120);
    // Gives the picture alpha values from 128 to 254 that change from pixel to pixel, so no pixel
    // is fully opaque or empty. The mask has to be combined with the picture's own alpha; an
    // update that wrote the mask value alone would differ from the fresh picture.
    for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = static_cast<uint8_t>(128 + i % 127);
    dirt->sprite = world.assets().addSprite(picture);
    auto* layer = o->addComponent<EraseLayer>();
    o->setActive(true);
    world.step(1.0 / 60.0);
    renderer.drawFrame(world);
    const uint64_t first = renderer.stats().uploadedPixels;
    // The third stroke restores paint partly inside the place the first one cleared. It checks
    // that erased pixels get their original alpha back, which requires the picture's own values to
    // be still at hand.
    const struct {
        Vec2 at;
        EraseMode mode;
    } strokes[] = {{{0, 0}, EraseMode::Erase}, {{1, 1}, EraseMode::Erase}, {{0.3f, 0.2f}, EraseMode::Restore}};
    for (const auto& s : strokes) {
        ASSERT_TRUE(layer->stampWorld(layer->mapping(), s.at, 0.8f, s.mode));
        world.step(1.0 / 60.0);
        renderer.drawFrame(world);
        EXPECT_EQ(target.rgba(), freshPicture(world, 1080, 1920)) << s.at.x << ", " << s.at.y;
    }
    // Three whole uploads would be 1,080,000 pixels, and the limit is half of that. Two strokes
    // that each sent the whole 360,000 pixel picture would already exceed it.
    EXPECT_LT(renderer.stats().uploadedPixels - first, 3u * 600u * 600u / 2) << "the strokes were partial updates";
}

TEST(PresentPathTest, SoftwareGlIsRecognisedAndTheSettingWins) {
    EXPECT_TRUE(backends::sdl::softwareGlName("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(backends::sdl::softwareGlName("Mesa Softpipe"));
    EXPECT_TRUE(backends::sdl::softwareGlName("Software Rasterizer"));
    EXPECT_FALSE(backends::sdl::softwareGlName("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    EXPECT_FALSE(backends::sdl::softwareGlName("NVIDIA GeForce RTX 3060/PCIe/SSE2"));
    EXPECT_FALSE(backends::sdl::softwareGlName(""));
    using backends::sdl::choosePresentPath;
    using backends::sdl::PresentPath;
    // A null setting leaves the choice to the second argument: true picks the accelerated path and
    // false the software one. A setting that names a path is followed even when that argument says
    // otherwise, as the last two checks show in both directions.
    EXPECT_EQ(choosePresentPath(nullptr, true), PresentPath::Accelerated);
    EXPECT_EQ(choosePresentPath(nullptr, false), PresentPath::Software);
    EXPECT_EQ(choosePresentPath("", true), PresentPath::Accelerated);
    EXPECT_EQ(choosePresentPath("software", true), PresentPath::Software);
    EXPECT_EQ(choosePresentPath("accelerated", false), PresentPath::Accelerated);
}
