#pragma once
// The draw list: everything a frame shows, in drawing order, for backends and offscreen
// screenshots. First the world pass (sprite renderers and particle systems of active objects,
// by sorting order, then farther z first, then creation order), then each active canvas in
// canvas sorting order with its images and texts in hierarchy order (parents below children,
// earlier siblings below later ones), then the particles of systems drawn above the interface
// (world items, in the world pass's order).
//
// Building reuses the list's storage, so a backend that keeps one DrawList allocates only while
// the scene grows.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/input/ui.hpp"

namespace engine {

class World;
class Component;
class Sprite;

enum class DrawKind { Sprite, Particle, Image, Text };
enum class DrawSpace { World, Canvas };

struct DrawItem {
    DrawKind kind = DrawKind::Sprite;
    DrawSpace space = DrawSpace::World;  // world units, or canvas units (1080x1920, y up)
    const Component* source = nullptr;   // the renderer, particle system, image or text
    const Sprite* sprite = nullptr;      // null: a plain rectangle in `color` (text: none)
    Color color{};
    // Bottom-left, bottom-right, top-right, top-left of the unflipped picture, after position,
    // rotation and scale.
    Vec2 corners[4];
    float z = 0;
    int sortingOrder = 0;  // the renderer's, or the canvas's for UI items
    bool flipX = false;
    bool flipY = false;
    // Images.
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    int fillOrigin = 0;
    bool fillClockwise = true;
    // Texts: the label's string (valid until the component changes), size and alignment.
    const std::string* text = nullptr;
    float fontSize = 0;
    TextAlign alignment = TextAlign::Center;
    // Sprites of erase layers: drawn through the layer's coverage mask (null: no mask). One byte
    // per cell, row 0 at the top like Sprite::rgba, across the unflipped picture: 0 shows the
    // sprite, 255 hides it. maskDirty (x0, y0, x1, y1, half-open, in cells) is what changed
    // from revision maskRevision - 1 to maskRevision: a backend that holds the previous revision
    // re-uploads only that rectangle, one that holds an older one (or none) uploads everything.
    const uint8_t* mask = nullptr;
    int maskWidth = 0;
    int maskHeight = 0;
    int maskDirty[4] = {0, 0, 0, 0};
    uint32_t maskRevision = 0;
    // Every cell of the mask is 255: the layer hides its whole sprite, so there is nothing to draw.
    bool maskAllErased = false;

    // Whether the point at uv (0..1 across the item, v up) is drawn given the fill.
    bool covers(Vec2 uv) const {
        return imageType != ImageType::Filled || fillCovers(fillMethod, fillOrigin, fillAmount, fillClockwise, uv);
    }
};

struct DrawList {
    std::vector<DrawItem> items;
    // items[0, worldCount) are the world pass, the rest the canvases and then the particles drawn
    // above the interface (space World again).
    size_t worldCount = 0;

    // Scratch for sorting, kept to avoid per-frame allocation.
    struct SortEntry {
        int order;
        float z;
        uint32_t seq;
        const Component* c;
    };
    std::vector<SortEntry> scratch;
    std::vector<SortEntry> overlay;
};

// Rebuilds `out` from the world's current state.
void buildDrawList(World& world, DrawList& out);
// The same into a list owned by the calling thread; valid until the next call on that thread.
const DrawList& buildDrawList(World& world);

}  // namespace engine
