/*
 * Turns an ad format into its listed name, or into its number as text when the value lies outside
 * the table.
 */
#include "monetization/ads/ad_format.hpp"

#include <iterator>
#include <string>

namespace Monetization::Runtime::Ads {

std::string AdFormatName(AdFormat format) {
    const auto& names = engine::EnumNames<AdFormat>::names;
    const int i = static_cast<int>(format);
    if (i >= 0 && i < static_cast<int>(std::size(names))) return names[i];
    return std::to_string(i);
}

}  // namespace Monetization::Runtime::Ads
