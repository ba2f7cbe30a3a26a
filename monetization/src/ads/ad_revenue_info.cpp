/*
 * Holds the details of one paid ad event and writes them as a single line of labelled text in a
 * fixed order. The constructor moves the strings into the record, and RevenueFromMicros makes the
 * amount from a count of millionths.
 */
#include "monetization/ads/ad_revenue_info.hpp"

#include <charconv>
#include <cmath>

namespace Monetization::Runtime::Ads {

namespace {
// The shortest text that reads back as the same double ("0.5", "1.2345670461654663");
// infinities and NaN get their usual names.
std::string revenueText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, ptr) : std::to_string(v);
}
}  // namespace

AdRevenueInfo::AdRevenueInfo(::Monetization::Runtime::Ads::AdFormat adFormat, std::string platform,
                             std::string adSource, std::string adUnitName, std::string currency, double revenue,
                             std::string adPlacement)
    : AdFormat(adFormat),
      Platform(std::move(platform)),
      AdSource(std::move(adSource)),
      AdUnitName(std::move(adUnitName)),
      Revenue(revenue),
      Currency(std::move(currency)),
      AdPlacement(std::move(adPlacement)) {}

std::string AdRevenueInfo::ToString() const {
    std::string s;
    s.reserve(160);
    s += "AdFormat : ";
    s += AdFormatName(AdFormat);
    s += " ";
    s += "Platform : ";
    s += Platform;
    s += " AdSource : ";
    s += AdSource;
    // AdInspector::Lines looks for " AdUnitName" to split the record over two rows, so this label
    // and its leading space must change together with that search.
    s += " AdUnitName : ";
    s += AdUnitName;
    s += " Currency : ";
    s += Currency;
    s += " ";
    s += "Revenue : ";
    s += revenueText(Revenue);
    s += " ";
    s += "AdPlacement : ";
    s += AdPlacement;
    return s;
}

double AdRevenueInfo::RevenueFromMicros(int64_t micros) {
    // The division is done in float and only then widened, so the result carries float precision:
    // 1234567 micros become 1.2345670461654663 as a double.
    return static_cast<double>(static_cast<float>(micros) / 1000000.0f);
}

}  // namespace Monetization::Runtime::Ads
