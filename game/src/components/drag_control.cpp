#include "game/components/drag_control.hpp"

#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/scene_control.hpp"

namespace {
constexpr float kGrabSeconds = 0.08f;  // straighten, grow and shrink back
constexpr float kRestoreTurnSeconds = 0.1f;
constexpr int kDraggedOrder = 5;
constexpr int kRestingOrder = 1;
// A tool let go under an interface button would be out of reach: the press there goes to the
// button. It slides towards the middle of the screen until its grab point (with a margin around
// it) is clear of every raycast target of the interface.
constexpr float kClearMargin = 0.3f;  // world units kept around the grab point
constexpr float kClearProbe = 0.05f;  // step of the slide's search
constexpr float kClearSlideSeconds = 0.15f;

bool underInterface(engine::World& w, engine::Vec2 p) {
    const engine::Camera& cam = w.camera();
    const engine::Vec2 canvas = w.ui().screenToCanvas(cam.worldToScreen({p.x, p.y, 0}), cam.screenSize());
    return w.ui().raycast(canvas) != nullptr;
}

bool blocked(engine::World& w, engine::Vec2 p) {
    for (const engine::Vec2 d : {engine::Vec2{0, 0}, engine::Vec2{kClearMargin, 0}, engine::Vec2{-kClearMargin, 0},
                                 engine::Vec2{0, kClearMargin}, engine::Vec2{0, -kClearMargin}})
        if (underInterface(w, p + d)) return true;
    return false;
}
}  // namespace

float DragControl::ClampValue(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

engine::Vec3 DragControl::pointerWorld() const {
    auto& w = world();
    return w.camera().screenToWorld(w.input().pointerPosition(), screenPoint.z);
}

void DragControl::start() {
    originalRotation = transform().eulerAngles();
    restSize = transform().localScale().x;
}

void DragControl::update() {
    // Held or not: a tween may carry the tool out of the play area, and it comes back next frame.
    engine::Vec3 p = transform().position();
    const engine::Vec3 clamped{ClampValue(p.x, minX, maxX), ClampValue(p.y, minY, maxY), p.z};
    if (!(clamped == p)) transform().setPosition(clamped);
}

void DragControl::onPointerDown() {
    if (SceneControl::gameStatus) return;
    if (toolAud) toolAud->play();
    if (water) water->setActive(true);
    offset = transform().position() - pointerWorld();
    world().tweens().rotate(transform(), engine::Vec3{0, 0, 0}, kGrabSeconds);
    world().input().setCursorVisible(false);
    held_ = true;
}

void DragControl::onPointerDrag() {
    // Only a press that was accepted starts a hold; a press made while the level was halted has
    // no offset of its own and would make the tool jump.
    if (SceneControl::gameStatus || !held_) return;
    transform().setPosition(pointerWorld() + offset);
    if (layerCh) {
        if (thisSp) thisSp->sortingOrder = kDraggedOrder;
        world().tweens().scale(transform(), objScale, kGrabSeconds);
    }
}

void DragControl::onPointerUp() {
    // Runs while the level is halted too, so a tool never stays grown, in front or tilted.
    if (toolAud) toolAud->stop();
    if (water) water->setActive(false);
    if (layerCh) {
        if (thisSp) thisSp->sortingOrder = kRestingOrder;
        world().tweens().scale(transform(), restSize, kGrabSeconds);
    }
    world().tweens().rotate(transform(), originalRotation, kRestoreTurnSeconds);
    world().input().setCursorVisible(true);
    if (held_) keepClearOfInterface();
    held_ = false;
}

void DragControl::keepClearOfInterface() {
    // While the level is halted a panel covers the screen; there is nothing to keep clear of.
    if (SceneControl::gameStatus) return;
    engine::World& w = world();
    const engine::Vec3 p = transform().position();
    const auto* box = gameObject().getComponent<engine::BoxCollider>();
    const engine::Vec2 grab = box && box->enabled() ? box->worldBox().center : p.xy();
    if (!blocked(w, grab)) return;
    const float towardsMiddle = grab.x > w.camera().position.x ? -1.0f : 1.0f;
    const float reach = std::abs(grab.x - w.camera().position.x) + w.camera().halfWidth();
    for (float dx = kClearProbe; dx <= reach; dx += kClearProbe) {
        const engine::Vec2 at{grab.x + towardsMiddle * dx, grab.y};
        if (blocked(w, at)) continue;
        const engine::Vec3 to{ClampValue(p.x + towardsMiddle * dx, minX, maxX), p.y, p.z};
        w.tweens().move(transform(), to, kClearSlideSeconds);
        return;
    }
}

void DragControl::onDisable() {
    held_ = false;
    if (tools::tearingDown(gameObject())) return;
    if (layerCh) world().tweens().scale(transform(), restSize, kGrabSeconds);
    if (water) water->setActive(false);
}
