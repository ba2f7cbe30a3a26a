#include "monetization/logger/tag.hpp"

#include <array>
#include <string>

namespace Monetization::Runtime::Logger {

std::string_view TagName(Tag tag) {
    static constexpr std::array<std::string_view, 13> names{
        "SDK",           "Admob",       "Applovin",        "Consent",     "Firebase",   "Adjust",  "Appmetrica",
        "GameAnalytics", "CustomEvent", "InAppPurchasing", "InAppReview", "Dispatcher", "AppCycle"};
    const auto i = static_cast<int32_t>(tag);
    if (i >= 0 && i < static_cast<int32_t>(names.size())) return names[static_cast<size_t>(i)];
    // Out-of-range values print as their number; keep one text per value alive for the view.
    thread_local std::string number;
    number = std::to_string(i);
    return number;
}

}  // namespace Monetization::Runtime::Logger
