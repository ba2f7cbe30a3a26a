#pragma once
// An Android toast through the Java bridge: Toast.makeText(currentActivity, text, LENGTH_LONG or
// LENGTH_SHORT).show(). Bridge failures are not caught: they reach the caller.
#include <string_view>

namespace Monetization::Runtime::Utilities {

class MobileToast {
public:
    MobileToast() = delete;
    // Does nothing when no app instance is running.
    static void Show(std::string_view message, bool isLong);
};

}  // namespace Monetization::Runtime::Utilities
