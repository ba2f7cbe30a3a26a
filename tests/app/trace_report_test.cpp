// The page of a run, from a small trace: what it counts and adds up, and the lines it could not
// read.
#include "session/trace_report.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using app::TraceReport;

// Two launches. The first: the menu, a level started and completed with 71.5 s left, an
// interstitial at "level_end" shown and closed with its revenue (AppLovin), an app-open ad's
// revenue (AdMob), a pause; the second: a rewarded ad watched to its reward, a level started and
// never ended. Line 9 is not JSON, line 13 has no kind, line 16 is blank.
const char* kTrace = R"({"frame":0,"time":0,"kind":"launch","launch":1,"dataDir":"/tmp/x"}
{"frame":0,"time":0,"kind":"scene","name":"MainMenu","index":1}
{"frame":30,"time":0.5,"kind":"client_call","client":"adjust","call":"TrackAdRevenue","network":"Admob_Native","placement":"on_first_load","revenue":0.007,"unit":"app-open"}
{"frame":60,"time":1,"kind":"scene","name":"ToiletClean","index":3}
{"frame":61,"time":1,"kind":"level","scene":"ToiletClean","event":"Start","levelNo":1,"timeLeft":90}
{"frame":62,"time":1,"kind":"analytics","event":"GameData","params":["New","Level1","ToiletClean","Start"]}
{"frame":600,"time":10,"kind":"level","scene":"ToiletClean","event":"Complete","levelNo":1,"timeLeft":71.5}
{"frame":601,"time":10,"kind":"ad_request","format":"Interstitial","action":"show","placement":"level_end"}
{"frame":601, "kind": broken
{"frame":602,"time":10,"kind":"client_call","client":"max","call":"show","format":"INTER"}
{"frame":603,"time":10,"kind":"client_callback","client":"max","callback":"onAdDisplayed"}
{"frame":603,"time":10,"kind":"client_call","client":"adjust","call":"TrackAdRevenue","network":"AppLovin","placement":"level_end","revenue":0.003,"unit":"inter"}
{"frame":604,"time":10,"event":"no kind here"}
{"frame":700,"time":10,"kind":"client_callback","client":"max","callback":"onAdHidden"}
{"frame":710,"time":10.1,"kind":"app","pause":true}

{"frame":720,"time":10.2,"kind":"client_call","client":"analytics","call":"LogEvent","name":"ad_impression"}
{"frame":0,"time":0,"kind":"launch","launch":2,"dataDir":"/tmp/x"}
{"frame":100,"time":1.6,"kind":"ad_request","format":"Rewarded","action":"show","placement":"extra_time"}
{"frame":101,"time":1.6,"kind":"client_call","client":"admob","call":"show","format":"Rewarded"}
{"frame":102,"time":1.6,"kind":"client_callback","client":"admob","callback":"onUserEarnedReward"}
{"frame":103,"time":1.6,"kind":"client_call","client":"adjust","call":"TrackAdRevenue","network":"Admob_Native","placement":"extra_time","revenue":0.0004,"unit":"rewarded"}
{"frame":120,"time":2,"kind":"level","scene":"PoolClean","event":"Start","levelNo":2,"timeLeft":100}
{"frame":130,"time":2,"kind":"frame_times","first":0,"ms":[2,4,3,9.5,1]}
)";

// The stream read also closes what is still open at its end, so no finish() is needed here. Tests
// that feed lines through addLine call finish() themselves.
TraceReport readFixture() {
    TraceReport r;
    std::istringstream in(kTrace);
    r.read(in);
    return r;
}

TEST(TraceReport, CountsLaunchesAndLevelSessionsWithTheirOutcomeAndTimeLeft) {
    const TraceReport r = readFixture();
    // The count takes in every line of the fixture, the blank one and the two unreadable ones
    // included.
    EXPECT_EQ(r.lines(), 24u);
    EXPECT_EQ(r.launches(), 2);
    ASSERT_EQ(r.levelSessions().size(), 2u);
    const auto& first = r.levelSessions()[0];
    EXPECT_EQ(first.scene, "ToiletClean");
    EXPECT_EQ(first.outcome, "complete");
    EXPECT_DOUBLE_EQ(first.timeLeft, 71.5);
    EXPECT_EQ(first.launch, 1);
    // The length comes from frame numbers at 60 frames a second: 539 / 60 is about 8.98 s. The
    // rounded "time" fields would give 10 - 1 = 9.
    EXPECT_NEAR(first.end - first.start, (600 - 61) / 60.0, 1e-9);
    const auto& second = r.levelSessions()[1];
    EXPECT_EQ(second.scene, "PoolClean");
    EXPECT_EQ(second.launch, 2);
    // This level has a Start and no closing event, so the end of the input closes the session and
    // the outcome says why.
    EXPECT_EQ(second.outcome, "unfinished (the trace ends)");
}

TEST(TraceReport, GivesEachAdEventItsPlacementAndNetwork) {
    const TraceReport r = readFixture();
    const auto& p = r.placements();
    ASSERT_TRUE(p.count("level_end"));
    EXPECT_EQ(p.at("level_end").requests, 1u);
    // The onAdDisplayed and onAdHidden lines carry no placement. They can count here only because
    // the report ties them to the show request for "level_end" that came before.
    EXPECT_EQ(p.at("level_end").shown, 1u);
    EXPECT_EQ(p.at("level_end").closed, 1u);
    EXPECT_EQ(p.at("level_end").paid, 1u);
    EXPECT_DOUBLE_EQ(p.at("level_end").revenue, 0.003);
    ASSERT_TRUE(p.count("extra_time"));
    EXPECT_EQ(p.at("extra_time").requests, 1u);
    EXPECT_EQ(p.at("extra_time").rewards, 1u);
    // The fixture has no close callback for the rewarded ad, and earning the reward must not be
    // taken for one.
    EXPECT_EQ(p.at("extra_time").closed, 0u);
    EXPECT_DOUBLE_EQ(p.at("on_first_load").revenue, 0.007);
    // The close belongs to the network that showed it.
    bool closedByAppLovin = false;
    // The onAdHidden line names just the client "max", so both the network and the placement
    // checked here have to be supplied by the report.
    for (const auto& a : r.ads())
        if (a.event == "closed") closedByAppLovin = a.network == "AppLovin" && a.placement == "level_end";
    EXPECT_TRUE(closedByAppLovin);
}

TEST(TraceReport, AddsRevenueUpPerNetworkOnTheRunsClock) {
    const TraceReport r = readFixture();
    // 0.007 + 0.003 + 0.0004 = 0.0104. The sums are compared with a small tolerance because these
    // decimals have no exact binary form.
    EXPECT_NEAR(r.totalRevenue(), 0.0104, 1e-12);
    EXPECT_NEAR(r.revenueByNetwork().at("Admob_Native"), 0.0074, 1e-12);
    EXPECT_NEAR(r.revenueByNetwork().at("AppLovin"), 0.003, 1e-12);
    const auto curve = r.revenueCurve("Admob_Native");
    // The curve has a point for each payment of the network, holding the running total: 0.007
    // after the first and 0.0074 after the second. The AppLovin payment between them leaves it
    // alone.
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_NEAR(curve[0].total, 0.007, 1e-12);
    EXPECT_NEAR(curve[1].total, 0.0074, 1e-12);
    // The second launch's frame 103 comes after the first launch's last frame (720).
    EXPECT_NEAR(curve[1].seconds, (720 + 103) / 60.0, 1e-9);
}

TEST(TraceReport, CountsAnalyticsEventsByNameAndSource) {
    const TraceReport r = readFixture();
    // A line of kind "analytics" counts under "game", while a LogEvent call on the analytics
    // client counts under "firebase". The sources stay apart for each event name.
    EXPECT_EQ(r.analytics().at("GameData").at("game"), 1u);
    EXPECT_EQ(r.analytics().at("ad_impression").at("firebase"), 1u);
    EXPECT_FALSE(r.analytics().at("ad_impression").count("game"));
}

TEST(TraceReport, NamesTheLinesItCouldNotReadWithTheirNumbers) {
    const TraceReport r = readFixture();
    // The blank line is skipped without being counted as bad; only the broken JSON and the line
    // without a kind are.
    EXPECT_EQ(r.badLines(), 2u);
    ASSERT_EQ(r.badLinesNamed().size(), 2u);
    EXPECT_EQ(r.badLinesNamed()[0].number, 9u);
    EXPECT_EQ(r.badLinesNamed()[0].reason, "not JSON");
    EXPECT_EQ(r.badLinesNamed()[1].number, 13u);
    EXPECT_EQ(r.badLinesNamed()[1].reason, "no \"kind\"");
    std::ostringstream page;
    r.writeHtml(page, "t.jsonl");
    // These are exact pieces of markup, so a changed id, class or attribute order in the page
    // fails the test even if the numbers are right.
    EXPECT_NE(page.str().find("<dd id=\"unreadable\" class=\"bad\">2</dd>"), std::string::npos);
    EXPECT_NE(page.str().find("<td class=\"n\">13</td>"), std::string::npos);
}

TEST(TraceReport, KeepsOnlyTheFirstFewBadLinesButCountsThemAll) {
    TraceReport r;
    for (uint64_t i = 1; i <= 50; ++i) r.addLine("not json " + std::to_string(i), i);
    r.finish();
    EXPECT_EQ(r.badLines(), 50u);
    EXPECT_EQ(r.badLinesNamed().size(), TraceReport::kBadLinesNamed);
    // The lines are numbered from 1 and the earliest are kept, so the number of the last one kept
    // equals the limit.
    EXPECT_EQ(r.badLinesNamed().back().number, TraceReport::kBadLinesNamed);
}

TEST(TraceReport, TakesTheMedianAndTheWorstFrame) {
    const TraceReport r = readFixture();
    ASSERT_EQ(r.frameTimes().size(), 5u);
    // In order the samples are 1, 2, 3, 4 and 9.5, so the middle one is 3.
    EXPECT_DOUBLE_EQ(r.frameMedian(), 3);
    EXPECT_DOUBLE_EQ(r.frameWorst(), 9.5);
}

TEST(TraceReport, APageIsSelfContainedAndShowsTheTotals) {
    const TraceReport r = readFixture();
    std::ostringstream out;
    // The angle brackets in the name check that it is escaped before it goes into the page.
    r.writeHtml(out, "run <1>.jsonl");
    const std::string page = out.str();
    EXPECT_NE(page.find("<dd id=\"level-sessions\">2</dd>"), std::string::npos);
    // Totals are printed with six decimals, so 0.0104 appears with two trailing zeros.
    EXPECT_NE(page.find("<dd id=\"total-revenue\">0.010400</dd>"), std::string::npos);
    EXPECT_NE(page.find("<dd id=\"launches\">2</dd>"), std::string::npos);
    EXPECT_NE(page.find("run &lt;1&gt;.jsonl"), std::string::npos);
    EXPECT_NE(page.find("<polyline data-network=\"AppLovin\""), std::string::npos);
    EXPECT_NE(page.find("id=\"frame-plot\""), std::string::npos);
    // Nothing is fetched: no scripts, links or images from anywhere.
    for (const char* fetch : {"src=", "href=", "http://", "https://", "<script"}) {
        std::string p = page;
        // The SVG namespace is a name, not a fetch.
        for (size_t at; (at = p.find("xmlns=\"http://www.w3.org/2000/svg\"")) != std::string::npos;) p.erase(at, 34);
        EXPECT_EQ(p.find(fetch), std::string::npos) << fetch;
    }
}

TEST(TraceReport, ARelaunchEndsTheLevelSessionThatWasGoingOn) {
    TraceReport r;
    uint64_t n = 0;
    for (const char* line : {R"({"frame":0,"time":0,"kind":"launch","launch":1})",
                             R"({"frame":5,"time":0,"kind":"level","scene":"A","event":"Start","timeLeft":60})",
                             R"({"frame":0,"time":0,"kind":"launch","launch":2})"})
        r.addLine(line, ++n);
    r.finish();
    ASSERT_EQ(r.levelSessions().size(), 1u);
    // The second launch line closes the open session, so its outcome differs from the one given
    // when the input simply runs out.
    EXPECT_EQ(r.levelSessions()[0].outcome, "unfinished (the app ended)");
}

}  // namespace
