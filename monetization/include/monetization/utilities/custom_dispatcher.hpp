#pragma once
// The main-thread dispatcher: any thread enqueues, the main thread drains once per frame.
// The queue carries its own (re-entrant) lock; an atomic empty flag, read with acquire
// semantics, lets an idle tick return without touching the lock. The drain holds the lock
// while actions run, so an action may enqueue more work that runs in the same drain, while
// other threads wait and their work runs in the next frame.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "monetization/utilities/i_dispatcher_service.hpp"

namespace Monetization::Runtime::Utilities {

class CustomDispatcher : public IDispatcherService {
public:
    CustomDispatcher();

    void Enqueue(Action action) override;
    void Tick() override;

    // Drops everything queued (a new app instance starts with an empty queue).
    void Clear();
    // Queued actions right now (for diagnostics and tests).
    size_t Count() const;

private:
    // A ring buffer that only grows, so a steady flow of work allocates nothing per frame.
    struct ActionQueue {
        std::vector<Action> slots;
        size_t head = 0;
        size_t count = 0;
        void push(Action a);
        Action pop();
        void clear();
    };

    mutable std::recursive_mutex adEventsQueueLock;
    ActionQueue adEventsQueue;
    std::atomic<bool> adEventsQueueEmpty{true};
};

}  // namespace Monetization::Runtime::Utilities
