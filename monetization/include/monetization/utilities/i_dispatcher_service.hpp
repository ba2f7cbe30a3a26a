#pragma once
#include "monetization/utilities/action.hpp"
#include "monetization/utilities/i_tickable.hpp"

namespace Monetization::Runtime::Utilities {

// Hands work from any thread to the main thread; the queued actions run in the next tick.
class IDispatcherService : public ITickable {
public:
    virtual void Enqueue(Action action) = 0;
};

}  // namespace Monetization::Runtime::Utilities
