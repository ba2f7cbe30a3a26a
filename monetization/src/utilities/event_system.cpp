/*
 * Finds the event system in use: the first one in the world's component list that is alive, active
 * and enabled, or null if there is none or no world.
 */
#include "monetization/utilities/event_system.hpp"

#include "engine/world/world.hpp"

namespace Monetization::Runtime::Utilities {

EventSystem* EventSystem::current() {
    engine::World* w = engine::World::current();
    if (!w) return nullptr;
    for (engine::Component* c : w->allComponents())
        if (auto* es = dynamic_cast<EventSystem*>(c); es && !es->isDestroyed() && es->isActiveAndEnabled()) return es;
    return nullptr;
}

}  // namespace Monetization::Runtime::Utilities
