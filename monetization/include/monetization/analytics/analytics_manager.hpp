#pragma once
// The static front of analytics. Until the bootstrap has started it (privacy policy accepted and
// the device online), every event and revenue record is dropped silently; the trace still records
// each AppMetrica event as it was handed over (kind "analytics": event, params, body, sent).
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/process.hpp"
#include "monetization/ads/ad_revenue_info.hpp"
#include "monetization/analytics/analytics_networks.hpp"

namespace Monetization::Runtime::Analytics {

class AnalyticsManager {
public:
    AnalyticsManager() = delete;

    // Builds the networks (Firebase and Adjust to start; AppMetrica for events; Firebase, the
    // campaign, Adjust and AppMetrica for revenue, in that order) and starts them. Once per run; a
    // second call does nothing.
    static void Initialize();
    // False until Initialize has run.
    static bool Initialized();

    static void SendEvent(const std::string& eventName);
    static void SendEvent(const std::string& eventName, const EventParameters* parameters);
    // The event with the nested-JSON body of `parameters`, to AppMetrica only. An empty list is a
    // caller error: nothing is sent and one line is logged.
    static void SendAppMetricaEvent(const std::string& eventName, std::span<const std::string> parameters);
    // The event with `json` as its body, unchanged, to AppMetrica only.
    static void SendAppMetricaEvent(const std::string& eventName, const std::string& json);
    // To every revenue receiver in order; any thread (records from ad threads are serialised, so
    // the campaign's stored total is a proper read-modify-write).
    static void ReportAdRevenue(const Ads::AdRevenueInfo& adRevenueInfo);

    // False before Initialize; else the IsInitialized of the first initializable network of type T.
    template <class T>
    static bool IsNetworkInitialized() {
        if (!Initialized()) return false;
        for (const auto& n : initializable())
            if (auto* t = dynamic_cast<const T*>(n.get())) return t->IsInitialized();
        return false;
    }

    static const std::vector<std::shared_ptr<IAnalyticsInitialization>>& initializable();
    static const std::vector<std::shared_ptr<IAnalyticsEventsService>>& events();
    static const std::vector<std::shared_ptr<IAnalyticsAdRevenueService>>& revenue();
};

}  // namespace Monetization::Runtime::Analytics
