#pragma once
// Sandbox clients: working stand-ins for the vendor services that keep their state, answer with
// the latency of a profile and call back from threads of their own. One SandboxHub per launch
// owns the clients and their threads; it hands due callbacks over at the world's frame-start
// point.
//
//   auto hub = SandboxHub::Create(world, LoadProfile(world.options().assetsRoot, "default"));
//   clients::BindClients(hub->Clients());
//
// The profile (JSON, assets/sandbox/*.json, see docs/monetization.md) sets readiness delays,
// remote values, the fetch outcome, the attribution, the network and errors to inject; a
// "sandbox" scenario step patches it while the game runs.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/client_set.hpp"
#include "clients/sandbox/client_thread.hpp"
#include "clients/sandbox/sandbox_ads.hpp"
#include "engine/world/world.hpp"

namespace clients::sandbox {

// The named profile `name` (assets/sandbox/<name>.json) or a profile file path, laid over the
// default profile; throws std::runtime_error naming the file when it cannot be read.
nlohmann::json LoadProfile(const std::string& assetsRoot, const std::string& nameOrPath);
// The text of a profile file (`file` names it in messages) as a merge patch over `base`; throws
// std::runtime_error naming the file, and the field, when the text or the merged profile is not
// a profile.
nlohmann::json ParseProfile(const nlohmann::json& base, std::string_view text, const std::string& file);
// Throws std::runtime_error "<where>: <section>.<field>: <reason>" when a field the clients read
// holds a value they cannot take (a wrong kind, a name they do not know, a number out of range).
// Null is "not set"; fields the clients do not read are left alone.
void CheckProfile(const nlohmann::json& profile, const std::string& where);
// The names of the shipped profiles.
std::vector<std::string> ProfileNames(const std::string& assetsRoot);

class SandboxHub;
class SandboxFirebaseApp;
class SandboxRemoteConfig;
class SandboxAnalytics;
class SandboxAppMetrica;
class SandboxAdjust;
class SandboxConsent;
class SandboxReview;

class SandboxHub : public ClientHost, public std::enable_shared_from_this<SandboxHub> {
public:
    // What a full-screen ad holds on the game while it is up (World::suspendGame).
    static constexpr const char* kAdSuspension = "full-screen ad";
    // Throws std::runtime_error when CheckProfile refuses `profile`.
    static std::shared_ptr<SandboxHub> Create(engine::World& world, nlohmann::json profile);
    ~SandboxHub() override;

    // The client set to bind; the hub is its host.
    ClientSet Clients();
    void Shutdown() override;
    // The hub of the bound launch, if a sandbox is bound.
    static std::shared_ptr<SandboxHub> Current();

    // The profile (a copy; any thread) and a merge patch over it (main thread); a patch that
    // would leave a profile CheckProfile refuses throws and changes nothing.
    nlohmann::json profile() const;
    void patchProfile(const nlohmann::json& patch);
    // profile()[section][field], or `fallback`.
    nlohmann::json setting(const char* section, const char* field, nlohmann::json fallback) const;
    double delay(const char* section, const char* field, double fallback) const;
    // The message of an error injected for `client`.`call` ("errors": {"appmetrica.ReportEvent": "..."}).
    std::optional<std::string> injectedError(const std::string& client, const std::string& call) const;

    // The world's unscaled time at the last hand-over (calls schedule relative to it).
    double now() const;
    // Schedules `delivery` on `client`'s thread `delay` seconds from now.
    void deliver(const std::string& client, double delay, std::function<void()> delivery);
    // A trace entry of `kind` with {"client", "thread"} added.
    void record(const char* kind, const std::string& client, nlohmann::json details);

    SandboxFirebaseApp& firebaseApp() { return *firebaseApp_; }
    SandboxRemoteConfig& remoteConfig() { return *remoteConfig_; }
    SandboxAnalytics& analytics() { return *analytics_; }
    SandboxAppMetrica& appMetrica() { return *appMetrica_; }
    SandboxAdjust& adjust() { return *adjust_; }
    SandboxConsent& consent() { return *consent_; }
    SandboxReview& review() { return *review_; }
    // Runs `action` on the main thread at the next hand-over, after the client deliveries (what
    // a client puts on the screen). Any thread.
    void postToMain(std::function<void()> action);
    SandboxMobileAds& mobileAds() { return *mobileAds_; }
    SandboxMax& maxSdk() { return *max_; }
    SandboxAdScreen& adScreen() { return adScreen_; }
    engine::World& world() { return world_; }
    size_t pendingDeliveries() const;

private:
    SandboxHub(engine::World& world, nlohmann::json profile);
    void handOver(engine::World& w);
    void applyNetwork();
    ClientThread& thread(const std::string& client);

    engine::World& world_;
    mutable std::mutex mutex_;
    nlohmann::json profile_;
    std::atomic<double> now_{0};
    int hookId_ = 0;
    bool shutDown_ = false;
    // In hand-over order.
    std::vector<std::unique_ptr<ClientThread>> threads_;
    std::shared_ptr<SandboxFirebaseApp> firebaseApp_;
    std::shared_ptr<SandboxRemoteConfig> remoteConfig_;
    std::shared_ptr<SandboxAnalytics> analytics_;
    std::shared_ptr<SandboxAppMetrica> appMetrica_;
    std::shared_ptr<SandboxAdjust> adjust_;
    std::shared_ptr<SandboxConsent> consent_;
    std::shared_ptr<SandboxReview> review_;
    std::vector<std::function<void()>> mainQueue_;
    std::shared_ptr<SandboxMobileAds> mobileAds_;
    std::shared_ptr<SandboxMax> max_;
    SandboxAdScreen adScreen_;
    // Whether a full-screen ad held the app paused at the last hand-over.
    bool adPaused_ = false;
    engine::ObjectRef overlay_;  // the drawn ads
};

class SandboxFirebaseApp : public firebase::App {
public:
    explicit SandboxFirebaseApp(SandboxHub& hub) : hub_(hub) {}
    Future<firebase::Availability> CheckAndFixDependenciesAsync() override;

private:
    SandboxHub& hub_;
};

class SandboxRemoteConfig : public firebase::remote_config::RemoteConfig {
public:
    explicit SandboxRemoteConfig(SandboxHub& hub) : hub_(hub) {}
    Future<Void> SetDefaults(const std::vector<firebase::remote_config::ConfigKeyValueVariant>& defaults) override;
    Future<Void> Fetch(uint64_t cache_expiration_in_seconds) override;
    Future<bool> Activate() override;
    firebase::remote_config::ConfigInfo GetInfo() const override;
    bool GetBoolean(const std::string& key, firebase::remote_config::ValueInfo* info) const override;
    int64_t GetLong(const std::string& key, firebase::remote_config::ValueInfo* info) const override;
    double GetDouble(const std::string& key, firebase::remote_config::ValueInfo* info) const override;
    std::string GetString(const std::string& key, firebase::remote_config::ValueInfo* info) const override;

    int fetchCount() const;

private:
    // The text of `key` and its source.
    std::string lookup(const std::string& key, firebase::remote_config::ValueSource& source) const;

    SandboxHub& hub_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> defaults_, fetched_, active_;
    bool fetchedPending_ = false;
    firebase::remote_config::ConfigInfo info_;
    int fetches_ = 0;
};

class SandboxAnalytics : public firebase::analytics::Analytics {
public:
    struct Event {
        std::string name;
        nlohmann::json parameters;  // name -> value, in the order given
    };
    explicit SandboxAnalytics(SandboxHub& hub) : hub_(hub) {}
    void SetAnalyticsCollectionEnabled(bool enabled) override;
    void LogEvent(const std::string& name) override;
    void LogEvent(const std::string& name, const std::vector<firebase::analytics::Parameter>& parameters) override;
    void SetConsent(const std::map<firebase::analytics::ConsentType, firebase::analytics::ConsentStatus>& c) override;

    bool collectionEnabled() const;
    std::vector<Event> events() const;

private:
    SandboxHub& hub_;
    mutable std::mutex mutex_;
    bool collection_ = false;
    std::vector<Event> events_;
};

class SandboxAppMetrica : public appmetrica::AppMetrica {
public:
    struct Event {
        std::string name, body;
    };
    explicit SandboxAppMetrica(SandboxHub& hub) : hub_(hub) {}
    void Activate(const appmetrica::AppMetricaConfig& config) override;
    bool IsActivated() const override;
    void ReportEvent(const std::string& name, const std::string& json) override;
    void ReportAdRevenue(const appmetrica::AdRevenue& revenue) override;
    void ReportExternalAttribution(const appmetrica::ExternalAttribution& attribution) override;
    void ReportUnhandledException(const std::string& message, const std::string& stackTrace) override;

    std::optional<appmetrica::AppMetricaConfig> config() const;
    std::vector<Event> events() const;
    std::vector<appmetrica::AdRevenue> revenues() const;
    std::vector<appmetrica::ExternalAttribution> attributions() const;

private:
    bool accepts(const char* call);
    SandboxHub& hub_;
    mutable std::mutex mutex_;
    std::optional<appmetrica::AppMetricaConfig> config_;
    std::vector<Event> events_;
    std::vector<appmetrica::AdRevenue> revenues_;
    std::vector<appmetrica::ExternalAttribution> attributions_;
};

class SandboxAdjust : public adjust::Adjust {
public:
    explicit SandboxAdjust(SandboxHub& hub) : hub_(hub) {}
    void InitSdk(const adjust::AdjustConfig& config) override;
    void TrackAdRevenue(const adjust::AdjustAdRevenue& revenue) override;
    void TrackThirdPartySharing(const adjust::AdjustThirdPartySharing& sharing) override;

    bool started() const;
    std::vector<adjust::AdjustAdRevenue> revenues() const;

private:
    SandboxHub& hub_;
    mutable std::mutex mutex_;
    std::optional<adjust::AdjustConfig> config_;
    std::vector<adjust::AdjustAdRevenue> revenues_;
    std::vector<adjust::AdjustThirdPartySharing> sharing_;
};

// Adds the scenario step {"do": "sandbox", "set": {...}} (a merge patch over the running
// profile) and the ad steps: {"do": "closeAd", "reward": true} (waits for the countdown first),
// {"do": "closeAd", "reward": false} (closes at once), {"do": "clickAd"} (the full-screen ad, or
// {"banner": "Banner"|"CollapsibleBanner"|"MRec"}), {"do": "collapseBanner"} and
// {"do": "expectAd", "showing": "Rewarded"|"Interstitial"|"AppOpen"|"none", "network": "...",
// "banner": kind, "visible": bool, "timeout": s}. Idempotent.
void RegisterSandboxStep();

}  // namespace clients::sandbox
