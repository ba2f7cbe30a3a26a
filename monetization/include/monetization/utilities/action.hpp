#pragma once
// A callback without arguments, as queued on the dispatcher and the delayed-action list.
#include <functional>

namespace Monetization::Runtime::Utilities {

using Action = std::function<void()>;

}  // namespace Monetization::Runtime::Utilities
