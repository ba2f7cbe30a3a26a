/*
 * Treats a sprite's pixels as a cache that is filled on demand from the sprite's source, and
 * relates sprite quads to world space. Pixel readers go through ensureDecoded, which leaves either
 * full colour in rgba or a one-byte-per-pixel plane in alpha_; after the cache is released or
 * narrowed, the next read that needs more decodes again. Sprites without a source have nothing to
 * decode from, so the release functions leave them untouched. The renderer's corners and its hit
 * test both derive the quad from size and pivot in local space, so a change to one must be
 * mirrored in the other.
 */
#include "engine/render/render.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/object.hpp"
#include "engine/core/reflection.hpp"

namespace engine {

// ---- sprites ---------------------------------------------------------------------------------

void Sprite::ensureDecoded(bool colour) const {
    if (!source || decodeFailed_ || fullPixels()) return;
    // A filled alpha plane satisfies a caller that needs no colour; a colour request goes on and
    // decodes again.
    if (!colour && alpha_.size() == static_cast<size_t>(width) * height) return;
    // The pixels are a cache of the file: filling them in does not change the picture.
    auto& self = const_cast<Sprite&>(*this);
    const bool alphaOnly = !colour && source->coverageOnly();
    if (!source->decode(self, alphaOnly)) decodeFailed_ = true;
    // With full pixels present the plane is a duplicate: readers then take alpha from every fourth
    // byte of rgba.
    if (self.fullPixels()) {
        self.alpha_.clear();
        self.alpha_.shrink_to_fit();
    }
}

const uint8_t* Sprite::pixels() const {
    ensureDecoded(true);
    return fullPixels() ? rgba.data() : nullptr;
}

// Outside the sprite reads as transparent, but a pixel inside it that cannot be decoded reads as
// opaque.
uint8_t Sprite::alphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    ensureDecoded(false);
    const size_t i = static_cast<size_t>(y) * width + x;
    if (fullPixels()) return rgba[i * 4 + 3];
    if (alpha_.size() == static_cast<size_t>(width) * height) return alpha_[i];
    return 255;
}

// Callers must step by stride: 4 walks the alpha bytes inside rgba, 1 walks the separate plane.
// Null means no alpha could be had.
const uint8_t* Sprite::alphaPlane(size_t& stride) const {
    ensureDecoded(false);
    if (fullPixels()) {
        stride = 4;
        return rgba.data() + 3;
    }
    stride = 1;
    if (width > 0 && height > 0 && alpha_.size() == static_cast<size_t>(width) * height) return alpha_.data();
    return nullptr;
}

Color Sprite::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    if (!pixels()) return {};
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Swapping with an empty vector gives the memory back, which clear() would not. Pointers handed
// out earlier dangle afterwards.
void Sprite::releasePixels() {
    if (!source) return;
    std::vector<uint8_t>().swap(rgba);
    std::vector<uint8_t>().swap(alpha_);
}

void Sprite::keepAlphaOnly() {
    if (!source || !fullPixels()) return;
    const size_t n = static_cast<size_t>(width) * height;
    std::vector<uint8_t> a(n);
    for (size_t i = 0; i < n; ++i) a[i] = rgba[i * 4 + 3];
    std::vector<uint8_t>().swap(rgba);
    alpha_ = std::move(a);
}

Sprite Sprite::solid(std::string name, int w, int h, Color fill) {
    Sprite s;
    s.name = std::move(name);
    s.width = std::max(0, w);
    s.height = std::max(0, h);
    // Clamped before scaling, so out-of-range colours cannot wrap; 0.5 gives 127.5 and rounds to
    // 128.
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const uint8_t px[4] = {byte(fill.r), byte(fill.g), byte(fill.b), byte(fill.a)};
    s.rgba.resize(static_cast<size_t>(s.width) * s.height * 4);
    for (size_t i = 0; i < s.rgba.size(); i += 4)
        std::copy(px, px + 4, s.rgba.begin() + static_cast<std::ptrdiff_t>(i));
    return s;
}

// ---- sprite renderer -------------------------------------------------------------------------

void SpriteRenderer::worldCorners(Vec2 out[4]) const {
    const Vec2 sz = size();
    const Vec2 pv = pivot();
    // The pivot is a fraction of the size: width 2 with pivot 0.25 spans -0.5 to 1.5.
    const float x0 = -sz.x * pv.x, x1 = sz.x * (1 - pv.x);
    const float y0 = -sz.y * pv.y, y1 = sz.y * (1 - pv.y);
    const Affine m = transform().localToWorld();
    out[0] = m.apply({x0, y0, 0}).xy();
    out[1] = m.apply({x1, y0, 0}).xy();
    out[2] = m.apply({x1, y1, 0}).xy();
    out[3] = m.apply({x0, y1, 0}).xy();
}

bool SpriteRenderer::containsWorldPoint(Vec2 p) const {
    const Vec2 sz = size();
    const Vec2 pv = pivot();
    const Affine m = transform().localToWorld();
    // Degenerate scale: nothing to hit.
    const float det = m.m[0] * m.m[5] - m.m[1] * m.m[4];
    if (det == 0 || !std::isfinite(det)) return false;
    // The point borrows the object's own z, as the 2D input has no depth.
    const Vec3 l = transform().inverseTransformPoint({p.x, p.y, transform().position().z});
    constexpr float eps = 1e-5f;
    return l.x >= -sz.x * pv.x - eps && l.x <= sz.x * (1 - pv.x) + eps && l.y >= -sz.y * pv.y - eps &&
           l.y <= sz.y * (1 - pv.y) + eps;
}

// ---- registration ----------------------------------------------------------------------------

void registerRenderTypes(TypeRegistry& r) {
    r.add<SpriteRenderer>("SpriteRenderer")
        .field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color, {0, 1})
        .field("sortingOrder", &SpriteRenderer::sortingOrder, {-32768, 32767})
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY);
}

}  // namespace engine
