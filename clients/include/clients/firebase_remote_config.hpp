#pragma once
// The Firebase Remote Config client: defaults, one fetch, activation, fetch information and typed
// getters with the value's source. Shaped after the Firebase C++ SDK.
#include <cstdint>
#include <string>
#include <vector>

#include "clients/future.hpp"
#include "clients/variant.hpp"

namespace clients::firebase::remote_config {

enum ValueSource { kValueSourceStaticValue = 0, kValueSourceRemoteValue = 1, kValueSourceDefaultValue = 2 };
const char* ValueSourceName(ValueSource s);

struct ValueInfo {
    ValueSource source = kValueSourceStaticValue;
    bool conversion_successful = false;
};

enum LastFetchStatus { kLastFetchStatusSuccess = 0, kLastFetchStatusFailure = 1, kLastFetchStatusPending = 2 };
const char* LastFetchStatusName(LastFetchStatus s);

enum FetchFailureReason { kFetchFailureReasonInvalid, kFetchFailureReasonThrottled, kFetchFailureReasonError };

struct ConfigInfo {
    uint64_t fetch_time = 0;  // milliseconds since the epoch of the last successful fetch
    LastFetchStatus last_fetch_status = kLastFetchStatusPending;
    FetchFailureReason last_fetch_failure_reason = kFetchFailureReasonInvalid;
};

struct ConfigKeyValueVariant {
    std::string key;
    Variant value;
};

class RemoteConfig {
public:
    virtual ~RemoteConfig() = default;
    virtual Future<Void> SetDefaults(const std::vector<ConfigKeyValueVariant>& defaults) = 0;
    // 0 always fetches from the service.
    virtual Future<Void> Fetch(uint64_t cache_expiration_in_seconds) = 0;
    // Completes with true when fetched values became active.
    virtual Future<bool> Activate() = 0;
    virtual ConfigInfo GetInfo() const = 0;
    virtual bool GetBoolean(const std::string& key, ValueInfo* info) const = 0;
    virtual int64_t GetLong(const std::string& key, ValueInfo* info) const = 0;
    virtual double GetDouble(const std::string& key, ValueInfo* info) const = 0;
    virtual std::string GetString(const std::string& key, ValueInfo* info) const = 0;
};

}  // namespace clients::firebase::remote_config
