#pragma once
// Components of the engine's sample scene (assets/scenes/Sample.json), which the engine's own
// tests and the headless app's demo run: a box that follows the finger, a spot that counts what
// enters it, and a spinner with a routine and a tween.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/routine.hpp"
#include "engine/motion/tween.hpp"

namespace engine {

// Follows the pointer while it is pressed on this object's collider, keeping the offset at which
// it was grabbed.
class SampleDraggable : public Component {
public:
    bool dragging = false;
    // Drags made (completed presses).
    int drags = 0;

    void onPointerDown() override;
    void onPointerDrag() override;
    void onPointerUp() override;
    void onDisable() override { dragging = false; }

private:
    Vec2 grabOffset_{};
};

// Counts trigger entries. `count` is this launch's; `total` also counts earlier launches when
// `storeKey` names a key of the store (written through on every entry).
class SampleSpot : public Component {
public:
    int count = 0;
    int total = 0;
    std::string storeKey;
    // Only colliders on objects with this tag count ("" = any).
    std::string acceptTag;

    void awake() override;
    void onTriggerEnter(Collider& other) override;
    // Scene-wired: clears this launch's count (the stored total stays).
    void Reset();
    void Bump() { ++count; }
};

// Every `interval` seconds (scaled) a routine adds one to `ticks`; a yoyo tween pulses the scale
// to `pulseScale` and back over `pulseSeconds`; `degreesPerSecond` turns the object about z.
class SampleSpinner : public Component {
public:
    float interval = 0.5f;
    int ticks = 0;
    float pulseScale = 1.2f;
    float pulseSeconds = 0.5f;
    float degreesPerSecond = 0;

    void onEnable() override;
    void onDisable() override;
    void update() override;
    bool pulsing() const { return pulse_.isActive(); }

private:
    Routine tickLoop();
    Tween pulse_;
    Vec3 baseScale_{1, 1, 1};
    bool haveBase_ = false;
};

// Registers the sample components with the reflection registry (idempotent).
void registerSampleTypes();

}  // namespace engine
