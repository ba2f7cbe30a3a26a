#pragma once
// Where the 9:16 portrait picture sits in an output of any size (a window, a screenshot
// surface): the largest 9:16 box centred in it, with bars around. Every drawing and input
// mapping of the desktop front end goes through this one place, so what is drawn at a point is
// what a click at that point touches.
#include <cstddef>

#include "engine/core/math.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/draw_list.hpp"

namespace backends {

struct Letterbox {
    static constexpr float kAspect = 9.0f / 16.0f;

    // The box in output pixels (top-left corner and size).
    float x = 0, y = 0, w = 540, h = 960;

    // The 9:16 box centred in an output of outW x outH pixels (a degenerate output gives a box
    // of size 0 at its centre).
    static Letterbox fit(int outW, int outH);

    // The camera's logical screen for an output of outW x outH pixels: the 1080x1920 view grown
    // to the output's shape (1080 x 2340 for a 540x1170 window), so the bars are part of the
    // screen the world knows of and ads can be laid out in them. 1080x1920 for a degenerate one.
    static engine::Vec2 logicalScreen(int outW, int outH);
    // Gives `cam` the logical screen of that output (nothing when it has it already).
    static void fitCamera(engine::Camera& cam, int outW, int outH);

    // Output pixels of a point of the view: u 0 left .. 1 right, v 0 top .. 1 bottom.
    engine::Vec2 viewToOutput(float u, float v) const { return {x + u * w, y + v * h}; }

    // World units (z = 0 plane) through the camera -> output pixels.
    engine::Vec2 worldToOutput(const engine::Camera& cam, engine::Vec2 world) const;
    // Canvas units (1080x1920, y up) -> output pixels.
    engine::Vec2 canvasToOutput(engine::Vec2 canvas) const;
    // Output pixels per world unit and per canvas unit (the same horizontally and vertically).
    float pixelsPerWorldUnit(const engine::Camera& cam) const;
    float pixelsPerCanvasUnit() const;

    // The camera's logical screen (camera.hpp: pixels, y down, the view in its own 9:16 box)
    // <-> output pixels. Points on the bars map beyond the view's edges, as on a phone.
    engine::Vec2 logicalToOutput(const engine::Camera& cam, engine::Vec2 logical) const;
    engine::Vec2 outputToLogical(const engine::Camera& cam, engine::Vec2 output) const;

    // Whether item `index` of `list` is drawn over the whole output, bars included: the canvases
    // of the ads and above (engine/input/canvas_order.hpp) are windows of their own on a phone,
    // laid out on the whole screen. Everything else is cut at the box.
    static bool reachesBars(const engine::DrawList& list, size_t index);
};

}  // namespace backends
