#pragma once
// The part of an image a fill shows, as a polygon in the image's uv square (0..1, v up), so
// filled images are drawn as geometry instead of being tested pixel by pixel. The polygon is
// star-shaped around its first point, so a triangle fan from it covers it exactly; it agrees
// with engine::fillCovers.
#include "engine/core/math.hpp"
#include "engine/input/ui.hpp"

namespace backends {

// At most this many points.
inline constexpr int kMaxFillPoints = 8;

// Writes the shown polygon into `out` and answers its point count: 4 for the whole square,
// 0 when nothing shows.
int fillPolygon(engine::ImageType type, engine::FillMethod method, int origin, float amount, bool clockwise,
                engine::Vec2 out[kMaxFillPoints]);

}  // namespace backends
