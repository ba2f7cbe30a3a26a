#pragma once
// The sandbox consent (User Messaging Platform) and in-app review clients.
//
// Consent: the profile's "consent" section sets the user's region ("geography": "eea" or
// "other"; a debug geography in the request overrides it), whether a form is required there
// ("formRequired", default: in the EEA), the user's answer ("answer": "wait" leaves it to the
// player on the form panel or to the "answerConsent" step; "acceptAll", "rejectAll" or "custom"
// with "purposes" answer by themselves after "answerDelay") and the latencies. The form is a real
// modal panel (resource "Sandbox/ConsentForm"): while it is up the app has lost focus, as on a
// device. An answer writes the TCF values into the device's default shared preferences; the
// consent status is kept there too, so a returning user needs no form.
//
// Review: the "review" section: "request" ("success" or "failure"), "launch" ("shown",
// "quota" (completes without showing) or "failure") and "delay".
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "clients/review.hpp"
#include "clients/ump.hpp"
#include "engine/core/component.hpp"

namespace clients::sandbox {

class SandboxHub;

class SandboxConsent : public ump::ConsentInformation {
public:
    static constexpr const char* kFormResource = "Sandbox/ConsentForm";
    // What the form holds on the game while it is up (World::suspendGame).
    static constexpr const char* kFormSuspension = "consent form";
    static constexpr const char* kStatusKey = "sandbox.ump.consentStatus";
    static constexpr int kPurposeCount = 11;

    explicit SandboxConsent(SandboxHub& hub) : hub_(hub) {}
    void RequestConsentInfoUpdate(const ump::ConsentRequestParameters& parameters, ump::SuccessListener onSuccess,
                                  ump::FailureListener onFailure) override;
    bool CanRequestAds() const override;
    ump::ConsentStatus GetConsentStatus() const override;
    ump::PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const override;
    void LoadAndShowConsentFormIfRequired(ump::OnConsentFormDismissedListener listener) override;
    void ShowPrivacyOptionsForm(ump::OnConsentFormDismissedListener listener) override;

    // The player's answer on the form (main thread): "acceptAll", "rejectAll", or "custom" with
    // `purposes` ('0'/'1' per purpose, purpose 1 first). False when no form is up or the choice
    // is unknown.
    bool Answer(const std::string& choice, const std::string& purposes = {});
    bool formShown() const;

private:
    void showForm(ump::OnConsentFormDismissedListener listener);
    bool inEea() const;

    SandboxHub& hub_;
    mutable std::mutex mutex_;
    bool updated_ = false;
    std::optional<ump::DebugGeography> debugGeography_;
    ump::ConsentStatus status_ = ump::ConsentStatus::UNKNOWN;
    bool formUp_ = false;
    engine::GameObject* form_ = nullptr;  // main thread only
    ump::OnConsentFormDismissedListener pending_;
};

// The form panel's buttons.
class SandboxConsentForm : public engine::Component {
public:
    void AcceptAll();
    void RejectAll();
    // "Manage options": the purpose toggles.
    void ManageOptions();
    void TogglePurpose(int purpose);
    void ConfirmChoices();

    engine::GameObject* optionsPage = nullptr;
    std::string purposes = "00000000000";
};

class SandboxReview : public review::ReviewManager {
public:
    explicit SandboxReview(SandboxHub& hub) : hub_(hub) {}
    Future<review::ReviewInfo> RequestReviewFlow() override;
    Future<Void> LaunchReviewFlow(const review::ReviewInfo& info) override;
    int shownCount() const;

private:
    SandboxHub& hub_;
    mutable std::mutex mutex_;
    int requests_ = 0;
    int shown_ = 0;
};

// Registers "SandboxConsentForm" and the step {"do": "answerConsent", "choice": "acceptAll" |
// "rejectAll" | "custom", "purposes": "1111..."}, which waits (up to "timeout" seconds, default
// 10) for the form and answers it. Idempotent.
void RegisterConsentTypes();

}  // namespace clients::sandbox
