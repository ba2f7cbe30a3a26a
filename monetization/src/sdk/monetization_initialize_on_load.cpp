/*
 * Starts the monetization runtime in steps, from engine hooks to ads and consent. Activate runs
 * before the first scene and OnGameInitialized after it, which calls Initialize if the
 * configuration allows it. Initialize creates the runtime object, sets remote defaults and then
 * either shows the privacy panel or, if the policy was accepted earlier, goes straight to
 * OnAccepted. OnAccepted waits for a network, starts analytics and schedules InitAds and
 * GatherConsent. A missing configuration makes the step that needs it return early.
 */
#include "monetization/sdk/monetization_initialize_on_load.hpp"

#include <string>

#include "clients/client_set.hpp"
#include "engine/core/object.hpp"
#include "engine/core/process.hpp"
#include "engine/platform/host.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/world.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/analytics/analytics_manager.hpp"
#include "monetization/configurations/ad_units_configuration.hpp"
#include "monetization/configurations/configuration_loader.hpp"
#include "monetization/configurations/consent_configuration.hpp"
#include "monetization/configurations/monetization_preferences.hpp"
#include "monetization/configurations/privacy_configuration.hpp"
#include "monetization/configurations/remote_configuration.hpp"
#include "monetization/configurations/sdk_configuration.hpp"
#include "monetization/consent/consent_manager.hpp"
#include "monetization/consent/privacy_policy_panel.hpp"
#include "monetization/internet/internet_panel_manager.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/sdk/monetization_behaviour.hpp"
#include "monetization/utilities/delayed_action_manager.hpp"
#include "monetization/utilities/unhandled_exception.hpp"

namespace Monetization::Runtime::Sdk {

using Configurations::LoadConfiguration;
using Configurations::MonetizationPreferences;
using Logger::Message;
using Logger::Tag;

void MonetizationInitializeOnLoad::RegisterBootstrap() {
    engine::ProcessRegistry::addBeforeFirstSceneLoad("MonetizationInitializeOnLoad.Activate",
                                                     [](engine::World&) { Activate(); });
    engine::ProcessRegistry::addAfterFirstSceneLoad("MonetizationInitializeOnLoad.OnGameInitialized",
                                                    [](engine::World&) { OnGameInitialized(); });
}

void MonetizationInitializeOnLoad::Activate() {
    // Raised before it is logged, so the line counts the session now starting: a stored 4 is
    // logged as 5.
    MonetizationPreferences::SessionCount.Set(MonetizationPreferences::SessionCount.Get() + 1);
    Message::Log(Tag::SDK, "Session Count : " + std::to_string(MonetizationPreferences::SessionCount.Get()));
    Analytics::AppMetricaAnalyticsNetwork::Activate();
    // Errors nobody handles (a queued or delayed action that threw, with logs off) go to AppMetrica.
    Utilities::SetUnhandledExceptionReporter([](const Utilities::Exception& e) {
        if (auto m = clients::Clients().appMetrica) m->ReportUnhandledException(e.Message(), e.StackTrace());
    });
}

void MonetizationInitializeOnLoad::OnGameInitialized() {
    auto sdk = LoadConfiguration<Configurations::SDKConfiguration>();
    // With AutoInitialize off, or no configuration, nothing starts here and other code has to call
    // Initialize.
    if (sdk && sdk->AutoInitialize) Initialize();
}

void MonetizationInitializeOnLoad::Initialize() {
    Message::Log(Tag::SDK, "Initializing QMMonetization v" + std::string(Version));
    engine::World* w = engine::World::current();
    if (!w) return;
    engine::GameObject* runtime = w->createObject("MonetizationObject");
    // The runtime's ticks (its dispatcher, its real-time delayed actions) go on under a
    // full-screen ad: that is where an ad's reward reaches the game.
    runtime->setRunsWhileGameSuspended(true);
    runtime->addComponent<MonetizationBehaviour>();
    w->host().setSleepTimeout(engine::SleepTimeout::NeverSleep);
    // Runs before the panel step, because that step can go straight on to OnAccepted. An early
    // return in here ends only its own work: LoadPrivacyPolicyPanel is still called afterwards.
    SetDefaultRemoteValues();
    LoadPrivacyPolicyPanel();
}

void MonetizationInitializeOnLoad::SetDefaultRemoteValues() {
    using RemoteConfig::RemoteConfigManager;
    auto remote = LoadConfiguration<Configurations::RemoteConfiguration>();
    if (!remote) return;  // logged by the loader; the sequence ends here
    RemoteConfigManager::AddOrUpdateValue(RemoteConfigManager::REMOTE_KEY, remote->ToJsonText());
    RemoteConfigManager::AddOrUpdateValue("Taichi_Enabled", false);
    RemoteConfigManager::AddOrUpdateValue("Taichi_MaxValue", 0.15f);
    // Subscribed before the front's own record refresh, so the report runs first.
    RemoteConfigManager::SubscribeOnFetchComplete([] {
        // Read when the fetch completes, not when subscribing, so the report carries the value
        // held at that moment.
        const std::string text =
            RemoteConfigManager::GetRemoteValue<std::string>(RemoteConfigManager::REMOTE_KEY).Value;
        // The text goes into the event as a raw JSON value, without quotes: {"a":1} becomes
        // {"RemoteSettings":{"a":1}}. An empty text would leave no value after the colon, which is
        // not valid JSON.
        if (text.empty()) return;
        Analytics::AnalyticsManager::SendAppMetricaEvent("Monetization", "{\"RemoteSettings\":" + text + "}");
    });
}

void MonetizationInitializeOnLoad::LoadPrivacyPolicyPanel() {
    if (!MonetizationPreferences::HasUserConsent.Get()) MonetizationPreferences::PersonalizedAds.Set(true);
    // Accepted in an earlier session, so no panel is created and the sequence goes on within this
    // call.
    if (MonetizationPreferences::PrivacyPolicy.Get()) {
        OnAccepted();
        return;
    }
    auto privacy = LoadConfiguration<Configurations::PrivacyConfiguration>();
    engine::World* w = engine::World::current();
    if (!privacy || !w) return;  // logged by the loader; the sequence ends here
    try {
        engine::SceneLoader::instantiateResource(*w, privacy->PanelPath);
    } catch (const std::exception& e) {
        // A broken panel resource ends the sequence here, as any failed step does.
        Message::LogError(Tag::SDK, std::string("Privacy policy panel could not be created : ") + e.what());
        return;
    }
    // Reached only once the panel exists, so a failed panel leaves no callback waiting. If the
    // policy has been accepted by now, OnAccepted runs at once.
    Consent::PrivacyPolicyPanel::SubscribeOnPolicyAccepted([] { OnAccepted(); });
}

void MonetizationInitializeOnLoad::OnAccepted() {
    // Offline, the whole function is queued again for one second later, and so on until a network
    // is found. Analytics and the two steps below are not touched by these tries, so one
    // acceptance starts them once. The true asks for real time, since the no-internet panel may
    // have set the time scale to 0.
    if (!Internet::InternetPanelManager::InternetAvailable()) {
        Utilities::DelayedActionManager::Add([] { OnAccepted(); }, 1.0f, true);
        return;
    }
    Analytics::AnalyticsManager::Initialize();
    // Real time, so a frozen game still starts its ads and consent.
    Utilities::DelayedActionManager::Add([] { InitAds(); }, 1.0f, true);
    // Both delays count from this point, not from each other, so consent is due one second after
    // the ads step and does not wait for its result.
    Utilities::DelayedActionManager::Add([] { GatherConsent(); }, 2.0f, true);
}

void MonetizationInitializeOnLoad::InitAds() {
    auto adUnits = LoadConfiguration<Configurations::AdUnitsConfiguration>();
    // Without ad units the ads stay uninitialized, but GatherConsent was queued separately and
    // still runs.
    if (!adUnits) return;
    Ads::AdsManager::Initialize(*adUnits);
}

void MonetizationInitializeOnLoad::GatherConsent() {
    Message::Log(Tag::Consent, "GatherConsent");
    auto settings = LoadConfiguration<Configurations::ConsentConfiguration>();
    if (!settings) return;
    // The settings are only needed for this call; the callback captures nothing. It logs the
    // response and then has ConsentManager update the consent state, whatever the message says.
    Consent::ConsentManager::UMP().Initialize(*settings, [](const std::string& message) {
        Message::Log(Tag::Consent, "Response : " + message);
        Consent::ConsentManager::UpdateConsentOnMainThread();
    });
}

void MonetizationInitializeOnLoad::VisitPrivacyPolicy() {
    // Called before the checks below, so it also takes effect when no page is opened.
    Ads::AdsManager::ExtendAppOpenTime();
    auto privacy = LoadConfiguration<Configurations::PrivacyConfiguration>();
    engine::World* w = engine::World::current();
    // No configuration, no world and an empty link all end in the same warning, so the text alone
    // does not tell which one it was.
    if (!privacy || !w || privacy->PrivacyPolicyLink.empty()) {
        Message::LogWarning(Tag::SDK, "Privacy-policy page address is not configured in this build");
        return;
    }
    w->host().openUrl(privacy->PrivacyPolicyLink);
}

}  // namespace Monetization::Runtime::Sdk
