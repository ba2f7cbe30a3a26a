#include "monetization/utilities/concurrent_actions.hpp"

#include <utility>

#include "engine/world/world.hpp"
#include "monetization/utilities/exception.hpp"
#include "monetization/utilities/unhandled_exception.hpp"

namespace Monetization::Runtime::Utilities {

ConcurrentActions::ConcurrentActions() { _delayedActions.reserve(8); }

void ConcurrentActions::AddAction(Action action, float delay, bool ignoreTimeScale) {
    std::lock_guard lock(_lock);
    _delayedActions.push_back(ActionData{std::move(action), delay, ignoreTimeScale});
    eventsListEmpty.store(false, std::memory_order_release);
}

void ConcurrentActions::Tick() {
    if (eventsListEmpty.load(std::memory_order_acquire)) return;
    engine::World* w = engine::World::current();
    if (!w) return;
    Tick(w->time().deltaTime, w->time().unscaledDeltaTime);
}

void ConcurrentActions::Tick(float gameDelta, float realDelta) {
    if (eventsListEmpty.load(std::memory_order_acquire)) return;

    std::unique_lock lock(_lock);
    if (_delayedActions.empty()) {
        eventsListEmpty.store(true, std::memory_order_release);
        return;
    }
    // Walk by index against the live count: entries appended meanwhile (by a running action or
    // by another thread) are visited in this same pass. Entries that stay are compacted towards
    // the front as we go (stable, so no neighbour is skipped and the order of addition holds),
    // which keeps a tick O(n) however many entries fall due together.
    size_t kept = 0;
    struct Compact {
        std::vector<ActionData>& list;
        size_t& kept;
        std::unique_lock<std::mutex>& lock;
        size_t visited = 0;
        // Also on an exception out of a report, so no moved-from entry stays behind.
        ~Compact() {
            if (!lock.owns_lock()) lock.lock();
            // Entries appended after the last visited one have not been looked at: keep them.
            auto first = list.begin() + static_cast<std::ptrdiff_t>(kept);
            auto last = list.begin() + static_cast<std::ptrdiff_t>(visited);
            list.erase(first, last);
        }
    } compact{_delayedActions, kept, lock};

    for (size_t i = 0; i < _delayedActions.size(); ++i) {
        ActionData& entry = _delayedActions[i];
        entry.delay -= entry.ignoreTimeScale ? realDelta : gameDelta;
        compact.visited = i + 1;
        if (entry.delay > 0) {
            if (kept != i) _delayedActions[kept] = std::move(entry);
            ++kept;
            continue;
        }
        // Taken out before it runs: an action that throws is not due again next tick.
        Action action = std::move(entry.action);
        if (!action) continue;

        lock.unlock();
        try {
            action();
        } catch (const std::exception& e) {
            ReportActionError(Exception::FromException(e, "ConcurrentActions.Tick"));
        } catch (...) {
            ReportActionError(Exception::Unknown("ConcurrentActions.Tick"));
        }
        lock.lock();
    }
}

void ConcurrentActions::Clear() {
    std::lock_guard lock(_lock);
    _delayedActions.clear();
    eventsListEmpty.store(true, std::memory_order_release);
}

size_t ConcurrentActions::Count() const {
    std::lock_guard lock(_lock);
    return _delayedActions.size();
}

}  // namespace Monetization::Runtime::Utilities
