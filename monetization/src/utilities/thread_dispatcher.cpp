/*
 * Gives the process a single dispatcher: actions are queued on it, the tickable handed out is that
 * same object, and a registered reset clears it.
 */
#include "monetization/utilities/thread_dispatcher.hpp"

#include "engine/core/process.hpp"
#include "monetization/utilities/custom_dispatcher.hpp"

namespace Monetization::Runtime::Utilities {

namespace {
CustomDispatcher& instance() {
    // Built on first call, so code running during static initialisation can reach it in any order.
    static CustomDispatcher d;
    return d;
}
const bool registered = [] {
    engine::ProcessRegistry::registerReset("ThreadDispatcher.dispatcher", [] { instance().Clear(); });
    return true;
}();
}  // namespace

IDispatcherService& ThreadDispatcher::dispatcher() { return instance(); }

void ThreadDispatcher::Enqueue(Action action) { dispatcher().Enqueue(std::move(action)); }

ITickable& ThreadDispatcher::GetTickable() { return dispatcher(); }

}  // namespace Monetization::Runtime::Utilities
