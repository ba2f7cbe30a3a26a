#pragma once
// The static front of analytics. Until the bootstrap has started it (privacy policy accepted and
// the device online), every event is dropped silently; the trace still records each event as it
// was handed over (kind "analytics": event, params, body, sent).
#include <span>
#include <string>
#include <vector>

#include "engine/core/process.hpp"

namespace Monetization::Runtime::Analytics {

class AnalyticsManager {
public:
    AnalyticsManager() = delete;

    // False until the manager has started its networks.
    static bool Initialized() { return initialized_.get(); }

    // The event with the nested-JSON body of `parameters`, to AppMetrica only. An empty list is a
    // caller error: nothing is sent and one line is logged.
    static void SendAppMetricaEvent(const std::string& eventName, std::span<const std::string> parameters);
    // The event with `json` as its body, unchanged, to AppMetrica only.
    static void SendAppMetricaEvent(const std::string& eventName, const std::string& json);

private:
    static inline engine::ProcessStatic<bool> initialized_{"AnalyticsManager.Initialized", false};
};

}  // namespace Monetization::Runtime::Analytics
