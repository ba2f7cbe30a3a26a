/*
 * Builds the analytics networks once and fans game events and ad revenue out to them. Initialize
 * fills three lists of shared networks, starts those that need starting and only then raises the
 * flag that the sending calls check first. Plain events go to the events list, and revenue goes to
 * each entry of the revenue list under a mutex. The two SendAppMetricaEvent overloads also write
 * to the world's trace, including before start-up.
 */
#include "monetization/analytics/analytics_manager.hpp"

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/trace.hpp"
#include "engine/world/world.hpp"
#include "monetization/analytics/json_params.hpp"
#include "monetization/logger/message.hpp"

namespace Monetization::Runtime::Analytics {

namespace {

struct Networks {
    // Raised last with release order and read with acquire order, so a thread that sees true also
    // sees the filled lists.
    std::atomic<bool> initialized{false};
    std::vector<std::shared_ptr<IAnalyticsInitialization>> initializable;
    std::vector<std::shared_ptr<IAnalyticsEventsService>> events;
    std::vector<std::shared_ptr<IAnalyticsAdRevenueService>> revenue;
    std::mutex revenueMutex;  // revenue records come from the ad clients' threads
};

// Built on first use, so static initialisers elsewhere can call it in any order.
Networks& nets() {
    static Networks n;
    return n;
}

const bool kResetRegistered = [] {
    engine::ProcessRegistry::registerReset("AnalyticsManager.Networks", [] {
        auto& n = nets();
        n.initialized = false;
        n.initializable.clear();
        n.events.clear();
        n.revenue.clear();
    });
    return true;
}();

// Without a running world nothing is recorded. The sent value reflects the start-up flag, not an
// answer from the network.
void record(const std::string& eventName, const nlohmann::json& params, const std::string& body, bool sent) {
    if (auto* w = engine::World::current())
        w->trace().record("analytics", {{"event", eventName}, {"params", params}, {"body", body}, {"sent", sent}});
}

// The pointer is borrowed from the events list and stays valid only while that list holds the
// network.
AppMetricaAnalyticsNetwork* firstAppMetrica() {
    for (const auto& e : nets().events)
        if (auto* a = dynamic_cast<AppMetricaAnalyticsNetwork*>(e.get())) return a;
    return nullptr;
}

}  // namespace

void AnalyticsManager::Initialize() {
    auto& n = nets();
    // A second call would otherwise replace the lists and start new networks beside the old ones.
    if (n.initialized) return;
    auto adjust = std::make_shared<AdjustAnalyticsNetwork>();
    auto firebase = std::make_shared<FirebaseAnalyticsNetwork>();
    auto appMetrica = std::make_shared<AppMetricaAnalyticsNetwork>();
    auto campaign = std::make_shared<FirebaseTaichiCampaign>();
    // The lists share objects: the Firebase and Adjust instances started here are the same ones
    // that later receive revenue.
    n.initializable = {firebase, adjust};
    n.events = {appMetrica};
    n.revenue = {firebase, campaign, adjust, appMetrica};
    for (auto& net : n.initializable) net->Initialize();
    // Firebase's start completes later; the manager does not wait for it.
    n.initialized.store(true, std::memory_order_release);
}

bool AnalyticsManager::Initialized() { return nets().initialized.load(std::memory_order_acquire); }

const std::vector<std::shared_ptr<IAnalyticsInitialization>>& AnalyticsManager::initializable() {
    return nets().initializable;
}
const std::vector<std::shared_ptr<IAnalyticsEventsService>>& AnalyticsManager::events() { return nets().events; }
const std::vector<std::shared_ptr<IAnalyticsAdRevenueService>>& AnalyticsManager::revenue() { return nets().revenue; }

void AnalyticsManager::SendEvent(const std::string& eventName) {
    if (!Initialized()) return;
    for (auto& e : nets().events) e->SendEvent(eventName);
}

void AnalyticsManager::SendEvent(const std::string& eventName, const EventParameters* parameters) {
    if (!Initialized()) return;
    for (auto& e : nets().events) {
        if (parameters)
            e->SendEvent(eventName, *parameters);
        else
            e->SendEvent(eventName);
    }
}

void AnalyticsManager::SendAppMetricaEvent(const std::string& eventName, std::span<const std::string> parameters) {
    std::string body;
    // This exit comes before record, so an event without parameters leaves a log line but no trace
    // entry.
    if (!BuildJsonFromParams(parameters, body)) {
        Logger::Message::LogError(Logger::Tag::Appmetrica,
                                  "Event '" + eventName + "' has no parameters; nothing was sent");
        return;
    }
    const bool sent = Initialized();
    record(eventName, nlohmann::json(std::vector<std::string>(parameters.begin(), parameters.end())), body, sent);
    if (!sent) return;  // before start-up there is no network to hand the event to
    if (auto* a = firstAppMetrica()) a->SendEvent(eventName, body);
}

void AnalyticsManager::SendAppMetricaEvent(const std::string& eventName, const std::string& json) {
    const bool sent = Initialized();
    // The caller supplies a finished body here, so the trace carries null parameters.
    record(eventName, nullptr, json, sent);
    if (!sent) return;
    if (auto* a = firstAppMetrica()) a->SendEvent(eventName, json);
}

void AnalyticsManager::ReportAdRevenue(const Ads::AdRevenueInfo& adRevenueInfo) {
    if (!Initialized()) return;
    auto& n = nets();
    // Held while the receivers run, so the campaign's read, add and store of its total cannot
    // interleave. The mutex is not recursive: a receiver must not call ReportAdRevenue on the
    // manager.
    std::lock_guard lock(n.revenueMutex);
    for (auto& r : n.revenue) {
        Ads::AdRevenueInfo copy = adRevenueInfo;  // each receiver gets its own
        r->ReportAdRevenue(copy);
    }
}

}  // namespace Monetization::Runtime::Analytics
