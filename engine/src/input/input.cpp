/*
 * Turns pointer, touch and key reports into per-frame state and then into messages on components.
 * The feed functions only store what arrives; beginFrame() takes up to one press or release from
 * that store, and route(), run after it, sends the result to a UI button or to the object under
 * the pointer. A press picks its target, and later drags and the release go to that same target.
 * Suspending the game withholds its press, which beginFrame() and route() close after the resume.
 */
#include "engine/input/input.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/world_core.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"

namespace engine {

Input::Input(WorldCore& world) : world_(world) { queue_.reserve(16); }

// ---- feed -----------------------------------------------------------------------------------

void Input::feedPointer(bool down, Vec2 pos) {
    // Rejected before fedDown_ changes, so a press reported with a bad position still counts as
    // one at the next finite report, if the pointer is still down.
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) {
        logError("Input: pointer position must be finite, got (" + std::to_string(pos.x) + ", " +
                 std::to_string(pos.y) + "); ignored");
        return;
    }
    // Compared with the last fed state, not held_, because queued transitions may not have reached
    // a frame yet.
    if (down != fedDown_) {
        fedDown_ = down;
        queue_.push_back({down ? Kind::Press : Kind::Release, pos});
        return;
    }
    // Moves between transitions only need their latest position.
    if (queue_.size() > queueHead_ && queue_.back().kind == Kind::Move) {
        queue_.back().pos = pos;
        return;
    }
    queue_.push_back({Kind::Move, pos});
}

void Input::feedTouchCount(int count) {
    if (count < 0) {
        logError("Input: touch count must not be negative, got " + std::to_string(count) + "; using 0");
        count = 0;
    }
    fedTouches_ = count;
}

// ---- frame ----------------------------------------------------------------------------------

void Input::feedKey(Key key) { fedKeys_ |= 1u << static_cast<unsigned>(key); }

// A press that hit nothing counts as held by the game too; only one on the UI is left to carry on.
// The early return keeps a second call from overwriting the saved press with the target cleared
// below.
void Input::suspendGame() {
    if (suspended_) return;
    suspended_ = true;
    gameHeldAtSuspend_ = held_ && target_ != Target::Ui;
    suspendedPress_ = target_ == Target::Collider ? pressed_ : ObjectRef{};
    if (target_ == Target::Collider) {
        target_ = Target::None;
        pressed_ = {};
    }
}

// Sends nothing itself: it only marks the press for beginFrame() and route() to end, even when the
// real release came during the suspension.
void Input::resumeGame() {
    if (!suspended_) return;
    suspended_ = false;
    releaseForGame_ = gameHeldAtSuspend_;
    gameHeldAtSuspend_ = false;
}

void Input::beginFrame() {
    down_ = false;
    up_ = false;
    keysDown_ = fedKeys_;
    fedKeys_ = 0;
    // Moves up to and including one transition; what follows the transition waits for the next
    // frame, so the press is routed where it happened.
    while (queueHead_ < queue_.size()) {
        // With a press and a release queued together, this frame sees the press and the next one
        // the release, so a quick tap is not lost.
        const Fed f = queue_[queueHead_++];
        position_ = f.pos;
        if (f.kind == Kind::Press) {
            down_ = true;
            held_ = true;
            break;
        }
        if (f.kind == Kind::Release) {
            up_ = true;
            held_ = false;
            break;
        }
    }
    if (queueHead_ >= queue_.size()) {
        queue_.clear();
        queueHead_ = 0;
    }
    touchCount_ = multiTouch_ ? fedTouches_ : std::min(fedTouches_, 1);
    // With a new press in the same frame, up_ stays clear; route() still ends the old press before
    // it handles the new one.
    if (releaseForGame_ && !suspended_ && !down_) {
        // The press the game held under the suspension ends now, as a cancelled touch does.
        up_ = true;
        held_ = false;
    }
}

Vec2 Input::pointerWorldPosition() const { return world_.service<Camera>().screenToWorld(position_).xy(); }

GameObject* Input::pressedObject() const {
    if (target_ != Target::Collider) return nullptr;
    GameObject* o = world_.resolve(pressed_);
    return o && o->activeInHierarchy() && !o->isDestroyed() ? o : nullptr;
}

// ---- routing --------------------------------------------------------------------------------

template <class F>
void Input::send(ObjectRef ref, F&& call) {
    // A message may add, disable, deactivate or destroy anything: re-check before every call.
    for (size_t i = 0;; ++i) {
        GameObject* o = world_.resolve(ref);
        if (!o || !o->activeInHierarchy() || o->isDestroyed()) return;
        const auto& comps = o->components();
        if (i >= comps.size()) return;
        Component* c = comps[i].get();
        if (c->enabled() && !c->isDestroyed()) call(*c);
    }
}

// Unlike pressedObject(), this forgets a press whose object is gone or inactive, so reactivating
// the object does not resume its drags.
GameObject* Input::livePressed() {
    GameObject* o = pressedObject();
    if (!o) {
        target_ = Target::None;
        pressed_ = {};
    }
    return o;
}

void Input::route() {
    if (releaseForGame_ && !suspended_) {
        releaseForGame_ = false;
        // Cleared before the send, because a handler may suspend the game again and store another
        // press.
        const ObjectRef taken = suspendedPress_;
        suspendedPress_ = {};
        if (GameObject* o = world_.resolve(taken); o && o->activeInHierarchy() && !o->isDestroyed())
            send(taken, [](Component& c) { c.onPointerUp(); });
        // The release was the game's alone; a new press this frame is routed below.
        if (!down_) return;
    }
    if (down_) {
        routeDown();
    } else if (held_ && target_ == Target::Collider) {
        if (livePressed()) send(pressed_, [](Component& c) { c.onPointerDrag(); });
    }
    if (up_) routeUp();
}

void Input::routeDown() {
    target_ = Target::None;
    pressed_ = {};
    buttonObject_ = {};
    button_ = nullptr;

    UiSystem& ui = world_.service<UiSystem>();
    // The UI comes first, and a hit on a graphic without a button still takes the press, so no
    // collider behind it reacts.
    if (Component* hit = ui.raycast(ui.screenToCanvas(position_, world_.service<Camera>().screenSize()), suspended_)) {
        target_ = Target::Ui;
        pressed_ = hit->gameObject().ref();
        if (Button* b = UiSystem::buttonFor(hit)) {
            button_ = b;
            buttonObject_ = b->gameObject().ref();
        }
        return;
    }
    // Under a suspension nothing of the game's scene takes the press.
    if (suspended_) return;
    Collider* c = world_.service<Physics>().overlapPoint(pointerWorldPosition());
    if (!c) return;
    target_ = Target::Collider;
    pressed_ = c->gameObject().ref();
    send(pressed_, [](Component& comp) { comp.onPointerDown(); });
}

void Input::routeUp() {
    const Target target = target_;
    const ObjectRef pressed = pressed_;
    if (target == Target::Ui) {
        target_ = Target::None;
        pressed_ = {};
        if (!button_ || !world_.resolve(buttonObject_)) return;
        UiSystem& ui = world_.service<UiSystem>();
        Component* hit = ui.raycast(ui.screenToCanvas(position_, world_.service<Camera>().screenSize()), suspended_);
        Button* b = hit ? UiSystem::buttonFor(hit) : nullptr;
        // The raw button_ pointer is only compared, and the object's ref must match too, so
        // another button at a reused address is not clicked.
        if (b && b == button_ && b->gameObject().ref() == buttonObject_) b->click();
        button_ = nullptr;
        return;
    }
    if (target != Target::Collider) return;
    if (!livePressed()) return;
    // Forgotten before the messages go out, so a handler already finds no pressed object; the
    // local copy still names the receiver.
    target_ = Target::None;
    pressed_ = {};
    send(pressed, [](Component& c) { c.onPointerUp(); });
    GameObject* o = world_.resolve(pressed);
    if (!o || !o->activeInHierarchy() || o->isDestroyed()) return;
    Collider* over = world_.service<Physics>().overlapPoint(pointerWorldPosition());
    if (over && &over->gameObject() == o) send(pressed, [](Component& c) { c.onPointerUpAsButton(); });
}

}  // namespace engine
