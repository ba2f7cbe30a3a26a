#pragma once
// Helpers of the ads manager and the adapters that reach other parts of the runtime.
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "monetization/utilities/thread_dispatcher.hpp"

namespace Monetization::Runtime::Ads::detail {

// Whole seconds between interstitials, from the live remote ad settings.
int NextInterstitialDelay();
// An Android toast through the Java bridge; failures are logged.
void ShowToast(std::string_view message, bool isLong);
// The world's unscaled time (0 without a world).
double UnscaledNow();

// Wraps a network event handler of `unit` so that it runs on the main thread, with copies of the
// event's arguments, and only while the unit still exists: networks call back from their own
// threads, and nothing of a unit or the manager is touched there.
template <class Unit, class F>
auto OnMain(const std::shared_ptr<Unit>& unit, F handler) {
    std::weak_ptr<Unit> weak = unit;
    return [weak, handler](auto&&... args) {
        Utilities::ThreadDispatcher::Enqueue(
            [weak, handler, ... copies = std::decay_t<decltype(args)>(std::forward<decltype(args)>(args))]() mutable {
                if (auto u = weak.lock()) handler(*u, copies...);
            });
    };
}

}  // namespace Monetization::Runtime::Ads::detail
