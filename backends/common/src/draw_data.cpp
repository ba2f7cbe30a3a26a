/*
 * Turns world items, controls and toasts into a flat list of commands in output pixels.
 * buildDrawData sets up the letterbox and the camera, then a Builder appends items, controls and
 * toasts in that order, so later ones lie on top. Text goes through LabelSource first, because the
 * picture's size decides where its command is placed. The commands point into the draw list, so
 * that list must stay alive and unmoved while they are used.
 */
#include "backends/common/draw_data.hpp"

#include <algorithm>
#include <cmath>

#include "backends/common/label_layout.hpp"
#include "engine/input/gui.hpp"
#include "engine/platform/host.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"

namespace backends {

using engine::Vec2;

uint8_t colorByte(float v) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0. In between,
    // 0.5 becomes 127.5 and rounds to 128.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

ByteColor toBytes(engine::Color c) { return {colorByte(c.r), colorByte(c.g), colorByte(c.b), colorByte(c.a)}; }

bool uprightQuad(const Vec2 q[4]) {
    // Only shared edges are compared, not their direction, so a mirrored quad counts as upright
    // too.
    return nearPixel(q[0].y, q[1].y) && nearPixel(q[0].x, q[3].x) && nearPixel(q[2].x, q[1].x) &&
           nearPixel(q[2].y, q[3].y);
}

bool transposedQuad(const Vec2 q[4]) {
    return nearPixel(q[0].x, q[1].x) && nearPixel(q[0].y, q[3].y) && nearPixel(q[2].x, q[3].x) &&
           nearPixel(q[2].y, q[1].y);
}

bool axisAlignedUv(const Vec2* uv) {
    // Exact comparison works because fillPolygon's boxes repeat the same values at their corners.
    // It reads four points without knowing the count, so the caller must know there are four.
    return uv[0].x == uv[3].x && uv[1].x == uv[2].x && uv[0].y == uv[1].y && uv[2].y == uv[3].y;
}

// `cells` is written only when the answer is Part. Holding revision 4 of an item at 5 can use its
// dirty cells; holding 3 needs everything, as the cells changed by revision 4 are no longer known.
MaskRefresh maskRefresh(const engine::DrawItem& item, bool sameShape, uint32_t held, int cells[4]) {
    if (!sameShape) return MaskRefresh::All;
    if (held == item.maskRevision) return MaskRefresh::None;
    // The item says what changed since the revision before its own: more than one behind, all.
    if (held + 1 != item.maskRevision) return MaskRefresh::All;
    const int* d = item.maskDirty;
    if (d[0] >= d[2] || d[1] >= d[3]) return MaskRefresh::None;
    std::copy_n(d, 4, cells);
    return MaskRefresh::Part;
}

namespace {

constexpr Vec2 kWholeUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

class Builder {
public:
    Builder(engine::World& world, LabelSource& labels, DrawData& out)
        : world_(world), cam_(world.camera()), labels_(labels), out_(out), box_(out.box) {}

    void item(const engine::DrawItem& item, bool clipped) {
        if (item.kind == engine::DrawKind::Text) {
            text(item, clipped);
            return;
        }
        DrawCommand& c = push(DrawCommand::Kind::Polygon, clipped, toBytes(item.color));
        for (int i = 0; i < 4; ++i)
            c.quad[i] = item.space == engine::DrawSpace::World ? box_.worldToOutput(cam_, item.corners[i])
                                                               : box_.canvasToOutput(item.corners[i]);
        c.count = item.kind == engine::DrawKind::Image ? fillPolygon(item.imageType, item.fillMethod, item.fillOrigin,
                                                                     item.fillAmount, item.fillClockwise, c.uv)
                                                       : fillPolygon(engine::ImageType::Simple, {}, 0, 1, true, c.uv);
        // The command was filled in place, so an image with nothing to show is taken off the list
        // again.
        if (c.count == 0) {
            out_.commands.pop_back();
            return;
        }
        c.item = &item;
        c.flipX = item.flipX;
        c.flipY = item.flipY;
    }

    void gui() {
        uint64_t i = 0;
        for (const engine::GuiItem& g : world_.gui().items()) {
            // Counted before the transparent ones are skipped, so a control's label key depends on
            // its place in the list and not on whether its neighbours are visible.
            ++i;
            if (g.color.a <= 0) continue;
            const Vec2 a = box_.logicalToOutput(cam_, {g.rect.x, g.rect.y});
            const Vec2 b = box_.logicalToOutput(cam_, {g.rect.x + g.rect.w, g.rect.y + g.rect.h});
            const float w = b.x - a.x, h = b.y - a.y;
            // A dark, translucent box tinted by the control's colour, with a light label centred.
            const engine::Color c = g.color;
            fill(a.x, a.y, w, h, toBytes({0.25f * c.r, 0.25f * c.g, 0.25f * c.b, 0.8f * c.a}));
            // Half the control's height, capped at 48 canvas units: at 0.5 pixels per unit the cap
            // is 24 pixels, while a control 40 pixels high gets 20.
            const float px = std::min(h * 0.5f, 40.0f * box_.pixelsPerCanvasUnit() * 1.2f);
            LabelSource::Size t;
            const uint64_t key = kGuiLabelKey | i;
            if (!labels_.label(key, g.label, std::max(1, static_cast<int>(std::lround(px))), static_cast<int>(w),
                               engine::TextAlign::Center, t))
                continue;
            copy(key, a.x + (w - t.width) / 2, a.y + (h - t.height) / 2, t, toBytes({c.r, c.g, c.b, c.a}));
        }
    }

    void toasts() {
        const auto toasts = world_.host().visibleToasts();
        if (toasts.empty()) return;
        const float k = box_.pixelsPerCanvasUnit();
        const float textPx = 40 * k;
        float bottom = box_.y + box_.h * 0.88f;
        // Walks backwards so the last toast sits lowest and earlier ones stack above it. With a
        // 540x960 box at y 0 and k = 0.5, bottom starts at 844.8; a text 24 pixels high puts that
        // toast's top at 800.8, and the next one's bottom at 792.8.
        for (auto it = toasts.rbegin(); it != toasts.rend(); ++it) {
            // Fades out over its last third of a second, like the system's.
            const float alpha = static_cast<float>(std::clamp(it->remaining / 0.3, 0.0, 1.0));
            // The mask keeps the id below the tag bit, so a toast's key always has bit 62 set,
            // which the controls' keys do not.
            const uint64_t key = kToastLabelKey | (it->id & (kToastLabelKey - 1));
            LabelSource::Size t;
            const bool shown = labels_.label(key, it->text, std::max(1, static_cast<int>(std::lround(textPx))),
                                             static_cast<int>(box_.w * 0.8f), engine::TextAlign::Center, t);
            // Without a text picture the toast still gets its box, three tenths of the view wide
            // and one text size high, plus padding.
            const float tw = shown ? static_cast<float>(t.width) : box_.w * 0.3f;
            const float th = shown ? static_cast<float>(t.height) : textPx;
            const float padX = 36 * k, padY = 20 * k;
            const float x = box_.x + (box_.w - tw) / 2 - padX, y = bottom - th - 2 * padY;
            fill(x, y, tw + 2 * padX, th + 2 * padY, toBytes({0.2f, 0.2f, 0.2f, 0.85f * alpha}));
            if (shown) copy(key, x + padX, y + padY, t, ByteColor{255, 255, 255, colorByte(alpha)});
            bottom = y - 16 * k;
        }
    }

private:
    // The reference holds only until the next push, which may reallocate the vector; fill the
    // command in before adding another.
    DrawCommand& push(DrawCommand::Kind kind, bool clipped, ByteColor color) {
        DrawCommand& c = out_.commands.emplace_back();
        c.kind = kind;
        c.clipped = clipped;
        c.color = color;
        return c;
    }

    void text(const engine::DrawItem& item, bool clipped) {
        LabelLayout layout;
        if (!layoutLabel(box_, item, layout)) return;
        const uint64_t key = reinterpret_cast<uintptr_t>(item.source);
        LabelSource::Size t;
        // The picture is made at the laid-out size and the quad carries any scale or turn, so an
        // animated transform does not ask for a new one.
        if (!labels_.label(key, *item.text, layout.pixelSize, static_cast<int>(layout.baseW), item.alignment, t))
            return;
        DrawCommand& c = push(DrawCommand::Kind::Polygon, clipped, toBytes(item.color));
        placeLabel(layout, item.alignment, static_cast<float>(t.width), static_cast<float>(t.height), c.quad);
        std::copy_n(kWholeUv, 4, c.uv);
        c.count = 4;
        // `item` stays null here, which is how isLabel tells this polygon from a sprite's.
        c.label = key;
    }

    void fill(float x, float y, float w, float h, ByteColor color) {
        DrawCommand& c = push(DrawCommand::Kind::Fill, true, color);
        c.x = x;
        c.y = y;
        c.w = w;
        c.h = h;
    }

    void copy(uint64_t key, float x, float y, LabelSource::Size size, ByteColor color) {
        DrawCommand& c = push(DrawCommand::Kind::Copy, true, color);
        c.label = key;
        c.x = x;
        c.y = y;
        c.w = static_cast<float>(size.width);
        c.h = static_cast<float>(size.height);
    }

    engine::World& world_;
    const engine::Camera& cam_;
    LabelSource& labels_;
    DrawData& out_;
    const Letterbox& box_;
};

}  // namespace

void buildDrawData(engine::World& world, const engine::DrawList& list, int outW, int outH, LabelSource& labels,
                   DrawData& out) {
    out.commands.clear();
    out.outW = outW;
    out.outH = outH;
    out.box = Letterbox::fit(outW, outH);
    // Must come before the Builder runs: controls are mapped through the camera's logical screen,
    // which would otherwise still be that of the previous output size.
    Letterbox::fitCamera(world.camera(), outW, outH);
    const Letterbox& box = out.box;
    out.background = toBytes(world.camera().backgroundColor);
    out.background.a = 255;
    // Half a pixel of slack keeps rounding in the fit from counting as bars. A 540x1170 output has
    // a 540x960 box at y 105, so it has them.
    out.bars = box.x >= 0.5f || box.y >= 0.5f || box.w < outW - 0.5f || box.h < outH - 0.5f;
    out.clipX = static_cast<int>(std::lround(box.x));
    out.clipY = static_cast<int>(std::lround(box.y));
    out.clipW = static_cast<int>(std::lround(box.w));
    out.clipH = static_cast<int>(std::lround(box.h));
    Builder b(world, labels, out);
    // Banners and the other ad windows may lie in the bars; everything else is cut at the box.
    for (size_t i = 0; i < list.items.size(); ++i) b.item(list.items[i], !Letterbox::reachesBars(list, i));
    b.gui();
    b.toasts();
}

}  // namespace backends
