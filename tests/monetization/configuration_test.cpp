/*
 * Checks how JSON records in an assets folder become typed configuration objects, and what is
 * reported when they cannot. Most tests write records into a temporary folder, open a world over
 * it, call LoadConfiguration and then inspect the result or the error lines in that world's trace.
 * The order matters, because loading takes no world argument and relies on one being open. The
 * last tests work differently: one loads the records from the default assets folder, and two
 * exercise ad unit lookup and remote overwrites on objects built in memory.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/world/world.hpp"
#include "monetization/configurations/ad_units_configuration.hpp"
#include "monetization/configurations/adjust_configuration.hpp"
#include "monetization/configurations/app_metrica_configuration.hpp"
#include "monetization/configurations/configuration_loader.hpp"
#include "monetization/configurations/consent_configuration.hpp"
#include "monetization/configurations/internet_panel_configuration.hpp"
#include "monetization/configurations/privacy_configuration.hpp"
#include "monetization/configurations/remote_configuration.hpp"
#include "monetization/configurations/sdk_configuration.hpp"
#include "testing/temp_dir.hpp"

using namespace Monetization::Runtime::Configurations;
using Monetization::Runtime::Ads::AdFormat;
using Monetization::Runtime::Ads::BannerPosition;
using Monetization::Runtime::Ads::BannerSize;
using json = nlohmann::json;

namespace {

// An app instance over a throw-away assets folder holding the records a test writes.
class ConfigurationTest : public ::testing::Test {
protected:
    ConfigurationTest() { engine::setLogToStderr(false); }
    // The path is given without folder or extension: "Configurations/SDKConfiguration" is stored
    // as "Resources/Configurations/SDKConfiguration.json".
    void write(const std::string& path, const std::string& text) { assets.write("Resources/" + path + ".json", text); }
    engine::World& open() {
        world =
            std::make_unique<engine::World>(engine::WorldOptions{.assetsRoot = assets.str(), .temporaryStore = true});
        return *world;
    }
    // Returns one entry per error-level log message, so a test can check how many were reported as
    // well as what they say. Needs open to have run, since it reads the trace through world.
    std::vector<std::string> errorLines() const {
        std::vector<std::string> out;
        for (const auto& e : world->trace().ofKind("log"))
            if (e.details.at("level") == "error") out.push_back(e.details.at("message"));
        return out;
    }

    // Must stay above world: members are destroyed in reverse order, so the world goes before the
    // folder it was opened on.
    testing_support::TempDir assets;
    std::unique_ptr<engine::World> world;
};

TEST_F(ConfigurationTest, AnEmptyRecordHasTheDefaults) {
    // An absent file loads as null rather than as defaults, so each record has to exist, even if
    // only as an empty object.
    for (const char* p : {MonetizationConfigurationsPath::SDK, MonetizationConfigurationsPath::Adjust,
                          MonetizationConfigurationsPath::AdUnits, MonetizationConfigurationsPath::Consent,
                          MonetizationConfigurationsPath::Internet, MonetizationConfigurationsPath::Privacy,
                          MonetizationConfigurationsPath::Remote, MonetizationConfigurationsPath::AppMetrica})
        write(p, "{}");
    open();

    auto sdk = LoadConfiguration<SDKConfiguration>();
    ASSERT_TRUE(sdk);
    EXPECT_TRUE(sdk->AutoInitialize);

    auto adjust = LoadConfiguration<AdjustConfiguration>();
    ASSERT_TRUE(adjust);
    EXPECT_EQ(adjust->AppToken, "");
    EXPECT_EQ(adjust->Environment, AdjustEnvironment::Sandbox);
    EXPECT_EQ(adjust->LogLevel, AdjustLogLevel::Info);

    auto units = LoadConfiguration<AdUnitsConfiguration>();
    ASSERT_TRUE(units);
    EXPECT_TRUE(units->ShowAppopenOnLoad);
    EXPECT_FALSE(units->TestAds);
    // Comparing with a value-initialized BannerInfo ties the result of loading an empty record to
    // the defaults of the C++ type, whatever they are.
    EXPECT_EQ(units->BannerSettings, AdUnitsConfiguration::BannerInfo{});
    EXPECT_TRUE(units->Admob.GetAdUnitsInfo().empty());

    auto consent = LoadConfiguration<ConsentConfiguration>();
    ASSERT_TRUE(consent);
    EXPECT_TRUE(consent->PauseTimeScale);
    EXPECT_TRUE(consent->MuteAudioListener);
    EXPECT_EQ(consent->Geography, ConsentConfiguration::DebugGeography::Disabled);
    ASSERT_EQ(consent->DeviceIds.size(), 3u);
    EXPECT_EQ(consent->DeviceIds[0], "SIMULATOR");
    // The first id is checked by value, the other two only by shape: 32 characters, all uppercase
    // hexadecimal digits. find_first_not_of gives npos when no other character occurs.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(consent->DeviceIds[i].size(), 32u);
        EXPECT_EQ(consent->DeviceIds[i].find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }

    auto internet = LoadConfiguration<InternetPanelConfiguration>();
    ASSERT_TRUE(internet);
    EXPECT_EQ(internet->Visibility, InternetPanelConfiguration::PanelVisibility::ViaCode);
    EXPECT_TRUE(internet->PauseTimeScale);
    EXPECT_TRUE(internet->MuteAudioListener);

    auto remote = LoadConfiguration<RemoteConfiguration>();
    ASSERT_TRUE(remote);
    EXPECT_EQ(*remote, RemoteConfiguration{});
    // The equality above would still hold if a default were changed in the type itself, so the
    // expected values are also spelled out here.
    EXPECT_TRUE(remote->ShowInternetPopup && remote->UseAdmobCollapsible && remote->DisableMaxOn2GBDevices);
    EXPECT_EQ(remote->NextInterstitialDelay, 10);

    auto metrica = LoadConfiguration<AppMetricaConfiguration>();
    ASSERT_TRUE(metrica);
    EXPECT_FALSE(metrica->Logs);
    EXPECT_TRUE(metrica->CrashReporting && metrica->NativeCrashReporting && metrica->SessionsAutoTracking);
    EXPECT_EQ(metrica->SessionTimeout, 10);
}

// Mixes both spellings in one record: BannerPosition 3 loads as Bottom while MrecPosition is given
// by name. Here the path is passed explicitly, where other tests rely on the default path of the
// type.
TEST_F(ConfigurationTest, RecordsAreReadByPathAndEnumsByNameOrNumber) {
    write("Configurations/AdUnitsSettings", R"({
        "TestAds": true,
        "BannerSettings": {"bannerSize": "Simple_320x50", "BannerPosition": 3, "MrecPosition": "Center"},
        "Admob": {"AppKey": "app", "AdUnitsInfo": [
            {"AdType": "Banner", "AdUnitId": "first-banner"},
            {"AdType": 3, "AdUnitId": "second-banner"},
            {"AdType": "Rewarded", "AdUnitId": "rewarded"}]}
    })");
    open();
    auto units = LoadConfiguration<AdUnitsConfiguration>(MonetizationConfigurationsPath::AdUnits);
    ASSERT_TRUE(units);
    EXPECT_TRUE(units->TestAds);
    EXPECT_EQ(units->BannerSettings.bannerSize, BannerSize::Simple_320x50);
    EXPECT_EQ(units->BannerSettings.BannerPosition, BannerPosition::Bottom);
    EXPECT_EQ(units->BannerSettings.MrecPosition, BannerPosition::Center);
    EXPECT_EQ(units->Admob.AppKey, "app");
    EXPECT_EQ(units->Admob.GetAdUnitsInfo().size(), 3u);
}

// One record that must be refused. The name becomes part of the test name, so it may hold only
// characters GoogleTest accepts there; mentions is a piece of text the error has to contain.
struct BadCase {
    const char* name;
    const char* text;
    const char* mentions;
};
// Adds only the parameter interface, because ConfigurationTest already derives from testing::Test.
// Using TestWithParam instead would bring in a second Test base.
class BadConfigurationTest : public ConfigurationTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadConfigurationTest, AWrongFieldFailsTheLoadNamingFileAndField) {
    write("Configurations/AdUnitsSettings", GetParam().text);
    open();
    EXPECT_EQ(LoadConfiguration<AdUnitsConfiguration>(), nullptr);
    const auto errors = errorLines();
    // One bad field must give exactly one error line. This has to be an ASSERT, since the checks
    // below index the first entry.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Configurations/AdUnitsSettings"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(GetParam().mentions), std::string::npos) << errors[0];
}

// The expected texts show how a field is located: nested members are joined with dots and array
// entries carry a zero-based index, as in Applovin.AdUnitsInfo[0].AdUnitId. When the root itself
// is an array there is no field to name, so the message says what was expected.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadConfigurationTest,
    ::testing::Values(BadCase{"BoolAsText", R"({"TestAds": "yes"})", "TestAds"},
                      BadCase{"UnknownEnumName", R"({"BannerSettings": {"BannerPosition": "Left"}})",
                              "BannerSettings.BannerPosition"},
                      BadCase{"UnitsNotArray", R"({"Admob": {"AdUnitsInfo": {}}})", "Admob.AdUnitsInfo"},
                      BadCase{"UnitIdNumber", R"({"Applovin": {"AdUnitsInfo": [{"AdUnitId": 5}]}})",
                              "Applovin.AdUnitsInfo[0].AdUnitId"},
                      BadCase{"NotAnObject", R"([1, 2])", "expected an object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigurationTest, AMissingRecordLoadsAsNull) {
    open();
    EXPECT_EQ(LoadConfiguration<SDKConfiguration>(), nullptr);
}

TEST_F(ConfigurationTest, EachUseReadsTheRecordAgain) {
    // False differs from the default of true, so both loads must have taken the value from the
    // record.
    write("Configurations/SDKConfiguration", R"({"AutoInitialize": false})");
    open();
    auto a = LoadConfiguration<SDKConfiguration>();
    auto b = LoadConfiguration<SDKConfiguration>();
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->AutoInitialize);
    EXPECT_FALSE(b->AutoInitialize);
}

TEST(ShippedConfigurationTest, AllEightRecordsLoadWithSandboxValues) {
    engine::setLogToStderr(false);
    // With assetsRoot left unset, the world uses its default assets folder instead of a temporary
    // one.
    engine::World w{engine::WorldOptions{.temporaryStore = true}};
    EXPECT_TRUE(LoadConfiguration<SDKConfiguration>());
    EXPECT_TRUE(LoadConfiguration<AdjustConfiguration>());
    EXPECT_TRUE(LoadConfiguration<ConsentConfiguration>());
    EXPECT_TRUE(LoadConfiguration<InternetPanelConfiguration>());
    EXPECT_TRUE(LoadConfiguration<RemoteConfiguration>());
    EXPECT_TRUE(LoadConfiguration<AppMetricaConfiguration>());
    auto privacy = LoadConfiguration<PrivacyConfiguration>();
    ASSERT_TRUE(privacy);
    EXPECT_NE(privacy->PrivacyPolicyLink.find("sandbox"), std::string::npos);
    auto units = LoadConfiguration<AdUnitsConfiguration>();
    ASSERT_TRUE(units);
    for (const auto* net : {&units->Admob, &units->Applovin}) {
        EXPECT_NE(net->AppKey.find("sandbox"), std::string::npos);
        AdUnitsConfiguration::AdUnitIdInfo info;
        // Both networks need a unit for each of these four formats; MRec is not required here.
        for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen, AdFormat::Banner})
            EXPECT_TRUE(net->TryGetAdUnitInfo(f, info)) << static_cast<int>(f);
    }
}

// The lookup goes by list order, so of the two Banner entries "first" wins. A failed lookup
// returns false and also resets the output.
TEST(AdNetworkInfoTest, TryGetAdUnitInfoAnswersTheFirstEntryOfTheFormat) {
    using Info = AdUnitsConfiguration::AdUnitIdInfo;
    const AdUnitsConfiguration::AdNetworkInfo net(
        "key", {Info(AdFormat::Rewarded, "r"), Info(AdFormat::Banner, "first"), Info(AdFormat::Banner, "second")});
    // Starts with values no entry holds, so anything left over from before the call would show up
    // in the checks.
    Info out(AdFormat::MRec, "stale");
    EXPECT_TRUE(net.TryGetAdUnitInfo(AdFormat::Banner, out));
    EXPECT_EQ(out.AdUnitId, "first");
    EXPECT_EQ(out.AdType, AdFormat::Banner);

    // Made stale again because the successful lookup filled it. After the miss it must hold the
    // defaults, type Interstitial and an empty id, rather than MRec and "stale".
    out = Info(AdFormat::MRec, "stale");
    EXPECT_FALSE(net.TryGetAdUnitInfo(AdFormat::AppOpen, out));
    EXPECT_EQ(out.AdType, AdFormat::Interstitial) << "format 0";
    EXPECT_TRUE(out.AdUnitId.empty());

    const AdUnitsConfiguration::AdNetworkInfo none;
    EXPECT_FALSE(none.TryGetAdUnitInfo(AdFormat::Interstitial, out));
}

TEST(RemoteConfigurationTest, JsonRoundTripsAndOverwriteKeepsTheRecordOnABadField) {
    RemoteConfiguration live;
    live.Overwrite(json::parse(R"({"UseAdmobCollapsible": false, "NextInterstitialDelay": 25})"));
    EXPECT_FALSE(live.UseAdmobCollapsible);
    EXPECT_EQ(live.NextInterstitialDelay, 25);
    EXPECT_TRUE(live.ShowInternetPopup) << "absent fields keep their value";
    // Uses the changed object rather than a default one, so a member dropped by either direction
    // of the conversion would fall back to its default and be noticed.
    EXPECT_EQ(RemoteConfiguration::FromJson(live.ToJson()), live);

    // An overwrite applies completely or not at all. Each bad record pairs a valid change,
    // ShowInternetPopup to false, with a delay that is refused: text, a number as large as 1e12,
    // or the fraction 2.5. If the valid half were applied before the throw, live would differ from
    // this copy.
    const RemoteConfiguration before = live;
    for (const char* bad : {R"({"ShowInternetPopup": false, "NextInterstitialDelay": "soon"})",
                            R"({"ShowInternetPopup": false, "NextInterstitialDelay": 1e12})",
                            R"({"ShowInternetPopup": false, "NextInterstitialDelay": 2.5})"}) {
        EXPECT_THROW(live.Overwrite(json::parse(bad)), engine::FieldError) << bad;
        EXPECT_EQ(live, before) << bad;
    }
}

}  // namespace
