#pragma once
// The analytics networks behind AnalyticsManager, one per service, and the revenue campaign. Each
// reaches its vendor client through the bound client set (clients::Clients()); a service whose
// client is not bound does nothing.
#include <atomic>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "monetization/ads/ad_revenue_info.hpp"

namespace Monetization::Runtime::Analytics {

// Event parameters in the order given; a null value is sent as empty text.
using EventParameters = std::vector<std::pair<std::string, nlohmann::json>>;

class IAnalyticsInitialization {
public:
    virtual ~IAnalyticsInitialization() = default;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
};

class IAnalyticsEventsService {
public:
    virtual ~IAnalyticsEventsService() = default;
    virtual void SendEvent(const std::string& name) = 0;
    virtual void SendEvent(const std::string& name, const EventParameters& parameters) = 0;
};

class IAnalyticsAdRevenueService {
public:
    virtual ~IAnalyticsAdRevenueService() = default;
    virtual void ReportAdRevenue(const Ads::AdRevenueInfo& adRevenueInfo) = 0;
};

class FirebaseAnalyticsNetwork : public IAnalyticsInitialization,
                                 public IAnalyticsEventsService,
                                 public IAnalyticsAdRevenueService,
                                 public std::enable_shared_from_this<FirebaseAnalyticsNetwork> {
public:
    // Checks Firebase's dependencies; when they are available (on the main thread, through the
    // dispatcher) switches collection on, starts remote configuration and becomes initialized.
    void Initialize() override;
    bool IsInitialized() const override { return initialized_.load(); }
    void SendEvent(const std::string& name) override;
    void SendEvent(const std::string& name, const EventParameters& parameters) override;
    // "ad_impression" with the record's seven fields.
    void ReportAdRevenue(const Ads::AdRevenueInfo& info) override;

private:
    void OnDependencies(int availability);
    std::atomic<bool> initialized_{false};
};

class AppMetricaAnalyticsNetwork : public IAnalyticsEventsService, public IAnalyticsAdRevenueService {
public:
    // Activates AppMetrica from its configuration record; before the first scene of every launch.
    static void Activate();
    // True when the stored session count is 1.
    static bool IsFirstLaunch();

    void SendEvent(const std::string& name) override;
    // The map as a standard JSON object.
    void SendEvent(const std::string& name, const EventParameters& parameters) override;
    // The nested body of `parameters` (see json_params.hpp); false for an empty list.
    bool SendEvent(const std::string& name, std::span<const std::string> parameters);
    // `json` as the body, unchanged.
    void SendEvent(const std::string& name, const std::string& json);
    void ReportAdRevenue(const Ads::AdRevenueInfo& info) override;
};

class AdjustAnalyticsNetwork : public IAnalyticsInitialization, public IAnalyticsAdRevenueService {
public:
    // Starts Adjust from its configuration record; every attribution it reports is forwarded to
    // AppMetrica as an external attribution (on the main thread).
    void Initialize() override;
    bool IsInitialized() const override { return initialized_.load(); }
    void ReportAdRevenue(const Ads::AdRevenueInfo& info) override;
    // "applovin_max_sdk" for "AppLovin", "admob_sdk" for "Admob", else "" (no source).
    static std::string SourceFor(const std::string& platform);

private:
    std::atomic<bool> initialized_{false};
};

// Accumulates ad revenue in "revenue_add" and reports it to Firebase and AppMetrica in chunks of
// at least the remote threshold "Taichi_MaxValue", while the remote switch "Taichi_Enabled" is on.
class FirebaseTaichiCampaign : public IAnalyticsAdRevenueService {
public:
    static constexpr const char* StoreKey = "revenue_add";
    void ReportAdRevenue(const Ads::AdRevenueInfo& info) override;

    double custom_revenue = 0;
    double currentAccumulatedRevenue = 0;
    bool firebaseInitialized = false;
};

}  // namespace Monetization::Runtime::Analytics
