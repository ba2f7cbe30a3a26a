/*
 * Drains the page's queued input events into the world, mapping pointer positions from output to
 * logical coordinates. It remembers whether a press is open, so losing focus or going away can end
 * it.
 */
#include "backends/web/web_input.hpp"

#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"

// page/spotless_library.js: 0 when the queue is empty, else the event's kind.
extern "C" int spotless_input_next(float* x, float* y);

namespace backends::web {

namespace {
// Must match the kinds the page queues.
enum EventKind { kNone = 0, kDown = 1, kMove = 2, kUp = 3, kBack = 4, kBlur = 7, kFocus = 8 };
}  // namespace

void WebInput::pump(engine::World& world) {
    float x = 0, y = 0;
    for (int kind; (kind = spotless_input_next(&x, &y)) != kNone;) {
        const auto feed = [&](bool down) {
            world.input().feedPointer(down, box_.outputToLogical(world.camera(), {x, y}));
        };
        switch (kind) {
            case kDown:
                // A press dropped here leaves down_ unset, so its release is dropped too, even if
                // blocking has ended by then.
                if (blocked_) break;
                down_ = true;
                feed(true);
                break;
            case kMove:
                if (!blocked_) feed(down_);
                break;
            case kUp:
                // Also skips the late release of a press that kBlur or setAway has already ended.
                if (blocked_ || !down_) break;
                down_ = false;
                feed(false);
                break;
            case kBack:
                world.input().feedKey(engine::Key::Back);
                break;
            case kBlur:
                world.setApplicationFocus(false);
                release(world);
                break;
            case kFocus:
                world.setApplicationFocus(true);
                break;
            default:
                break;
        }
    }
}

void WebInput::setAway(engine::World& world, bool away) {
    // Repeated calls with the same value must not pause or resume the world again.
    if (away == away_) return;
    away_ = away;
    if (away) release(world);
    world.setApplicationPaused(away);
}

// Ends an open press at the last known pointer position, as no event supplies one. Clearing down_
// means a blur followed by going away feeds one release, not two.
void WebInput::release(engine::World& world) {
    if (!down_) return;
    down_ = false;
    world.input().feedPointer(false, world.input().pointerPosition());
}

}  // namespace backends::web
