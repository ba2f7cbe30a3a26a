#pragma once
// The tag of every runtime log line; its name is printed in square brackets before the text.
#include <cstdint>
#include <string_view>

namespace Monetization::Runtime::Logger {

enum class Tag : int32_t {
    SDK = 0,
    Admob = 1,
    Applovin = 2,
    Consent = 3,
    Firebase = 4,
    Adjust = 5,
    Appmetrica = 6,
    GameAnalytics = 7,
    CustomEvent = 8,
    InAppPurchasing = 9,
    InAppReview = 10,
    Dispatcher = 11,
    AppCycle = 12,
};

// The enumerator's name ("SDK", "AppCycle"); a value outside the list prints as its number,
// the way an enumeration without a name formats.
std::string_view TagName(Tag tag);

}  // namespace Monetization::Runtime::Logger
