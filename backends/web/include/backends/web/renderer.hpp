#pragma once
// Draws a world's frame into the page's canvas with WebGL: the draw list letterboxed into the
// canvas, the same picture the desktop's renderer draws (world sprites and particles with
// colour, alpha, rotation, scale and flips; filled images; erase layers through their masks;
// canvases with images and text labels; the immediate-mode controls and the toasts on top).
// Sprite pixels are uploaded once per revision, masks by their changed rectangle, labels are
// rasterised by the browser's 2D canvas when their text or size changes.
#include <cstdint>

#include "backends/common/letterbox.hpp"
#include "engine/render/draw_list.hpp"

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
