/*
 * Fits a 9:16 picture centred into an output and converts points between world, canvas, logical
 * screen and output pixels. fit() makes the box; the conversions turn a point into fractions of
 * the view, u rightwards and v downwards, and place those in the box. They read the camera as it
 * stands, so fitCamera() has to follow a change of output size first.
 */
#include "backends/common/letterbox.hpp"

#include <cmath>

#include "engine/input/canvas_order.hpp"
#include "engine/input/ui.hpp"

namespace backends {

// A 1000x800 output gives h = 800, w = 450, x = 275 and y = 0.
Letterbox Letterbox::fit(int outW, int outH) {
    Letterbox b;
    if (outW <= 0 || outH <= 0) {
        b.x = outW > 0 ? outW / 2.0f : 0;
        b.y = outH > 0 ? outH / 2.0f : 0;
        b.w = b.h = 0;
        return b;
    }
    const float W = static_cast<float>(outW), H = static_cast<float>(outH);
    if (W / H > kAspect) {  // wider than 9:16: bars left and right
        b.h = H;
        b.w = H * kAspect;
    } else {  // taller: bars above and below
        b.w = W;
        b.h = W / kAspect;
    }
    b.x = (W - b.w) / 2;
    b.y = (H - b.h) / 2;
    return b;
}

engine::Vec2 Letterbox::logicalScreen(int outW, int outH) {
    const float refW = engine::Canvas::kReferenceWidth, refH = engine::Canvas::kReferenceHeight;
    // An empty output falls back to the reference size, which also avoids dividing by zero.
    if (outW <= 0 || outH <= 0) return {refW, refH};
    const float W = static_cast<float>(outW), H = static_cast<float>(outH);
    if (W / H > kAspect) return {refH * W / H, refH};  // wider: the bars left and right
    return {refW, refW * H / W};
}

void Letterbox::fitCamera(engine::Camera& cam, int outW, int outH) {
    const engine::Vec2 screen = logicalScreen(outW, outH);
    const engine::Vec2 now = cam.screenSize();
    // The tolerance keeps float rounding from setting the same size again each frame.
    if (std::fabs(now.x - screen.x) > 1e-3f || std::fabs(now.y - screen.y) > 1e-3f) cam.setScreenSize(screen);
}

bool Letterbox::reachesBars(const engine::DrawList& list, size_t index) {
    // Items before worldCount belong to the world and stay inside the picture.
    if (index < list.worldCount || index >= list.items.size()) return false;
    const engine::DrawItem& item = list.items[index];
    return item.space == engine::DrawSpace::Canvas && item.sortingOrder >= engine::canvas_order::kBanners;
}

engine::Vec2 Letterbox::worldToOutput(const engine::Camera& cam, engine::Vec2 world) const {
    const float hw = cam.halfWidth(), hh = cam.orthographicSize;
    const float u = hw != 0 ? ((world.x - cam.position.x) / hw + 1) / 2 : 0.5f;
    // World y points up and v down, hence the flip: the view's top edge gives v = 0. A zero extent
    // maps to the centre.
    const float v = hh != 0 ? (1 - (world.y - cam.position.y) / hh) / 2 : 0.5f;
    return viewToOutput(u, v);
}

engine::Vec2 Letterbox::canvasToOutput(engine::Vec2 canvas) const {
    return viewToOutput(canvas.x / engine::Canvas::kReferenceWidth, 1 - canvas.y / engine::Canvas::kReferenceHeight);
}

float Letterbox::pixelsPerWorldUnit(const engine::Camera& cam) const {
    return cam.orthographicSize != 0 ? h / (2 * cam.orthographicSize) : 0;
}

float Letterbox::pixelsPerCanvasUnit() const { return h / engine::Canvas::kReferenceHeight; }

engine::Vec2 Letterbox::logicalToOutput(const engine::Camera& cam, engine::Vec2 logical) const {
    engine::Vec2 off, size;
    cam.viewport(off, size);
    return viewToOutput((logical.x - off.x) / size.x, (logical.y - off.y) / size.y);
}

engine::Vec2 Letterbox::outputToLogical(const engine::Camera& cam, engine::Vec2 output) const {
    engine::Vec2 off, size;
    cam.viewport(off, size);
    // Nothing is clamped, so a point on a bar lands outside the viewport: with x = 275 and w =
    // 450, output x 50 gives u = -0.5.
    const float u = w != 0 ? (output.x - x) / w : 0.5f;
    const float v = h != 0 ? (output.y - y) / h : 0.5f;
    return {off.x + u * size.x, off.y + v * size.y};
}

}  // namespace backends
