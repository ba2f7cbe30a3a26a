/*
 * Shows the hand while the object's own box collider is enabled, and hides it when the component
 * is disabled.
 */
#include "game/levels/Sushi/ready_hint.hpp"

#include "engine/core/object.hpp"
#include "engine/physics/physics.hpp"

void ReadyHint::update() {
    if (!hand) return;
    const engine::BoxCollider* c = gameObject().getComponent<engine::BoxCollider>();
    // An object without a box collider counts as not ready, so its hand stays hidden.
    const bool ready = c && c->enabled();
    if (hand->activeSelf() != ready) hand->setActive(ready);
}

void ReadyHint::onDisable() {
    if (hand) hand->setActive(false);
}
