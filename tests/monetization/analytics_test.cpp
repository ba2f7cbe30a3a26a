// Analytics on the clients: the fan-out of revenue to the four receivers in order, the revenue
// campaign, events to AppMetrica only once the manager has started, attribution and crash reports.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "client_runtime_fixture.hpp"
#include "engine/platform/store.hpp"
#include "monetization/ads/ad_revenue_info.hpp"
#include "monetization/analytics/analytics_manager.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"

using Monetization::Runtime::Ads::AdFormat;
using Monetization::Runtime::Ads::AdRevenueInfo;
using Monetization::Runtime::Analytics::AdjustAnalyticsNetwork;
using Monetization::Runtime::Analytics::AnalyticsManager;
using Monetization::Runtime::Sdk::MonetizationInitializeOnLoad;
using nlohmann::json;

namespace {

// Sends ad revenue, events and exceptions through AnalyticsManager and reads back what the sandbox
// clients recorded. startReady() brings the whole chain up, while tests about the time before
// Firebase or the manager is ready call bind() and the single steps themselves. Revenue is also
// added up in the store under "revenue_add" until it reaches the remote threshold, when the
// campaign event goes out and the sum returns to zero. Tests therefore check both the calls and
// the stored text.
class AnalyticsTest : public runtime_testing::ClientRuntimeTest {
protected:
    // AppMetrica active, defaults registered, analytics started and Firebase ready.
    void startReady(const json& patch = json::object()) {
        bind(patch);
        MonetizationInitializeOnLoad::Activate();
        // Defaults come before Initialize(), and the wait that follows gives Firebase time to get
        // ready and the patched remote values time to apply.
        MonetizationInitializeOnLoad::SetDefaultRemoteValues();
        AnalyticsManager::Initialize();
        seconds(3);
    }
    // Everything but the amount, platform and format is fixed, so the tests can compare whole
    // payloads with literal text.
    static AdRevenueInfo record(double revenue, std::string platform = "AppLovin",
                                AdFormat f = AdFormat::Interstitial) {
        return AdRevenueInfo(f, std::move(platform), "applovin_network", "unit-1", "USD", revenue, "Next");
    }
    // The fallback tells a sum that was never written from one that was reset, which reads "0".
    std::string stored() { return world.store().getString("revenue_add", "<none>"); }
    std::vector<json> campaignReports() {
        std::vector<json> out;
        for (auto& c : calls("analytics", "LogEvent"))
            if (c["name"] == "custom_ad_impression") out.push_back(c);
        return out;
    }
};

TEST_F(AnalyticsTest, RevenueReachesFirebaseTheCampaignAdjustAndAppMetricaInThatOrder) {
    // Lowers the threshold below the 0.02 reported here, so that one record also sets off the
    // campaign event.
    startReady({{"remoteConfig", {{"values", {{"Taichi_MaxValue", 0.01}}}}}});
    // Startup makes calls of its own; the order is taken from this point on.
    const size_t before = calls().size();
    AnalyticsManager::ReportAdRevenue(record(0.02));
    std::vector<std::string> order;
    const auto all = calls();
    for (size_t i = before; i < all.size(); ++i)
        order.push_back(all[i]["client"].get<std::string>() + "." + all[i]["call"].get<std::string>() + ":" +
                        all[i].value("name", ""));
    EXPECT_EQ(order,
              (std::vector<std::string>{"analytics.LogEvent:ad_impression", "analytics.LogEvent:custom_ad_impression",
                                        "appmetrica.ReportEvent:Monetization",
                                        "adjust.TrackAdRevenue:", "appmetrica.ReportAdRevenue:"}));
    const auto impression = calls("analytics", "LogEvent")[0];
    // The parameters are compared as text, so the order of the keys and the way the number is
    // written count too.
    EXPECT_EQ(
        impression["parameters"],
        R"({"ad_platform":"AppLovin","ad_source":"applovin_network","ad_unit_name":"unit-1","ad_format":"Interstitial","value":0.02,"currency":"USD","ad_placement":"Next"})");
    const auto adjust = calls("adjust", "TrackAdRevenue").back();
    EXPECT_EQ(adjust["source"], "applovin_max_sdk");
    EXPECT_EQ(adjust["revenue"], 0.02);
    EXPECT_EQ(adjust["network"], "applovin_network");
    EXPECT_EQ(adjust["placement"], "Next");
    const auto metrica = calls("appmetrica", "ReportAdRevenue").back();
    EXPECT_EQ(metrica["adType"], "Interstitial");
    EXPECT_EQ(metrica["payload"], json({{"5.0.0-beta5", "AppLovin"}}));
}

// With a threshold of 0.15 the sum goes 0.05, 0.1, 0.16. The third record crosses it, so the whole
// 0.16 is reported and the store restarts at "0"; the excess of 0.01 is not carried over.
TEST_F(AnalyticsTest, CampaignAccumulatesThenReportsAtTheThresholdAndStartsAgain) {
    startReady();  // remote: enabled, threshold 0.15
    AnalyticsManager::ReportAdRevenue(record(0.05));
    EXPECT_EQ(stored(), "0.05");
    AnalyticsManager::ReportAdRevenue(record(0.05));
    EXPECT_EQ(stored(), "0.1");
    EXPECT_TRUE(campaignReports().empty());
    AnalyticsManager::ReportAdRevenue(record(0.06));
    EXPECT_EQ(stored(), "0");
    const auto reports = campaignReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(json::parse(reports[0]["parameters"].get<std::string>())["currency"], "USD");
    // Compared with a tolerance because the value is a sum of doubles that binary cannot hold
    // exactly.
    EXPECT_NEAR(json::parse(reports[0]["parameters"].get<std::string>())["value"].get<double>(), 0.16, 1e-12);
    bool sawMetrica = false;
    // AppMetrica gets the same total, but as a string inside the event's body.
    for (auto& c : calls("appmetrica", "ReportEvent"))
        if (c["body"] == R"({"custom_ad_impression":"0.16"})") sawMetrica = true;
    EXPECT_TRUE(sawMetrica);
}

struct ThresholdCase {
    const char* name;
    double threshold;   // remote "Taichi_MaxValue"
    const char* start;  // stored "revenue_add" (null: none)
    double revenue;
    bool reports;
    const char* storedAfter;
};

class CampaignThreshold : public AnalyticsTest, public ::testing::WithParamInterface<ThresholdCase> {};

// The threshold is held as a float and widened for the comparison, so a total that looks equal in
// decimal can still fall short.
TEST_P(CampaignThreshold, ComparesTheTotalWithTheSinglePrecisionThreshold) {
    const auto& c = GetParam();
    startReady({{"remoteConfig", {{"values", {{"Taichi_MaxValue", c.threshold}}}}}});
    // Set after startup and before the record, as if an earlier run had left this sum behind.
    if (c.start) world.store().setString("revenue_add", c.start);
    AnalyticsManager::ReportAdRevenue(record(c.revenue));
    EXPECT_EQ(campaignReports().size(), c.reports ? 1u : 0u);
    EXPECT_EQ(stored(), c.storedAfter);
}

// 0.5 is exact in both precisions, so an equal total reports. 0.15 as a float is about
// 0.150000006, a little above the double 0.15, so that total stays stored. A stored "0.1" plus
// 0.06 gives 0.16 and reports, while "abc" counts as 0 and leaves "0.05".
INSTANTIATE_TEST_SUITE_P(
    Cases, CampaignThreshold,
    ::testing::Values(ThresholdCase{"EqualReports", 0.5, nullptr, 0.5, true, "0"},
                      ThresholdCase{"ExactPointFifteenMissesTheWidenedFloat", 0.15, nullptr, 0.15, false, "0.15"},
                      ThresholdCase{"StoredTotalCounts", 0.15, "0.1", 0.06, true, "0"},
                      ThresholdCase{"StoredTextThatIsNoNumberCountsAsZero", 0.15, "abc", 0.05, false, "0.05"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, CampaignCountsNothingWhileDisabledOrBeforeFirebaseIsReady) {
    // Firebase gets ready after two seconds, so the first record falls before that point and the
    // second, sent after four more seconds, falls after it.
    bind({{"firebase", {{"readyDelay", 2.0}}}});
    MonetizationInitializeOnLoad::SetDefaultRemoteValues();
    AnalyticsManager::Initialize();
    AnalyticsManager::ReportAdRevenue(record(0.05));
    EXPECT_EQ(stored(), "<none>") << "before Firebase is ready";
    EXPECT_EQ(calls("adjust", "TrackAdRevenue").size(), 1u) << "Adjust takes revenue at once";
    EXPECT_TRUE(calls("analytics", "LogEvent").empty());
    seconds(4);
    AnalyticsManager::ReportAdRevenue(record(0.05));
    // "0.05" and not "0.1": the early record was dropped from the campaign, not kept for later.
    EXPECT_EQ(stored(), "0.05");
}

TEST_F(AnalyticsTest, CampaignDisabledRemotelyDropsTheRevenue) {
    startReady({{"remoteConfig", {{"values", {{"Taichi_Enabled", false}}}}}});
    // Far above the default threshold, so the missing report is due to the switch and not to a
    // small sum. Nothing is stored either, so no revenue builds up while the campaign is off.
    AnalyticsManager::ReportAdRevenue(record(1.0));
    EXPECT_EQ(stored(), "<none>");
    EXPECT_TRUE(campaignReports().empty());
}

TEST_F(AnalyticsTest, EventsWaitForTheManagerThenGoToAppMetricaOnlyEvenBeforeFirebaseIsReady) {
    bind({{"firebase", {{"readyDelay", 5.0}}}});
    MonetizationInitializeOnLoad::Activate();
    // The last string becomes the value and those before it the nested keys, which gives
    // {"Level":{"ToiletClean":"Start"}}.
    const std::string params[] = {"Level", "ToiletClean", "Start"};
    AnalyticsManager::SendAppMetricaEvent("GameData", std::span<const std::string>(params));
    EXPECT_TRUE(calls("appmetrica", "ReportEvent").empty());
    AnalyticsManager::Initialize();
    AnalyticsManager::SendAppMetricaEvent("GameData", std::span<const std::string>(params));
    const auto sent = calls("appmetrica", "ReportEvent");
    // One call, not two: Initialize() did not replay the event sent before it.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["body"], R"({"Level":{"ToiletClean":"Start"}})");
    EXPECT_TRUE(calls("analytics", "LogEvent").empty());
}

TEST_F(AnalyticsTest, AppMetricaAdTypeFollowsTheFormat) {
    startReady();
    // AppMetrica has no match for some formats: app-open becomes "Other", the collapsible banner
    // counts as a plain "Banner", and 17, which none of the listed formats covers, must also fall
    // back to "Other".
    const std::pair<AdFormat, const char*> cases[] = {{AdFormat::Interstitial, "Interstitial"},
                                                      {AdFormat::Rewarded, "Rewarded"},
                                                      {AdFormat::AppOpen, "Other"},
                                                      {AdFormat::Banner, "Banner"},
                                                      {AdFormat::MRec, "Mrec"},
                                                      {AdFormat::CollapsibleBanner, "Banner"},
                                                      {static_cast<AdFormat>(17), "Other"}};
    for (auto [format, name] : cases) {
        AnalyticsManager::ReportAdRevenue(record(0.001, "Admob", format));
        EXPECT_EQ(calls("appmetrica", "ReportAdRevenue").back()["adType"], name) << static_cast<int>(format);
    }
}

// The platform text in the revenue record picks the source, and a name it does not know gives an
// empty string.
TEST(AdjustSourceTest, PlatformNamesTheSource) {
    EXPECT_EQ(AdjustAnalyticsNetwork::SourceFor("AppLovin"), "applovin_max_sdk");
    EXPECT_EQ(AdjustAnalyticsNetwork::SourceFor("Admob"), "admob_sdk");
    EXPECT_EQ(AdjustAnalyticsNetwork::SourceFor("Unity"), "");
}

TEST_F(AnalyticsTest, AttributionFromAdjustReachesAppMetricaOnTheMainThread) {
    startReady();
    const auto forwarded = calls("appmetrica", "ReportExternalAttribution");
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0]["source"], "Adjust");
    // The attribution comes from the Adjust client as a callback, so the thread on which it is
    // passed on is checked as well as its content.
    EXPECT_EQ(forwarded[0]["thread"], "main");
    EXPECT_EQ(json::parse(forwarded[0]["value"].get<std::string>())["network"], "Organic");
}

TEST_F(AnalyticsTest, AnActionThatThrowsWithLogsOffIsReportedToAppMetrica) {
    startReady();
    // The action runs in the next frame. Its exception must end in the dispatcher and be reported,
    // as otherwise it would leave frame() and fail the test.
    Monetization::Runtime::Utilities::ThreadDispatcher::Enqueue([] { throw std::runtime_error("boom"); });
    frame();
    const auto reports = calls("appmetrica", "ReportUnhandledException");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0]["message"].get<std::string>().find("boom"), std::string::npos);
}

// Four threads report while the main thread runs frames and writes remote values, so the stored
// sum and the configuration are used at the same time. A lost update would leave the sum below 50.
TEST_F(AnalyticsTest, RevenueFromManyAdThreadsIsCountedOnceEachWhileTheGameRuns) {
    // Out of reach for the total of 50, so no campaign report resets the sum halfway.
    startReady({{"remoteConfig", {{"values", {{"Taichi_MaxValue", 1000.0}}}}}});
    constexpr int kThreads = 4, kEach = 50;
    std::atomic<int> done{0};
    std::vector<std::thread> adThreads;
    for (int t = 0; t < kThreads; ++t)
        adThreads.emplace_back([&] {
            // 0.25 is exact in binary, so 4 × 50 × 0.25 gives exactly 50 in whatever order the
            // threads add.
            for (int i = 0; i < kEach; ++i) AnalyticsManager::ReportAdRevenue(record(0.25));
            done.fetch_add(1);
        });
    int n = 0;
    while (done.load() < kThreads) {
        frame();
        // Cycles through four keys, so later rounds update existing values while the ad threads
        // are reporting.
        Monetization::Runtime::RemoteConfig::RemoteConfigManager::AddOrUpdateValue("Game_Key" + std::to_string(n++ % 4),
                                                                                   1);
    }
    // The counter rises at the end of each thread's work, but the threads must still be joined
    // before the vector that holds them is destroyed.
    for (auto& t : adThreads) t.join();
    EXPECT_EQ(stored(), "50") << "every record counted exactly once";
    // Each receiver must hold all 200 records, so a loss on the way to one of them shows even if
    // the stored sum is right.
    EXPECT_EQ(hub->adjust().revenues().size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(hub->appMetrica().revenues().size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
