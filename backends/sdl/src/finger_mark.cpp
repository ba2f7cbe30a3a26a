/*
 * Draws a round white mark at a given point of the output, a filled disc when pressed and a ring
 * otherwise, from a circle computed once and a single list of triangles.
 */
#include "backends/sdl/finger_mark.hpp"

#include <array>
#include <cmath>

namespace backends::sdl {

namespace {

constexpr int kSegments = 24;

// Unit circle points, made once.
const std::array<engine::Vec2, kSegments>& circle() {
    // Built on the first call and shared by later ones, so the sines and cosines are not worked
    // out again for each mark.
    static const std::array<engine::Vec2, kSegments> points = [] {
        std::array<engine::Vec2, kSegments> p{};
        for (int i = 0; i < kSegments; ++i) {
            const float a = 2 * 3.14159265f * static_cast<float>(i) / kSegments;
            p[static_cast<size_t>(i)] = {std::cos(a), std::sin(a)};
        }
        return p;
    }();
    return points;
}

}  // namespace

void drawFingerMark(SDL_Renderer* renderer, engine::Vec2 centre, float radius, bool pressed) {
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!renderer || !(radius > 0)) return;
    const auto& unit = circle();
    // A band between an inner and an outer circle; pressed fills the inside as well (inner
    // radius 0), so both shapes are the same strip of triangles.
    const float inner = pressed ? 0.0f : radius * 0.7f;
    const SDL_Color colour = pressed ? SDL_Color{255, 255, 255, 150} : SDL_Color{255, 255, 255, 200};
    std::array<SDL_Vertex, kSegments * 2> v{};
    std::array<int, kSegments * 6> idx{};
    for (int i = 0; i < kSegments; ++i) {
        const engine::Vec2 u = unit[static_cast<size_t>(i)];
        v[static_cast<size_t>(2 * i)] = {{centre.x + u.x * radius, centre.y + u.y * radius}, colour, {0, 0}};
        v[static_cast<size_t>(2 * i + 1)] = {{centre.x + u.x * inner, centre.y + u.y * inner}, colour, {0, 0}};
        // The next segment's outer and inner points. The modulo closes the ring: for i = 23, c is
        // 48 % 48 = 0 and d is 49 % 48 = 1.
        const int a = 2 * i, b = 2 * i + 1, c = (2 * i + 2) % (2 * kSegments), d = (2 * i + 3) % (2 * kSegments);
        const size_t k = static_cast<size_t>(6 * i);
        idx[k] = a;
        idx[k + 1] = b;
        idx[k + 2] = c;
        idx[k + 3] = c;
        idx[k + 4] = b;
        idx[k + 5] = d;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer, nullptr, v.data(), static_cast<int>(v.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

}  // namespace backends::sdl
