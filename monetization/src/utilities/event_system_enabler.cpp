/*
 * Gives its object an event system and an input module, and keeps them enabled only if no other
 * event system is active. awake must run before onEnable, which needs m_EventSystem to tell its
 * own from others.
 */
#include "monetization/utilities/event_system_enabler.hpp"

#include "engine/world/world.hpp"

namespace Monetization::Runtime::Utilities {

void EventSystemEnabler::awake() {
    // A reference that is already set wins, then a component on the object; a new one is added
    // last, so no duplicate appears.
    if (!m_EventSystem) m_EventSystem = gameObject().getComponent<EventSystem>();
    if (!m_EventSystem) m_EventSystem = gameObject().addComponent<EventSystem>();
    if (!m_InputModule) m_InputModule = gameObject().getComponent<StandaloneInputModule>();
    if (!m_InputModule) m_InputModule = gameObject().addComponent<StandaloneInputModule>();
}

void EventSystemEnabler::onEnable() {
    // Our own event system does not count: only one elsewhere in the scene makes us passive.
    EventSystem* other = nullptr;
    for (engine::Component* c : world().allComponents())
        if (auto* es = dynamic_cast<EventSystem*>(c);
            es && es != m_EventSystem && !es->isDestroyed() && es->isActiveAndEnabled()) {
            other = es;
            break;
        }
    // Decided once per enabling: an event system that appears or goes later changes nothing until
    // onEnable runs again.
    const bool enable = other == nullptr;
    if (m_EventSystem) m_EventSystem->setEnabled(enable);
    if (m_InputModule) m_InputModule->setEnabled(enable);
}

}  // namespace Monetization::Runtime::Utilities
