#include "game/components/drag_control.hpp"

#include "engine/audio/audio.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/input.hpp"
#include "engine/motion/tween.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/components/keep_clear.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/scene_control.hpp"

namespace {
constexpr float kGrabSeconds = 0.08f;  // straighten, grow and shrink back
constexpr float kRestoreTurnSeconds = 0.1f;
constexpr int kDraggedOrder = 5;
constexpr int kRestingOrder = 1;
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
    hidCursor_ = true;
    setHeld(true);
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
    showCursor();
    if (held_) keepClearOfInterface();
    setHeld(false);
}

void DragControl::setHeld(bool on) {
    held_ = on;
    // A tool that erases or paints works at its working end while the player holds it.
    if (auto* tool = gameObject().getComponent<engine::EraseTool>()) tool->setHeld(on);
}

void DragControl::keepClearOfInterface() {
    // Where a press will take it once it has turned and shrunk back to rest where it was let go.
    const float scaleNow = transform().localScale().x;
    const float k = layerCh && scaleNow != 0 ? restSize / scaleNow : 1;
    const tools::WorldBox grab =
        tools::restGrabBounds(gameObject(), k, originalRotation.z - transform().eulerAngles().z);
    tools::slideClear(world(), gameObject(), grab, {minX, maxX, minY, maxY});
}

void DragControl::showCursor() {
    if (!hidCursor_) return;
    hidCursor_ = false;
    world().input().setCursorVisible(true);
}

void DragControl::onDisable() {
    held_ = false;
    // A step that hides the tool mid-drag, or a scene that goes, gives the cursor back too.
    showCursor();
    if (tools::tearingDown(gameObject())) return;
    setHeld(false);
    if (layerCh) world().tweens().scale(transform(), restSize, kGrabSeconds);
    if (water) water->setActive(false);
}

void DragControl::onDestroy() { showCursor(); }
