#pragma once
// A digest of everything a front end puts on its output for a frame: the output size, the
// camera, every draw item (with its pixels' and mask's revisions and its text), the
// immediate-mode controls and the toasts. Equal digests draw equal pictures, so a window or a
// page can skip drawing and presenting an unchanged frame. `extra` folds in what only the
// front end knows (a WebGL context that was lost and restored, say).
#include <cstdint>

namespace engine {
class World;
struct DrawList;
}  // namespace engine

namespace backends {

uint64_t frameDigest(engine::World& world, const engine::DrawList& list, int outW, int outH, uint64_t extra = 0);

}  // namespace backends
