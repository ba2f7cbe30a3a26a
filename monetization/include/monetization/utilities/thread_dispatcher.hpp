#pragma once
// The static front of the main-thread dispatcher. Enqueue is safe from any thread; the runtime's
// persistent object ticks GetTickable() once per frame, before the delayed-action list.
//
//   ThreadDispatcher::Enqueue([] { /* runs on the main thread next frame */ });
#include "monetization/utilities/action.hpp"
#include "monetization/utilities/i_dispatcher_service.hpp"
#include "monetization/utilities/i_tickable.hpp"

namespace Monetization::Runtime::Utilities {

class ThreadDispatcher {
public:
    ThreadDispatcher() = delete;

    static void Enqueue(Action action);
    static ITickable& GetTickable();

private:
    // One dispatcher for the whole process, made on first use; a new app instance only empties
    // it, so a client thread that still holds it never sees a dangling object.
    static IDispatcherService& dispatcher();
};

}  // namespace Monetization::Runtime::Utilities
