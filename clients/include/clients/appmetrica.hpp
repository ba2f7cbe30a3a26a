#pragma once
// The AppMetrica client: activation, events with an optional JSON body, ad revenue, external
// attribution and unhandled exceptions. Shaped after the AppMetrica client API.
#include <map>
#include <optional>
#include <string>

namespace clients::appmetrica {

struct AppMetricaConfig {
    std::string ApiKey;
    std::optional<int> SessionTimeout;
    std::optional<bool> CrashReporting;
    std::optional<bool> NativeCrashReporting;
    std::optional<bool> Logs;
    std::optional<bool> SessionsAutoTracking;
    std::optional<bool> FirstActivationAsUpdate;
};

enum class AdType { Unknown, Native, Banner, Rewarded, Interstitial, Mrec, Other };
const char* AdTypeName(AdType t);

struct AdRevenue {
    double Amount = 0;
    std::string Currency;
    std::optional<appmetrica::AdType> AdType;
    std::string AdNetwork;
    std::string AdUnitId;
    std::string AdPlacementName;
    std::map<std::string, std::string> Payload;
};

enum class ExternalAttributionSource { Adjust, AppsFlyer, Kochava, Tenjin, Airbridge, Singular };
const char* ExternalAttributionSourceName(ExternalAttributionSource s);

struct ExternalAttribution {
    ExternalAttributionSource Source = ExternalAttributionSource::Adjust;
    std::string Value;  // the attribution as JSON text
};

class AppMetrica {
public:
    virtual ~AppMetrica() = default;
    virtual void Activate(const AppMetricaConfig& config) = 0;
    virtual bool IsActivated() const = 0;
    // An empty body reports the event without one.
    virtual void ReportEvent(const std::string& name, const std::string& json = {}) = 0;
    virtual void ReportAdRevenue(const AdRevenue& revenue) = 0;
    virtual void ReportExternalAttribution(const ExternalAttribution& attribution) = 0;
    virtual void ReportUnhandledException(const std::string& message, const std::string& stackTrace) = 0;
};

}  // namespace clients::appmetrica
