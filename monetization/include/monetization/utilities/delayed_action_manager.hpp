#pragma once
// The static front of the delayed-action list. Add is safe from any thread; the runtime's
// persistent object ticks GetTickable() once per frame, after the dispatcher.
//
//   DelayedActionManager::Add([] { /* one second of real time later */ }, 1.0f, true);
#include "monetization/utilities/action.hpp"
#include "monetization/utilities/i_delayed_action_service.hpp"
#include "monetization/utilities/i_tickable.hpp"

namespace Monetization::Runtime::Utilities {

class DelayedActionManager {
public:
    DelayedActionManager() = delete;

    static void Add(Action action, float delay, bool ignoreTimeScale);
    static ITickable& GetTickable();

private:
    // One list for the whole process; a new app instance only empties it.
    static IDelayedActionService& actionService();
};

}  // namespace Monetization::Runtime::Utilities
