/*
 * Lays out UI rectangles on a fixed reference canvas, finds the graphic under a point and decides
 * which part of a filled image is covered. A UiFrame pairs a rectangle in local space with the
 * transform that takes it to the canvas; childFrame() derives one from the parent's, both for
 * frameOf(), which recurses through the ancestors, and for the raycast, which walks down. Pointer
 * positions pass through screenToCanvas() first, then raycast() goes through the root canvases in
 * sorting order and the last hit wins. buttonFor() then finds the button that belongs to the hit.
 */
#include "engine/input/ui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/world_core.hpp"
#include "engine/render/render.hpp"

namespace engine {

// ---- 2D affine -------------------------------------------------------------------------------

Affine2 Affine2::operator*(const Affine2& o) const {
    // The product applies o first and then this transform, so a parent's goes on the left, as in
    // childFrame().
    Affine2 r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

Affine2 Affine2::inverse() const {
    const float det = determinant();
    // A transform that squashes the plane has no inverse; callers get a default one and must test
    // the determinant themselves, as contains() does.
    if (det == 0 || !std::isfinite(det)) return {};
    Affine2 r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

void UiFrame::corners(Vec2 out[4]) const {
    const Vec2 lo = rectMin, hi = rectMin + rectSize;
    out[0] = toCanvas.apply({lo.x, lo.y});
    out[1] = toCanvas.apply({hi.x, lo.y});
    out[2] = toCanvas.apply({hi.x, hi.y});
    out[3] = toCanvas.apply({lo.x, hi.y});
}

bool UiFrame::contains(Vec2 p) const {
    const float det = toCanvas.determinant();
    if (det == 0 || !std::isfinite(det)) return false;  // scaled to nothing: cannot be hit
    // Testing in local space keeps the check to the rectangle itself when it is rotated, where
    // canvas bounds would be too large.
    const Vec2 l = toCanvas.inverse().apply(p);
    // A little slack so points on an edge computed through the inverse still count.
    constexpr float eps = 1e-3f;
    return l.x >= rectMin.x - eps && l.x <= rectMin.x + rectSize.x + eps && l.y >= rectMin.y - eps &&
           l.y <= rectMin.y + rectSize.y + eps;
}

// ---- layout ----------------------------------------------------------------------------------

UiFrame RectTransform::childFrame(const UiFrame& parent, const GameObject& o) {
    if (o.getComponent<Canvas>()) return UiFrame{};  // a canvas always spans the whole canvas
    const RectTransform* rt = o.getComponent<RectTransform>();
    // An object without a RectTransform passes its parent's frame on, so its own position,
    // rotation and scale do not affect the children.
    if (!rt) return parent;
    const Vec2 pmin = parent.rectMin, psize = parent.rectSize;
    const Vec2 amin{pmin.x + rt->anchorMin.x * psize.x, pmin.y + rt->anchorMin.y * psize.y};
    const Vec2 amax{pmin.x + rt->anchorMax.x * psize.x, pmin.y + rt->anchorMax.y * psize.y};
    // In a parent 200 wide, anchors 0 and 1 with sizeDelta -20 give 180; equal anchors give
    // sizeDelta itself.
    const Vec2 size = (amax - amin) + rt->sizeDelta;
    const Vec2 pivotPos{amin.x + (amax.x - amin.x) * rt->pivot.x + rt->anchoredPosition.x,
                        amin.y + (amax.y - amin.y) * rt->pivot.y + rt->anchoredPosition.y};
    const Transform& t = o.transform();
    const float angle = t.localEulerAngles().z * kDegToRad;
    const float cs = std::cos(angle), sn = std::sin(angle);
    const Vec3 s = t.localScale();
    Affine2 local;
    local.a = cs * s.x;
    local.b = sn * s.x;
    local.c = -sn * s.y;
    local.d = cs * s.y;
    local.tx = pivotPos.x;
    local.ty = pivotPos.y;
    UiFrame f;
    f.toCanvas = parent.toCanvas * local;
    // Puts the pivot at the local origin, so rotation and scale work about it: width 100 with
    // pivot 0.25 runs from -25 to 75.
    f.rectMin = {-size.x * rt->pivot.x, -size.y * rt->pivot.y};
    f.rectSize = size;
    return f;
}

// Recurses up to the nearest canvas or the root, so a call costs one step per ancestor and nothing
// is cached.
UiFrame RectTransform::frameOf(const GameObject& o) {
    if (o.getComponent<Canvas>()) return UiFrame{};
    const Transform* p = o.transform().parent();
    const UiFrame parent = p ? frameOf(p->gameObject()) : UiFrame{};
    return childFrame(parent, o);
}

// Bounds of the four transformed corners, so a rotated rectangle can report more than its own
// size: a 100 by 100 square at 45 degrees gives about 141 by 141.
Rect RectTransform::canvasRect() const {
    const UiFrame f = frameOf(gameObject());
    Vec2 c[4];
    f.corners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x);
        x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y);
        y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 RectTransform::rectSize() const { return frameOf(gameObject()).rectSize; }

// ---- fill ------------------------------------------------------------------------------------

namespace {

// Counter-clockwise angle of a direction, degrees in [0, 360).
float angleOf(Vec2 v) {
    float a = std::atan2(v.y, v.x) / kDegToRad;
    if (a < 0) a += 360;
    return a;
}

float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360 : a;
}

// A radial sector: from `pivot`, starting at direction angle `start` (degrees, ccw from +x) and
// sweeping `sweep * amount` degrees clockwise (or counter-clockwise from the sector's far edge).
bool radialCovers(Vec2 uv, Vec2 pivot, float startCw, float sweep, float amount, bool clockwise) {
    const Vec2 w = uv - pivot;
    // The pivot itself has no direction, so it is covered as soon as anything is.
    if (w.x == 0 && w.y == 0) return amount > 0;
    // Example from Radial90, origin 0, amount 0.5: start 90, limit 45. A point at 76 degrees lies
    // 14 along and is covered; one at 14 degrees lies 76 along and is not. Counter-clockwise the
    // two swap.
    const float limit = amount * sweep;
    const float a = angleOf(w);
    float along;
    if (clockwise) {
        along = wrap360(startCw - a);
    } else {
        const float startCcw = startCw - sweep;  // the sector's other edge
        along = wrap360(a - startCcw);
    }
    // Angles just below 360 are the start edge seen from the other side.
    if (along > 359.999f) along = 0;
    return along <= limit + 1e-4f;
}

}  // namespace

bool fillCovers(FillMethod method, int origin, float amount, bool clockwise, Vec2 uv) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount >= 1) return true;
    if (amount <= 0) return false;
    switch (method) {
        case FillMethod::Horizontal:
            // Origin 1 fills from the far end: amount 0.25 covers uv.x from 0.75 up. Other values
            // fill from the near end.
            return origin == 1 ? uv.x >= 1 - amount : uv.x <= amount;
        case FillMethod::Vertical:
            return origin == 1 ? uv.y >= 1 - amount : uv.y <= amount;
        case FillMethod::Radial90: {
            // Pivot corner, and the clockwise sweep's first edge direction.
            static constexpr Vec2 pivots[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            static constexpr float starts[4] = {90, 0, 270, 180};
            const int o = std::clamp(origin, 0, 3);
            return radialCovers(uv, pivots[o], starts[o], 90, amount, clockwise);
        }
        case FillMethod::Radial180: {
            static constexpr Vec2 pivots[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            // Each start points along the pivot's edge so that the clockwise half turn crosses the
            // image: origin 0 goes from left over up to right.
            static constexpr float starts[4] = {180, 90, 0, 270};
            const int o = std::clamp(origin, 0, 3);
            return radialCovers(uv, pivots[o], starts[o], 180, amount, clockwise);
        }
        case FillMethod::Radial360: {
            // Start directions by origin: down, right, up, left.
            static constexpr float starts[4] = {270, 0, 90, 180};
            const int o = std::clamp(origin, 0, 3);
            return radialCovers(uv, {0.5f, 0.5f}, starts[o], 360, amount, clockwise);
        }
    }
    return true;
}

// ---- components ------------------------------------------------------------------------------

bool Image::shows(Vec2 uv) const {
    if (type != ImageType::Filled) return true;
    return fillCovers(fillMethod, fillOrigin, fillAmount, fillClockwise, uv);
}

void Image::setNativeSize() {
    RectTransform* rt = gameObject().getComponent<RectTransform>();
    if (!sprite || !rt) {
        logWarning("Image.setNativeSize on '" + gameObject().name() + "' needs a sprite and a RectTransform");
        return;
    }
    const Canvas* canvas = gameObject().getComponentInParent<Canvas>();
    const float refPpu = canvas ? canvas->referencePixelsPerUnit : 100.0f;
    const float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100.0f;
    // A sprite 200 pixels wide at 50 pixels per unit, with a reference of 100, becomes 400 canvas
    // units.
    const float k = refPpu / ppu;
    // Anchors must coincide, or childFrame() would add the distance between them to the size.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = {sprite->width * k, sprite->height * k};
}

void Button::click() {
    // Checked at click time, so a button disabled between press and release does not fire.
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.invoke();
}

// ---- system ----------------------------------------------------------------------------------

namespace {

// The logical 9:16 view inside a screen: offset and size in screen pixels.
void viewport(Vec2 screenSize, Vec2& offset, Vec2& size) {
    const float aspect = Canvas::kReferenceWidth / Canvas::kReferenceHeight;
    // Without a real screen size the reference size stands in, so the conversions do not divide by
    // zero.
    if (screenSize.x <= 0 || screenSize.y <= 0) {
        offset = {0, 0};
        size = {Canvas::kReferenceWidth, Canvas::kReferenceHeight};
        return;
    }
    // At 9:16, a 1000 by 1600 screen gives a view of 900 by 1600 with bars of 50 on both sides.
    if (screenSize.x / screenSize.y > aspect) {  // wider: bars left and right
        size = {screenSize.y * aspect, screenSize.y};
    } else {  // taller: bars top and bottom
        size = {screenSize.x, screenSize.x / aspect};
    }
    offset = {(screenSize.x - size.x) / 2, (screenSize.y - size.y) / 2};
}

// Nested canvases are reached through their root's tree; listing them as well would visit them
// twice.
bool isRootCanvas(const Canvas& c) {
    for (const Transform* p = c.transform().parent(); p; p = p->parent())
        if (p->gameObject().getComponent<Canvas>()) return false;
    return true;
}

// Depth-first, children after parents, siblings in order: later hits are on top.
void raycastTree(const GameObject& o, const UiFrame& frame, Vec2 point, Component*& hit) {
    for (auto& owned : o.components()) {
        Component* c = owned.get();
        if (c->isDestroyed() || !c->enabled()) continue;
        bool target = false;
        if (auto* img = dynamic_cast<Image*>(c))
            target = img->raycastTarget;
        else if (auto* txt = dynamic_cast<Text*>(c))
            target = txt->raycastTarget;
        if (target && frame.contains(point)) hit = c;
    }
    // Children are tried even where the parent does not contain the point, so parts that hang
    // outside it can be hit.
    for (GameObject* ch : o.transform().children()) {
        if (!ch->activeInHierarchy() || ch->isDestroyed()) continue;
        raycastTree(*ch, RectTransform::childFrame(frame, *ch), point, hit);
    }
}

}  // namespace

// Flips y, since v grows downwards on the screen and canvas y grows upwards. A point in the bars
// is not clamped and lands outside the reference area.
Vec2 UiSystem::screenToCanvas(Vec2 screen, Vec2 screenSize) const {
    Vec2 off, size;
    viewport(screenSize, off, size);
    const float u = (screen.x - off.x) / size.x;
    const float v = (screen.y - off.y) / size.y;
    return {u * Canvas::kReferenceWidth, (1 - v) * Canvas::kReferenceHeight};
}

Vec2 UiSystem::canvasToScreen(Vec2 canvas, Vec2 screenSize) const {
    Vec2 off, size;
    viewport(screenSize, off, size);
    const float u = canvas.x / Canvas::kReferenceWidth;
    const float v = 1 - canvas.y / Canvas::kReferenceHeight;
    return {off.x + u * size.x, off.y + v * size.y};
}

const std::vector<Canvas*>& UiSystem::activeCanvases() const {
    // The returned reference is to one shared vector that the next call refills; callers must not
    // keep it or call again while looping over it.
    canvases_.clear();
    for (Component* c : world_.allComponents()) {
        if (!c || c->isDestroyed()) continue;
        auto* canvas = dynamic_cast<Canvas*>(c);
        if (canvas && canvas->isActiveAndEnabled() && isRootCanvas(*canvas)) canvases_.push_back(canvas);
    }
    // Stable, so canvases of equal sortingOrder keep the component list's order, and the later one
    // wins in raycast().
    std::stable_sort(canvases_.begin(), canvases_.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases_;
}

Component* UiSystem::raycast(Vec2 canvasPoint, bool suspendedOnly) const {
    Component* hit = nullptr;
    for (Canvas* canvas : activeCanvases())
        if (!suspendedOnly || canvas->gameObject().runsWhileGameSuspended())
            raycastTree(canvas->gameObject(), UiFrame{}, canvasPoint, hit);
    return hit;
}

Button* UiSystem::buttonFor(Component* hit) {
    if (!hit) return nullptr;
    // Starts at the hit's own object, so a press on a label inside a button finds the button. A
    // non-interactable one is returned too; click() does the refusing.
    for (Transform* t = &hit->transform(); t; t = t->parent())
        if (auto* b = t->gameObject().getComponent<Button>()) return b;
    return nullptr;
}

// ---- registration ----------------------------------------------------------------------------

void registerUiTypes(TypeRegistry& r) {
    r.add<Canvas>("Canvas")
        .field("sortingOrder", &Canvas::sortingOrder, {-32768, 32767})
        .field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit, {1, 10000});
    r.add<RectTransform>("RectTransform")
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
    r.add<Image>("Image")
        .field("sprite", &Image::sprite)
        .field("color", &Image::color, {0, 1})
        .field("type", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount, {0, 1})
        .field("fillOrigin", &Image::fillOrigin, {0, 3})
        .field("fillClockwise", &Image::fillClockwise)
        .field("raycastTarget", &Image::raycastTarget)
        .method("setNativeSize", &Image::setNativeSize)
        .method("SetNativeSize", &Image::setNativeSize);
    r.add<Text>("Text")
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize, {1, 1000})
        .field("color", &Text::color, {0, 1})
        .field("alignment", &Text::alignment)
        .field("raycastTarget", &Text::raycastTarget);
    // Both spellings call the same function, so a click from either passes the checks in
    // Button::click().
    r.add<Button>("Button")
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .method("click", &Button::click)
        .method("Click", &Button::click);
}

}  // namespace engine
