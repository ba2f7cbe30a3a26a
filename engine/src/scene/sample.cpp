/*
 * Three small behaviours and their registration: an object dragged by the pointer, a trigger that
 * counts what enters it, and an object that ticks, pulses and turns. They share no state with one
 * another and reach input, storage, tweens and tracing through their world. The spot keeps its
 * total in the key-value store when it has a key, while its count is held in the object alone.
 */
#include "engine/scene/sample.hpp"

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world_core.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/store.hpp"

namespace engine {

// ---- SampleDraggable ------------------------------------------------------------------------------

static Vec2 pointerWorld(WorldCore& w) { return w.service<Input>().pointerWorldPosition(); }

// Keeps the distance from the pointer to the object, so the object does not jump to the pointer
// when grabbed. Grabbed at x = 4 with the object at x = 5, the offset is 1, and a drag to x = 7
// puts it at x = 8.
void SampleDraggable::onPointerDown() {
    dragging = true;
    grabOffset_ = transform().position().xy() - pointerWorld(worldCore());
}

void SampleDraggable::onPointerDrag() {
    if (!dragging) return;
    const Vec2 p = pointerWorld(worldCore()) + grabOffset_;
    const Vec3 now = transform().position();
    // Dragging moves x and y only; the current z is kept, so the depth does not change.
    transform().setPosition({p.x, p.y, now.z});
}

void SampleDraggable::onPointerUp() {
    if (!dragging) return;
    dragging = false;
    // Counts finished drags: a release without a drag under way returns above.
    ++drags;
}

// ---- SampleSpot -------------------------------------------------------------------------------------

void SampleSpot::awake() {
    // Continues from the stored total, or from 0 when the key has no value yet.
    if (!storeKey.empty()) total = worldCore().service<KeyValueStore>().getInt(storeKey, 0);
}

void SampleSpot::onTriggerEnter(Collider& other) {
    // An empty acceptTag lets every collider count.
    if (!acceptTag.empty() && !other.gameObject().compareTag(acceptTag)) return;
    ++count;
    ++total;
    // Written on each entry, so the stored total matches the one in memory without a separate save
    // step.
    if (!storeKey.empty()) worldCore().service<KeyValueStore>().setInt(storeKey, total);
    worldCore().trace().record("sample", {{"event", "spotEntered"},
                                          {"spot", gameObject().id()},
                                          {"other", other.gameObject().id()},
                                          {"count", count},
                                          {"total", total}});
}

void SampleSpot::Reset() {
    // Only count starts again; total and its stored value stay as they are.
    count = 0;
    worldCore().trace().record("sample", {{"event", "spotReset"}, {"spot", gameObject().id()}});
}

// ---- SampleSpinner ----------------------------------------------------------------------------------

Routine SampleSpinner::tickLoop() {
    for (;;) {
        // interval is read anew on each pass, so a change takes effect from the next wait.
        co_await WaitForSeconds(interval);
        ++ticks;
    }
}

void SampleSpinner::onEnable() {
    if (interval > 0) {
        startRoutine(tickLoop());
    } else {
        logError("SampleSpinner on \"" + gameObject().name() + "\": interval must be positive");
    }
    // The scale is taken once, on the first enable. A pulse killed halfway leaves the object at an
    // in-between size, and taking that as the base would make its size drift with each disable and
    // enable.
    if (!haveBase_) {
        baseScale_ = transform().localScale();
        haveBase_ = true;
    }
    transform().setLocalScale(baseScale_);
    if (pulseSeconds > 0)
        pulse_ = worldCore()
                     .service<TweenManager>()
                     .scale(transform(), baseScale_ * pulseScale, pulseSeconds)
                     .setEase(Ease::InOutSine)
                     .setLoops(-1, LoopType::Yoyo);
}

void SampleSpinner::onDisable() {
    // The routine ends with the object; the pulse would otherwise keep running while disabled.
    pulse_.kill();
}

void SampleSpinner::update() {
    if (degreesPerSecond == 0) return;
    Vec3 e = transform().localEulerAngles();
    // Scaled by frame time, so the speed does not depend on the frame rate: 90 degrees per second
    // over a 0.02 s frame adds 1.8 degrees.
    e.z += degreesPerSecond * worldCore().time().deltaTime;
    transform().setLocalEulerAngles(e);
}

// ---- registration -----------------------------------------------------------------------------------

void registerSampleTypes() {
    // Working state such as grabOffset_, baseScale_ and pulse_ is not registered; it is set again
    // while the object runs.
    auto& r = TypeRegistry::instance();
    r.add<SampleDraggable>("SampleDraggable")
        .field("dragging", &SampleDraggable::dragging)
        .field("drags", &SampleDraggable::drags);
    r.add<SampleSpot>("SampleSpot")
        .field("count", &SampleSpot::count)
        .field("total", &SampleSpot::total)
        .field("storeKey", &SampleSpot::storeKey)
        .field("acceptTag", &SampleSpot::acceptTag)
        .method("Reset", &SampleSpot::Reset)
        .method("Bump", &SampleSpot::Bump);
    r.add<SampleSpinner>("SampleSpinner")
        .field("interval", &SampleSpinner::interval, {0, 3600})
        .field("ticks", &SampleSpinner::ticks)
        .field("pulseScale", &SampleSpinner::pulseScale, {0, 100})
        .field("pulseSeconds", &SampleSpinner::pulseSeconds, {0, 3600})
        .field("degreesPerSecond", &SampleSpinner::degreesPerSecond);
}

}  // namespace engine
