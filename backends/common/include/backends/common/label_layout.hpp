#pragma once
// Where a text label goes on an output: its rectangle through the letterbox with its own axes
// (it may be turned or scaled), the size its glyphs are laid out at (the label's own rectangle,
// so a pulsing label is not rasterised again each frame) and their pixel size; then where a
// rasterised picture of the text sits in it, by the label's alignment.
#include "backends/common/letterbox.hpp"
#include "engine/world/draw_list.hpp"

namespace backends {

struct LabelLayout {
    engine::Vec2 origin;   // the rectangle's bottom-left corner on the output
    engine::Vec2 ux, uy;   // unit axes along and up the label
    float sx = 1, sy = 1;  // the transform's stretch of the laid-out size
    float baseW = 0, baseH = 0;
    int pixelSize = 1;
};

// False when the item shows no text (none, empty, no size, transparent, a degenerate rectangle).
bool layoutLabel(const Letterbox& box, const engine::DrawItem& item, LabelLayout& out);
// The output quad (bottom-left, bottom-right, top-right, top-left) of a picture of the text
// `width` x `height` pixels.
void placeLabel(const LabelLayout& layout, engine::TextAlign align, float width, float height, engine::Vec2 out[4]);

}  // namespace backends
