// Remote configuration on the Remote Config client: defaults handed over once, one fetch and
// activation per run, the "1st" lookups only once Firebase analytics is up, subscriber order,
// the live ad-settings record, Dispose, and replacing the service without losing anything.
#include <gtest/gtest.h>

#include <any>
#include <map>

#include "client_runtime_fixture.hpp"
#include "monetization/analytics/analytics_manager.hpp"
#include "monetization/remote/firebase_remote_config_service.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"

namespace rc = Monetization::Runtime::RemoteConfig;
using Monetization::Runtime::Analytics::AnalyticsManager;
using Monetization::Runtime::Analytics::FirebaseAnalyticsNetwork;
using Monetization::Runtime::Sdk::MonetizationInitializeOnLoad;
using nlohmann::json;
using rc::FetchSource;
using rc::RemoteConfigManager;

namespace {

class RemoteConfigClientTest : public runtime_testing::ClientRuntimeTest {
protected:
    // The start-up's defaults and settings report, then analytics (Firebase starts the remote).
    void start() {
        // The order matters: this call also subscribes the settings report, which must stand ahead
        // of the record refresh that Firebase's start subscribes.
        MonetizationInitializeOnLoad::SetDefaultRemoteValues();
        AnalyticsManager::Initialize();
    }
    std::vector<json> monetizationEvents() {
        std::vector<json> out;
        // Other events may be reported to the same client, so only those named Monetization are
        // kept, in call order.
        for (auto& c : calls("appmetrica", "ReportEvent"))
            if (c["name"] == "Monetization") out.push_back(c);
        return out;
    }
};

TEST_F(RemoteConfigClientTest, BeforeFirebaseIsReadyLookupsAnswerFromTheLocalDefaults) {
    // Firebase needs 1.0 s to get ready and the lookup comes after 0.5 s, so it falls in the
    // waiting time.
    bind({{"firebase", {{"readyDelay", 1.0}}}});
    start();
    seconds(0.5);
    // With the client not ready, the answer comes from the local defaults, which the log line
    // marks as the "2nd" kind of lookup.
    const auto v = RemoteConfigManager::GetRemoteValue<float>("Taichi_MaxValue");
    EXPECT_FLOAT_EQ(v.Value, 0.15f);
    EXPECT_EQ(v.Source, FetchSource::DefaultValue);
    EXPECT_TRUE(hasLine(runtimeLines(),
                        "[Firebase] 2nd RemoteValue of key 'Taichi_MaxValue' is '0.15' with source 'DefaultValue'"));
    EXPECT_TRUE(calls("remoteconfig").empty()) << "the client is not touched before Firebase is ready";
}

TEST_F(RemoteConfigClientTest, OneFetchAndActivationBringTheRemoteValuesAndTheSettingsReport) {
    bind();
    start();
    // The reference is held across the fetch on purpose: the later check for 20 through it fails
    // if the refresh builds a new record instead of updating this one.
    auto& live = RemoteConfigManager::Configuration();
    EXPECT_EQ(live.NextInterstitialDelay, 10);
    seconds(3);
    ASSERT_TRUE(AnalyticsManager::IsNetworkInitialized<FirebaseAnalyticsNetwork>());
    // The defaults went to the client in one call, in the asset's member order.
    const auto setDefaults = calls("remoteconfig", "SetDefaults");
    // Stops before the first entry is indexed, and also proves the defaults went over in one batch
    // and not key by key.
    ASSERT_EQ(setDefaults.size(), 1u);
    EXPECT_EQ(
        setDefaults[0]["defaults"]["AdsSettings"],
        R"({"ShowInternetPopup":true,"UseAdmobCollapsible":true,"DisableMaxOn2GBDevices":true,"NextInterstitialDelay":10})");
    EXPECT_EQ(calls("remoteconfig", "Fetch").size(), 1u);
    // A cache expiration of zero makes the client ask the server instead of accepting an earlier
    // fetched result.
    EXPECT_EQ(calls("remoteconfig", "Fetch")[0]["cacheExpiration"], 0);
    EXPECT_EQ(calls("remoteconfig", "Activate").size(), 1u);

    const auto v = RemoteConfigManager::GetRemoteValue<std::string>("AdsSettings");
    EXPECT_EQ(v.Source, FetchSource::RemoteValue);
    EXPECT_EQ(live.NextInterstitialDelay, 20) << "the same record object is refreshed";
    const auto reports = monetizationEvents();
    ASSERT_EQ(reports.size(), 1u);
    // The settings text is inserted as it stands, without quotes or escaping, so it becomes a
    // nested object in the event's body.
    EXPECT_EQ(reports[0]["body"], "{\"RemoteSettings\":" + v.Value + "}");
    EXPECT_TRUE(hasLine(consoleLines(), "RemoteConfig data loaded and ready for use. Last fetch time 1767225601450."));

    // A second start does not fetch again.
    RemoteConfigManager::Initialize();
    // Waits as long as the first start needed, so that a second fetch would have had time to be
    // counted.
    seconds(3);
    EXPECT_EQ(hub->remoteConfig().fetchCount(), 1);
}

TEST_F(RemoteConfigClientTest, TheSettingsReportRunsBeforeTheRecordRefresh) {
    bind();
    MonetizationInitializeOnLoad::SetDefaultRemoteValues();
    auto& live = RemoteConfigManager::Configuration();  // made now, from the defaults
    // Starts at a value the record never holds here, so the check tells three outcomes apart: -1
    // if the subscriber never ran, 20 if it ran after the refresh, and 10 if it ran before.
    int delaySeenBetween = -1;
    // Subscribed after the report and before the refresh (which Firebase's start subscribes).
    RemoteConfigManager::SubscribeOnFetchComplete([&] { delaySeenBetween = live.NextInterstitialDelay; });
    AnalyticsManager::Initialize();
    seconds(3);
    EXPECT_EQ(delaySeenBetween, 10);
    EXPECT_EQ(live.NextInterstitialDelay, 20);
    ASSERT_EQ(monetizationEvents().size(), 1u);
}

TEST_F(RemoteConfigClientTest, ARemoteSettingsTextWithOneMemberChangesOnlyThatField) {
    // The remote text names one member out of four; the other three must come through the refresh
    // untouched.
    bind({{"remoteConfig", {{"values", {{"AdsSettings", R"({"NextInterstitialDelay":30})"}}}}}});
    start();
    auto& live = RemoteConfigManager::Configuration();
    // The default is true, so a refresh that rebuilt the record from the defaults would turn this
    // back to true and be caught below.
    live.UseAdmobCollapsible = false;  // a value the refresh must keep
    seconds(3);
    EXPECT_EQ(live.NextInterstitialDelay, 30);
    EXPECT_FALSE(live.UseAdmobCollapsible);
    EXPECT_TRUE(live.ShowInternetPopup);
    EXPECT_TRUE(live.DisableMaxOn2GBDevices);
}

// A remote settings text the game's JSON entry point refuses (too deep, a number past a double,
// broken) keeps the record whole and says why, naming the value.
class UnusableRemoteSettings : public RemoteConfigClientTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnusableRemoteSettings, KeepTheRecordAndSayWhy) {
    bind({{"remoteConfig", {{"values", {{"AdsSettings", GetParam()}}}}}});
    start();
    auto& live = RemoteConfigManager::Configuration();
    // Read before the fetch completes, so it is the value taken from the defaults.
    const int before = live.NextInterstitialDelay;
    seconds(3);
    EXPECT_EQ(live.NextInterstitialDelay, before);
    EXPECT_TRUE(live.ShowInternetPopup);
    int said = 0;
    // Entries without a message count as empty text and do not match. The searched text ends at
    // "line", because the position that follows differs from one broken input to the next.
    for (const auto& e : world.trace().entries())
        if (e.kind == "log" &&
            e.details.value("message", "").find("AdsSettings is not usable: AdsSettings: line") != std::string::npos)
            ++said;
    // Exactly one message: the refusal is neither silent nor repeated.
    EXPECT_EQ(said, 1);
}

// The inputs are arrays nested 300 deep, a number far above the largest double (about 1.8e308),
// and an object cut off after its colon.
INSTANTIATE_TEST_SUITE_P(Texts, UnusableRemoteSettings,
                         ::testing::Values(std::string(300, '[') + std::string(300, ']'),
                                           R"({"NextInterstitialDelay":1e999})", R"({"NextInterstitialDelay":)"));

TEST_F(RemoteConfigClientTest, AFailedFetchKeepsTheDefaultsRaisesNothingAndIsNotRetried) {
    bind({{"remoteConfig", {{"fetch", "failure"}}}});
    start();
    // Ten seconds leave ample room for a retry to show up in the fetch count, compared with the
    // three a successful run is given.
    seconds(10);
    EXPECT_EQ(hub->remoteConfig().fetchCount(), 1);
    EXPECT_TRUE(calls("remoteconfig", "Activate").empty());
    // A failed fetch does not raise the completion event, so the settings report subscribed to it
    // never runs.
    EXPECT_TRUE(monetizationEvents().empty());
    EXPECT_TRUE(hasLine(consoleLines(), "RemoteConfig FetchComplete was unsuccessful info.LastFetchStatus : Failure"));
    // Firebase itself is up, so the lookup goes to the client and is logged as "1st", although the
    // value is still a default.
    const auto v = RemoteConfigManager::GetRemoteValue<bool>("Taichi_Enabled");
    EXPECT_FALSE(v.Value);
    EXPECT_EQ(v.Source, FetchSource::DefaultValue) << "the client answers with the defaults it was given";
    EXPECT_TRUE(hasLine(runtimeLines(),
                        "[Firebase] 1st RemoteValue of key 'Taichi_Enabled' is 'False' with source 'DefaultValue'"));
    EXPECT_EQ(RemoteConfigManager::Configuration().NextInterstitialDelay, 10);
}

TEST_F(RemoteConfigClientTest, WithFirebaseUnavailableTheRemoteNeverStartsAndLookupsStayLocal) {
    // With its dependencies missing, Firebase never counts as initialized, and neither the remote
    // client nor the analytics client gets a call.
    bind({{"firebase", {{"dependencies", "missing"}}}});
    start();
    seconds(5);
    EXPECT_FALSE(AnalyticsManager::IsNetworkInitialized<FirebaseAnalyticsNetwork>());
    EXPECT_TRUE(calls("remoteconfig").empty());
    EXPECT_TRUE(calls("analytics").empty());
    EXPECT_EQ(RemoteConfigManager::GetRemoteValue<float>("Taichi_MaxValue").Source, FetchSource::DefaultValue);
    // Covers every line written so far, since one "1st" lookup would mean that the client had been
    // asked.
    for (const auto& l : runtimeLines()) EXPECT_EQ(l.find("1st RemoteValue"), std::string::npos) << l;
}

TEST_F(RemoteConfigClientTest, AKeyKnownToNeitherIsTheZeroValueWithoutAskingTheLocalMap) {
    bind();
    start();
    seconds(3);
    // The client is ready, so its answer is final: StaticValue marks a zero that stands for
    // neither a remote value nor a default.
    const auto v = RemoteConfigManager::GetRemoteValue<int>("NoSuchKey");
    EXPECT_EQ(v.Value, 0);
    EXPECT_EQ(v.Source, FetchSource::StaticValue);
    EXPECT_TRUE(
        hasLine(runtimeLines(), "[Firebase] 1st RemoteValue of key 'NoSuchKey' is '0' with source 'StaticValue'"));
}

TEST_F(RemoteConfigClientTest, AValueTheClientCannotConvertFallsBackToTheDefaultWithTheFailureLogged) {
    // The text "lots" cannot become a float. Unlike an unknown key, this failed conversion sends
    // the lookup on to the local default, 0.15.
    bind({{"remoteConfig", {{"values", {{"Taichi_MaxValue", "lots"}}}}}});
    start();
    seconds(3);
    const auto v = RemoteConfigManager::GetRemoteValue<float>("Taichi_MaxValue");
    EXPECT_FLOAT_EQ(v.Value, 0.15f);
    EXPECT_EQ(v.Source, FetchSource::DefaultValue);
    EXPECT_TRUE(hasLine(runtimeLines(), "[Firebase] 1st RemoteValue of key 'Taichi_MaxValue' failed!"));
}

TEST_F(RemoteConfigClientTest, DisposeDropsTheRecordTheDefaultsAndTheSubscribers) {
    bind();
    MonetizationInitializeOnLoad::SetDefaultRemoteValues();
    // 99 marks the old record. Dispose drops that record, so it is fetched anew afterwards instead
    // of through a kept reference, and 10 shows a fresh one.
    RemoteConfigManager::Configuration().NextInterstitialDelay = 99;
    RemoteConfigManager::Dispose();
    EXPECT_EQ(RemoteConfigManager::Configuration().NextInterstitialDelay, 10);
    // The default registered above is gone too, so the local lookup has only a zero to offer.
    EXPECT_EQ(RemoteConfigManager::GetRemoteValue<float>("Taichi_MaxValue").Source, FetchSource::StaticValue);
    AnalyticsManager::Initialize();
    seconds(3);
    EXPECT_TRUE(monetizationEvents().empty()) << "the settings report went with the old service";
}

// A service that records what it was handed.
class RecordingService : public rc::FirebaseRemoteConfigService {
public:
    // Raises the completion event at once, with no client or fetch involved, so the subscribers
    // can be checked without stepping time.
    void Initialize() override { InvokeOnFetchComplete(); }
};

TEST_F(RemoteConfigClientTest, ReplacingTheServiceKeepsEveryDefaultAndSubscriber) {
    RemoteConfigManager::AddOrUpdateValue("Level_Order", std::string("[0,1]"));
    RemoteConfigManager::AddOrUpdateValue("Taichi_Enabled", true);
    int raised = 0;
    RemoteConfigManager::SubscribeOnFetchComplete([&] { ++raised; });
    auto replacement = std::make_unique<RecordingService>();
    // Taken before the move: ownership passes to the manager, and this pointer is good only as
    // long as the manager keeps the service.
    auto* raw = replacement.get();
    RemoteConfigManager::UseService(std::move(replacement));
    // Both entries moved to the new service in the order they were added, which the index below
    // relies on.
    ASSERT_EQ(raw->defaults.size(), 2u);
    EXPECT_EQ(raw->defaults[0].first, "Level_Order");
    EXPECT_EQ(RemoteConfigManager::GetRemoteValue<std::string>("Level_Order").Value, "[0,1]");
    EXPECT_TRUE(RemoteConfigManager::GetRemoteValue<bool>("Taichi_Enabled").Value);
    // One raise must reach the carried-over subscriber once: 0 would mean it was lost, 2 that it
    // was subscribed twice.
    raw->Initialize();
    EXPECT_EQ(raised, 1);
}

}  // namespace
