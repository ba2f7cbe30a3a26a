#pragma once
// The Adjust client: configure and start, ad revenue, third-party sharing, attribution callback.
// Shaped after the Adjust client API.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace clients::adjust {

enum class AdjustEnvironment { Sandbox, Production };
enum class AdjustLogLevel { Verbose = 1, Debug = 2, Info = 3, Warn = 4, Error = 5, Assert = 6, Suppress = 7 };
const char* AdjustEnvironmentName(AdjustEnvironment e);

struct AdjustAttribution {
    std::string TrackerToken, TrackerName, Network, Campaign, Adgroup, Creative, ClickLabel;
    // The attribution as a JSON object text with the fields above that are set.
    std::string ToJson() const;
};

struct AdjustConfig {
    AdjustConfig(std::string appToken, AdjustEnvironment environment)
        : AppToken(std::move(appToken)), Environment(environment) {}
    std::string AppToken;
    AdjustEnvironment Environment;
    AdjustLogLevel LogLevel = AdjustLogLevel::Info;
    // Called from the client's thread whenever the attribution changes.
    std::function<void(const AdjustAttribution&)> AttributionChangedDelegate;
};

struct AdjustAdRevenue {
    explicit AdjustAdRevenue(std::string source) : Source(std::move(source)) {}
    void SetRevenue(double amount, std::string currency) {
        Revenue = amount;
        Currency = std::move(currency);
    }
    std::string Source;  // "applovin_max_sdk", "admob_sdk"; empty for none
    std::optional<double> Revenue;
    std::string Currency;
    std::string AdRevenueNetwork, AdRevenueUnit, AdRevenuePlacement;
};

struct AdjustThirdPartySharing {
    std::optional<bool> IsEnabled;
    // partner -> key -> value, e.g. "google_dma" -> "eea" -> "1"
    std::map<std::string, std::map<std::string, std::string>> GranularOptions;
    void AddGranularOption(const std::string& partner, const std::string& key, const std::string& value) {
        GranularOptions[partner][key] = value;
    }
};

class Adjust {
public:
    virtual ~Adjust() = default;
    virtual void InitSdk(const AdjustConfig& config) = 0;
    virtual void TrackAdRevenue(const AdjustAdRevenue& revenue) = 0;
    virtual void TrackThirdPartySharing(const AdjustThirdPartySharing& sharing) = 0;
};

}  // namespace clients::adjust
