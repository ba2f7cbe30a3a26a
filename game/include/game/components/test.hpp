#pragma once
// Shake effects for buttons and props: a one-second shake of the object's scale. Shake and Shake2
// keep the shake balanced; Shake1 and Shake3 let every direction wander. The directions come from
// the world's seeded generator, so a run is repeatable.
#include "engine/core/component.hpp"

class Test : public engine::Component {
public:
    void Shake();
    void Shake1();
    void Shake2();
    void Shake3();

    static constexpr float kDuration = 1;
    static constexpr float kStrength = 1;
    static constexpr int kVibrato = 20;
    static constexpr float kRandomness = 0;

private:
    void shake(bool harmonic);
};
