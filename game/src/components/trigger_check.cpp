/*
 * Logs the tag and name of whatever enters the trigger, and invokes onTrigger if the tag matches
 * TagName.
 */
#include "game/components/trigger_check.hpp"

#include "engine/core/log.hpp"
#include "engine/physics/physics.hpp"

void TriggerCheck::onTriggerEnter(engine::Collider& other) {
    const engine::GameObject& o = other.gameObject();
    engine::logInfo(o.tag() + "_____" + o.name());
    if (o.compareTag(TagName)) onTrigger.invoke();
}
