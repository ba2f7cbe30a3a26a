/*
 * Turns SDL events into pointer, touch-count, key, focus and pause input for the world, and
 * returns quit and fullscreen requests for the caller to carry out. Mouse and touch positions are
 * first brought to output pixels, then mapped through the letterbox and the world's camera, so
 * setLayout has to be kept current for them to land right. The world sees a single pointer, held
 * by either the left mouse button or one finger, and neither can take it while the other holds it.
 */
#include "backends/sdl/input_source.hpp"

#include <algorithm>

#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"

namespace backends::sdl {

// The scales turn window units into output pixels: a window 800 wide with an output 1600 wide
// gives 2, so a mouse at x = 100 lands on 200. Touches come as fractions of the window and need
// the output size instead: 0.25 * 1600 = 400. A scale that is zero or negative becomes 1.
void InputSource::setLayout(const Letterbox& box, float outputPerWindowX, float outputPerWindowY, int outputW,
                            int outputH) {
    box_ = box;
    scaleX_ = outputPerWindowX > 0 ? outputPerWindowX : 1;
    scaleY_ = outputPerWindowY > 0 ? outputPerWindowY : 1;
    outW_ = outputW;
    outH_ = outputH;
}

void InputSource::feed(engine::World& world, bool down, float outputX, float outputY) {
    const engine::Vec2 logical = box_.outputToLogical(world.camera(), {outputX, outputY});
    world.input().feedPointer(down, logical);
}

void InputSource::setPointerBlocked(bool blocked) {
    // Setting the same value again must not drop a press that is going on.
    if (blocked == blocked_) return;
    blocked_ = blocked;
    mouseDown_ = false;
    // The finger count is left alone, because handle keeps counting touches while blocked.
    fingerId_ = kNoFinger;
}

WindowAction InputSource::handle(const SDL_Event& e, engine::World& world) {
    if (blocked_) {
        switch (e.type) {
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION:
            case SDL_FINGERMOTION:
                return WindowAction::None;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
                // Counted but not fed to the world, so the count still matches the fingers on the
                // glass once the block ends. Keys, quit and window events go on to the second
                // switch.
                fingers_ = std::max(0, fingers_ + (e.type == SDL_FINGERDOWN ? 1 : -1));
                return WindowAction::None;
            default:
                break;
        }
    }
    switch (e.type) {
        case SDL_QUIT:
            return WindowAction::Quit;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches reach us as finger events; SDL's mouse copies of them are ignored.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (fingerId_ != kNoFinger) break;
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            feed(world, mouseDown_, e.button.x * scaleX_, e.button.y * scaleY_);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || fingerId_ != kNoFinger) break;
            // A mouse moving without a press is still where the pointer is (hover).
            feed(world, mouseDown_, e.motion.x * scaleX_, e.motion.y * scaleY_);
            break;
        case SDL_FINGERDOWN:
            ++fingers_;
            world.input().feedTouchCount(fingers_);
            // Only a finger landing while the pointer is free takes it. Later fingers just raise
            // the count, and none of them inherits the pointer when the first one lifts.
            if (fingerId_ == kNoFinger && !mouseDown_) {
                fingerId_ = e.tfinger.fingerId;
                feed(world, true, e.tfinger.x * outW_, e.tfinger.y * outH_);
            }
            break;
        case SDL_FINGERMOTION:
            if (e.tfinger.fingerId == fingerId_) feed(world, true, e.tfinger.x * outW_, e.tfinger.y * outH_);
            break;
        case SDL_FINGERUP:
            // Held at zero in case a finger lifts whose landing was not counted here.
            fingers_ = std::max(0, fingers_ - 1);
            world.input().feedTouchCount(fingers_);
            if (e.tfinger.fingerId == fingerId_) {
                fingerId_ = kNoFinger;
                feed(world, false, e.tfinger.x * outW_, e.tfinger.y * outH_);
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
                world.input().feedKey(engine::Key::Back);
            if (e.key.keysym.sym == SDLK_F9) world.input().feedKey(engine::Key::Inspect);
            if (e.key.keysym.sym == SDLK_F11) return WindowAction::ToggleFullscreen;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    world.setApplicationFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    world.setApplicationFocus(false);
                    // A press that was going on when focus left ends here, so nothing stays held.
                    if (mouseDown_) {
                        mouseDown_ = false;
                        // A focus event carries no position, so the release is fed where the
                        // pointer last was, already in logical coordinates.
                        world.input().feedPointer(false, world.input().pointerPosition());
                    }
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    // Hidden and minimized can both arrive for one change; the flag lets the world
                    // hear of the pause once, and of the resume only after a pause.
                    if (!minimized_) {
                        minimized_ = true;
                        world.setApplicationPaused(true);
                    }
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    if (minimized_) {
                        minimized_ = false;
                        world.setApplicationPaused(false);
                    }
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return WindowAction::None;
}

}  // namespace backends::sdl
