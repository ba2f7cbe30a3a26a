/*
 * Converts between screen pixels and world positions for an orthographic view of fixed aspect,
 * centred between bars. Both directions take the picture's rectangle from viewport(), so they
 * agree; points over the bars are not clamped and map outside the visible area.
 */
#include "engine/render/camera.hpp"

#include <cmath>
#include <string>

#include "engine/core/log.hpp"

namespace engine {

void Camera::setScreenSize(Vec2 pixels) {
    if (!(pixels.x > 0) || !(pixels.y > 0) || !std::isfinite(pixels.x) || !std::isfinite(pixels.y)) {
        logError("Camera: screen size must be positive, got " + std::to_string(pixels.x) + "x" +
                 std::to_string(pixels.y));
        return;
    }
    screenSize_ = pixels;
}

void Camera::viewport(Vec2& offset, Vec2& size) const {
    if (screenSize_.x / screenSize_.y > kAspect) {  // wider than 9:16: bars left and right
        size = {screenSize_.y * kAspect, screenSize_.y};
    } else {  // taller: bars above and below
        size = {screenSize_.x, screenSize_.x / kAspect};
    }
    // At 9:16, a 1000x1600 screen gives a 900x1600 picture and an offset of (50, 0).
    offset = {(screenSize_.x - size.x) / 2, (screenSize_.y - size.y) / 2};
}

Vec3 Camera::screenToWorld(Vec2 screenPx, float depth) const {
    Vec2 off, size;
    viewport(off, size);
    const float u = (screenPx.x - off.x) / size.x;  // 0 left .. 1 right
    const float v = (screenPx.y - off.y) / size.y;  // 0 top .. 1 bottom
    // Screen y grows downwards and world y upwards, hence the flipped sign: v = 0 lands at
    // +orthographicSize.
    return {position.x + (u * 2 - 1) * halfWidth(), position.y + (1 - v * 2) * orthographicSize, position.z + depth};
}

Vec2 Camera::worldToScreen(Vec3 world) const {
    Vec2 off, size;
    viewport(off, size);
    const float hw = halfWidth();
    // A zero extent would divide by zero, so the centre is used.
    const float u = hw != 0 ? ((world.x - position.x) / hw + 1) / 2 : 0.5f;
    const float v = orthographicSize != 0 ? (1 - (world.y - position.y) / orthographicSize) / 2 : 0.5f;
    return {off.x + u * size.x, off.y + v * size.y};
}

}  // namespace engine
