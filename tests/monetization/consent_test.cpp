// The consent flow over the sandbox messaging-platform client: the TCF purpose check, the
// outcomes of the flow, the game frozen while the form is up, the propagation to Firebase,
// AppLovin and Adjust, and the privacy-options status.
#include <gtest/gtest.h>

#include "client_runtime_fixture.hpp"
#include "clients/sandbox/sandbox_consent.hpp"
#include "engine/core/object.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/engine_types.hpp"
#include "monetization/analytics/analytics_manager.hpp"
#include "monetization/configurations/monetization_preferences.hpp"
#include "monetization/consent/consent_manager.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/sdk/monetization_behaviour.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"

using Monetization::Runtime::MonetizationPreferences;
using Monetization::Runtime::Analytics::AnalyticsManager;
using Monetization::Runtime::Configurations::ConsentConfiguration;
using Monetization::Runtime::Consent::AdmobConsentManagement;
using Monetization::Runtime::Consent::ConsentManager;
using Monetization::Runtime::Sdk::MonetizationBehaviour;
using Monetization::Runtime::Sdk::MonetizationInitializeOnLoad;
using nlohmann::json;

namespace {

// Runs the consent flow against a sandboxed client and checks what the game stores, freezes and
// passes on. PurposeCheck writes TCF values straight into the shared preferences and calls the
// check by itself, with no form. ConsentFlowTest starts the whole flow from a JSON patch, advances
// the world frame by frame, answers the form through the hub, then reads the stored preferences
// and the recorded client calls. The flow's callback notes its message and asks for the
// propagation, which is queued, so Firebase hears of a choice on a later tick and not inside the
// callback.
struct PurposeCase {
    const char* name;
    const char* purposes;  // null: absent
    // Of the tested values 0, 1 and 2, just 1 counts as the European area.
    int gdprApplies;
    bool europeanArea;
    bool personalized;
};

class PurposeCheck : public runtime_testing::RuntimeTest, public ::testing::WithParamInterface<PurposeCase> {};

TEST_P(PurposeCheck, StoresTheAreaAndPersonalizationFromTheTcfValues) {
    const auto& c = GetParam();
    // Both preferences start as the opposite of the expected result, so a check that wrote nothing
    // would fail in every case.
    MonetizationPreferences::PersonalizedAds.Set(!c.personalized);
    MonetizationPreferences::ConsentEuropeanArea.Set(!c.europeanArea);
    // The absent case leaves the key unset, which is a different input from an empty string.
    if (c.purposes) world.sharedPreferences().setString("IABTCF_PurposeConsents", c.purposes);
    world.sharedPreferences().setInt("IABTCF_gdprApplies", c.gdprApplies);
    AdmobConsentManagement::CheckPurposeConsent();
    EXPECT_EQ(MonetizationPreferences::ConsentEuropeanArea.Get(), c.europeanArea);
    EXPECT_EQ(MonetizationPreferences::PersonalizedAds.Get(), c.personalized);
    // Written to the game's store, not to the device's shared preferences.
    EXPECT_FALSE(world.sharedPreferences().hasKey(MonetizationPreferences::PersonalizedAds.Key));
}

// Character n of the string answers for purpose n. The first case has ones at 1, 2, 3, 4, 7, 9 and
// 10 and is personalized; clearing 1, 7 or 9 alone is enough to lose that. Ten characters suffice,
// while with nine the missing purpose 10 counts as refused. Area and personalization are decided
// separately, so a string of ones still personalizes when gdprApplies is 0 or 2.
INSTANTIATE_TEST_SUITE_P(Purposes, PurposeCheck,
                         ::testing::Values(PurposeCase{"EverySevenOfElevenConsented", "11110010110", 1, true, true},
                                           PurposeCase{"PurposeNineRefused", "11110010010", 1, true, false},
                                           PurposeCase{"PurposeSevenRefused", "11110000110", 1, true, false},
                                           PurposeCase{"PurposeOneRefused", "01110010110", 1, true, false},
                                           PurposeCase{"TenCharactersAllConsented", "1111111111", 0, false, true},
                                           PurposeCase{"NineCharactersAllConsented", "111111111", 1, true, false},
                                           PurposeCase{"Absent", nullptr, 0, false, false},
                                           PurposeCase{"GdprAppliesTwoIsNotTheArea", "11111111111", 2, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The runtime object raises the focus events the freeze listens to; the world's frames tick it.
class ConsentFlowTest : public runtime_testing::ClientRuntimeTest {
protected:
    // The base classes, and the world with them, are built before this body runs; the types are
    // registered here so that they are known before start() adds a component.
    ConsentFlowTest() {
        engine::registerEngineTypes();
        Monetization::Runtime::registerRuntimeTypes();
        clients::sandbox::RegisterConsentTypes();
    }
    // The client is bound first and the runtime object exists before Initialize, so the flow finds
    // both in place. The message is stored before the propagation is requested, and a test that
    // sees a response knows that the flow has ended.
    void start(const json& patch, ConsentConfiguration settings = {}) {
        bind(patch);
        world.createObject("MonetizationObject")->addComponent<MonetizationBehaviour>();
        ConsentManager::UMP().Initialize(settings, [this](const std::string& m) {
            responses.push_back(m);
            ConsentManager::UpdateConsentOnMainThread();
        });
    }
    // Rounds to the nearest whole frame: 0.2 s gives 12 and 1.5 s gives 90. The added 0.5 keeps a
    // product just under a whole number from losing a frame. Just the world is stepped, so queued
    // work depends on the runtime object, whereas RuntimeTest::frame() ticks the dispatcher
    // itself.
    void steps(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) world.step(1.0 / 60.0);
    }
    std::vector<std::string> responses;  // written on the client's thread, read after its hand-over
};

TEST_F(ConsentFlowTest, TheFormFreezesTheGameUntilItIsAnsweredAndTheEarlierScaleComesBack) {
    start({{"consent", {{"geography", "eea"}}}});
    // Set before the first frame, so the freeze has to remember 0.5; with the usual 1.0 a restore
    // could not be told from a plain reset to 1.
    world.time().timeScale = 0.5f;
    steps(1);
    ASSERT_TRUE(hub->consent().formShown());
    EXPECT_FALSE(world.applicationFocused());
    EXPECT_EQ(world.time().timeScale, 0.0f);
    // No outcome may be reported while the form still waits for its answer.
    EXPECT_TRUE(responses.empty());
    ASSERT_TRUE(hub->consent().Answer("acceptAll"));
    // Twelve frames give the answer time to come back from the client's thread and the focus event
    // time to restore the scale.
    steps(0.2);
    ASSERT_EQ(responses, std::vector<std::string>{"Obtained Successfully"});
    EXPECT_EQ(world.time().timeScale, 0.5f);
    EXPECT_TRUE(hasLine(runtimeLines(), "[AppCycle] TimeScale : 0.5"));
    EXPECT_TRUE(MonetizationPreferences::HasUserConsent.Get());
    EXPECT_TRUE(MonetizationPreferences::PersonalizedAds.Get());
    EXPECT_TRUE(MonetizationPreferences::ConsentEuropeanArea.Get());
    EXPECT_EQ(world.find("ConsentForm"), nullptr);
}

// The form is shown as before, but with the setting off the loss of focus must leave the scale at
// 1.
TEST_F(ConsentFlowTest, WithoutPauseTimeScaleTheGameRunsOnUnderTheForm) {
    ConsentConfiguration settings;
    settings.PauseTimeScale = false;
    start({{"consent", {{"geography", "eea"}}}}, settings);
    steps(1);
    ASSERT_TRUE(hub->consent().formShown());
    EXPECT_EQ(world.time().timeScale, 1.0f);
}

// Purpose 9 is refused in this string while 1, 2, 3, 4, 7 and 10 are granted, so personalization
// is off, yet the area stays true because it does not depend on the purposes. The string must also
// arrive in the shared preferences unchanged.
TEST_F(ConsentFlowTest, CustomPurposesOnTheFormDecidePersonalization) {
    start({{"consent", {{"geography", "eea"}}}});
    steps(1);
    ASSERT_TRUE(hub->consent().Answer("custom", "11110010010"));
    steps(0.2);
    EXPECT_FALSE(MonetizationPreferences::PersonalizedAds.Get());
    EXPECT_TRUE(MonetizationPreferences::ConsentEuropeanArea.Get());
    EXPECT_EQ(world.sharedPreferences().getString("IABTCF_PurposeConsents"), "11110010010");
}

TEST_F(ConsentFlowTest, OutsideTheAreaAdsCanBeRequestedAtOnceAndTheBootstrapFlagsReachAdjust) {
    // Preset to true so that the sharing call below has a granted choice to carry.
    MonetizationPreferences::PersonalizedAds.Set(true);
    start(json::object());
    steps(1);
    ASSERT_EQ(responses, std::vector<std::string>{"CanRequestAds"});
    EXPECT_FALSE(hub->consent().formShown());
    EXPECT_TRUE(MonetizationPreferences::PersonalizedAds.Get());
    const auto sharing = calls("adjust", "TrackThirdPartySharing");
    // Exactly one call is expected. The flags travel as the strings "1" and "0": both ad flags
    // follow the personalization choice, and eea is "0" because this run is outside the area.
    ASSERT_EQ(sharing.size(), 1u);
    EXPECT_EQ(sharing[0]["granular"],
              json({{"google_dma", {{"ad_personalization", "1"}, {"ad_user_data", "1"}, {"eea", "0"}}}}));
    // Analytics never started here: Firebase gets no consent, with one warning.
    EXPECT_TRUE(calls("analytics", "SetConsent").empty());
    EXPECT_TRUE(
        hasLine(runtimeLines(), "[Firebase] Failed to apply consent settings because analytics not initialized."));
}

TEST_F(ConsentFlowTest, ADebugGeographyFromTheSettingsGoesWithTheRequest) {
    ConsentConfiguration settings;
    settings.Geography = ConsentConfiguration::DebugGeography::GDPR;
    // The patch is empty, so the area can come from nowhere but the settings.
    start(json::object(), settings);
    steps(1);
    const auto requests = calls("ump", "RequestConsentInfoUpdate");
    ASSERT_EQ(requests.size(), 1u);
    // The GDPR value of the settings is sent under the client's name for it, "EEA".
    EXPECT_EQ(requests[0]["debugGeography"], "EEA");
    EXPECT_EQ(requests[0]["tagForUnderAgeOfConsent"], false);
    EXPECT_EQ(requests[0]["testDeviceHashedIds"].size(), settings.DeviceIds.size());
    EXPECT_TRUE(hub->consent().formShown()) << "the debug area asks for the form";
}

TEST_F(ConsentFlowTest, ErrorsEndTheFlowWithTheirMessageAndStillMarkTheConsent) {
    struct Case {
        const char* call;
        const char* expected;
    };
    // The two cases fail at different stages, and the prefix tells which: an update that fails
    // reports UpdateError, a form that fails to load or show reports ShowError, each followed by
    // the client's own text.
    for (const Case c : {Case{"ump.RequestConsentInfoUpdate", "UpdateError : offline"},
                         Case{"ump.LoadAndShowConsentFormIfRequired", "ShowError : offline"}}) {
        SCOPED_TRACE(c.call);
        // Both passes share one fixture, so the messages and the flag are reset; otherwise the
        // true left by the first pass would satisfy the second.
        responses.clear();
        MonetizationPreferences::HasUserConsent.Set(false);
        start({{"consent", {{"geography", "eea"}}}, {"errors", {{c.call, "offline"}}}});
        steps(1.5);
        // Comparing the whole list also proves that the flow reported once and did not go on to a
        // second message.
        EXPECT_EQ(responses, std::vector<std::string>{c.expected});
        EXPECT_TRUE(MonetizationPreferences::HasUserConsent.Get());
        EXPECT_EQ(world.time().timeScale, 1.0f);
    }
}

TEST_F(ConsentFlowTest, PropagationGoesToFirebaseWhenReadyAndMaxOnlyOnLargerDevices) {
    bind(json::object());
    MonetizationInitializeOnLoad::Activate();
    AnalyticsManager::Initialize();
    // Gives analytics time to start. Without that, Firebase would be skipped with a warning, as in
    // the test outside the area.
    steps(1.5);
    // With the low-memory switch at its default, 2048 keeps the flags from MAX and 4096 below lets
    // them through; the exact limit between them is not tested.
    world.host().setMemoryOverride(2048);
    MonetizationPreferences::PersonalizedAds.Set(false);
    ConsentManager::UpdateConsentOnMainThread();
    EXPECT_TRUE(calls("analytics", "SetConsent").empty()) << "queued for the main thread's next tick";
    frame();
    const auto consent = calls("analytics", "SetConsent");
    ASSERT_EQ(consent.size(), 1u);
    EXPECT_EQ(consent[0]["consent"],
              json({{"ad_storage", "denied"}, {"ad_user_data", "denied"}, {"ad_personalization", "denied"}}));
    EXPECT_TRUE(calls("max", "setDoNotSell").empty());
    EXPECT_TRUE(calls("max", "setHasUserConsent").empty());
    EXPECT_FALSE(hasLine(runtimeLines(), "[Applovin] DoNotSell : True"));
    world.host().setMemoryOverride(4096);
    ConsentManager::UpdateConsentOnMainThread();
    frame();
    // Recorded calls add up over the test, so a size of one shows that the earlier update at 2048
    // added none. The two flags are opposites: refused personalization gives doNotSell true and
    // hasUserConsent false.
    const auto doNotSell = calls("max", "setDoNotSell");
    const auto consent2 = calls("max", "setHasUserConsent");
    ASSERT_EQ(doNotSell.size(), 1u);
    ASSERT_EQ(consent2.size(), 1u);
    EXPECT_EQ(doNotSell[0]["value"], true);
    EXPECT_EQ(consent2[0]["value"], false);
    EXPECT_FALSE(hub->maxSdk().hasUserConsent());
    EXPECT_TRUE(hub->maxSdk().doNotSell());
    EXPECT_TRUE(hasLine(runtimeLines(), "[Applovin] DoNotSell : True"));
    EXPECT_TRUE(hasLine(runtimeLines(), "[Applovin] HasUserConsent : False"));
    // The user's later choice replaces the flags MAX holds.
    MonetizationPreferences::PersonalizedAds.Set(true);
    ConsentManager::UpdateConsentOnMainThread();
    frame();
    EXPECT_TRUE(hub->maxSdk().hasUserConsent());
    EXPECT_FALSE(hub->maxSdk().doNotSell());
}

TEST_F(ConsentFlowTest, MaxGetsTheFlagsOnAnyDeviceWhenTheSwitchIsOff) {
    bind(json::object());
    // Taken by reference, because the change must reach the live configuration and not a copy.
    auto& remote = Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration();
    remote.DisableMaxOn2GBDevices = false;
    world.host().setMemoryOverride(1024);
    MonetizationPreferences::PersonalizedAds.Set(true);
    ConsentManager::UpdateConsentOnMainThread();
    frame();
    // Put back before the first ASSERT, which leaves the test on failure and would skip a reset
    // placed after it.
    remote.DisableMaxOn2GBDevices = true;
    ASSERT_EQ(calls("max", "setHasUserConsent").size(), 1u);
    EXPECT_TRUE(hub->maxSdk().hasUserConsent());
    EXPECT_FALSE(hub->maxSdk().doNotSell());
}

TEST_F(ConsentFlowTest, PrivacyOptionsAreRequiredOnlyInTheAreaAfterTheUpdate) {
    start({{"consent", {{"geography", "eea"}}}});
    EXPECT_FALSE(ConsentManager::UMP().PrivacyOptionsRequired()) << "unknown before the update";
    steps(1);
    EXPECT_TRUE(ConsentManager::UMP().PrivacyOptionsRequired());
}

TEST_F(ConsentFlowTest, ThePrivacyOptionsButtonShowsWhereRequiredIgnoresASecondPressAndPropagatesTheAnswer) {
    start({{"consent", {{"geography", "eea"}}}});
    steps(1);
    ASSERT_TRUE(hub->consent().Answer("acceptAll"));
    steps(0.5);
    // The first answer has already been propagated, so the later check counts from here and
    // expects one more.
    const size_t sharedBefore = calls("adjust", "TrackThirdPartySharing").size();
    engine::GameObject* parent = world.createObject("privacyOptions");
    // Starts hidden, so a visible parent can only be the button's doing. The button sits on an
    // object of its own and is not hidden along with it.
    parent->setActive(false);
    auto* button =
        world.createObject("privacyButton")->addComponent<Monetization::Runtime::Consent::ConsentPreferencesButton>();
    button->buttonParent = parent;
    steps(0.1);
    EXPECT_TRUE(parent->activeSelf()) << "required in the area";
    button->OpenSettings();
    // The second press comes while the first is still loading; one toast and one
    // ShowPrivacyOptionsForm call show that it was dropped.
    button->OpenSettings();
    EXPECT_TRUE(button->isLoading);
    ASSERT_EQ(world.host().visibleToasts().size(), 1u);
    EXPECT_EQ(world.host().visibleToasts()[0].text, "Loading Consent!");
    steps(1);
    EXPECT_EQ(calls("ump", "ShowPrivacyOptionsForm").size(), 1u);
    ASSERT_TRUE(hub->consent().Answer("rejectAll"));
    steps(0.5);
    // Loading ends with the answer, which makes the button usable again.
    EXPECT_FALSE(button->isLoading);
    EXPECT_FALSE(MonetizationPreferences::PersonalizedAds.Get());
    const auto sharing = calls("adjust", "TrackThirdPartySharing");
    ASSERT_EQ(sharing.size(), sharedBefore + 1);
    EXPECT_EQ(sharing.back()["granular"]["google_dma"]["ad_personalization"], "0");
}

}  // namespace
