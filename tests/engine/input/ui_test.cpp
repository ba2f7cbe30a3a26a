/*
 * Checks UI layout, screen-to-canvas mapping, hit testing, button clicks and image fill on small
 * scenes built by hand. The fixture's helpers make a canvas and put rectangles under it; the tests
 * then ask for a canvas rect or raycast a canvas point and compare with numbers worked out from a
 * 1080x1920 canvas whose y axis points up. No test here steps the world, so rects and hits must
 * follow a changed position, sibling order or enabled state at the next query. The fill tests need
 * no world at all.
 */
#include "engine/input/ui.hpp"

#include <gtest/gtest.h>

#include "engine/core/reflection.hpp"
#include "engine/core/trace.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "testing/counting_component.hpp"

using namespace engine;

namespace {

struct UiTest : ::testing::Test {
    void SetUp() override {
        // GoogleTest builds a new fixture, and so a new world, for each test, but the type
        // registry is a shared instance. Registration has to come before the test body, which adds
        // these components and wires calls to them by name.
        registerRenderTypes(TypeRegistry::instance());
        registerCountingComponent();
    }
    World world{WorldOptions{.temporaryStore = true}};

    GameObject* canvas(int order = 0) {
        auto* o = world.createObject("Canvas");
        o->addComponent<Canvas>()->sortingOrder = order;
        return o;
    }
    // An element with a RectTransform and an Image under `parent`.
    Image* image(GameObject* parent, const char* name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                 Vec2 size) {
        // The parent link is set at creation, so the element becomes the last sibling under its
        // parent. The raycast tests rely on this: elements made later are drawn and hit on top.
        auto* o = world.createObject(name, &parent->transform());
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return o->addComponent<Image>();
    }
    // Both anchors at the parent's bottom-left corner and a centred pivot make `center` a plain
    // offset from that corner. Center {500, 500} with size {200, 200} directly under a canvas
    // covers 400 to 600 on both axes.
    Image* box(GameObject* parent, const char* name, Vec2 center, Vec2 size) {
        return image(parent, name, {0, 0}, {0, 0}, {0.5f, 0.5f}, center, size);
    }
    // Works from any component on the element, but the object must have a RectTransform, as the
    // result of the lookup is dereferenced unchecked.
    static Rect rectOf(Component* c) { return c->gameObject().getComponent<RectTransform>()->canvasRect(); }
};

void expectRect(const Rect& r, const Rect& want) {
    // EXPECT rather than ASSERT, so one failing run reports all the wrong edges. The tolerance
    // absorbs float rounding in the transform maths.
    EXPECT_NEAR(r.x, want.x, 1e-3);
    EXPECT_NEAR(r.y, want.y, 1e-3);
    EXPECT_NEAR(r.w, want.w, 1e-3);
    EXPECT_NEAR(r.h, want.h, 1e-3);
}

// ---- layout ------------------------------------------------------------------------------------

struct LayoutCase {
    // Serves as both the object's name and the trace label that identifies a failing row.
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    // x and y are the bottom-left corner in canvas units, followed by width and height.
    Rect want;
};

// An axis with equal anchors takes its size from `size` alone; an axis with different anchors adds
// `size` to the span between them, so negative values act as margins. For "stretched margins,
// offset" the width is 1080 - 100 = 980, the centre is 540 + 10 = 550, and the left edge is 550 -
// 490 = 60. For "top-right corner" the pivot lies at 1080 - 10 = 1070, and the left edge is 1070 -
// 100 = 970.
TEST_F(UiTest, RectOnCanvasFollowsAnchorsPivotPositionAndSize) {
    const LayoutCase cases[] = {
        {"centred point anchors", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 200}, {490, 860, 100, 200}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {970, 1850, 100, 50}},
        {"pivot at top-left", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {200, 100}, {540, 860, 200, 100}},
        {"stretched over everything", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1080, 1920}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}, {50, 100, 980, 1720}},
        {"stretched margins, offset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {10, -10}, {-100, -200}, {60, 90, 980, 1720}},
        {"bottom bar stretched across", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 150}, {0, 30, 1080, 150}},
        {"right column stretched up", {1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {200, -100}, {880, 50, 200, 1820}},
    };
    auto* c = canvas();
    // The elements pile up under one canvas. That is harmless, because a rect depends on its
    // parent and its own settings, not on its siblings.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Image* img = image(c, k.what, k.anchorMin, k.anchorMax, k.pivot, k.pos, k.size);
        expectRect(rectOf(img), k.want);
    }
}

TEST_F(UiTest, ChildRectIsPlacedInsideItsParentsRect) {
    auto* c = canvas();
    Image* parent = image(c, "panel", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 400});
    // Anchored to the panel's top-right corner at (500, 500) and centred there, so half of it
    // sticks out: 500 - 25 = 475.
    Image* corner = image(&parent->gameObject(), "corner", {1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {50, 50});
    // Stretched over the 400-unit panel with 20 taken off in total, which leaves 380 and a margin
    // of 10 on each side.
    Image* fill = image(&parent->gameObject(), "fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    expectRect(rectOf(corner), {475, 475, 50, 50});
    expectRect(rectOf(fill), {110, 110, 380, 380});
    // Moving the parent moves the children with it.
    parent->gameObject().getComponent<RectTransform>()->anchoredPosition = {200, 300};
    // The panel's corner is now at (600, 700), so the child starts at (575, 675). A rect
    // remembered from the earlier query would fail here.
    expectRect(rectOf(corner), {575, 675, 50, 50});
}

TEST_F(UiTest, ScaleOfAParentScalesItsChildrenAroundThePivot) {
    auto* c = canvas();
    Image* parent = box(c, "panel", {540, 960}, {200, 200});
    // The pivot is the centre, so doubling 200 to 400 pushes the left edge from 440 to 340 and
    // leaves (540, 960) fixed.
    parent->gameObject().transform().setLocalScale({2, 2, 1});
    Image* child = image(&parent->gameObject(), "child", {1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {20, 20});
    expectRect(rectOf(parent), {340, 760, 400, 400});
    // The child's anchor is the scaled panel's top-right corner, (740, 1160). Its own size doubles
    // as well, to 40, giving 740 - 20 = 720 and 1160 - 20 = 1140.
    expectRect(rectOf(child), {720, 1140, 40, 40});
}

TEST_F(UiTest, ObjectWithoutRectPassesItsParentsRectOn) {
    auto* c = canvas();
    Image* panel = image(c, "panel", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200});
    // Has a plain transform and no RectTransform. Layout must look through it to the panel, or the
    // stretched child below would have nothing to fill.
    auto* group = world.createObject("group", &panel->transform());
    Image* full = image(group, "full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    expectRect(rectOf(full), {100, 100, 400, 200});
}

// ---- screen mapping ------------------------------------------------------------------------------

TEST_F(UiTest, ScreenToCanvasFlipsYAndScalesToTheReferenceSize) {
    // Already 9:16, so there are no bars and one screen pixel is two canvas units. Screen y grows
    // downwards: (54, 96) becomes (108, 1920 - 192) = (108, 1728).
    const Vec2 screen{540, 960};
    struct Case {
        Vec2 in, want;
    } cases[] = {{{0, 0}, {0, 1920}}, {{540, 960}, {1080, 0}}, {{270, 480}, {540, 960}}, {{54, 96}, {108, 1728}}};
    for (auto& k : cases) {
        const Vec2 got = world.ui().screenToCanvas(k.in, screen);
        EXPECT_NEAR(got.x, k.want.x, 1e-3);
        EXPECT_NEAR(got.y, k.want.y, 1e-3);
    }
}

TEST_F(UiTest, ScreenToCanvasUsesTheCentred916ViewOnOtherShapes) {
    // 1000x960: the 9:16 view is 540 wide with bars of 230 on each side.
    const Vec2 wide{1000, 960};
    Vec2 got = world.ui().screenToCanvas({230, 0}, wide);
    EXPECT_NEAR(got.x, 0, 1e-3);
    EXPECT_NEAR(got.y, 1920, 1e-3);
    // The bar is taken off before scaling: (500 - 230) * 1080 / 540 = 540, the middle of the
    // canvas.
    got = world.ui().screenToCanvas({500, 480}, wide);
    EXPECT_NEAR(got.x, 540, 1e-3);
    EXPECT_NEAR(got.y, 960, 1e-3);
    // Points on a bar are not clamped to the edge. Here x comes out as (100 - 230) * 2 = -260, so
    // such a touch cannot land on an element at the canvas border.
    EXPECT_LT(world.ui().screenToCanvas({100, 480}, wide).x, 0);  // on the bar: off the canvas
    // 540x1200: bars of 120 above and below.
    got = world.ui().screenToCanvas({540, 1080}, {540, 1200});
    EXPECT_NEAR(got.x, 1080, 1e-3);
    EXPECT_NEAR(got.y, 0, 1e-3);
    // The inverse must apply the same bars and flip: (300, 700) goes to (230 + 150, 960 - 350) =
    // (380, 610) and has to come back unchanged.
    const Vec2 back = world.ui().canvasToScreen({300, 700}, wide);
    const Vec2 again = world.ui().screenToCanvas(back, wide);
    EXPECT_NEAR(again.x, 300, 1e-3);
    EXPECT_NEAR(again.y, 700, 1e-3);
}

// ---- raycast -------------------------------------------------------------------------------------

TEST_F(UiTest, LaterSiblingIsOnTopAndSiblingOrderCanChangeIt) {
    auto* c = canvas();
    Image* first = box(c, "first", {500, 500}, {200, 200});
    Image* second = box(c, "second", {550, 500}, {200, 200});
    // The first box spans x 400 to 600 and the second 450 to 650, so 540 lies in both and sibling
    // order decides.
    EXPECT_EQ(world.ui().raycast({540, 500}), second);
    EXPECT_EQ(world.ui().raycast({420, 500}), first);  // only the first covers it
    // Index 0 is the back of the stack, which leaves the first box on top without either box
    // having moved.
    second->transform().setSiblingIndex(0);
    EXPECT_EQ(world.ui().raycast({540, 500}), first);
    EXPECT_EQ(world.ui().raycast({900, 1500}), nullptr);
}

TEST_F(UiTest, ChildIsAboveItsParentAndAboveParentsEarlierSiblingsChildren) {
    auto* c = canvas();
    Image* panel = box(c, "panel", {500, 500}, {400, 400});
    Image* child = image(&panel->gameObject(), "child", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50});
    Image* cover = box(c, "cover", {700, 500}, {100, 100});
    // The child spans 475 to 525 inside its panel and wins there, while (400, 400) below falls on
    // the bare panel.
    EXPECT_EQ(world.ui().raycast({500, 500}), child);
    EXPECT_EQ(world.ui().raycast({400, 400}), panel);
    // x = 680 is inside both the panel (300 to 700) and the cover (650 to 750).
    EXPECT_EQ(world.ui().raycast({680, 500}), cover);  // a later sibling of the panel covers its area
}

TEST_F(UiTest, RaycastSkipsNonTargetsInactiveAndDisabledElements) {
    auto* c = canvas();
    Image* bottom = box(c, "bottom", {500, 500}, {300, 300});
    Image* top = box(c, "top", {500, 500}, {300, 300});
    EXPECT_EQ(world.ui().raycast({500, 500}), top);
    // Each way of taking an element out of hit testing is tried on its own and undone before the
    // next, so a hit on the box below can have just one cause.
    top->raycastTarget = false;
    EXPECT_EQ(world.ui().raycast({500, 500}), bottom);
    top->raycastTarget = true;
    top->gameObject().setActive(false);
    EXPECT_EQ(world.ui().raycast({500, 500}), bottom);
    top->gameObject().setActive(true);
    top->setEnabled(false);
    EXPECT_EQ(world.ui().raycast({500, 500}), bottom);
    bottom->setEnabled(false);
    EXPECT_EQ(world.ui().raycast({500, 500}), nullptr);
}

TEST_F(UiTest, TextIsHitOnlyWhenItIsARaycastTarget) {
    auto* c = canvas();
    Image* img = box(c, "img", {500, 500}, {300, 300});
    auto* label = world.createObject("label", &c->transform());
    auto* rt = label->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {500, 500};
    auto* text = label->addComponent<Text>();
    // The label lies over the image but leaves raycastTarget at its default, which for Text must
    // be off; otherwise captions would take the hits meant for what lies beneath them.
    EXPECT_EQ(world.ui().raycast({500, 500}), img);
    text->raycastTarget = true;
    EXPECT_EQ(world.ui().raycast({500, 500}), text);
}

TEST_F(UiTest, HigherCanvasSortingOrderWinsWhateverTheCreationOrder) {
    // The higher canvas is created first on purpose: if creation order decided, the lower one
    // would win.
    auto* high = canvas(5);
    auto* low = canvas(0);
    Image* onHigh = box(high, "onHigh", {500, 500}, {200, 200});
    Image* onLow = box(low, "onLow", {500, 500}, {200, 200});
    EXPECT_EQ(world.ui().raycast({500, 500}), onHigh);
    // The order is read at query time, and negative values sort below the default 0.
    high->getComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(world.ui().raycast({500, 500}), onLow);
    // Deactivating the canvas object and disabling the Canvas component, two lines on, must both
    // take the elements underneath out of hit testing, although the images themselves stay
    // enabled.
    low->setActive(false);
    EXPECT_EQ(world.ui().raycast({500, 500}), onHigh);
    high->getComponent<Canvas>()->setEnabled(false);
    EXPECT_EQ(world.ui().raycast({500, 500}), nullptr);
}

TEST_F(UiTest, RotatedElementIsHitOnItsTurnedShapeOnly) {
    auto* c = canvas();
    Image* bar = box(c, "bar", {500, 500}, {400, 40});
    EXPECT_EQ(world.ui().raycast({680, 500}), bar);
    // The bar covers x 300 to 700 and y 480 to 520. Turned by 90 degrees about its centre the two
    // ranges swap, so (680, 500) falls outside and (500, 680) inside. A test against an unrotated
    // rect would get both wrong.
    bar->transform().setLocalEulerAngles({0, 0, 90});
    EXPECT_EQ(world.ui().raycast({680, 500}), nullptr);
    EXPECT_EQ(world.ui().raycast({500, 680}), bar);
}

TEST_F(UiTest, ButtonForFindsTheButtonOnTheHitOrItsAncestors) {
    auto* c = canvas();
    Image* panel = box(c, "panel", {500, 500}, {300, 300});
    auto* button = panel->gameObject().addComponent<Button>();
    Image* icon = image(&panel->gameObject(), "icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50});
    // The raycast returns the icon, which has no Button, so the search has to climb to the panel.
    // This lets a decorated button react wherever it is touched.
    EXPECT_EQ(UiSystem::buttonFor(world.ui().raycast({500, 500})), button);
    EXPECT_EQ(world.ui().raycast({500, 500}), icon);
    Image* loose = box(c, "loose", {900, 900}, {50, 50});
    // The climb ends at the top of the hierarchy with null, so callers must expect a hit that
    // belongs to no button.
    EXPECT_EQ(UiSystem::buttonFor(loose), nullptr);
}

// ---- button --------------------------------------------------------------------------------------

TEST_F(UiTest, ButtonClickInvokesTheWiredCallsOnlyWhenItCanBeUsed) {
    struct Case {
        const char* what;
        bool interactable, active, enabled;
        // Also the expected number of listener calls: wired calls and code listeners must be let
        // through or blocked together.
        int wantBumps;
    } cases[] = {
        {"usable", true, true, true, 1},
        {"not interactable", false, true, true, 0},
        {"inactive object", true, false, true, 0},
        {"disabled component", true, true, false, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A new target for each row, so its counter starts at zero and earlier clicks cannot leak
        // in.
        auto* target = world.createObject("target");
        auto* counter = target->addComponent<Counting>();
        auto* c = canvas();
        Image* img = box(c, "btn", {500, 500}, {100, 100});
        auto* button = img->gameObject().addComponent<Button>();
        // A wired call names its receiver by object, component type and method, and carries the
        // argument to pass; it is resolved through the registry.
        button->onClick.calls.push_back({target, "Counting", "BumpBy", Arg{3}});
        int listened = 0;
        button->onClick.addListener([&] { ++listened; });
        button->interactable = k.interactable;
        img->gameObject().setActive(k.active);
        button->setEnabled(k.enabled);
        button->click();
        EXPECT_EQ(counter->count("BumpBy"), k.wantBumps);
        EXPECT_EQ(listened, k.wantBumps);
        if (k.wantBumps) {
            EXPECT_EQ(counter->lastArg, 3);
        }
    }
}

TEST_F(UiTest, ButtonClickIsReachableByName) {
    auto* target = world.createObject("target");
    auto* counter = target->addComponent<Counting>();
    auto* b = world.createObject("b")->addComponent<Button>();
    b->onClick.calls.push_back({target, "Counting", "Bump", {}});
    // Goes through reflection instead of a direct call, so it also checks that `click` is
    // registered under this name.
    EXPECT_TRUE(invokeMethod(*b, "click"));
    EXPECT_EQ(counter->bumps, 1);
}

// ---- images ----------------------------------------------------------------------------------------

TEST_F(UiTest, SetNativeSizeTakesTheSpritesPixelsAndCollapsesStretchedAnchors) {
    auto* c = canvas();
    Sprite s = Sprite::solid("pic", 64, 32);
    Image* img = image(c, "img", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    img->sprite = &s;
    // The anchors begin stretched, where sizeDelta would be added to the parent's size. They have
    // to collapse onto anchorMin, here (0, 0), for 64x32 to be the real size; the centred pivot
    // then puts the corner at (-32, -16).
    img->setNativeSize();
    auto* rt = img->gameObject().getComponent<RectTransform>();
    EXPECT_EQ(rt->sizeDelta, (Vec2{64, 32}));
    EXPECT_EQ(rt->anchorMax, rt->anchorMin);
    expectRect(rt->canvasRect(), {-32, -16, 64, 32});
    // A sprite drawn at 200 pixels per unit is half as large at native size.
    s.pixelsPerUnit = 200;
    img->setNativeSize();
    // 64 * 100 / 200 = 32: native size counts in units of 100 pixels per unit. The image points at
    // the sprite, so the changed value is seen without assigning it again.
    EXPECT_EQ(rt->sizeDelta, (Vec2{32, 16}));
}

TEST_F(UiTest, SetNativeSizeWithoutSpriteLogsAndKeepsTheSize) {
    auto* c = canvas();
    Image* img = box(c, "img", {10, 10}, {70, 80});
    // Logs are compared with a count taken beforehand, so entries from setting up the scene do not
    // matter.
    const size_t logs = world.trace().count("log");
    img->setNativeSize();
    EXPECT_EQ(img->gameObject().getComponent<RectTransform>()->sizeDelta, (Vec2{70, 80}));
    EXPECT_EQ(world.trace().count("log"), logs + 1);
}

struct FillCase {
    const char* what;
    FillMethod method;
    // The edge or corner where the fill starts; its meaning depends on the method. In the rows
    // below 0 is left for Horizontal and bottom for Vertical, and 2 is the top for Radial360.
    int origin;
    float amount;
    bool clockwise;
    // Position within the rectangle from 0 to 1, with v = 0 at the bottom.
    Vec2 uv;
    bool shown;
};

// Linear fills compare the distance from the starting edge with the amount: from the right, u =
// 0.8 is 0.2 away and shown at 0.3, while u = 0.6 is 0.4 away and hidden. Radial fills sweep an
// angle, and `clockwise` picks the side it starts from. From the bottom, a clockwise quarter of
// Radial360 covers the lower left; from the top, it covers the upper right.
TEST(ImageFill, FillShowsTheExpectedPartOfTheRectangle) {
    const FillCase cases[] = {
        {"horizontal from left, inside", FillMethod::Horizontal, 0, 0.3f, true, {0.2f, 0.5f}, true},
        {"horizontal from left, beyond", FillMethod::Horizontal, 0, 0.3f, true, {0.4f, 0.5f}, false},
        {"horizontal from right, inside", FillMethod::Horizontal, 1, 0.3f, true, {0.8f, 0.5f}, true},
        {"horizontal from right, beyond", FillMethod::Horizontal, 1, 0.3f, true, {0.6f, 0.5f}, false},
        {"vertical from bottom", FillMethod::Vertical, 0, 0.5f, true, {0.5f, 0.4f}, true},
        {"vertical from bottom, above", FillMethod::Vertical, 0, 0.5f, true, {0.5f, 0.6f}, false},
        {"vertical from top", FillMethod::Vertical, 1, 0.5f, true, {0.5f, 0.6f}, true},
        {"radial90 bottom-left cw, near left edge", FillMethod::Radial90, 0, 0.5f, true, {0.1f, 0.9f}, true},
        {"radial90 bottom-left cw, near bottom", FillMethod::Radial90, 0, 0.5f, true, {0.9f, 0.1f}, false},
        {"radial90 bottom-left ccw, near bottom", FillMethod::Radial90, 0, 0.5f, false, {0.9f, 0.1f}, true},
        {"radial180 bottom cw, left half", FillMethod::Radial180, 0, 0.5f, true, {0.2f, 0.5f}, true},
        {"radial180 bottom cw, right half", FillMethod::Radial180, 0, 0.5f, true, {0.8f, 0.5f}, false},
        {"radial360 bottom cw, lower left", FillMethod::Radial360, 0, 0.25f, true, {0.25f, 0.25f}, true},
        {"radial360 bottom cw, lower right", FillMethod::Radial360, 0, 0.25f, true, {0.75f, 0.25f}, false},
        {"radial360 bottom ccw, lower right", FillMethod::Radial360, 0, 0.25f, false, {0.75f, 0.25f}, true},
        {"radial360 top cw, upper right", FillMethod::Radial360, 2, 0.25f, true, {0.75f, 0.75f}, true},
        {"radial360 top cw, upper left", FillMethod::Radial360, 2, 0.25f, true, {0.25f, 0.75f}, false},
        {"empty fill", FillMethod::Radial360, 0, 0.0f, true, {0.25f, 0.25f}, false},
        {"full fill", FillMethod::Horizontal, 0, 1.0f, true, {0.99f, 0.5f}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(fillCovers(k.method, k.origin, k.amount, k.clockwise, k.uv), k.shown);
    }
}

TEST(ImageFill, SimpleImageIgnoresTheFillAmount) {
    Image img;
    img.fillAmount = 0;
    // A new image is not of the Filled type, so an amount of 0 must not hide it. The same amount
    // counts as soon as the type changes.
    EXPECT_TRUE(img.shows({0.5f, 0.5f}));
    img.type = ImageType::Filled;
    EXPECT_FALSE(img.shows({0.5f, 0.5f}));
}

}  // namespace
