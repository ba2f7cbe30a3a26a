#pragma once
// Draws a world's frame into the page's canvas with WebGL: the draw list letterboxed into the
// canvas, the same picture the desktop's renderer draws (world sprites and particles with
// colour, alpha, rotation, scale and flips; filled images; erase layers through their masks;
// canvases with images and text labels; the immediate-mode controls and the toasts on top).
// A frame is one vertex array handed to the page (page/spotless_gl.js) with a few batches: small
// sprites, labels and the white of plain rectangles share atlas pages, so batches change only
// where a large picture or an erase layer comes between. Sprite pixels are uploaded once per
// revision, erase masks by their changed rectangle (the mask is applied as the layer is drawn),
// labels are rasterised by the browser's 2D canvas, laid out as the desktop lays them out, when
// their text or size changes.
#include <cstdint>

#include "backends/common/letterbox.hpp"
#include "engine/world/draw_list.hpp"

namespace engine {
class World;
}

namespace backends::web {

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears the canvas (outW x outH drawing-buffer pixels) and draws the list.
    void drawFrame(engine::World& world, const engine::DrawList& list, int outW, int outH);
    // Equal digests draw equal pictures (items, pixel and mask revisions, texts, controls,
    // toasts, camera, output size), so an unchanged frame need not be drawn again.
    uint64_t frameSignature(engine::World& world, const engine::DrawList& list, int outW, int outH) const;
    // The letterbox of the last drawn (or asked) output size.
    Letterbox letterbox(int outW, int outH) const { return Letterbox::fit(outW, outH); }

private:
    struct State;
    State* state_;
};

}  // namespace backends::web
