#pragma once
// Helpers of the ads manager that reach other parts of the runtime.
#include <string_view>

namespace Monetization::Runtime::Ads::detail {

// Whole seconds between interstitials, from the live remote ad settings.
int NextInterstitialDelay();
// An Android toast through the Java bridge; failures are logged.
void ShowToast(std::string_view message, bool isLong);

}  // namespace Monetization::Runtime::Ads::detail
