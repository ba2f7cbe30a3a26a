/*
 * Pins how typed preferences are encoded in the store and how they read values they did not write.
 * A preference is a key with Get and Set that work on the current world's store, so the static
 * ones follow whichever world was made last. Bools become the ints 0 and 1, 64-bit integers become
 * decimal text, and an unsupported type writes nothing. Most checks write on one side and read on
 * the other, so that an error shared by Get and Set cannot hide.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/store.hpp"
#include "monetization/configurations/monetization_preferences.hpp"
#include "runtime_fixture.hpp"

using Monetization::Runtime::Configurations::MonetizationPreferences;

namespace {

class PreferencesTest : public runtime_testing::RuntimeTest {};

TEST_F(PreferencesTest, AFreshInstallationReadsFalseAndZero) {
    EXPECT_FALSE(MonetizationPreferences::PrivacyPolicy.Get());
    EXPECT_FALSE(MonetizationPreferences::HasUserConsent.Get());
    EXPECT_FALSE(MonetizationPreferences::PersonalizedAds.Get());
    EXPECT_FALSE(MonetizationPreferences::ConsentEuropeanArea.Get());
    EXPECT_EQ(MonetizationPreferences::SessionCount.Get(), 0);
    EXPECT_TRUE(world.store().keys().empty()) << "reading writes nothing";
}

TEST_F(PreferencesTest, KeysAreTheStoredNames) {
    // The names are spelled out because they are a storage format: after a rename, values saved
    // under the old key would no longer be found.
    const std::vector<std::pair<std::string, std::string>> keys{
        {MonetizationPreferences::PrivacyPolicy.Key, "QMPrefs_PrivacyPolicy"},
        {MonetizationPreferences::HasUserConsent.Key, "QMPrefs_HasUserConsent"},
        {MonetizationPreferences::PersonalizedAds.Key, "QMPrefs_PersonalizedAds"},
        {MonetizationPreferences::ConsentEuropeanArea.Key, "QMPrefs_ConsentEuropeanArea"},
        {MonetizationPreferences::SessionCount.Key, "QMPrefs_SessionCount"},
    };
    for (const auto& [key, expected] : keys) EXPECT_EQ(key, expected);
}

TEST_F(PreferencesTest, BoolsAreStoredAsOneOrZeroAndReadAsGreaterThanZero) {
    MonetizationPreferences::PrivacyPolicy.Set(true);
    // The fallback of -99 tells a stored 0 from a key that was never written.
    EXPECT_EQ(world.store().getInt("QMPrefs_PrivacyPolicy", -99), 1);
    MonetizationPreferences::PrivacyPolicy.Set(false);
    EXPECT_EQ(world.store().getInt("QMPrefs_PrivacyPolicy", -99), 0);

    for (const auto& [stored, expected] :
         std::vector<std::pair<int, bool>>{{5, true}, {1, true}, {0, false}, {-1, false}}) {
        // Written past Set to reach values it never produces: 5 reads as true, but -1 as false, so
        // the rule is not simply non-zero.
        world.store().setInt("QMPrefs_PersonalizedAds", stored);
        EXPECT_EQ(MonetizationPreferences::PersonalizedAds.Get(), expected) << stored;
    }
}

TEST_F(PreferencesTest, IntFloatAndTextAreStoredAsThemselves) {
    // An absent count reads as 0, so the two rounds store 1 and then 2.
    MonetizationPreferences::SessionCount.Set(MonetizationPreferences::SessionCount.Get() + 1);
    MonetizationPreferences::SessionCount.Set(MonetizationPreferences::SessionCount.Get() + 1);
    EXPECT_EQ(world.store().getInt("QMPrefs_SessionCount"), 2);

    const MonetizationPreferences::Preferences<float> f("f");
    // 2.5 has an exact binary form, which allows plain equality in the checks.
    f.Set(2.5f);
    EXPECT_EQ(world.store().getFloat("f"), 2.5f);
    EXPECT_EQ(f.Get(), 2.5f);

    const MonetizationPreferences::Preferences<std::string> s("s");
    EXPECT_EQ(s.Get(), "");
    s.Set("text");
    EXPECT_EQ(world.store().getString("s"), "text");
}

TEST_F(PreferencesTest, LongsAreKeptAsDecimalText) {
    const MonetizationPreferences::Preferences<int64_t> big("big");
    // This is 2^53 + 1, the first positive integer a double cannot hold; a detour through double
    // would bring back a value ending in 992.
    big.Set(9007199254740993LL);
    EXPECT_EQ(world.store().getString("big"), "9007199254740993");
    EXPECT_EQ(big.Get(), 9007199254740993LL);

    // The whole text must be one integer once outer blanks are removed, with at most one sign.
    // Trailing letters, a fraction or a second sign give 0, and so does a 20-digit number, which
    // is not clamped to the largest int64.
    const std::vector<std::pair<std::string, int64_t>> texts{
        {"-42", -42}, {" 17 ", 17}, {"+8", 8}, {"12abc", 0}, {"", 0}, {"+-5", 0}, {"99999999999999999999", 0},
        {"1.5", 0},
    };
    for (const auto& [text, expected] : texts) {
        world.store().setString("big", text);
        EXPECT_EQ(big.Get(), expected) << '"' << text << '"';
    }
}

TEST_F(PreferencesTest, UnsupportedTypesStoreNothingAndReadZero) {
    const MonetizationPreferences::Preferences<double> d("d");
    // Set on an unsupported type fails silently: no key and no exception, so the caller gets no
    // sign that the value was dropped.
    d.Set(3.5);
    EXPECT_FALSE(world.store().hasKey("d"));
    EXPECT_EQ(d.Get(), 0.0);
}

TEST_F(PreferencesTest, ValuesSurviveToTheNextLaunchOnlyThroughTheStore) {
    MonetizationPreferences::HasUserConsent.Set(true);
    EXPECT_TRUE(MonetizationPreferences::HasUserConsent.Get());
    // The newer world becomes current while the fixture's still exists. The same static preference
    // now reads false, which shows that it keeps no copy of the value itself.
    engine::World other{engine::WorldOptions{.temporaryStore = true}};  // a different device
    EXPECT_FALSE(MonetizationPreferences::HasUserConsent.Get());
}

}  // namespace
