/*
 * Adapts the manager's events and ad revenue to the Firebase, AppMetrica and Adjust clients, and
 * runs a campaign that saves up revenue until it passes a remote threshold. Each call looks its
 * client up in the client set and does nothing, or logs an error, when none is bound. Firebase
 * becomes ready asynchronously, while Adjust is ready once its start call returns. The campaign
 * waits for Firebase, keeps its running total in the key-value store between calls, and reports
 * through both Firebase and AppMetrica.
 */
#include "monetization/analytics/analytics_networks.hpp"

#include <charconv>
#include <locale>
#include <sstream>

#include "clients/client_set.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "monetization/analytics/analytics_manager.hpp"
#include "monetization/analytics/json_params.hpp"
#include "monetization/configurations/adjust_configuration.hpp"
#include "monetization/configurations/app_metrica_configuration.hpp"
#include "monetization/configurations/configuration_loader.hpp"
#include "monetization/configurations/monetization_preferences.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"

namespace Monetization::Runtime::Analytics {

using Logger::Message;
using Logger::Tag;

namespace {

// Strings are returned without JSON quotes, which dump() would add: the string abc stays abc, the
// number 5 becomes "5" and null becomes empty text.
std::string textOf(const nlohmann::json& v) {
    if (v.is_null()) return "";
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

// Numbers written the same on every machine (the campaign's stored total, its report).
std::string invariantText(double v) {
    // The classic locale fixes the decimal point, and 15 significant digits hide binary rounding:
    // 0.1 + 0.2 is written as 0.3, not 0.30000000000000004.
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(15);
    s << v;
    return s.str();
}

// The whole text must be one number, so "1.5x" is refused. By then from_chars has already written
// 1.5 to out, so on false the caller must overwrite the value.
bool parseInvariant(const std::string& text, double& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && !text.empty();
}

}  // namespace

// ---- Firebase -----------------------------------------------------------------------------------

void FirebaseAnalyticsNetwork::Initialize() {
    Message::Log(Tag::Firebase, "Initializing...");
    // Stays false until OnDependencies has run on the main thread, so a restart also closes the
    // gate again.
    initialized_ = false;
    auto app = clients::Clients().firebaseApp;
    if (!app) {
        Message::LogError(Tag::Firebase, "No Firebase client is bound; Firebase stays off");
        return;
    }
    // The completion may arrive after the network has been released; a weak pointer turns that
    // into a no-op. shared_from_this requires that the object is owned by a shared_ptr, as the
    // manager arranges with make_shared.
    std::weak_ptr<FirebaseAnalyticsNetwork> weak = shared_from_this();
    app->CheckAndFixDependenciesAsync().OnCompletion([weak](const clients::Future<clients::firebase::Availability>& f) {
        const auto* r = f.result();
        // The result is copied to a plain integer here because the future is only borrowed for
        // this callback. -1 marks a future that ended without a result.
        const int availability = r ? static_cast<int>(*r) : -1;
        // Called on the client's thread: continue on the main thread.
        Utilities::ThreadDispatcher::Enqueue([weak, availability] {
            if (auto self = weak.lock()) self->OnDependencies(availability);
        });
    });
}

void FirebaseAnalyticsNetwork::OnDependencies(int availability) {
    if (availability != clients::firebase::kAvailabilityAvailable) return;  // off for this run
    Message::Log(Tag::Firebase, "Successfully initialized");
    if (auto a = clients::Clients().analytics) a->SetAnalyticsCollectionEnabled(true);
    Message::Log(Tag::Firebase, "Analytics collection enabled");
    // Remote config is started before the flag goes up, because the campaign begins reading remote
    // values as soon as it sees this network as initialized.
    RemoteConfig::RemoteConfigManager::Initialize();
    initialized_ = true;
    Message::Log(Tag::Firebase, "Initialized");
}

void FirebaseAnalyticsNetwork::SendEvent(const std::string& name) {
    if (!IsInitialized()) return;
    if (auto a = clients::Clients().analytics) a->LogEvent(name);
}

void FirebaseAnalyticsNetwork::SendEvent(const std::string& name, const EventParameters& parameters) {
    if (!IsInitialized()) return;
    std::vector<clients::firebase::analytics::Parameter> params;
    // Each value is passed as text, so a numeric parameter 5 reaches Firebase as "5".
    for (const auto& [k, v] : parameters) params.push_back({k, textOf(v)});
    if (auto a = clients::Clients().analytics) a->LogEvent(name, params);
}

void FirebaseAnalyticsNetwork::ReportAdRevenue(const Ads::AdRevenueInfo& info) {
    if (!IsInitialized()) return;
    auto a = clients::Clients().analytics;
    if (!a) return;
    a->LogEvent("ad_impression", {{"ad_platform", info.Platform},
                                  {"ad_source", info.AdSource},
                                  {"ad_unit_name", info.AdUnitName},
                                  {"ad_format", Ads::AdFormatName(info.AdFormat)},
                                  {"value", info.Revenue},
                                  {"currency", info.Currency},
                                  {"ad_placement", info.AdPlacement}});
}

// ---- AppMetrica ---------------------------------------------------------------------------------

void AppMetricaAnalyticsNetwork::Activate() {
    auto config = Configurations::LoadConfiguration<Configurations::AppMetricaConfiguration>();
    auto client = clients::Clients().appMetrica;
    // Either one missing leaves AppMetrica unactivated; the message tells which, with the settings
    // checked first.
    if (!config || !client) {
        Message::LogError(Tag::Appmetrica,
                          config ? "No AppMetrica client is bound" : "AppMetrica settings are missing");
        return;
    }
    clients::appmetrica::AppMetricaConfig c;
    c.ApiKey = config->ApiKey;
    c.SessionsAutoTracking = config->SessionsAutoTracking;
    c.NativeCrashReporting = config->NativeCrashReporting;
    c.CrashReporting = config->CrashReporting;
    c.SessionTimeout = config->SessionTimeout;
    c.Logs = config->Logs;
    // Tells AppMetrica whether to count this activation as an update instead of a new install: a
    // session count of 1 gives false, a count of 5 gives true.
    c.FirstActivationAsUpdate = !IsFirstLaunch();
    client->Activate(c);
}

bool AppMetricaAnalyticsNetwork::IsFirstLaunch() {
    // The session count must already include the current session when this is called; a count
    // still at 0 would not be taken as a first launch.
    return Configurations::MonetizationPreferences::SessionCount.Get() == 1;
}

void AppMetricaAnalyticsNetwork::SendEvent(const std::string& name) {
    if (auto c = clients::Clients().appMetrica) c->ReportEvent(name, {});
}

void AppMetricaAnalyticsNetwork::SendEvent(const std::string& name, const EventParameters& parameters) {
    // ordered_json keeps the keys in the order the parameters are iterated, whereas plain
    // nlohmann::json would sort them.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [k, v] : parameters) j[k] = nlohmann::ordered_json::parse(v.dump());
    if (auto c = clients::Clients().appMetrica) c->ReportEvent(name, j.dump());
}

bool AppMetricaAnalyticsNetwork::SendEvent(const std::string& name, std::span<const std::string> parameters) {
    std::string body;  // built per call, so revenue reports on ad threads share nothing with game events
    // False means that no body could be built and nothing was sent. True does not tell whether a
    // client was bound.
    if (!BuildJsonFromParams(parameters, body)) return false;
    SendEvent(name, body);
    return true;
}

void AppMetricaAnalyticsNetwork::SendEvent(const std::string& name, const std::string& json) {
    if (auto c = clients::Clients().appMetrica) c->ReportEvent(name, json);
}

void AppMetricaAnalyticsNetwork::ReportAdRevenue(const Ads::AdRevenueInfo& info) {
    auto c = clients::Clients().appMetrica;
    if (!c) return;
    using clients::appmetrica::AdType;
    clients::appmetrica::AdRevenue r;
    r.Amount = info.Revenue;
    r.Currency = info.Currency;
    r.AdNetwork = info.AdSource;
    r.AdUnitId = info.AdUnitName;
    r.AdPlacementName = info.AdPlacement;
    // AppMetrica gets one banner type for both banner formats, and formats without a case of their
    // own are reported as Other.
    switch (info.AdFormat) {
        case Ads::AdFormat::Interstitial:
            r.AdType = AdType::Interstitial;
            break;
        case Ads::AdFormat::Rewarded:
            r.AdType = AdType::Rewarded;
            break;
        case Ads::AdFormat::Banner:
        case Ads::AdFormat::CollapsibleBanner:
            r.AdType = AdType::Banner;
            break;
        case Ads::AdFormat::MRec:
            r.AdType = AdType::Mrec;
            break;
        default:
            r.AdType = AdType::Other;
            break;
    }
    r.Payload[Sdk::MonetizationInitializeOnLoad::Version] = info.Platform;
    c->ReportAdRevenue(r);
}

// ---- Adjust -------------------------------------------------------------------------------------

void AdjustAnalyticsNetwork::Initialize() {
    Message::Log(Tag::Adjust, "Initiazling...");
    auto config = Configurations::LoadConfiguration<Configurations::AdjustConfiguration>();
    auto client = clients::Clients().adjust;
    if (!config || !client) {
        Message::LogError(Tag::Adjust, config ? "No Adjust client is bound" : "Adjust settings are missing");
        return;
    }
    // Only an explicit Production setting selects production; any other value runs in the sandbox.
    clients::adjust::AdjustConfig c(config->AppToken,
                                    config->Environment == Configurations::AdjustEnvironment::Production
                                        ? clients::adjust::AdjustEnvironment::Production
                                        : clients::adjust::AdjustEnvironment::Sandbox);
    // The cast carries the number across, so the two log level enums must keep the same numeric
    // values.
    c.LogLevel = static_cast<clients::adjust::AdjustLogLevel>(static_cast<int>(config->LogLevel));
    // The delegate has to be set before InitSdk, which receives the finished configuration.
    c.AttributionChangedDelegate = [](const clients::adjust::AdjustAttribution& attribution) {
        // The attribution is turned into text while the reference is still valid; the queued task
        // then owns its own copy.
        const std::string value = attribution.ToJson();
        // Called on Adjust's thread: forward on the main thread.
        Utilities::ThreadDispatcher::Enqueue([value] {
            if (auto m = clients::Clients().appMetrica)
                m->ReportExternalAttribution({clients::appmetrica::ExternalAttributionSource::Adjust, value});
        });
    };
    client->InitSdk(c);
    initialized_ = true;
}

// The match is exact, including letter case: "Admob" gives "admob_sdk", while "AdMob" would fall
// through to the empty source.
std::string AdjustAnalyticsNetwork::SourceFor(const std::string& platform) {
    if (platform == "AppLovin") return "applovin_max_sdk";
    if (platform == "Admob") return "admob_sdk";
    return "";
}

void AdjustAnalyticsNetwork::ReportAdRevenue(const Ads::AdRevenueInfo& info) {
    if (!IsInitialized()) return;
    auto client = clients::Clients().adjust;
    if (!client) return;
    clients::adjust::AdjustAdRevenue r(SourceFor(info.Platform));
    r.SetRevenue(info.Revenue, info.Currency);
    r.AdRevenueNetwork = info.AdSource;
    r.AdRevenueUnit = info.AdUnitName;
    r.AdRevenuePlacement = info.AdPlacement;
    client->TrackAdRevenue(r);
}

// ---- Revenue campaign ---------------------------------------------------------------------------

void FirebaseTaichiCampaign::ReportAdRevenue(const Ads::AdRevenueInfo& info) {
    // The answer is remembered once it is true, so later reports skip the lookup. While it is
    // false, the lookup is repeated on each report.
    if (!firebaseInitialized) {
        firebaseInitialized = AnalyticsManager::IsNetworkInitialized<FirebaseAnalyticsNetwork>();
        if (!firebaseInitialized) return;  // revenue before Firebase is ready is not counted
    }
    using RemoteConfig::RemoteConfigManager;
    // A switched-off campaign leaves the stored total as it is, so counting resumes from there
    // when it is switched on again.
    if (!RemoteConfigManager::GetRemoteValue<bool>("Taichi_Enabled").Value) return;
    // Compared against the single-precision threshold widened to double, as remote values are read.
    const double threshold = static_cast<double>(RemoteConfigManager::GetRemoteValue<float>("Taichi_MaxValue").Value);
    engine::World* w = engine::World::current();
    if (!w) return;
    auto& store = w->store();
    engine::logInfo("RevenueAds:" + invariantText(info.Revenue));
    // A first run reads "0". Unreadable text also counts as zero, and the explicit reset is needed
    // because a failed parse may have left a partial number in the field.
    if (!parseInvariant(store.getString(StoreKey, "0"), custom_revenue)) custom_revenue = 0;
    currentAccumulatedRevenue = custom_revenue + info.Revenue;
    engine::logInfo("RevenueAds!:" + invariantText(currentAccumulatedRevenue));
    engine::logInfo("RevenueAds!:" + invariantText(currentAccumulatedRevenue) + ":" + invariantText(threshold));
    // With a threshold of 0.01 and "0.004" stored, revenue of 0.007 gives 0.011: that whole sum is
    // reported and the store returns to "0", so the surplus of 0.001 is not carried over. With
    // "0.002" stored the sum is 0.009, which is only saved. Single-precision 0.01 widens to about
    // 0.0099999998, so a total of 0.01 also passes.
    if (currentAccumulatedRevenue >= threshold) {
        if (auto a = clients::Clients().analytics)
            a->LogEvent("custom_ad_impression",
                        {{"value", currentAccumulatedRevenue}, {"currency", std::string("USD")}});
        const std::string total = invariantText(currentAccumulatedRevenue);
        const std::string params[] = {"custom_ad_impression", total};
        // This runs while the manager holds its revenue mutex. It cannot deadlock, because
        // SendAppMetricaEvent does not take that mutex.
        AnalyticsManager::SendAppMetricaEvent("Monetization", std::span<const std::string>(params));
        store.setString(StoreKey, "0");
        engine::logInfo("RevenueAds!:" + total + ":" + invariantText(threshold));
    } else {
        store.setString(StoreKey, invariantText(currentAccumulatedRevenue));
    }
}

}  // namespace Monetization::Runtime::Analytics
