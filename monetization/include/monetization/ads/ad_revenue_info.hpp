#pragma once
// What one paid impression earned, as every adapter reports it to analytics. A text the network
// left null is held as empty: both print nothing in ToString.
#include <cstdint>
#include <string>

#include "monetization/ads/ad_format.hpp"

namespace Monetization::Runtime::Ads {

struct AdRevenueInfo {
    // Currency comes before revenue here although the fields hold revenue first.
    AdRevenueInfo(::Monetization::Runtime::Ads::AdFormat adFormat, std::string platform, std::string adSource,
                  std::string adUnitName, std::string currency, double revenue, std::string adPlacement);

    // "AdFormat : <name> Platform : <p> AdSource : <s> AdUnitName : <u> Currency : <c> Revenue : <r> AdPlacement : <a>"
    std::string ToString() const;

    // The AdMob paid event's value (millionths of the currency unit) in currency units: the
    // division is done in single precision and the quotient widened, as the adapters report it.
    static double RevenueFromMicros(int64_t micros);

    // Read-only by convention once built (kept assignable so records can be stored and copied).
    ::Monetization::Runtime::Ads::AdFormat AdFormat;
    std::string Platform;
    std::string AdSource;
    std::string AdUnitName;
    double Revenue;
    std::string Currency;
    std::string AdPlacement;
};

}  // namespace Monetization::Runtime::Ads
