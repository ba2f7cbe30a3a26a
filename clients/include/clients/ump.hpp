#pragma once
// Google's User Messaging Platform, shaped after its published Android API (ConsentInformation,
// ConsentRequestParameters, ConsentDebugSettings, UserMessagingPlatform's form calls), reduced to
// what the runtime calls. Listeners run on a thread of the client's choosing. The client writes
// the IAB TCF values ("IABTCF_PurposeConsents", "IABTCF_gdprApplies") into the app's default
// shared preferences when a form is answered.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace clients::ump {

enum class DebugGeography { DEBUG_GEOGRAPHY_DISABLED = 0, DEBUG_GEOGRAPHY_EEA = 1, DEBUG_GEOGRAPHY_OTHER = 2 };
const char* DebugGeographyName(DebugGeography g);

struct ConsentDebugSettings {
    ump::DebugGeography Geography = ump::DebugGeography::DEBUG_GEOGRAPHY_DISABLED;
    std::vector<std::string> TestDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool TagForUnderAgeOfConsent = false;
    std::optional<ump::ConsentDebugSettings> DebugSettings;
};

struct FormError {
    int ErrorCode = 0;
    std::string Message;
};

enum class PrivacyOptionsRequirementStatus { UNKNOWN = 0, NOT_REQUIRED = 1, REQUIRED = 2 };
enum class ConsentStatus { UNKNOWN = 0, NOT_REQUIRED = 1, REQUIRED = 2, OBTAINED = 3 };

using SuccessListener = std::function<void()>;
using FailureListener = std::function<void(const FormError&)>;
// Called once the form was dismissed, or at once when none was needed; no error means success.
using OnConsentFormDismissedListener = std::function<void(const std::optional<FormError>&)>;

class ConsentInformation {
public:
    virtual ~ConsentInformation() = default;
    virtual void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters, SuccessListener onSuccess,
                                          FailureListener onFailure) = 0;
    virtual bool CanRequestAds() const = 0;
    virtual ConsentStatus GetConsentStatus() const = 0;
    virtual PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const = 0;
    // UserMessagingPlatform.loadAndShowConsentFormIfRequired
    virtual void LoadAndShowConsentFormIfRequired(OnConsentFormDismissedListener listener) = 0;
    // UserMessagingPlatform.showPrivacyOptionsForm
    virtual void ShowPrivacyOptionsForm(OnConsentFormDismissedListener listener) = 0;
};

}  // namespace clients::ump
