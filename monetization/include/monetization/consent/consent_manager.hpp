#pragma once
// The consent flow: Google's User Messaging Platform asks where the law requires it, the IAB TCF
// purposes it stores decide whether ads may be personalized, and the two stored flags
// (ConsentEuropeanArea, PersonalizedAds) go to Firebase Analytics, AppLovin MAX and Adjust.
//
//   ConsentManager::UMP().Initialize(settings, [](const std::string& m) { ... });
//   ConsentManager::UpdateConsentOnMainThread();  // after any change of the stored flags
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monetization/configurations/consent_configuration.hpp"
#include "monetization/sdk/monetization_behaviour.hpp"

namespace Monetization::Runtime::Consent {

struct ConsentInfo {
    ConsentInfo(bool isEuropeArea, bool isPersonalized) : IsEuropeArea(isEuropeArea), IsPersonalized(isPersonalized) {}
    const bool IsEuropeArea;
    const bool IsPersonalized;
};

// A completion text; std::nullopt stands for success where a flow answers "no error".
using CompletionText = std::optional<std::string>;

class IUserMessagingPlatformService {
public:
    virtual ~IUserMessagingPlatformService() = default;
    virtual void Initialize(const Configurations::ConsentConfiguration& settings,
                            std::function<void(const std::string&)> onComplete) = 0;
    virtual void ShowPrivacyOptionsForm(std::function<void(const CompletionText&)> onComplete) = 0;
    virtual bool PrivacyOptionsRequired() const = 0;
};

class IConsentSettingsService {
public:
    virtual ~IConsentSettingsService() = default;
    virtual void ApplySettings(const ConsentInfo& consentInfo) = 0;
};

// Owned by ConsentManager (shared): the client answers on its own thread and holds this weakly,
// so an answer that arrives after the manager has gone is dropped.
class AdmobConsentManagement : public IUserMessagingPlatformService,
                               public std::enable_shared_from_this<AdmobConsentManagement> {
public:
    void Initialize(const Configurations::ConsentConfiguration& settings,
                    std::function<void(const std::string&)> onComplete) override;
    void ShowPrivacyOptionsForm(std::function<void(const CompletionText&)> onComplete) override;
    bool PrivacyOptionsRequired() const override;

    // Reads the TCF values from the default shared preferences and stores ConsentEuropeanArea
    // and PersonalizedAds (purposes 1, 2, 3, 4, 7, 9 and 10 all consented).
    static void CheckPurposeConsent();
    // On every focus change: the first loss of focus after the form was requested freezes the
    // game until the flow completes.
    void FreezeTimeScaleOnConsentShow(bool hasFocus);

    Configurations::ConsentConfiguration consentSettings;
    // Set on the client's thread when the form is requested, taken on the main thread by the
    // first loss of focus after it.
    std::atomic<bool> tryingToLoadAndShowConsent{false};
    float lastTimeScale = 1;

private:
    void Complete(const std::string& text);
    std::vector<std::function<void(const std::string&)>> m_OnComplete;
    Sdk::MonetizationBehaviour::FocusId focusSubscription_ = 0;
};

class FirebaseConsentSettings : public IConsentSettingsService {
public:
    void ApplySettings(const ConsentInfo& consentInfo) override;
};
class ApplovinConsentSettings : public IConsentSettingsService {
public:
    void ApplySettings(const ConsentInfo& consentInfo) override;
};
class AdjustConsentSettings : public IConsentSettingsService {
public:
    void ApplySettings(const ConsentInfo& consentInfo) override;
};

class ConsentManager {
public:
    ConsentManager() = delete;
    // Created on first use, once per app instance.
    static IUserMessagingPlatformService& UMP();
    // Firebase, AppLovin, Adjust, in that order.
    static const std::vector<std::shared_ptr<IConsentSettingsService>>& ConsentServices();
    // Queues the propagation of the stored flags to every service on the main thread.
    static void UpdateConsentOnMainThread();
    // The propagation itself (main thread).
    static void ApplyStoredConsent();
};

// The privacy-options button: shown only where the privacy options are required; reopens the
// form.
class ConsentPreferencesButton : public engine::Component {
public:
    void start() override;
    void onEnable() override;
    void DisableButtonIfCosentNotRequired();
    void OpenSettings();

    engine::GameObject* buttonParent = nullptr;
    bool isLoading = false;

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Monetization::Runtime::Consent
