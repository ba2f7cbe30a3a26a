#pragma once
// Turns SDL events into what the engine understands: the mouse (or the first finger) as the
// pointer, mapped through the letterbox onto the camera's logical screen; the finger count;
// window focus and minimising as application focus and pause; Escape as the back action. F11 and
// closing the window are answered to the caller, which owns the window.
#include <SDL.h>

#include "backends/common/letterbox.hpp"

namespace engine {
class World;
}

namespace backends::sdl {

enum class WindowAction { None, Quit, ToggleFullscreen };

class InputSource {
public:
    // The picture's letterbox and how many output pixels one window coordinate is (above 1 on
    // high-density screens, where SDL reports events in window points).
    void setLayout(const Letterbox& box, float outputPerWindowX, float outputPerWindowY, int outputW, int outputH);

    WindowAction handle(const SDL_Event& event, engine::World& world);

    // While blocked, mouse and touch events do not reach the world's pointer (someone else, such
    // as a scripted finger, holds it). A press of ours that was going on is forgotten: the other
    // hand feeds the pointer now.
    void setPointerBlocked(bool blocked);
    bool pointerBlocked() const { return blocked_; }

    bool pointerDown() const { return mouseDown_ || fingerId_ != kNoFinger; }
    int fingers() const { return fingers_; }
    bool minimized() const { return minimized_; }

private:
    static constexpr SDL_FingerID kNoFinger = -1;
    void feed(engine::World& world, bool down, float outputX, float outputY);

    Letterbox box_;
    float scaleX_ = 1, scaleY_ = 1;
    int outW_ = 540, outH_ = 960;
    bool mouseDown_ = false;
    SDL_FingerID fingerId_ = kNoFinger;  // the finger that acts as the pointer
    int fingers_ = 0;
    bool minimized_ = false;
    bool blocked_ = false;
};

}  // namespace backends::sdl
