#pragma once
// The page's pointer, key and focus events as the engine understands them: the mouse or the
// first finger is the pointer, mapped through the letterbox onto the camera's logical screen;
// Escape is the back action; losing focus ends a press that was going on. The page queues
// events between frames, so a tap shorter than a frame still presses and releases. A page out
// of sight pauses the application at once (setAway), not at the next frame, which a hidden page
// never gets.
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
    // The page went out of sight (hidden, or a phone turned sideways) or came back: the
    // application is paused as a phone's game in the background is, and a press going on ends.
    void setAway(engine::World& world, bool away);
    bool away() const { return away_; }

private:
    void release(engine::World& world);

    Letterbox box_;
    bool down_ = false;
    bool blocked_ = false;
    bool away_ = false;
};

}  // namespace backends::web
