#pragma once
// Brings working input to a scene that has no event system and stays passive in one that has:
// whenever its object is enabled, it enables its own event system and input module when the
// scene has no current event system besides them, and disables both otherwise. Its object
// carries both (they are added on awake when the scene did not set them).
#include "engine/core/component.hpp"
#include "monetization/utilities/event_system.hpp"

namespace Monetization::Runtime::Utilities {

class EventSystemEnabler : public engine::Component {
public:
    void awake() override;
    void onEnable() override;

    EventSystem* m_EventSystem = nullptr;
    StandaloneInputModule* m_InputModule = nullptr;
};

}  // namespace Monetization::Runtime::Utilities
