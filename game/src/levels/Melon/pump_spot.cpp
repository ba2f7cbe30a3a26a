/*
 * Reacts once to a collider with the wanted tag, then hides its mark and fires OnPump.
 */
#include "game/levels/Melon/pump_spot.hpp"

#include "engine/physics/physics.hpp"
#include "game/levels/level_kit.hpp"

void PumpSpot::onTriggerEnter(engine::Collider& other) {
    if (_pumped || !other.gameObject().compareTag(TagName)) return;
    // Set before OnPump runs, so a contact raised from a listener is already refused.
    _pumped = true;
    kit::enableCollider(&gameObject(), false);
    kit::hide(mark);
    OnPump.invoke();
}
