/*
 * Queues actions from any thread and runs them in order of arrival on the thread that calls Tick.
 * Storage is a growing ring buffer guarded by a lock, with an atomic empty flag beside it so that
 * an idle Tick returns without locking. Code that changes the queue updates the flag while still
 * holding the lock, which keeps the two in step.
 */
#include "monetization/utilities/custom_dispatcher.hpp"

#include <utility>

#include "monetization/utilities/exception.hpp"
#include "monetization/utilities/unhandled_exception.hpp"

namespace Monetization::Runtime::Utilities {

// Takes the slot after the newest action, doubling a full ring first. With 16 slots, 16 actions
// and head 5, slots 5 to 15 move to 0 to 10 and slots 0 to 4 to 11 to 15; the new action lands in
// slot 16 of 32.
void CustomDispatcher::ActionQueue::push(Action a) {
    if (count == slots.size()) {
        // Grow and unwrap: the oldest action moves to index 0.
        std::vector<Action> bigger(slots.empty() ? 16 : slots.size() * 2);
        for (size_t i = 0; i < count; ++i) bigger[i] = std::move(slots[(head + i) % slots.size()]);
        slots = std::move(bigger);
        head = 0;
    }
    slots[(head + count) % slots.size()] = std::move(a);
    ++count;
}

// Needs count above zero: an empty ring may have no slots at all, and the modulo would then divide
// by zero.
Action CustomDispatcher::ActionQueue::pop() {
    Action a = std::move(slots[head]);
    // A moved-from std::function has an unspecified state, so the slot is emptied explicitly.
    slots[head] = nullptr;
    head = (head + 1) % slots.size();
    --count;
    return a;
}

void CustomDispatcher::ActionQueue::clear() {
    for (auto& s : slots) s = nullptr;
    head = 0;
    count = 0;
}

CustomDispatcher::CustomDispatcher() = default;

void CustomDispatcher::Enqueue(Action action) {
    std::lock_guard lock(adEventsQueueLock);
    adEventsQueue.push(std::move(action));
    adEventsQueueEmpty.store(false, std::memory_order_release);
}

void CustomDispatcher::Tick() {
    if (adEventsQueueEmpty.load(std::memory_order_acquire)) return;

    std::lock_guard lock(adEventsQueueLock);
    // The count is read afresh on each round, so an action queued by a running action is run in
    // this same tick.
    while (adEventsQueue.count > 0) {
        Action action = adEventsQueue.pop();
        if (action) {
            try {
                action();
            } catch (const std::exception& e) {
                ReportActionError(Exception::FromException(e, "CustomDispatcher.Tick"));
            } catch (...) {
                ReportActionError(Exception::Unknown("CustomDispatcher.Tick"));
            }
        }
        // Safe to publish while the lock is held: an enqueue on this thread (from the action)
        // sets it false again, other threads are waiting for the lock.
        if (adEventsQueue.count == 0) adEventsQueueEmpty.store(true, std::memory_order_release);
    }
    adEventsQueueEmpty.store(true, std::memory_order_release);
}

void CustomDispatcher::Clear() {
    std::lock_guard lock(adEventsQueueLock);
    adEventsQueue.clear();
    adEventsQueueEmpty.store(true, std::memory_order_release);
}

size_t CustomDispatcher::Count() const {
    std::lock_guard lock(adEventsQueueLock);
    return adEventsQueue.count;
}

}  // namespace Monetization::Runtime::Utilities
