/*
 * Shakes the object's scale through four argument-free entry points over one tween call: Shake and
 * Shake2 use harmonic randomness, Shake1 and Shake3 full randomness.
 */
#include "game/components/test.hpp"

#include "engine/motion/tween.hpp"
#include "engine/world/world.hpp"

void Test::shake(bool harmonic) {
    world().tweens().shakeScale(transform(), kDuration, kStrength, kVibrato, kRandomness, false,
                                harmonic ? engine::ShakeRandomness::Harmonic : engine::ShakeRandomness::Full);
}

void Test::Shake() { shake(true); }
void Test::Shake2() { shake(true); }
void Test::Shake1() { shake(false); }
void Test::Shake3() { shake(false); }
