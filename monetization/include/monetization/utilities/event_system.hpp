#pragma once
// The scene's input event system and its standard input module, as components a scene (or a
// runtime panel) carries. The engine routes pointer input itself; these mark which object owns
// input handling, so that a panel brought into a scene can tell whether the scene already has
// one (EventSystemEnabler).
#include "engine/core/component.hpp"

namespace Monetization::Runtime::Utilities {

class EventSystem : public engine::Component {
public:
    // The scene's current event system: the first enabled one on an active object of the
    // running app, or null.
    static EventSystem* current();
};

class StandaloneInputModule : public engine::Component {};

}  // namespace Monetization::Runtime::Utilities
