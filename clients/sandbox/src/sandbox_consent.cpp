/*
 * Simulates a consent form and an in-app review flow for a sandboxed game, with outcomes and
 * delays taken from hub settings and injected errors. Consent calls are recorded and then answered
 * through hub_.deliver, so results arrive by callback. An info update fixes the consent status,
 * showForm() parks the caller's listener and suspends the game, and Answer() stores the choice,
 * resumes the game and sends the listener its result. Panel buttons, a scenario step and a preset
 * answer all end in Answer(). Status, form flag and review counters are kept under a mutex.
 */
#include "clients/sandbox/sandbox_consent.hpp"

#include <algorithm>

#include "clients/sandbox/sandbox.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/world.hpp"
#include "sandbox_ad_names.hpp"

namespace clients::sandbox {

namespace {

// Empty text needs its own test because all_of is true for an empty range.
bool validPurposes(const std::string& p) {
    return !p.empty() && std::all_of(p.begin(), p.end(), [](char c) { return c == '0' || c == '1'; });
}

// The form's owner in this launch, for the panel's buttons and the scenario step.
SandboxConsent* currentConsent() {
    // The result is null while no hub is current, so callers test it before use.
    auto hub = SandboxHub::Current();
    return hub ? &hub->consent() : nullptr;
}

}  // namespace

// A debug geography other than DISABLED overrides the profile: with the setting at "eea" but a
// non-EEA debug value, the result is false.
bool SandboxConsent::inEea() const {
    if (debugGeography_ && *debugGeography_ != ump::DebugGeography::DEBUG_GEOGRAPHY_DISABLED)
        return *debugGeography_ == ump::DebugGeography::DEBUG_GEOGRAPHY_EEA;
    return hub_.setting("consent", "geography", "other") == "eea";
}

void SandboxConsent::RequestConsentInfoUpdate(const ump::ConsentRequestParameters& p, ump::SuccessListener onSuccess,
                                              ump::FailureListener onFailure) {
    // The ids are collected only for the record below; they do not influence the outcome.
    nlohmann::json ids = nlohmann::json::array();
    if (p.DebugSettings)
        for (const auto& id : p.DebugSettings->TestDeviceHashedIds) ids.push_back(id);
    hub_.record(
        "client_call", "ump",
        {{"call", "RequestConsentInfoUpdate"},
         {"tagForUnderAgeOfConsent", p.TagForUnderAgeOfConsent},
         {"debugGeography",
          p.DebugSettings ? nlohmann::json(ump::DebugGeographyName(p.DebugSettings->Geography)) : nlohmann::json()},
         {"testDeviceHashedIds", ids}});
    const double delay = hub_.delay("consent", "updateDelay", 0.3);
    // An injected failure returns before anything is stored, so the status, the debug geography
    // and updated_ keep their earlier values.
    if (auto error = hub_.injectedError("ump", "RequestConsentInfoUpdate")) {
        hub_.deliver("ump", delay, [this, onFailure, message = *error] {
            hub_.record("client_callback", "ump", {{"callback", "OnConsentInfoUpdateFailure"}, {"message", message}});
            if (onFailure) onFailure(ump::FormError{1, message});
        });
        return;
    }
    // The geography is copied out because p is only a reference and the callback must not depend
    // on it.
    std::optional<ump::DebugGeography> debug;
    if (p.DebugSettings) debug = p.DebugSettings->Geography;
    hub_.deliver("ump", delay, [this, onSuccess, debug] {
        ump::ConsentStatus status;
        {
            // The debug geography has to be stored before inEea() below, which reads it.
            std::lock_guard lock(mutex_);
            debugGeography_ = debug;
            updated_ = true;
        }
        const bool eea = inEea();
        // Without an explicit setting the form is required exactly when the user counts as in the
        // EEA; a profile can force either value.
        const bool formRequired = hub_.setting("consent", "formRequired", eea).get<bool>();
        engine::KeyValueStore& shared = hub_.world().sharedPreferences();
        // An answer that Answer() has already written to the preferences wins over formRequired,
        // so the user is not asked again.
        if (shared.getInt(kStatusKey) == static_cast<int>(ump::ConsentStatus::OBTAINED))
            status = ump::ConsentStatus::OBTAINED;
        else
            status = formRequired ? ump::ConsentStatus::REQUIRED : ump::ConsentStatus::NOT_REQUIRED;
        // Outside the EEA the TCF values say the GDPR does not apply.
        if (!eea) shared.setInt("IABTCF_gdprApplies", 0);
        {
            std::lock_guard lock(mutex_);
            status_ = status;
        }
        hub_.record("client_callback", "ump",
                    {{"callback", "OnConsentInfoUpdateSuccess"}, {"consentStatus", names::name(status)}, {"eea", eea}});
        // Called last, with status_ set and the lock released, so the listener can query
        // CanRequestAds() or show the form straight away.
        if (onSuccess) onSuccess();
    });
}

bool SandboxConsent::CanRequestAds() const {
    std::lock_guard lock(mutex_);
    // OBTAINED means that the user answered, not that they agreed: after "rejectAll" this is true
    // as well.
    return status_ == ump::ConsentStatus::OBTAINED || status_ == ump::ConsentStatus::NOT_REQUIRED;
}

ump::ConsentStatus SandboxConsent::GetConsentStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

// Stays UNKNOWN until an info update has succeeded; after that it depends on geography alone, not
// on whether an answer exists.
ump::PrivacyOptionsRequirementStatus SandboxConsent::GetPrivacyOptionsRequirementStatus() const {
    {
        std::lock_guard lock(mutex_);
        if (!updated_) return ump::PrivacyOptionsRequirementStatus::UNKNOWN;
    }
    return inEea() ? ump::PrivacyOptionsRequirementStatus::REQUIRED
                   : ump::PrivacyOptionsRequirementStatus::NOT_REQUIRED;
}

void SandboxConsent::LoadAndShowConsentFormIfRequired(ump::OnConsentFormDismissedListener listener) {
    hub_.record("client_call", "ump", {{"call", "LoadAndShowConsentFormIfRequired"}});
    // With nothing to ask, the listener still gets its call, with no error, so a caller can
    // continue from the same place either way.
    if (GetConsentStatus() != ump::ConsentStatus::REQUIRED) {
        hub_.deliver("ump", 0.05, [this, listener] {
            hub_.record("client_callback", "ump", {{"callback", "OnConsentFormDismissed"}, {"shown", false}});
            if (listener) listener(std::nullopt);
        });
        return;
    }
    showForm(std::move(listener));
}

void SandboxConsent::ShowPrivacyOptionsForm(ump::OnConsentFormDismissedListener listener) {
    hub_.record("client_call", "ump", {{"call", "ShowPrivacyOptionsForm"}});
    // The test is on the privacy requirement rather than the consent status, so an EEA user who
    // has already answered can open the form again. Elsewhere the listener gets error 2.
    if (GetPrivacyOptionsRequirementStatus() != ump::PrivacyOptionsRequirementStatus::REQUIRED) {
        hub_.deliver("ump", 0.05, [this, listener] {
            const std::string message = "Privacy options form is not required.";
            hub_.record("client_callback", "ump", {{"callback", "OnConsentFormDismissed"}, {"error", message}});
            if (listener) listener(ump::FormError{2, message});
        });
        return;
    }
    showForm(std::move(listener));
}

// Shared by both entry points. The listener is called here only for an injected error; otherwise
// it waits in pending_ until Answer() takes it.
void SandboxConsent::showForm(ump::OnConsentFormDismissedListener listener) {
    const double delay = hub_.delay("consent", "formDelay", 0.4);
    if (auto error = hub_.injectedError("ump", "LoadAndShowConsentFormIfRequired")) {
        hub_.deliver("ump", delay, [this, listener, message = *error] {
            hub_.record("client_callback", "ump", {{"callback", "OnConsentFormDismissed"}, {"error", message}});
            if (listener) listener(ump::FormError{3, message});
        });
        return;
    }
    {
        // Stored before the form is scheduled, so that the listener is in place by the time an
        // answer can be accepted.
        std::lock_guard lock(mutex_);
        pending_ = std::move(listener);
    }
    hub_.deliver("ump", delay, [this] {
        hub_.postToMain([this] {
            engine::World& w = hub_.world();
            // A panel that is already up is left alone, and the focus loss and suspension are not
            // applied a second time.
            if (form_) return;
            try {
                form_ = engine::SceneLoader::instantiateResource(w, kFormResource);
            } catch (const std::exception& e) {
                // Without its panel the form still waits for an answer (a step or the profile).
                engine::logError(std::string("Sandbox consent form: ") + e.what());
            }
            if (form_) {
                // The panel has to outlive scene loads and keep running through the suspension
                // below, since its buttons are one way to end it.
                form_->dontDestroyOnLoad();
                form_->setRunsWhileGameSuspended(true);
            }
            {
                // Set even when the panel failed to load, because Answer() accepts a choice only
                // while this flag is true.
                std::lock_guard lock(mutex_);
                formUp_ = true;
            }
            w.trace().record("consent_form", {{"shown", true}});
            // The form is an activity of its own: the game's window loses focus under it and the
            // game stands still until it is answered.
            w.setApplicationFocus(false);
            // Answer() resumes with the same kFormSuspension key.
            w.suspendGame(kFormSuspension);
        });
    });
    // Any value but "wait" answers the form without a user. With the default delays the form comes
    // at 0.4 and the answer at 0.4 + 1.0 = 1.4, because Answer() refuses a choice made before the
    // form is up.
    const std::string answer = hub_.setting("consent", "answer", "wait").get<std::string>();
    if (answer != "wait") {
        const std::string purposes = hub_.setting("consent", "purposes", "").get<std::string>();
        hub_.deliver("ump", delay + hub_.delay("consent", "answerDelay", 1.0), [this, answer, purposes] {
            hub_.postToMain([this, answer, purposes] { Answer(answer, purposes); });
        });
    }
}

bool SandboxConsent::formShown() const {
    std::lock_guard lock(mutex_);
    return formUp_;
}

// Returns false and changes nothing for an unknown choice, for custom purposes that are empty or
// hold other characters than '0' and '1', or when no form is up. purposesIn matters only for
// "custom".
bool SandboxConsent::Answer(const std::string& choice, const std::string& purposesIn) {
    std::string purposes;
    if (choice == "acceptAll")
        purposes.assign(kPurposeCount, '1');
    else if (choice == "rejectAll")
        purposes.assign(kPurposeCount, '0');
    else if (choice == "custom" && validPurposes(purposesIn))
        purposes = purposesIn;
    else
        return false;
    ump::OnConsentFormDismissedListener listener;
    {
        // Testing and clearing the flag under one lock lets a single answer through per form: a
        // second press finds formUp_ false, and the listener is not sent twice.
        std::lock_guard lock(mutex_);
        if (!formUp_) return false;
        formUp_ = false;
        listener = std::move(pending_);
        pending_ = nullptr;
        status_ = ump::ConsentStatus::OBTAINED;
    }
    engine::World& w = hub_.world();
    engine::KeyValueStore& shared = w.sharedPreferences();
    // In the TCF format the character at position N stands for purpose N, so "100" consents to
    // purpose 1 only.
    shared.setString("IABTCF_PurposeConsents", purposes);
    shared.setInt("IABTCF_gdprApplies", inEea() ? 1 : 0);
    // Read back by RequestConsentInfoUpdate(), which then reports OBTAINED instead of REQUIRED.
    shared.setInt(kStatusKey, static_cast<int>(ump::ConsentStatus::OBTAINED));
    w.trace().record("consent_form", {{"shown", false}, {"choice", choice}, {"purposes", purposes}});
    // form_ is null if the panel failed to load. It is cleared afterwards because showForm()
    // builds no new panel while it is set.
    if (form_) w.destroy(form_);
    form_ = nullptr;
    w.resumeGame(kFormSuspension);
    w.setApplicationFocus(true);
    // The listener is delivered after the game has resumed and regained focus, not called from
    // inside Answer(); nullopt means no error.
    hub_.deliver("ump", 0.05, [this, listener] {
        hub_.record("client_callback", "ump", {{"callback", "OnConsentFormDismissed"}, {"shown", true}});
        if (listener) listener(std::nullopt);
    });
    return true;
}

// ---- the form panel -------------------------------------------------------------------------------

void SandboxConsentForm::AcceptAll() {
    // The result is ignored: a press after the form has been answered does nothing.
    if (auto* c = currentConsent()) c->Answer("acceptAll");
}
void SandboxConsentForm::RejectAll() {
    if (auto* c = currentConsent()) c->Answer("rejectAll");
}
void SandboxConsentForm::ManageOptions() {
    // Only reveals the page. The form stays up until ConfirmChoices() or one of the other buttons
    // answers it.
    if (optionsPage) optionsPage->setActive(true);
}
// Purposes count from 1 while the text counts from 0. With purposes "000", TogglePurpose(2) gives
// "010" and the second row reads "Purpose 2: On"; 0 or 4 would be ignored.
void SandboxConsentForm::TogglePurpose(int purpose) {
    if (purpose < 1 || purpose > static_cast<int>(purposes.size())) return;
    char& c = purposes[static_cast<size_t>(purpose - 1)];
    c = c == '1' ? '0' : '1';
    // The flip above already counts; without a page, or without a row for this purpose, only the
    // label update is skipped.
    if (!optionsPage) return;
    // Row N of the options page shows purpose N.
    const auto& rows = optionsPage->transform().children();
    if (purpose - 1 < static_cast<int>(rows.size()))
        if (auto* label = rows[static_cast<size_t>(purpose - 1)]->getComponentInChildren<engine::Text>(true))
            label->text = "Purpose " + std::to_string(purpose) + (c == '1' ? ": On" : ": Off");
}
void SandboxConsentForm::ConfirmChoices() {
    // Sends the text as toggled so far; if Answer() finds it invalid, the form stays up.
    if (auto* c = currentConsent()) c->Answer("custom", purposes);
}

// ---- review ---------------------------------------------------------------------------------------

Future<review::ReviewInfo> SandboxReview::RequestReviewFlow() {
    hub_.record("client_call", "review", {{"call", "RequestReviewFlow"}});
    Promise<review::ReviewInfo> promise;
    int n;
    {
        // The number is taken at the call, not at delivery, so tokens follow call order. A failed
        // request uses one up too: if the first fails, the next success carries "review-2".
        std::lock_guard lock(mutex_);
        n = ++requests_;
    }
    const bool ok = hub_.setting("review", "request", "success") != "failure";
    // The callback completes its own copy of the promise, which feeds the future returned below.
    hub_.deliver("review", hub_.delay("review", "delay", 0.3), [this, promise, ok, n] {
        hub_.record("client_callback", "review", {{"callback", "RequestReviewFlow"}, {"ok", ok}});
        if (ok)
            promise.Complete(0, {}, review::ReviewInfo{"review-" + std::to_string(n)});
        else
            promise.Complete(-100, "Review flow request failed");
    });
    return promise.future();
}

Future<Void> SandboxReview::LaunchReviewFlow(const review::ReviewInfo& info) {
    hub_.record("client_call", "review", {{"call", "LaunchReviewFlow"}, {"token", info.Token}});
    Promise<Void> promise;
    const std::string launch = hub_.setting("review", "launch", "shown").get<std::string>();
    hub_.deliver("review", hub_.delay("review", "delay", 0.3), [this, promise, launch, info] {
        // rfind with position 0 matches only at the start: "review-7" is accepted, "my-review-7"
        // is not.
        const bool valid = info.Token.rfind("review-", 0) == 0;
        const bool failed = launch == "failure" || !valid;
        // The store decides by itself whether the card appears; a quota-limited launch completes
        // without showing and without an error.
        const bool shown = !failed && launch == "shown";
        // Any launch setting other than "shown" or "failure" takes the quiet path: with a valid
        // token it completes with code 0 and leaves the count alone.
        if (shown) {
            std::lock_guard lock(mutex_);
            ++shown_;
        }
        hub_.record("client_callback", "review", {{"callback", "LaunchReviewFlow"}, {"shown", shown}, {"ok", !failed}});
        if (failed)
            promise.Complete(-1, valid ? "Review flow launch failed" : "Invalid review info");
        else
            promise.Complete(0, {});
    });
    return promise.future();
}

// Counts cards at delivery, so a launch still waiting out its delay is not included.
int SandboxReview::shownCount() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

// ---- registration ---------------------------------------------------------------------------------

void RegisterConsentTypes() {
    // The registry knows these members by the text given here, so renaming one in C++ does not
    // change its registered name.
    auto& r = engine::TypeRegistry::instance();
    r.add<SandboxConsentForm>("SandboxConsentForm")
        .field("optionsPage", &SandboxConsentForm::optionsPage)
        .field("purposes", &SandboxConsentForm::purposes)
        .method("AcceptAll", &SandboxConsentForm::AcceptAll)
        .method("RejectAll", &SandboxConsentForm::RejectAll)
        .method("ManageOptions", &SandboxConsentForm::ManageOptions)
        .method("TogglePurpose", &SandboxConsentForm::TogglePurpose)
        .method("ConfirmChoices", &SandboxConsentForm::ConfirmChoices);
    // Arguments are checked once, when the step is built; the returned function is then polled
    // until the form is up and answered.
    engine::ScenarioRunner::registerStep("answerConsent", [](const engine::StepArgs& a) -> engine::StepFunction {
        a.allowOnly({"choice", "purposes", "timeout"});
        const std::string choice = a.choice("choice", {"acceptAll", "rejectAll", "custom"});
        const std::string purposes = a.string("purposes", "");
        // Rejected here because the step ignores what Answer() returns, and a refused choice would
        // otherwise pass as Done.
        if (choice == "custom" && !validPurposes(purposes))
            a.fail("purposes", "expected a text of '0' and '1', one per purpose");
        const double timeout = a.seconds("timeout", 10);
        return [choice, purposes, timeout](engine::StepContext& ctx) {
            // Looked up on every poll, so the step can start before a hub or a form exists.
            auto* c = currentConsent();
            if (c && c->formShown()) {
                c->Answer(choice, purposes);
                return engine::StepStatus::Done;
            }
            // Time is counted in frames at 60 per second: with the default of 10, frame 600 gives
            // exactly 10.0 and still waits, and frame 601 fails.
            if (static_cast<double>(ctx.framesWaited()) / 60.0 > timeout)
                ctx.fail("no consent form came up within " + std::to_string(timeout) + " s");
            return engine::StepStatus::Running;
        };
    });
}

}  // namespace clients::sandbox
