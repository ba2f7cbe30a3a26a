#pragma once
// The Firebase Analytics client: collection switch, events with parameters, consent. Shaped after
// the Firebase C++ SDK.
#include <map>
#include <string>
#include <vector>

#include "clients/variant.hpp"

namespace clients::firebase::analytics {

struct Parameter {
    std::string name;
    Variant value;  // int64, double or text (a bool is sent as an int64)
};

enum ConsentType {
    kConsentTypeAdStorage,
    kConsentTypeAnalyticsStorage,
    kConsentTypeAdUserData,
    kConsentTypeAdPersonalization,
};
enum ConsentStatus { kConsentStatusGranted, kConsentStatusDenied };

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) = 0;
    virtual void SetConsent(const std::map<ConsentType, ConsentStatus>& consent) = 0;
};

}  // namespace clients::firebase::analytics
