#pragma once
#include "monetization/utilities/action.hpp"
#include "monetization/utilities/i_tickable.hpp"

namespace Monetization::Runtime::Utilities {

// Runs an action after `delay` seconds of game time, or of real time when `ignoreTimeScale`.
class IDelayedActionService : public ITickable {
public:
    virtual void AddAction(Action action, float delay, bool ignoreTimeScale) = 0;
};

}  // namespace Monetization::Runtime::Utilities
