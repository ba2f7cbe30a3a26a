/*
 * Stands in for the Firebase app, Remote Config, Analytics, AppMetrica and Adjust clients inside
 * the process, with no network. Service calls are written to the trace through hub_, and their
 * outcomes come from profile settings and injected errors. An asynchronous call reads its settings
 * at once, returns a future and leaves a callback with hub_.deliver that changes state and
 * completes the promise after a delay. Remote Config values pass from fetched_ to active_ only
 * through Activate, and the getters then read active_ before defaults_. Each stateful class guards
 * its fields with mutex_, which is released before hub_ or a user handler is called.
 */
#include <charconv>
#include <cmath>
#include <sstream>

#include "clients/sandbox/sandbox.hpp"

namespace clients::sandbox {

namespace rc = firebase::remote_config;

namespace {

// Keeps the value's own type, so a boolean default shows in the trace as a JSON boolean. What the
// getters later parse is the text from variantText instead.
nlohmann::json variantJson(const Variant& v) {
    return std::visit([](const auto& x) { return nlohmann::json(x); }, v);
}

// Gives the text form in which defaults are stored, so that defaults and remote values go through
// the same parsing in the getters. Booleans become "true" or "false", which GetBoolean accepts.
std::string variantText(const Variant& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) {
        std::ostringstream s;
        // The classic locale keeps the decimal point a '.', which GetDouble's from_chars needs
        // whatever the global locale is.
        s.imbue(std::locale::classic());
        // 17 significant digits bring a double back to the same value when parsed: 0.1 is written
        // as 0.10000000000000001, while 1.0 is written as 1 and so can also be read by GetLong.
        s.precision(17);
        s << *d;
        return s.str();
    }
    // The last alternative handled is text; std::get throws std::bad_variant_access if the variant
    // holds anything else.
    return std::get<std::string>(v);
}

// A remote value written in the profile: text as is, anything else as its JSON text.
std::string profileText(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// Maps the profile's word to the SDK's value by exact, case-sensitive match.
firebase::Availability availabilityFromName(const std::string& name) {
    static const std::pair<const char*, firebase::Availability> table[] = {
        {"available", firebase::kAvailabilityAvailable},
        {"disabled", firebase::kAvailabilityUnavailableDisabled},
        {"invalid", firebase::kAvailabilityUnavailableInvalid},
        {"missing", firebase::kAvailabilityUnavailableMissing},
        {"permissions", firebase::kAvailabilityUnavailablePermissions},
        {"update_required", firebase::kAvailabilityUnavailableUpdateRequired},
        {"updating", firebase::kAvailabilityUnavailableUpdating},
    };
    for (auto& [n, a] : table)
        if (name == n) return a;
    // A misspelt or unknown word lands here, so it counts as unavailable and not as the default
    // "available".
    return firebase::kAvailabilityUnavailableOther;
}

}  // namespace

// ---- Firebase app -------------------------------------------------------------------------------

Future<firebase::Availability> SandboxFirebaseApp::CheckAndFixDependenciesAsync() {
    hub_.record("client_call", "firebase", {{"call", "CheckAndFixDependenciesAsync"}});
    Promise<firebase::Availability> promise;
    // Read when the call is made, so the answer is already settled while the delay runs. A setting
    // that isn't text makes get throw here, before any future is returned.
    const std::string answer = hub_.setting("firebase", "dependencies", "available").get<std::string>();
    const auto availability = availabilityFromName(answer);
    hub_.deliver("firebase", hub_.delay("firebase", "readyDelay", 0.5), [this, promise, availability] {
        hub_.record(
            "client_callback", "firebase",
            {{"callback", "CheckAndFixDependenciesAsync"}, {"result", firebase::AvailabilityName(availability)}});
        // The error code is 0 even when the services are unavailable: the call itself succeeded,
        // and the caller has to look at the result value.
        promise.Complete(0, "", availability);
    });
    return promise.future();
}

// ---- Remote Config ------------------------------------------------------------------------------

Future<Void> SandboxRemoteConfig::SetDefaults(const std::vector<rc::ConfigKeyValueVariant>& defaults) {
    // Two forms are built from one list: typed JSON for the trace and plain text for storage. If a
    // key occurs twice, the later entry wins in both.
    nlohmann::json keys = nlohmann::json::object();
    std::map<std::string, std::string> texts;
    for (const auto& d : defaults) {
        keys[d.key] = variantJson(d.value);
        texts[d.key] = variantText(d.value);
    }
    hub_.record("client_call", "remoteconfig", {{"call", "SetDefaults"}, {"defaults", keys}});
    Promise<Void> promise;
    // Looked up at call time; an empty result means success.
    auto error = hub_.injectedError("remoteconfig", "SetDefaults");
    hub_.deliver("remoteconfig", hub_.delay("remoteConfig", "setDefaultsDelay", 0.05), [this, promise, texts, error] {
        if (!error) {
            std::lock_guard lock(mutex_);
            // Replaces the whole map, so keys from an earlier SetDefaults that aren't in this list
            // are gone. On an injected error the earlier defaults stay in force.
            defaults_ = texts;
        }
        hub_.record("client_callback", "remoteconfig", {{"callback", "SetDefaults"}, {"error", error ? *error : ""}});
        promise.Complete(error ? 1 : 0, error ? *error : "");
    });
    return promise.future();
}

// The outcome "success" delivers values, "never" gives no answer, and any other word is a failed
// fetch.
Future<Void> SandboxRemoteConfig::Fetch(uint64_t cache_expiration_in_seconds) {
    const std::string outcome = hub_.setting("remoteConfig", "fetch", "success").get<std::string>();
    hub_.record("client_call", "remoteconfig",
                {{"call", "Fetch"}, {"cacheExpiration", cache_expiration_in_seconds}, {"outcome", outcome}});
    Promise<Void> promise;
    {
        // Counted before the outcome is acted on, so fetchCount includes fetches that fail or
        // never answer.
        std::lock_guard lock(mutex_);
        ++fetches_;
    }
    // A fetch that never answers leaves its future pending for the rest of the run.
    if (outcome == "never") return promise.future();
    // The values are copied from the profile now and travel with the callback. They are turned
    // into text, so a profile number 5 becomes "5" and true becomes "true", ready for the getters
    // to parse.
    std::map<std::string, std::string> values;
    const nlohmann::json v = hub_.setting("remoteConfig", "values", nlohmann::json::object());
    // A setting that isn't an object leaves the map empty; a successful fetch then brings no keys.
    if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it) values[it.key()] = profileText(it.value());
    const bool ok = outcome == "success";
    // The service's clock: a fixed epoch plus the run's real time, so traces repeat.
    const uint64_t fetchTimeBase = hub_.setting("remoteConfig", "fetchTimeBase", 1767225600000ull).get<uint64_t>();
    const double delaySeconds = hub_.delay("remoteConfig", "fetchDelay", 0.8);
    // Milliseconds at the moment of delivery, not of the call, hence the added delay. With the
    // default base, now() at 2.0 and a delay of 0.8, the sum is 2.8 s, or 2800 ms, giving
    // 1767225602800. Rounding keeps a product such as 2799.9999 from losing a millisecond.
    const uint64_t fetchTime = fetchTimeBase + static_cast<uint64_t>(std::llround((hub_.now() + delaySeconds) * 1000));
    hub_.deliver("remoteconfig", delaySeconds, [this, promise, values, ok, fetchTime] {
        {
            std::lock_guard lock(mutex_);
            // A failure changes only the status fields, so values from an earlier success that
            // wait for Activate can still be activated.
            if (ok) {
                fetched_ = values;
                // Marks the values as waiting. The getters don't see them until Activate has run.
                fetchedPending_ = true;
                info_.fetch_time = fetchTime;
                info_.last_fetch_status = rc::kLastFetchStatusSuccess;
            } else {
                info_.last_fetch_status = rc::kLastFetchStatusFailure;
                info_.last_fetch_failure_reason = rc::kFetchFailureReasonError;
            }
        }
        hub_.record("client_callback", "remoteconfig",
                    {{"callback", "Fetch"}, {"status", ok ? "Success" : "Failure"}, {"keys", values.size()}});
        promise.Complete(ok ? 0 : 1, ok ? "" : "The fetch failed");
    });
    return promise.future();
}

// Resolves to true only when the values in force really changed, and completes with code 0 either
// way.
Future<bool> SandboxRemoteConfig::Activate() {
    hub_.record("client_call", "remoteconfig", {{"call", "Activate"}});
    Promise<bool> promise;
    hub_.deliver("remoteconfig", hub_.delay("remoteConfig", "activateDelay", 0.05), [this, promise] {
        bool changed = false;
        {
            std::lock_guard lock(mutex_);
            // Without a fetch since the last activation nothing is touched and the result is
            // false.
            if (fetchedPending_) {
                // Compared before the assignment, which would make the maps equal. If active_ and
                // fetched_ both hold {"speed": "5"}, the fetch is used up but the result is false.
                changed = active_ != fetched_;
                active_ = fetched_;
                fetchedPending_ = false;
            }
        }
        hub_.record("client_callback", "remoteconfig", {{"callback", "Activate"}, {"activated", changed}});
        promise.Complete(0, "", changed);
    });
    return promise.future();
}

rc::ConfigInfo SandboxRemoteConfig::GetInfo() const {
    std::lock_guard lock(mutex_);
    return info_;
}

int SandboxRemoteConfig::fetchCount() const {
    std::lock_guard lock(mutex_);
    return fetches_;
}

// Finds a key's text by precedence: activated remote value, then default, then an empty static
// value. It sets source on every path, which is why the getters may pass an uninitialised one. It
// takes the lock itself and returns a copy, so parsing happens outside the lock.
std::string SandboxRemoteConfig::lookup(const std::string& key, rc::ValueSource& source) const {
    std::lock_guard lock(mutex_);
    if (auto it = active_.find(key); it != active_.end()) {
        source = rc::kValueSourceRemoteValue;
        return it->second;
    }
    if (auto it = defaults_.find(key); it != defaults_.end()) {
        source = rc::kValueSourceDefaultValue;
        return it->second;
    }
    source = rc::kValueSourceStaticValue;
    return {};
}

// Accepts a fixed set of lower-case words; "True" or "2" isn't converted and gives false. The
// optional info tells such a failure from a real false.
bool SandboxRemoteConfig::GetBoolean(const std::string& key, rc::ValueInfo* info) const {
    rc::ValueSource source;
    const std::string t = lookup(key, source);
    bool ok = true, value = false;
    if (t == "true" || t == "1" || t == "yes" || t == "on")
        value = true;
    else if (t == "false" || t == "0" || t == "no" || t == "off" || t.empty())
        value = false;
    else
        ok = false;
    // An unknown key also reads as empty text, which parses as false, so the source is checked
    // too: a configured empty value counts as converted, a missing key doesn't.
    if (info) *info = {source, ok && source != rc::kValueSourceStaticValue};
    return ok && value;
}

// Parses decimal text strictly and returns 0 for anything it can't convert; info separates that
// from a real 0.
int64_t SandboxRemoteConfig::GetLong(const std::string& key, rc::ValueInfo* info) const {
    rc::ValueSource source;
    const std::string t = lookup(key, source);
    int64_t value = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text must be consumed. "12" passes, "12abc" and "12.0" stop at the third character
    // and give 0, and a number too large for int64_t fails through ec. An empty text, as for a
    // missing key, fails as well.
    const bool ok = ec == std::errc() && p == t.data() + t.size() && !t.empty();
    if (info) *info = {source, ok};
    return ok ? value : 0;
}

double SandboxRemoteConfig::GetDouble(const std::string& key, rc::ValueInfo* info) const {
    rc::ValueSource source;
    const std::string t = lookup(key, source);
    double value = 0;
    // from_chars ignores the locale and takes forms such as "0.5" and "1e3"; leading spaces or a
    // plus sign fail. The same full-length check as in GetLong follows.
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    const bool ok = ec == std::errc() && p == t.data() + t.size() && !t.empty();
    if (info) *info = {source, ok};
    return ok ? value : 0;
}

std::string SandboxRemoteConfig::GetString(const std::string& key, rc::ValueInfo* info) const {
    rc::ValueSource source;
    std::string t = lookup(key, source);
    // Text needs no conversion, so the flag only says whether the key was found in either map.
    if (info) *info = {source, source != rc::kValueSourceStaticValue};
    return t;
}

// ---- Firebase Analytics -------------------------------------------------------------------------

void SandboxAnalytics::SetAnalyticsCollectionEnabled(bool enabled) {
    hub_.record("client_call", "analytics", {{"call", "SetAnalyticsCollectionEnabled"}, {"enabled", enabled}});
    std::lock_guard lock(mutex_);
    // Affects later LogEvent calls only; events already stored are kept.
    collection_ = enabled;
}

void SandboxAnalytics::LogEvent(const std::string& name) { LogEvent(name, {}); }

void SandboxAnalytics::LogEvent(const std::string& name,
                                const std::vector<firebase::analytics::Parameter>& parameters) {
    // The ordered type keeps parameters in the order given, which plain json would sort by key. A
    // repeated name keeps its first position but takes the last value.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& p : parameters)
        params[p.name] = std::visit([](const auto& x) { return nlohmann::ordered_json(x); }, p.value);
    bool collecting;
    {
        std::lock_guard lock(mutex_);
        // The flag is read and the event stored under one lock, so a concurrent switch can't fall
        // between the two. The copy lets the trace report the outcome after unlocking.
        collecting = collection_;
        // Going through text turns the ordered object into a plain json one for storage.
        if (collecting) events_.push_back({name, nlohmann::json::parse(params.dump())});
    }
    // The parameters keep their order in the trace as text.
    hub_.record("client_call", "analytics",
                {{"call", "LogEvent"}, {"name", name}, {"parameters", params.dump()}, {"received", collecting}});
}

void SandboxAnalytics::SetConsent(
    const std::map<firebase::analytics::ConsentType, firebase::analytics::ConsentStatus>& c) {
    // Indexed by the numeric value of ConsentType, so the order here must follow the enum, and a
    // new consent type needs a new entry.
    static const char* names[] = {"ad_storage", "analytics_storage", "ad_user_data", "ad_personalization"};
    nlohmann::json j = nlohmann::json::object();
    for (auto [type, status] : c)
        j[names[type]] = status == firebase::analytics::kConsentStatusGranted ? "granted" : "denied";
    hub_.record("client_call", "analytics", {{"call", "SetConsent"}, {"consent", j}});
}

bool SandboxAnalytics::collectionEnabled() const {
    std::lock_guard lock(mutex_);
    return collection_;
}

std::vector<SandboxAnalytics::Event> SandboxAnalytics::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

// ---- AppMetrica ---------------------------------------------------------------------------------

bool SandboxAppMetrica::accepts(const char* call) {
    // Decides whether a report is taken: an injected error for this call refuses it and adds a
    // client_error record, otherwise Activate must have run before.
    if (auto error = hub_.injectedError("appmetrica", call)) {
        hub_.record("client_error", "appmetrica", {{"call", call}, {"error", *error}});
        return false;
    }
    std::lock_guard lock(mutex_);
    return config_.has_value();
}

void SandboxAppMetrica::Activate(const appmetrica::AppMetricaConfig& c) {
    // An option that was left unset appears in the trace as null, distinct from an explicit false
    // or 0.
    auto opt = [](const auto& o) { return o ? nlohmann::json(*o) : nlohmann::json(); };
    hub_.record("client_call", "appmetrica",
                {{"call", "Activate"},
                 {"apiKey", c.ApiKey},
                 {"sessionTimeout", opt(c.SessionTimeout)},
                 {"crashReporting", opt(c.CrashReporting)},
                 {"nativeCrashReporting", opt(c.NativeCrashReporting)},
                 {"logs", opt(c.Logs)},
                 {"sessionsAutoTracking", opt(c.SessionsAutoTracking)},
                 {"firstActivationAsUpdate", opt(c.FirstActivationAsUpdate)}});
    std::lock_guard lock(mutex_);
    // A further activation replaces the earlier configuration; reports taken so far stay.
    config_ = c;
}

bool SandboxAppMetrica::IsActivated() const {
    std::lock_guard lock(mutex_);
    return config_.has_value();
}

void SandboxAppMetrica::ReportEvent(const std::string& name, const std::string& json) {
    // Asked before the lock below is taken, since accepts locks mutex_ itself. A refused event is
    // still traced, with received false, but isn't added to events_.
    const bool ok = accepts("ReportEvent");
    hub_.record("client_call", "appmetrica",
                {{"call", "ReportEvent"}, {"name", name}, {"body", json}, {"received", ok}});
    if (!ok) return;
    std::lock_guard lock(mutex_);
    events_.push_back({name, json});
}

void SandboxAppMetrica::ReportAdRevenue(const appmetrica::AdRevenue& r) {
    // Same gate as ReportEvent: the trace shows every attempt, revenues_ only the accepted ones.
    // An absent ad type is traced as empty text.
    const bool ok = accepts("ReportAdRevenue");
    hub_.record("client_call", "appmetrica",
                {{"call", "ReportAdRevenue"},
                 {"amount", r.Amount},
                 {"currency", r.Currency},
                 {"adType", r.AdType ? appmetrica::AdTypeName(*r.AdType) : ""},
                 {"adNetwork", r.AdNetwork},
                 {"adUnitId", r.AdUnitId},
                 {"adPlacementName", r.AdPlacementName},
                 {"payload", r.Payload},
                 {"received", ok}});
    if (!ok) return;
    std::lock_guard lock(mutex_);
    revenues_.push_back(r);
}

void SandboxAppMetrica::ReportExternalAttribution(const appmetrica::ExternalAttribution& a) {
    const bool ok = accepts("ReportExternalAttribution");
    hub_.record("client_call", "appmetrica",
                {{"call", "ReportExternalAttribution"},
                 {"source", appmetrica::ExternalAttributionSourceName(a.Source)},
                 {"value", a.Value},
                 {"received", ok}});
    if (!ok) return;
    std::lock_guard lock(mutex_);
    attributions_.push_back(a);
}

void SandboxAppMetrica::ReportUnhandledException(const std::string& message, const std::string& stackTrace) {
    // The exception goes to the trace alone; no list keeps it.
    const bool ok = accepts("ReportUnhandledException");
    hub_.record(
        "client_call", "appmetrica",
        {{"call", "ReportUnhandledException"}, {"message", message}, {"stackTrace", stackTrace}, {"received", ok}});
}

// This and the getters below return copies made under the lock, so a caller can walk through the
// result while further reports come in.
std::optional<appmetrica::AppMetricaConfig> SandboxAppMetrica::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}
std::vector<SandboxAppMetrica::Event> SandboxAppMetrica::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}
std::vector<appmetrica::AdRevenue> SandboxAppMetrica::revenues() const {
    std::lock_guard lock(mutex_);
    return revenues_;
}
std::vector<appmetrica::ExternalAttribution> SandboxAppMetrica::attributions() const {
    std::lock_guard lock(mutex_);
    return attributions_;
}

// ---- Adjust -------------------------------------------------------------------------------------

void SandboxAdjust::InitSdk(const adjust::AdjustConfig& c) {
    hub_.record("client_call", "adjust",
                {{"call", "InitSdk"},
                 {"appToken", c.AppToken},
                 {"environment", adjust::AdjustEnvironmentName(c.Environment)},
                 {"logLevel", static_cast<int>(c.LogLevel)}});
    {
        // Stored before the attribution is looked at, so revenue is accepted from here on even if
        // no attribution ever arrives.
        std::lock_guard lock(mutex_);
        config_ = c;
    }
    // The default is null, so a profile without an attribution object produces no callback at all.
    const nlohmann::json a = hub_.setting("adjust", "attribution", nullptr);
    if (!a.is_object()) return;
    // A field missing from the profile becomes empty text, while one of another JSON type makes
    // value() throw.
    adjust::AdjustAttribution attribution;
    attribution.TrackerToken = a.value("trackerToken", "");
    attribution.TrackerName = a.value("trackerName", "");
    attribution.Network = a.value("network", "");
    attribution.Campaign = a.value("campaign", "");
    attribution.Adgroup = a.value("adgroup", "");
    attribution.Creative = a.value("creative", "");
    attribution.ClickLabel = a.value("clickLabel", "");
    // Copied out because c is the caller's object and may be gone when the delayed callback runs.
    auto handler = c.AttributionChangedDelegate;
    hub_.deliver("adjust", hub_.delay("adjust", "attributionDelay", 1.5), [this, handler, attribution] {
        hub_.record("client_callback", "adjust",
                    {{"callback", "AttributionChanged"}, {"attribution", attribution.ToJson()}});
        // The callback is traced even if the game set no handler.
        if (handler) handler(attribution);
    });
}

void SandboxAdjust::TrackAdRevenue(const adjust::AdjustAdRevenue& r) {
    bool ok;
    {
        std::lock_guard lock(mutex_);
        // Revenue tracked before InitSdk is dropped from revenues_ but still traced with received
        // false.
        ok = config_.has_value();
        if (ok) revenues_.push_back(r);
    }
    hub_.record("client_call", "adjust",
                {{"call", "TrackAdRevenue"},
                 {"source", r.Source},
                 {"revenue", r.Revenue ? nlohmann::json(*r.Revenue) : nlohmann::json()},
                 {"currency", r.Currency},
                 {"network", r.AdRevenueNetwork},
                 {"unit", r.AdRevenueUnit},
                 {"placement", r.AdRevenuePlacement},
                 {"received", ok}});
}

void SandboxAdjust::TrackThirdPartySharing(const adjust::AdjustThirdPartySharing& s) {
    {
        // Unlike revenue, sharing choices are stored whether or not InitSdk has run.
        std::lock_guard lock(mutex_);
        sharing_.push_back(s);
    }
    hub_.record("client_call", "adjust",
                {{"call", "TrackThirdPartySharing"},
                 {"enabled", s.IsEnabled ? nlohmann::json(*s.IsEnabled) : nlohmann::json()},
                 {"granular", s.GranularOptions}});
}

bool SandboxAdjust::started() const {
    std::lock_guard lock(mutex_);
    return config_.has_value();
}
std::vector<adjust::AdjustAdRevenue> SandboxAdjust::revenues() const {
    std::lock_guard lock(mutex_);
    return revenues_;
}

}  // namespace clients::sandbox
