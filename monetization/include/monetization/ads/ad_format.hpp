#pragma once
// The ad formats: keys of the ad-unit identifiers in the configuration and the format named in
// revenue records.
#include <cstdint>
#include <string_view>

#include "engine/core/reflection.hpp"

namespace Monetization::Runtime::Ads {

enum class AdFormat : int32_t {
    Interstitial = 0,
    Rewarded = 1,
    AppOpen = 2,
    Banner = 3,
    MRec = 4,
    CollapsibleBanner = 5,
};

// The enumerator's name ("MRec"); a value outside the list as its number.
std::string AdFormatName(AdFormat format);

}  // namespace Monetization::Runtime::Ads

template <>
struct engine::EnumNames<Monetization::Runtime::Ads::AdFormat> {
    static constexpr const char* names[] = {"Interstitial", "Rewarded", "AppOpen",
                                            "Banner",       "MRec",     "CollapsibleBanner"};
};
