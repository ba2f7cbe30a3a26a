#pragma once
// The delayed-action list: each entry runs once after its delay, counted in game time (stops
// while the time scale is 0) or in real time. Ticked once per frame on the main thread.
//
// Ad adapters add entries from their network threads, so additions take a small lock; the tick
// never holds it while an action runs. A due entry is removed before its action is invoked, so an
// action that throws is reported (as the dispatcher does) and never runs again.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "monetization/utilities/i_delayed_action_service.hpp"

namespace Monetization::Runtime::Utilities {

class ConcurrentActions : public IDelayedActionService {
public:
    struct ActionData {
        Action action;    // may be null
        float delay = 0;  // seconds left
        bool ignoreTimeScale = false;
    };

    ConcurrentActions();

    void AddAction(Action action, float delay, bool ignoreTimeScale) override;
    // Uses the current app instance's frame steps.
    void Tick() override;
    // The same with explicit steps: `realDelta` for real-time entries, `gameDelta` otherwise.
    void Tick(float gameDelta, float realDelta);

    // Drops every pending entry (a new app instance starts with none).
    void Clear();
    size_t Count() const;

private:
    mutable std::mutex _lock;
    std::vector<ActionData> _delayedActions;
    std::atomic<bool> eventsListEmpty{true};
};

}  // namespace Monetization::Runtime::Utilities
