/*
 * Runs the consent flow of the messaging client, stores the outcome in preferences and passes it
 * on to the Firebase, AppLovin and Adjust clients. Initialize requests an information update,
 * shows a form if ads cannot be requested yet, and ends by calling the registered completion
 * callbacks. When the form takes the focus, the game clock is saved and may be stopped until
 * completion queues the restore. Client callbacks may arrive on another thread, so a mutex guards
 * the callback list and engine work goes through the dispatcher. ApplyStoredConsent builds its
 * answer from the preferences alone, so those must be written first.
 */
#include "monetization/consent/consent_manager.hpp"

#include <mutex>

#include "clients/client_set.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/object.hpp"
#include "engine/core/process.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/analytics/analytics_manager.hpp"
#include "monetization/analytics/analytics_networks.hpp"
#include "monetization/configurations/monetization_preferences.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/utilities/mobile_toast.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"

namespace Monetization::Runtime::Consent {

using Configurations::ConsentConfiguration;
using Configurations::MonetizationPreferences;
using Logger::Message;
using Logger::Tag;

namespace {

// Guards m_OnComplete, which the main thread fills and the client's thread reads when the flow
// completes.
std::mutex& completionMutex() {
    static std::mutex m;
    return m;
}

struct Managers {
    std::shared_ptr<AdmobConsentManagement> ump;
    std::vector<std::shared_ptr<IConsentSettingsService>> services;
};
Managers& managers() {
    static Managers m;
    return m;
}
// The reset only drops the objects; UMP and ConsentServices create them again on the next call.
const bool kResetRegistered = [] {
    engine::ProcessRegistry::registerReset("ConsentManager", [] {
        auto& m = managers();
        m.ump.reset();
        m.services.clear();
    });
    return true;
}();

std::string trueFalse(bool v) { return v ? "True" : "False"; }

}  // namespace

// ---- the UMP flow ---------------------------------------------------------------------------------

void AdmobConsentManagement::Complete(const std::string& text) {
    // The list is copied under the lock and run after it is released, so a callback may take the
    // same non-recursive mutex, for example by calling Initialize, without deadlock.
    std::vector<std::function<void(const std::string&)>> callbacks;
    {
        std::lock_guard lock(completionMutex());
        callbacks = m_OnComplete;
    }
    for (auto& cb : callbacks)
        if (cb) cb(text);
}

void AdmobConsentManagement::Initialize(const ConsentConfiguration& settings,
                                        std::function<void(const std::string&)> onComplete) {
    consentSettings = settings;
    {
        std::lock_guard lock(completionMutex());
        // Starting over drops the callbacks of an earlier run, including a queued clock restore.
        // The caller's callback goes in first, so it runs before HasUserConsent is set.
        m_OnComplete.clear();
        m_OnComplete.push_back(std::move(onComplete));
        m_OnComplete.push_back([](const std::string&) { MonetizationPreferences::HasUserConsent.Set(true); });
    }
    std::weak_ptr<AdmobConsentManagement> weakSelf = weak_from_this();
    // Without this, a repeated Initialize would leave two focus handlers on the same object.
    if (focusSubscription_) Sdk::MonetizationBehaviour::UnsubscribeOnAppFocus(focusSubscription_);
    focusSubscription_ = Sdk::MonetizationBehaviour::SubscribeOnAppFocus([weakSelf](bool hasFocus) {
        if (auto self = weakSelf.lock()) self->FreezeTimeScaleOnConsentShow(hasFocus);
    });

    clients::ump::ConsentRequestParameters parameters;
    // The debug settings, test devices and under-age tag are filled in only when a debug geography
    // is chosen; otherwise the request keeps its defaults.
    if (settings.Geography != ConsentConfiguration::DebugGeography::Disabled) {
        parameters.TagForUnderAgeOfConsent = false;
        clients::ump::ConsentDebugSettings debug;
        debug.Geography = settings.Geography == ConsentConfiguration::DebugGeography::GDPR
                              ? clients::ump::DebugGeography::DEBUG_GEOGRAPHY_EEA
                          : settings.Geography == ConsentConfiguration::DebugGeography::Other
                              ? clients::ump::DebugGeography::DEBUG_GEOGRAPHY_OTHER
                              : clients::ump::DebugGeography::DEBUG_GEOGRAPHY_DISABLED;
        debug.TestDeviceHashedIds = settings.DeviceIds;
        parameters.DebugSettings = debug;
    }
    auto client = clients::Clients().consent;
    if (!client) {
        // No messaging client in this build: the flow ends as a failed update would.
        Complete("UpdateError : consent client unavailable");
        return;
    }
    // The client keeps these callbacks, so a strong pointer to the client inside them could make
    // it keep itself alive.
    std::weak_ptr<clients::ump::ConsentInformation> weak = client;
    client->RequestConsentInfoUpdate(
        parameters,
        [weakSelf, weak] {
            auto self = weakSelf.lock();
            auto c = weak.lock();
            if (!self || !c) return;
            // No form is needed on this path, and the stored purpose preferences stay as they
            // were.
            if (c->CanRequestAds()) {
                self->Complete("CanRequestAds");
                return;
            }
            Message::Log(Tag::Consent, "Trying to load and show consent form.");
            // Must be raised before the form is requested: the focus loss that the form causes
            // freezes the game only while this flag is up.
            self->tryingToLoadAndShowConsent = true;
            c->LoadAndShowConsentFormIfRequired([weakSelf](const std::optional<clients::ump::FormError>& error) {
                auto self = weakSelf.lock();
                if (!self) return;
                if (error) {
                    self->Complete("ShowError : " + error->Message);
                    return;
                }
                // The preferences are written before Complete, so callbacks that read them get the
                // new answer.
                CheckPurposeConsent();
                self->Complete("Obtained Successfully");
            });
        },
        [weakSelf](const clients::ump::FormError& error) {
            if (auto self = weakSelf.lock()) self->Complete("UpdateError : " + error.Message);
        });
}

// The callback gets an error text on failure and nullopt on success. On success the preferences
// are already refreshed when it runs.
void AdmobConsentManagement::ShowPrivacyOptionsForm(std::function<void(const CompletionText&)> onComplete) {
    auto client = clients::Clients().consent;
    if (!client) {
        if (onComplete) onComplete(std::string("consent client unavailable"));
        return;
    }
    client->ShowPrivacyOptionsForm([onComplete](const std::optional<clients::ump::FormError>& error) {
        if (error) {
            if (onComplete) onComplete(error->Message);
            return;
        }
        CheckPurposeConsent();
        if (onComplete) onComplete(std::nullopt);
    });
}

bool AdmobConsentManagement::PrivacyOptionsRequired() const {
    auto client = clients::Clients().consent;
    return client &&
           client->GetPrivacyOptionsRequirementStatus() == clients::ump::PrivacyOptionsRequirementStatus::REQUIRED;
}

// Reads the IAB consent values that the form leaves in the shared preferences. Without a world
// both results are stored as false.
void AdmobConsentManagement::CheckPurposeConsent() {
    engine::World* w = engine::World::current();
    std::string purposes;
    int gdprApplies = 0;
    if (w) {
        purposes = w->sharedPreferences().getString("IABTCF_PurposeConsents");
        gdprApplies = w->sharedPreferences().getInt("IABTCF_gdprApplies");
    }
    Message::Log(Tag::Consent, "PurposeConsents = " + purposes + ", gdprApplies = " + std::to_string(gdprApplies));
    MonetizationPreferences::ConsentEuropeanArea.Set(gdprApplies == 1);
    bool personalized = false;
    // The guard keeps the read of position 10 in bounds, and shorter text counts as not
    // personalized. For example, "1111001011" picks "1111111" and gives true, since purposes 5, 6
    // and 8 are not looked at; "1110001011" lacks purpose 4 and gives false.
    if (purposes.size() >= 10) {
        // Purposes 1-4, 7, 9 and 10 (1-based) must all be consented.
        std::string picked;
        for (size_t position : {1u, 2u, 3u, 4u, 7u, 9u, 10u}) picked += purposes[position - 1];
        personalized = picked == "1111111";
    }
    MonetizationPreferences::PersonalizedAds.Set(personalized);
}

void AdmobConsentManagement::FreezeTimeScaleOnConsentShow(bool hasFocus) {
    // Taking the flag with exchange lets one focus loss per form through. A second pass would save
    // the already stopped clock as the scale to restore. Gaining focus returns before the exchange
    // and leaves the flag up.
    if (hasFocus || !tryingToLoadAndShowConsent.exchange(false)) return;
    engine::World* w = engine::World::current();
    if (!w) return;
    // Has to be read before the next line sets the scale to 0.
    lastTimeScale = w->time().timeScale;
    if (consentSettings.PauseTimeScale) w->time().timeScale = 0;
    w->audio().setPaused(consentSettings.MuteAudioListener);
    Message::Log(Tag::AppCycle, "TimeScale : 0");
    Ads::AdsManager::ShowAppOpenOnLoad(false);
    Ads::AdsManager::ExtendAppOpenTime();
    // The callback carries its own copy, so the client's thread does not read the member.
    const float restore = lastTimeScale;
    std::lock_guard lock(completionMutex());
    // The flow completes on the client's thread; the clock and the audio belong to the main
    // thread, so the restore is handed over (it runs after the propagation queued before it).
    m_OnComplete.push_back([restore](const std::string&) {
        Utilities::ThreadDispatcher::Enqueue([restore] {
            engine::World* world = engine::World::current();
            if (!world) return;
            world->time().timeScale = restore;
            world->audio().setPaused(false);
            // to_string writes six decimals, so zeros are trimmed and then a bare point: 1 goes
            // from "1.000000" through "1." to "1", and 0.5 becomes "0.5". The point stops the
            // trimming, so 10 keeps its zero.
            std::string text = std::to_string(restore);
            text.erase(text.find_last_not_of('0') + 1);
            if (!text.empty() && text.back() == '.') text.pop_back();
            Message::Log(Tag::AppCycle, "TimeScale : " + text);
        });
    });
}

// ---- propagation ----------------------------------------------------------------------------------

void FirebaseConsentSettings::ApplySettings(const ConsentInfo& info) {
    auto analytics = clients::Clients().analytics;
    // Consent that comes too early is not queued here; it stays in the preferences and reaches
    // Firebase only through a later ApplyStoredConsent.
    if (!Analytics::AnalyticsManager::IsNetworkInitialized<Analytics::FirebaseAnalyticsNetwork>() || !analytics) {
        Message::LogWarning(Tag::Firebase, "Failed to apply consent settings because analytics not initialized.");
        return;
    }
    using namespace clients::firebase::analytics;
    const ConsentStatus status = info.IsPersonalized ? kConsentStatusGranted : kConsentStatusDenied;
    Message::Log(Tag::Firebase, std::string("Consent status is ") + (info.IsPersonalized ? "Granted" : "Denied"));
    analytics->SetConsent(
        {{kConsentTypeAdStorage, status}, {kConsentTypeAdUserData, status}, {kConsentTypeAdPersonalization, status}});
}

void ApplovinConsentSettings::ApplySettings(const ConsentInfo& info) {
    engine::World* w = engine::World::current();
    // MAX is not started on small devices when the remote setting says so; it gets no flags then.
    if (RemoteConfig::RemoteConfigManager::Configuration().DisableMaxOn2GBDevices && w &&
        w->host().systemMemorySizeMb() <= 2048)
        return;
    // Both flags come from the same answer with opposite sense: personalized ads give DoNotSell
    // false and HasUserConsent true.
    const bool doNotSell = !info.IsPersonalized;
    const bool hasUserConsent = info.IsPersonalized;
    if (auto max = clients::Clients().max) {
        max->setDoNotSell(doNotSell);
        max->setHasUserConsent(hasUserConsent);
    }
    Message::Log(Tag::Applovin, "DoNotSell : " + trueFalse(doNotSell));
    Message::Log(Tag::Applovin, "HasUserConsent : " + trueFalse(hasUserConsent));
}

void AdjustConsentSettings::ApplySettings(const ConsentInfo& info) {
    auto adjust = clients::Clients().adjust;
    if (!adjust) return;
    clients::adjust::AdjustThirdPartySharing sharing;
    // The options are sent as the texts "1" and "0". A European user who refused personalization
    // gives eea "1" and "0" for the other two.
    sharing.AddGranularOption("google_dma", "eea", info.IsEuropeArea ? "1" : "0");
    sharing.AddGranularOption("google_dma", "ad_personalization", info.IsPersonalized ? "1" : "0");
    sharing.AddGranularOption("google_dma", "ad_user_data", info.IsPersonalized ? "1" : "0");
    adjust->TrackThirdPartySharing(sharing);
    Message::Log(Tag::Adjust, "Consent Applied");
}

IUserMessagingPlatformService& ConsentManager::UMP() {
    auto& m = managers();
    // Must be owned by a shared_ptr: Initialize hands out weak_from_this, which would otherwise be
    // empty and turn its callbacks into no-ops.
    if (!m.ump) m.ump = std::make_shared<AdmobConsentManagement>();
    return *m.ump;
}

const std::vector<std::shared_ptr<IConsentSettingsService>>& ConsentManager::ConsentServices() {
    auto& m = managers();
    // Filled on first use and again after a reset; the order here is the order in which consent is
    // applied.
    if (m.services.empty())
        m.services = {std::make_shared<FirebaseConsentSettings>(), std::make_shared<ApplovinConsentSettings>(),
                      std::make_shared<AdjustConsentSettings>()};
    return m.services;
}

void ConsentManager::UpdateConsentOnMainThread() {
    // For callers on other threads: nothing has been applied yet when this returns, and the
    // preferences are read when the task runs, not when it is queued.
    Utilities::ThreadDispatcher::Enqueue([] { ApplyStoredConsent(); });
}

// Calls into the clients directly, so it is meant for the main thread.
void ConsentManager::ApplyStoredConsent() {
    const ConsentInfo info(MonetizationPreferences::ConsentEuropeanArea.Get(),
                           MonetizationPreferences::PersonalizedAds.Get());
    for (const auto& s : ConsentServices()) s->ApplySettings(info);
}

// ---- the privacy-options button -------------------------------------------------------------------

void ConsentPreferencesButton::start() { DisableButtonIfCosentNotRequired(); }

// The requirement is known only once the consent information has been updated, which may come
// after this object first started: each showing of the panel asks again.
void ConsentPreferencesButton::onEnable() { DisableButtonIfCosentNotRequired(); }

void ConsentPreferencesButton::DisableButtonIfCosentNotRequired() {
    // Switches the whole parent object, so the button and its surroundings disappear together when
    // no privacy options are required.
    if (buttonParent) buttonParent->setActive(ConsentManager::UMP().PrivacyOptionsRequired());
}

void ConsentPreferencesButton::OpenSettings() {
    // Allows one form at a time; the flag is lowered again in the queued answer, on success and on
    // error alike.
    if (isLoading) return;
    isLoading = true;
    Utilities::MobileToast::Show("Loading Consent!", false);
    // The form answers on the client's thread; the flag belongs to this object on the main thread.
    std::weak_ptr<bool> alive = alive_;
    ConsentManager::UMP().ShowPrivacyOptionsForm([this, alive](const CompletionText& error) {
        Utilities::ThreadDispatcher::Enqueue([this, alive, error] {
            // Has to come before the first use of this: the button may have been destroyed while
            // the form was open, and the expired token is how the task finds out.
            if (alive.expired()) return;
            isLoading = false;
            // On an error the earlier consent stays in force. On success the stored values are
            // already new, so they only need to be passed on to the clients.
            if (error)
                Message::LogError(Tag::Consent, "Failed to show privacy options with error : " + *error);
            else
                ConsentManager::ApplyStoredConsent();
        });
    });
}

}  // namespace Monetization::Runtime::Consent
