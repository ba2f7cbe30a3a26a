#pragma once
// One ad unit: one object per pair of ad network and ad format. The ads manager talks to units
// only through these operations; the network adapters implement them. An unconfigured unit (no
// identifier) does nothing and answers false to every availability query.
#include <string>

#include "monetization/ads/ad_format.hpp"

namespace Monetization::Runtime::Ads {

class AdUnit {
public:
    virtual ~AdUnit() = default;

    virtual void Initialize(const std::string& id) = 0;
    virtual AdFormat AdType() const = 0;

    bool IsAdUnitEmpty() const { return adUnitId.empty(); }
    const std::string& AdUnitId() const { return adUnitId; }
    // What the ad inspector shows of the unit ("ready", "loading", "showing", ...).
    virtual std::string InspectorState() const { return IsAdUnitEmpty() ? "not configured" : "configured"; }

protected:
    // Empty stands for both "null" and "empty": either means the unit is not configured.
    std::string adUnitId;
};

}  // namespace Monetization::Runtime::Ads
