#include "game/components/drag_control.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/erase_mask.hpp"
#include "engine/render/render.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/scene_control.hpp"
#include "services/monetization_services.hpp"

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
// A tool let go where a banner can be (shown or not yet) slides straight out of that strip, far
// enough that all of it can be grabbed again, with this gap to spare.
constexpr float kBannerGap = 0.1f;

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
    world().input().setCursorVisible(true);
    if (held_) keepClearOfInterface();
    setHeld(false);
}

void DragControl::setHeld(bool on) {
    held_ = on;
    // A tool that erases or paints works at its working end while the player holds it.
    if (auto* tool = gameObject().getComponent<engine::EraseTool>()) tool->setHeld(on);
}

// Where a press will take the tool once it has turned and shrunk back to rest where it was let
// go: its own colliders, turned and scaled about its position as the release's tweens will.
bool DragControl::restGrabBounds(engine::Vec2& min, engine::Vec2& max) const {
    const engine::Vec2 pivot = transform().position().xy();
    const float scaleNow = transform().localScale().x;
    const float k = layerCh && scaleNow != 0 ? restSize / scaleNow : 1;
    const float turn = (originalRotation.z - transform().eulerAngles().z) * engine::kDegToRad;
    const float c = std::cos(turn), sn = std::sin(turn);
    const auto rotate = [c, sn](engine::Vec2 v) { return engine::Vec2{c * v.x - sn * v.y, sn * v.x + c * v.y}; };
    bool any = false;
    for (const auto* box : gameObject().getComponents<engine::BoxCollider>()) {
        if (!box->enabled()) continue;
        engine::OrientedBox b = box->worldBox();
        b.center = pivot + rotate((b.center - pivot) * k);
        b.axisX = rotate(b.axisX);
        b.axisY = rotate(b.axisY);
        b.halfExtents = b.halfExtents * k;
        engine::Vec2 lo, hi;
        b.bounds(lo, hi);
        min = any ? engine::Vec2{std::min(min.x, lo.x), std::min(min.y, lo.y)} : lo;
        max = any ? engine::Vec2{std::max(max.x, hi.x), std::max(max.y, hi.y)} : hi;
        any = true;
    }
    return any;
}

float DragControl::bannerClearance() const {
    engine::Vec2 lo, hi;
    if (!restGrabBounds(lo, hi)) lo = hi = transform().position().xy();
    const MonetizationServices::Ads::Area strip = MonetizationServices::Ads::BannerSafeArea().bannerWorld;
    if (strip.empty()) return 0;  // the banner lies in the screen's bar, off the picture
    const float top = strip.y + strip.height;
    if (!(lo.x < strip.x + strip.width && strip.x < hi.x && lo.y < top && strip.y < hi.y)) return 0;
    // Out through the strip's inner edge: up from a bottom banner, down from a top one.
    const float stripMiddle = strip.y + strip.height / 2;
    return stripMiddle < world().camera().position.y ? top + kBannerGap - lo.y : strip.y - kBannerGap - hi.y;
}

void DragControl::keepClearOfInterface() {
    // While the level is halted a panel covers the screen; there is nothing to keep clear of.
    if (SceneControl::gameStatus) return;
    engine::World& w = world();
    const engine::Vec3 p = transform().position();
    const float dy = ClampValue(p.y + bannerClearance(), minY, maxY) - p.y;
    const auto* box = gameObject().getComponent<engine::BoxCollider>();
    const engine::Vec2 grab = (box && box->enabled() ? box->worldBox().center : p.xy()) + engine::Vec2{0, dy};
    const engine::Vec3 up{p.x, p.y + dy, p.z};
    if (!blocked(w, grab)) {
        if (dy != 0) w.tweens().move(transform(), up, kClearSlideSeconds);
        return;
    }
    const float towardsMiddle = grab.x > w.camera().position.x ? -1.0f : 1.0f;
    const float reach = std::abs(grab.x - w.camera().position.x) + w.camera().halfWidth();
    for (float dx = kClearProbe; dx <= reach; dx += kClearProbe) {
        const engine::Vec2 at{grab.x + towardsMiddle * dx, grab.y};
        if (blocked(w, at)) continue;
        const engine::Vec3 to{ClampValue(p.x + towardsMiddle * dx, minX, maxX), up.y, p.z};
        w.tweens().move(transform(), to, kClearSlideSeconds);
        return;
    }
    if (dy != 0) w.tweens().move(transform(), up, kClearSlideSeconds);
}

void DragControl::onDisable() {
    held_ = false;
    if (tools::tearingDown(gameObject())) return;
    setHeld(false);
    if (layerCh) world().tweens().scale(transform(), restSize, kGrabSeconds);
    if (water) water->setActive(false);
}
