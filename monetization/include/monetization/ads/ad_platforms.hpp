#pragma once

namespace Monetization::Runtime::Ads {

// The mediation platforms as revenue records name them.
struct AdPlatforms {
    static constexpr const char* APPLOVIN = "AppLovin";
    static constexpr const char* ADMOB = "Admob";
};

}  // namespace Monetization::Runtime::Ads
