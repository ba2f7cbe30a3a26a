/*
 * Handles one oil spot: a touch by an object tagged Cream reports to the level, shows the spot's
 * sprite and turns its box collider off.
 */
#include "game/levels/LegSpa/leg_oil.hpp"

#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "game/levels/LegSpa/leg_spa_manager.hpp"

void LegOil::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("Cream")) return;
    if (LegSpaManager* level = LegSpaManager::instance) level->OilApply();
    if (auto* sp = gameObject().getComponent<engine::SpriteRenderer>()) sp->setEnabled(true);
    // The spot counts once.
    if (auto* col = gameObject().getComponent<engine::BoxCollider>()) col->setEnabled(false);
}
