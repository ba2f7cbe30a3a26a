#pragma once
// The main camera: orthographic, portrait 9:16, half-height 8 world units (so x spans about
// -4.5..4.5 and y -8..8 around the camera), looking down +z from z = -10.
//
// Screen coordinates are pixels of the logical screen (default 1080x1920) with the origin at the
// top-left corner and y growing downward, as on real screens. The world view fills the largest
// 9:16 rectangle centred on the screen (the same view the user interface uses); points on the bars
// around it map beyond the view's edges.
#include "engine/core/math.hpp"

namespace engine {

struct Camera {
    static constexpr float kDefaultHalfHeight = 8;
    static constexpr float kAspect = 9.0f / 16.0f;  // width / height of the view

    Vec3 position{0, 0, -10};
    float orthographicSize = kDefaultHalfHeight;  // half the view's height, world units
    Color backgroundColor{0, 0, 0, 1};

    float halfWidth() const { return orthographicSize * kAspect; }

    // The logical screen in pixels. Non-positive sizes are refused with a log line.
    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 pixels);
    // The 9:16 view inside the screen: top-left offset and size, in pixels.
    void viewport(Vec2& offset, Vec2& size) const;

    // Screen pixels -> world. `depth` is the distance in front of the camera: the answer's z is
    // position.z + depth (so depth 10 lands on the z = 0 plane of a default camera).
    Vec3 screenToWorld(Vec2 screenPx, float depth = 0) const;
    // World -> screen pixels (z is ignored by the orthographic projection).
    Vec2 worldToScreen(Vec3 world) const;

private:
    Vec2 screenSize_{1080, 1920};
};

}  // namespace engine
