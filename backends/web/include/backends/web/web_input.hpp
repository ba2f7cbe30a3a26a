#pragma once
// The page's pointer, key and visibility events as the engine understands them: the mouse or
// the first finger is the pointer, mapped through the letterbox onto the camera's logical
// screen; Escape is the back action; a hidden page pauses the application, losing focus ends a
// press that was going on. The page queues events between frames, so a tap shorter than a frame
// still presses and releases.
#include "backends/common/letterbox.hpp"

namespace engine {
class World;
}

namespace backends::web {

class WebInput {
public:
    // The picture's letterbox in canvas pixels (events arrive in canvas pixels).
    void setLayout(const Letterbox& box) { box_ = box; }
    // Feeds every event the page queued since the last call.
    void pump(engine::World& world);
    // While blocked (a scripted finger holds the pointer), pointer events are dropped.
    void setPointerBlocked(bool blocked) { blocked_ = blocked; }
    bool pointerDown() const { return down_; }

private:
    Letterbox box_;
    bool down_ = false;
    bool blocked_ = false;
    bool hidden_ = false;
};

}  // namespace backends::web
