#pragma once
// A frame as every front end draws it, worked out once: buildDrawData walks the draw list, the
// immediate-mode controls and the toasts and turns them into commands in output pixels, in
// drawing order. The camera's transform, the letterbox, image fills, label layout, toast
// stacking and which items may reach the bars are decided here; a front end only keeps a texture
// for each picture a command names (uploading sprites, erase masks and labels as they change)
// and draws the commands one after another.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "backends/common/fill_shape.hpp"
#include "backends/common/letterbox.hpp"
#include "engine/input/ui.hpp"
#include "engine/world/draw_list.hpp"

namespace engine {
class World;
}

namespace backends {

struct ByteColor {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const ByteColor&) const = default;
};

// 0..1 -> 0..255, rounded; NaN and below 0 are 0.
uint8_t colorByte(float v);
ByteColor toBytes(engine::Color c);

// Label keys of the controls and the toasts; a canvas label's key is its component's address.
inline constexpr uint64_t kToastLabelKey = 1ull << 62;
inline constexpr uint64_t kGuiLabelKey = 1ull << 61;

// The front end's text: lays `text` out at `pixelSize` (lines wrapped at `wrap` pixels, 0: not
// wrapped, and aligned by `align`), keeping its picture under `key` until the arguments change.
// False when nothing can be drawn (no font, an empty text); else the picture's size in pixels.
class LabelSource {
public:
    struct Size {
        int width = 0, height = 0;
    };
    virtual bool label(uint64_t key, const std::string& text, int pixelSize, int wrap, engine::TextAlign align,
                       Size& out) = 0;

protected:
    ~LabelSource() = default;
};

struct DrawCommand {
    enum class Kind : uint8_t {
        // `count` points of `uv` (0..1 across the quad, v up) of the quad with output corners
        // `quad` (bottom-left, bottom-right, top-right, top-left): a draw item's picture (its
        // sprite, through its erase mask when `item` has one; none: plain colour) or a label's.
        Polygon,
        Fill,  // the rectangle (x, y, w, h) in plain colour
        Copy,  // the label `label` at its own size with its top-left corner at (x, y)
    };
    Kind kind = Kind::Polygon;
    bool clipped = true;  // cut at the view's box; false: may lie in the bars
    bool flipX = false, flipY = false;
    int count = 0;
    ByteColor color;
    const engine::DrawItem* item = nullptr;  // Polygon of a draw item: its sprite, mask, revisions
    uint64_t label = 0;                      // Copy, and Polygon of a label: the key given to LabelSource
    engine::Vec2 quad[4];
    engine::Vec2 uv[kMaxFillPoints];
    float x = 0, y = 0, w = 0, h = 0;

    bool isLabel() const { return item == nullptr && kind != Kind::Fill; }
};

struct DrawData {
    int outW = 0, outH = 0;
    Letterbox box;
    // The output is cleared black where there are bars, and the view filled with the camera's
    // background colour (opaque); without bars the whole output is cleared to that colour.
    bool bars = false;
    ByteColor background;
    // The view's box in whole pixels: what clipped commands are cut at.
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
    std::vector<DrawCommand> commands;
};

// Rebuilds `out` for drawing `list` of `world` on an outW x outH output. Gives the camera that
// output's logical screen first (the world lays its ads out on the screen it is drawn on). Asks
// `labels` for every label's picture as it comes to it.
void buildDrawData(engine::World& world, const engine::DrawList& list, int outW, int outH, LabelSource& labels,
                   DrawData& out);

// What a front end holding an erase layer's mask at revision `held` must send again for `item`:
// nothing, the cells in `cells` (x0, y0, x1, y1, half-open, as the item gives them: not clamped),
// or all of it. `sameShape`: what it holds is of this mask at its size.
enum class MaskRefresh { None, Part, All };
MaskRefresh maskRefresh(const engine::DrawItem& item, bool sameShape, uint32_t held, int cells[4]);

// Drops the cache entries not used for more than `age` frames, after `release` has freed each.
template <class Cache, class Release>
void evictOlderThan(Cache& cache, uint64_t frame, uint64_t age, Release release) {
    for (auto it = cache.begin(); it != cache.end();) {
        if (frame - it->second.lastFrame > age) {
            release(it->second);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

// Within a hundredth of a pixel.
inline bool nearPixel(float a, float b) { return std::fabs(a - b) < 0.01f; }
// Whether a quad (bottom-left, bottom-right, top-right, top-left) stands upright on the output,
// or turned a quarter; whether a polygon's uv is a box drawn whole.
bool uprightQuad(const engine::Vec2 q[4]);
bool transposedQuad(const engine::Vec2 q[4]);
bool axisAlignedUv(const engine::Vec2* uv);

}  // namespace backends
