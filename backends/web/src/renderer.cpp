#include "backends/web/renderer.hpp"

// Bring-up only: clears the canvas until the WebGL drawing lands.
extern "C" void spotless_gl_clear(int w, int h);

namespace backends::web {

struct Renderer::State {};

Renderer::Renderer() : state_(new State) {}
Renderer::~Renderer() { delete state_; }

void Renderer::drawFrame(engine::World&, const engine::DrawList&, int outW, int outH) { spotless_gl_clear(outW, outH); }

uint64_t Renderer::frameSignature(engine::World&, const engine::DrawList&, int, int) const { return 0; }

}  // namespace backends::web
