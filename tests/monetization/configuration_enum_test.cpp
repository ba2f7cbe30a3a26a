// Configuration enumerations load by name or by one of their numbers and nothing else; the ad
// settings text keeps its members in declaration order.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/world/world.hpp"
#include "monetization/configurations/ad_units_configuration.hpp"
#include "monetization/configurations/adjust_configuration.hpp"
#include "monetization/configurations/configuration_loader.hpp"
#include "monetization/configurations/consent_configuration.hpp"
#include "monetization/configurations/remote_configuration.hpp"
#include "testing/temp_dir.hpp"

using namespace Monetization::Runtime::Configurations;

namespace {

// Keeps one assets folder for the whole test but a fresh world for each record, so a single test
// can step through many files.
class ConfigurationEnumTest : public ::testing::Test {
protected:
    ConfigurationEnumTest() { engine::setLogToStderr(false); }
    // Writes the record before the world is built over the folder. LoadConfiguration takes no
    // world argument, so a test has to call this first. Calling it again replaces both the record
    // and the world.
    engine::World& open(const std::string& path, const std::string& text) {
        assets.write("Resources/" + path + ".json", text);
        world =
            std::make_unique<engine::World>(engine::WorldOptions{.assetsRoot = assets.str(), .temporaryStore = true});
        return *world;
    }
    // Joins the error-level log messages of the current world, one per line, and gives an empty
    // string when there are none. It dereferences world, so it is valid only after open.
    std::string errors() const {
        std::string out;
        for (const auto& e : world->trace().ofKind("log"))
            if (e.details.at("level") == "error") out += e.details.at("message").get<std::string>() + "\n";
        return out;
    }
    // Declared before world so that the world is destroyed first, while its folder still exists.
    testing_support::TempDir assets;
    std::unique_ptr<engine::World> world;
};

// The numbers start at 1 rather than 0: 1 is Verbose, 4 is Warn and 7 is Suppress.
TEST_F(ConfigurationEnumTest, AdjustLogLevelLoadsByNameAndByItsOwnNumbers) {
    struct Case {
        const char* value;
        AdjustLogLevel want;
    } cases[] = {{"\"Verbose\"", AdjustLogLevel::Verbose},
                 {"\"Suppress\"", AdjustLogLevel::Suppress},
                 {"1", AdjustLogLevel::Verbose},
                 {"4", AdjustLogLevel::Warn},
                 {"7", AdjustLogLevel::Suppress}};
    for (const auto& c : cases) {
        // The value is pasted in as raw JSON, which is why names carry their own quotes: "4" gives
        // {"LogLevel": 4}, while "\"Verbose\"" gives {"LogLevel": "Verbose"}.
        open(MonetizationConfigurationsPath::Adjust, std::string(R"({"LogLevel": )") + c.value + "}");
        auto r = LoadConfiguration<AdjustConfiguration>();
        ASSERT_TRUE(r) << c.value << "\n" << errors();
        EXPECT_EQ(r->LogLevel, c.want) << c.value;
    }
}

struct Refused {
    const char* path;
    const char* text;
    const char* mentions;
};

// For LogLevel, 0 and 8 lie just outside the accepted 1 to 7. The ad unit cases put the bad number
// inside a nested object and inside an array entry.
TEST_F(ConfigurationEnumTest, OutOfRangeNumbersAndUnknownNamesAreRefusedNamingFileAndField) {
    const Refused cases[] = {
        {MonetizationConfigurationsPath::Adjust, R"({"LogLevel": 0})",
         "AdjustToken.json: LogLevel: expected one of Verbose (1)"},
        {MonetizationConfigurationsPath::Adjust, R"({"LogLevel": 8})", "LogLevel"},
        {MonetizationConfigurationsPath::Adjust, R"({"LogLevel": "Loud"})", "LogLevel"},
        {MonetizationConfigurationsPath::Adjust, R"({"Environment": 2})", "AdjustToken.json: Environment"},
        {MonetizationConfigurationsPath::Consent, R"({"Geography": -1})", "ConsentDebugging.json: Geography"},
        {MonetizationConfigurationsPath::AdUnits, R"({"BannerSettings": {"MrecPosition": 7}})",
         "AdUnitsSettings.json: BannerSettings"},
        {MonetizationConfigurationsPath::AdUnits, R"({"Admob": {"AdUnitsInfo": [{"AdType": 6}]}})", "AdType"},
    };
    for (const auto& c : cases) {
        open(c.path, c.text);
        bool loaded = false;
        // The configuration type is a template argument, so the path has to select it by branch.
        // Wrapping the path in std::string compares the characters rather than the pointers.
        if (std::string(c.path) == MonetizationConfigurationsPath::Adjust)
            loaded = LoadConfiguration<AdjustConfiguration>() != nullptr;
        else if (std::string(c.path) == MonetizationConfigurationsPath::Consent)
            loaded = LoadConfiguration<ConsentConfiguration>() != nullptr;
        else
            loaded = LoadConfiguration<AdUnitsConfiguration>() != nullptr;
        EXPECT_FALSE(loaded) << c.text;
        EXPECT_NE(errors().find(c.mentions), std::string::npos) << c.text << "\n" << errors();
    }
}

TEST(RemoteConfigurationTextTest, MembersAreWrittenInDeclarationOrder) {
    RemoteConfiguration r;
    r.UseAdmobCollapsible = false;
    r.NextInterstitialDelay = 25;
    // The whole text is compared, so order matters. A default nlohmann object sorts its keys and
    // would put DisableMaxOn2GBDevices first. The two members left unset show that defaults are
    // written too.
    EXPECT_EQ(
        r.ToJsonText(),
        R"({"ShowInternetPopup":true,"UseAdmobCollapsible":false,"DisableMaxOn2GBDevices":true,"NextInterstitialDelay":25})");
}

}  // namespace
