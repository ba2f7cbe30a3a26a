/*
 * Finds where a text label lands in output pixels. layoutLabel turns an item's canvas corners into
 * an origin, two unit axes and a scale along each; placeLabel then takes that layout and the size
 * of the rendered text and returns the text's four corners. Alignment is worked out in unscaled
 * pixels, and the scale enters only with the corners.
 */
#include "backends/common/label_layout.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/object.hpp"
#include "engine/input/ui.hpp"

namespace backends {

using engine::Vec2;

bool layoutLabel(const Letterbox& box, const engine::DrawItem& item, LabelLayout& out) {
    if (!item.text || item.text->empty() || item.fontSize <= 0 || item.color.a <= 0) return false;
    Vec2 q[4];
    for (int i = 0; i < 4; ++i) q[i] = box.canvasToOutput(item.corners[i]);
    const Vec2 ex = q[1] - q[0], ey = q[3] - q[0];  // ey points up the label
    const float rw = ex.length(), rh = ey.length();
    // Keeps the divisions by rw and rh below from meeting a collapsed quad.
    if (rw < 1e-3f || rh < 1e-3f) return false;
    const float ppc = box.pixelsPerCanvasUnit();
    float baseW = rw, baseH = rh;
    if (const auto* rt = item.source ? item.source->gameObject().getComponent<engine::RectTransform>() : nullptr) {
        const Vec2 size = rt->rectSize();
        if (size.x > 0 && size.y > 0) {
            // With a rect 200 wide and ppc 0.5 this is 100; a quad 150 pixels wide then gives sx
            // 1.5.
            baseW = size.x * ppc;
            baseH = size.y * ppc;
        }
    }
    out.origin = q[0];
    out.ux = ex / rw;
    out.uy = ey / rh;
    out.sx = rw / baseW;
    out.sy = rh / baseH;
    out.baseW = baseW;
    out.baseH = baseH;
    out.pixelSize = std::max(1, static_cast<int>(std::lround(item.fontSize * ppc)));
    return true;
}

void placeLabel(const LabelLayout& l, engine::TextAlign align, float tw, float th, Vec2 tq[4]) {
    const float ox = align == engine::TextAlign::Left    ? 0
                     : align == engine::TextAlign::Right ? l.baseW - tw
                                                         : (l.baseW - tw) / 2;
    // Text larger than the label makes this negative, so it overhangs both edges equally.
    const float oy = (l.baseH - th) / 2;
    tq[0] = l.origin + l.ux * (ox * l.sx) + l.uy * (oy * l.sy);
    tq[1] = tq[0] + l.ux * (tw * l.sx);
    tq[3] = tq[0] + l.uy * (th * l.sy);
    tq[2] = tq[1] + l.uy * (th * l.sy);
}

}  // namespace backends
