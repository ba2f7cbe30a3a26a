#include "engine/render/render.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine_types.hpp"
#include "engine/core/object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/ui.hpp"

namespace engine {

// ---- sprites ---------------------------------------------------------------------------------

uint8_t Sprite::alphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    if (!hasPixels()) return 255;
    return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3];
}

Color Sprite::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    if (!hasPixels()) return {};
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Sprite Sprite::solid(std::string name, int w, int h, Color fill) {
    Sprite s;
    s.name = std::move(name);
    s.width = std::max(0, w);
    s.height = std::max(0, h);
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
    const Vec3 l = transform().inverseTransformPoint({p.x, p.y, transform().position().z});
    constexpr float eps = 1e-5f;
    return l.x >= -sz.x * pv.x - eps && l.x <= sz.x * (1 - pv.x) + eps && l.y >= -sz.y * pv.y - eps &&
           l.y <= sz.y * (1 - pv.y) + eps;
}

// ---- registration ----------------------------------------------------------------------------

void registerRenderTypes(TypeRegistry& r) {
    r.add<SpriteRenderer>("SpriteRenderer")
        .field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("sortingOrder", &SpriteRenderer::sortingOrder)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY);
    r.add<Canvas>("Canvas")
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit);
    r.add<RectTransform>("RectTransform")
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
    r.add<Image>("Image")
        .field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("type", &Image::type)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("raycastTarget", &Image::raycastTarget)
        .method("setNativeSize", &Image::setNativeSize)
        .method("SetNativeSize", &Image::setNativeSize);
    r.add<Text>("Text")
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("raycastTarget", &Text::raycastTarget);
    r.add<Button>("Button")
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .method("click", &Button::click)
        .method("Click", &Button::click);
}

}  // namespace engine
