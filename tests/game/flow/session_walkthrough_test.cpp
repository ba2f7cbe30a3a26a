// Plays the fixture level's walkthroughs end to end and checks what the session reported: the
// "GameData" events, the ad requests with their placements, the vibrations and the store writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/scenario/scenario.hpp"
#include "session_fixture.hpp"

using nlohmann::json;

namespace {

// One row of the test table, filled by position. Because withAds comes last and has a default, a
// row can leave it out.
struct WalkthroughCase {
    std::string file;
    std::vector<json> gameData;       // parameter lists, in order
    std::vector<std::string> ads;     // "Format action [placement]", in order
    std::vector<int64_t> vibrations;  // milliseconds, in order
    std::string key;                  // a key whose writes are checked
    std::vector<json> keyWrites;
    bool withAds = false;  // played over sandbox ad networks
};

// Builds the parameter list of one GameData event: ev(3, "TestLevel", "Start") gives ["New",
// "Level3", "TestLevel", "Start"]. Level number and scene are separate because level 3 plays the
// first scene again.
json ev(int lvl, const char* scene, const char* action) {
    return json::array({"New", "Level" + std::to_string(lvl), scene, action});
}

class SessionWalkthrough : public ::testing::TestWithParam<WalkthroughCase> {
protected:
    void SetUp() override {
        // Runs before each case in the same process, so registerAll has to accept repeated calls.
        session_test::registerAll();
        engine::setLogToStderr(false);
    }
    // Runs even when an ASSERT ends the test body early, so the log setting does not leak into
    // later tests.
    void TearDown() override { engine::setLogToStderr(true); }
};

// Plays one walkthrough, then sorts its trace into separate lists in a single pass. Whole lists
// are compared, so an extra, absent or reordered entry fails the case. The order between lists,
// such as an ad request against a vibration, is not checked.
TEST_P(SessionWalkthrough, PlaysThroughAndReportsExactlyWhatTheSessionDid) {
    const WalkthroughCase& c = GetParam();
    engine::ScenarioRunner runner(c.withAds ? session_test::optionsWithAds() : session_test::options());
    const engine::ScenarioResult r = runner.run(session_test::walkthrough(c.file));
    // Stops here on a failed run, since comparing a partial trace would only bury the real error
    // under mismatches.
    ASSERT_TRUE(r.ok) << r.error;

    std::vector<json> gameData;
    std::vector<std::string> ads;
    std::vector<int64_t> vibrations;
    for (const auto& e : runner.trace()) {
        if (e.kind == "analytics" && e.details.value("event", "") == "GameData")
            gameData.push_back(e.details["params"]);
        if (e.kind == "ad_request") {
            // Joins the fields into the form the table uses: an interstitial with placement Next
            // becomes "Interstitial show Next", while a request without a placement stays "Banner
            // show".
            std::string s = e.details.value("format", "") + " " + e.details.value("action", "");
            if (e.details.contains("placement")) s += " " + e.details["placement"].get<std::string>();
            ads.push_back(s);
        }
        if (e.kind == "vibrate") vibrations.push_back(e.details["ms"].get<int64_t>());
    }
    EXPECT_EQ(gameData, c.gameData);
    EXPECT_EQ(ads, c.ads);
    EXPECT_EQ(vibrations, c.vibrations);
    // The key is printed on failure because the compared values alone do not tell which one was
    // checked.
    EXPECT_EQ(session_test::storeWrites(runner.trace(), c.key), c.keyWrites) << c.key;
}

// The two rows that expect Rewarded requests set withAds. The other two run without the ads
// manager started and still expect banner, MRec and interstitial entries, so those requests must
// reach the trace whether or not ad networks are bound.
INSTANTIATE_TEST_SUITE_P(
    Fixture, SessionWalkthrough,
    ::testing::Values(
        WalkthroughCase{
            "CompleteNextHome.json",
            {ev(1, "TestLevel", "Start"), ev(1, "TestLevel", "Complete"), ev(2, "TestLevelB", "Start"),
             ev(2, "TestLevelB", "Complete"), ev(3, "TestLevel", "Start")},
            {"MRec destroy", "Banner show", "MRec show", "MRec destroy", "Interstitial show Next", "MRec destroy",
             "Banner show", "MRec show", "Interstitial show Back", "MRec destroy", "Banner show"},
            {30, 30},
            "TestLevel",
            {1, 2, 1, 1}},
        WalkthroughCase{"HintAndSkip.json",
                        {ev(1, "TestLevel", "Start"), ev(1, "TestLevel", "Hint"), ev(1, "TestLevel", "Skip"),
                         ev(2, "TestLevelB", "Start")},
                        {"MRec destroy", "Banner show", "Rewarded show Hint", "Rewarded show Skip",
                         "Interstitial show Skip", "MRec destroy", "Banner show"},
                        {30, 30, 30},
                        "LvlNo",
                        {1, 2},
                        true},
        WalkthroughCase{"TimeOutExtraTimeFailReplay.json",
                        {ev(1, "TestLevel", "Start"), ev(1, "TestLevel", "ExtraTime"), ev(1, "TestLevel", "Fail"),
                         ev(1, "TestLevel", "Start")},
                        {"MRec destroy", "Banner show", "MRec show", "Rewarded show TimeReview", "MRec destroy",
                         "MRec show", "Interstitial show Replay", "MRec destroy", "Banner show"},
                        {50, 50, 30},
                        "TestLevelstar",
                        {1, 0},
                        true},
        WalkthroughCase{
            "PauseAndSettings.json",
            {ev(1, "TestLevel", "Start"), ev(1, "TestLevel", "Complete")},
            {"MRec destroy", "Banner show", "MRec show", "MRec destroy", "Interstitial show Setting", "MRec show"},
            {30, 30, 50, 30, 30},
            "Vib",
            {1, 1, 0, 1}}),  // created, applied, switched off, on
    [](const ::testing::TestParamInfo<WalkthroughCase>& info) {
        // Test names may hold only letters, digits and underscores, so the name is cut at the
        // first dot: HintAndSkip.json becomes HintAndSkip. A name without a dot is kept whole.
        // Names must be unique, so two rows cannot share a file.
        std::string n = info.param.file;
        return n.substr(0, n.find('.'));
    });

}  // namespace
