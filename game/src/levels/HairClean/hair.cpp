/*
 * Cuts a strand on its first contact with the matching tool: it is counted, falls, and is
 * destroyed after a delay.
 */
#include "game/levels/HairClean/hair.hpp"

#include "engine/physics/physics.hpp"
#include "engine/world/world.hpp"
#include "game/flow/vibration.hpp"
#include "game/levels/HairClean/hair_manager.hpp"

void Hair::onCollisionEnter(engine::Collider& other) {
    if (cut_ || !other.gameObject().compareTag(tagName)) return;
    // Set before the count: HairManager acts on exact totals, so one strand counted twice would
    // bring the tool change or the end too early.
    cut_ = true;
    if (HairManager* level = HairManager::instance) level->HairCut();
    // Default settings: it falls under gravity.
    if (!gameObject().getComponent<engine::RigidBody>()) gameObject().addComponent<engine::RigidBody>();
    if (auto* box = gameObject().getComponent<engine::BoxCollider>()) box->setEnabled(false);
    Vibration::Vibrate(kCutVibrationMs);
    startRoutine(Dead());
}

engine::Routine Hair::Dead() {
    co_await engine::WaitForSeconds(kRemoveSeconds);
    world().destroy(&gameObject());
}
