/*
 * Pulses spriteSp between its own scale and scaleRange for as long as the tween lives; each way
 * takes 0.5 seconds, so a full cycle lasts one second.
 */
#include "game/components/scaling.hpp"

#include "engine/core/log.hpp"
#include "engine/motion/tween.hpp"
#include "engine/world/world.hpp"

namespace {
constexpr float kHalfPulseSeconds = 0.5f;
}

void Scaling::start() {
    if (!spriteSp) {
        engine::logWarning("Scaling on " + gameObject().name() + ": no spriteSp to pulse");
        return;
    }
    world()
        .tweens()
        .scale(spriteSp->transform(), engine::Vec3{scaleRange, scaleRange, 0}, kHalfPulseSeconds)
        .setLoops(-1, engine::LoopType::Yoyo);
}
