/*
 * Offers static access to one shared ConcurrentActions: Add queues into the same instance that
 * GetTickable hands out for ticking, so added actions make progress only while someone ticks it.
 */
#include "monetization/utilities/delayed_action_manager.hpp"

#include "engine/core/process.hpp"
#include "monetization/utilities/concurrent_actions.hpp"

namespace Monetization::Runtime::Utilities {

namespace {
ConcurrentActions& instance() {
    static ConcurrentActions a;
    return a;
}
const bool registered = [] {
    // Pending actions are dropped on a reset, so none queued by one app instance fires in the
    // next.
    engine::ProcessRegistry::registerReset("DelayedActionManager.actionService", [] { instance().Clear(); });
    return true;
}();
}  // namespace

IDelayedActionService& DelayedActionManager::actionService() { return instance(); }

void DelayedActionManager::Add(Action action, float delay, bool ignoreTimeScale) {
    actionService().AddAction(std::move(action), delay, ignoreTimeScale);
}

ITickable& DelayedActionManager::GetTickable() { return actionService(); }

}  // namespace Monetization::Runtime::Utilities
