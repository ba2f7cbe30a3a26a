#include "monetization/analytics/analytics_manager.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/trace.hpp"
#include "engine/core/world.hpp"
#include "monetization/analytics/json_params.hpp"
#include "monetization/logger/message.hpp"

namespace Monetization::Runtime::Analytics {

namespace {

void record(const std::string& eventName, const nlohmann::json& params, const std::string& body, bool sent) {
    if (auto* w = engine::World::current())
        w->trace().record("analytics", {{"event", eventName}, {"params", params}, {"body", body}, {"sent", sent}});
}

}  // namespace

void AnalyticsManager::SendAppMetricaEvent(const std::string& eventName, std::span<const std::string> parameters) {
    std::string body;
    if (!BuildJsonFromParams(parameters, body)) {
        Logger::Message::LogError(Logger::Tag::Appmetrica,
                                  "Event '" + eventName + "' has no parameters; nothing was sent");
        return;
    }
    const bool sent = Initialized();
    record(eventName, nlohmann::json(std::vector<std::string>(parameters.begin(), parameters.end())), body, sent);
    // Before start-up there is no network to hand the event to: it is dropped.
}

void AnalyticsManager::SendAppMetricaEvent(const std::string& eventName, const std::string& json) {
    record(eventName, nullptr, json, Initialized());
}

}  // namespace Monetization::Runtime::Analytics
