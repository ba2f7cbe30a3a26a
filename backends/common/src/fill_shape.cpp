#include "backends/common/fill_shape.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace backends {

using engine::Vec2;

namespace {

float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360 : a;
}

// Where a ray from `p` (inside or on the unit square) in direction `deg` leaves the square.
Vec2 exitPoint(Vec2 p, float deg) {
    const double r = static_cast<double>(deg) * (3.14159265358979323846 / 180.0);
    // Rounding noise in a component (sin 360 degrees) would stop the ray at once on an edge.
    constexpr float eps = 1e-5f;
    const Vec2 d{static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r))};
    float t = std::numeric_limits<float>::max();
    if (d.x > eps) t = std::min(t, (1 - p.x) / d.x);
    if (d.x < -eps) t = std::min(t, -p.x / d.x);
    if (d.y > eps) t = std::min(t, (1 - p.y) / d.y);
    if (d.y < -eps) t = std::min(t, -p.y / d.y);
    if (t == std::numeric_limits<float>::max()) t = 0;
    return {std::clamp(p.x + d.x * t, 0.0f, 1.0f), std::clamp(p.y + d.y * t, 0.0f, 1.0f)};
}

// The sector from `pivot` covering counter-clockwise angles [lo, lo + sweep], cut to the square.
int sector(Vec2 pivot, float lo, float sweep, Vec2 out[kMaxFillPoints]) {
    int n = 0;
    out[n++] = pivot;
    out[n++] = exitPoint(pivot, lo);
    static constexpr Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Along {
        float offset;
        Vec2 p;
    } inside[4];
    int k = 0;
    constexpr float eps = 1e-3f;
    for (Vec2 c : corners) {
        const Vec2 w = c - pivot;
        if (std::fabs(w.x) < 1e-6f && std::fabs(w.y) < 1e-6f) continue;
        const float off = wrap360(std::atan2(w.y, w.x) / engine::kDegToRad - lo);
        if (off > eps && off < sweep - eps) inside[k++] = {off, c};
    }
    for (int i = 1; i < k; ++i)  // at most four: insertion sort
        for (int j = i; j > 0 && inside[j].offset < inside[j - 1].offset; --j) std::swap(inside[j], inside[j - 1]);
    for (int i = 0; i < k; ++i) out[n++] = inside[i].p;
    out[n++] = exitPoint(pivot, lo + sweep);
    return n;
}

int box(float x0, float y0, float x1, float y1, Vec2 out[kMaxFillPoints]) {
    out[0] = {x0, y0};
    out[1] = {x1, y0};
    out[2] = {x1, y1};
    out[3] = {x0, y1};
    return 4;
}

}  // namespace

int fillPolygon(engine::ImageType type, engine::FillMethod method, int origin, float amount, bool clockwise,
                Vec2 out[kMaxFillPoints]) {
    using engine::FillMethod;
    if (type != engine::ImageType::Filled) return box(0, 0, 1, 1, out);
    amount = std::clamp(std::isfinite(amount) ? amount : 0.0f, 0.0f, 1.0f);
    if (amount >= 1) return box(0, 0, 1, 1, out);
    if (amount <= 0) return 0;
    const int o = std::clamp(origin, 0, 3);
    // The same pivots and clockwise start directions as engine::fillCovers.
    Vec2 pivot;
    float startCw = 0, sweep = 0;
    switch (method) {
        case FillMethod::Horizontal:
            return origin == 1 ? box(1 - amount, 0, 1, 1, out) : box(0, 0, amount, 1, out);
        case FillMethod::Vertical:
            return origin == 1 ? box(0, 1 - amount, 1, 1, out) : box(0, 0, 1, amount, out);
        case FillMethod::Radial90: {
            static constexpr Vec2 pivots[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            static constexpr float starts[4] = {90, 0, 270, 180};
            pivot = pivots[o];
            startCw = starts[o];
            sweep = 90;
            break;
        }
        case FillMethod::Radial180: {
            static constexpr Vec2 pivots[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            static constexpr float starts[4] = {180, 90, 0, 270};
            pivot = pivots[o];
            startCw = starts[o];
            sweep = 180;
            break;
        }
        case FillMethod::Radial360: {
            static constexpr float starts[4] = {270, 0, 90, 180};
            pivot = {0.5f, 0.5f};
            startCw = starts[o];
            sweep = 360;
            break;
        }
        default:
            return box(0, 0, 1, 1, out);
    }
    const float limit = amount * sweep;
    // Clockwise from the start edge covers ccw angles [start - limit, start]; counter-clockwise
    // starts from the sector's other edge.
    const float lo = clockwise ? startCw - limit : startCw - sweep;
    return sector(pivot, wrap360(lo), limit, out);
}

}  // namespace backends
