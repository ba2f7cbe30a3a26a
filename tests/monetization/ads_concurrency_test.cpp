// Both sandbox ad networks call back from their own threads for minutes of play while the game
// asks for every format; run under the thread sanitizer (tsan preset, filter '*Concurrency*'). Every
// network event must reach the manager and the adapters on the main thread only.
#include <gtest/gtest.h>

#include "ads_fixture.hpp"

namespace {

using namespace runtime_testing;

class AdsConcurrencyTest : public AdsTest {};

TEST_F(AdsConcurrencyTest, BothNetworksDeliverFromTheirThreadsThroughAWholeSession) {
    // MAX fills a third of its loads (AdMob then serves) and banners refresh every second, so
    // events keep coming from both threads; second session with consent, so the collapsible
    // banner and the app-open ads on load run too.
    nlohmann::json patch;
    for (const char* vendor : {"max", "admob"})
        for (const char* format : {"interstitial", "rewarded", "appOpen", "banner", "mrec"})
            patch[vendor][format] = {
                {"fill", vendor == std::string("max") ? 0.34 : 0.8}, {"latency", 0.3}, {"refresh", 1}};
    patch["max"]["rewarded"]["fill"] = 0;  // AdMob pays every reward
    patch["admob"]["rewarded"]["fill"] = 1;
    patch["ads"] = {{"countdown", 0.5}, {"rewardedCountdown", 0.5}};
    start(patch, 2, true);
    Monetization::Runtime::RemoteConfig::RemoteConfigManager::Configuration().NextInterstitialDelay = 2;

    int rewards = 0, shows = 0;
    std::string rewardThread;
    for (int second = 0; second < 180; ++second) {
        switch (second % 6) {
            case 0:
                AdsManager::ShowBanner();
                break;
            case 1:
                AdsManager::ShowInterstitial("Next");
                break;
            case 2:
                AdsManager::ShowRewarded("Hint", [&] {
                    ++rewards;
                    rewardThread = clients::sandbox::currentThreadName();
                });
                break;
            case 3:
                AdsManager::ShowMRec();
                break;
            case 4:
                AdsManager::ShowAppOpen();
                break;
            case 5:
                AdsManager::HideMRec();
                AdsManager::HideBanner();
                break;
        }
        seconds(0.7);
        if (showing()) {
            ++shows;
            hub->adScreen().close();
        }
        seconds(0.3);
    }
    EXPECT_GT(shows, 20);
    EXPECT_GT(rewards, 5);
    EXPECT_EQ(rewardThread, "main");
    // Events really came from the networks' threads.
    int fromMax = 0, fromAdmob = 0;
    for (const auto& e : world.trace().ofKind("client_callback")) {
        fromMax += e.details.value("thread", "") == "max thread";
        fromAdmob += e.details.value("thread", "") == "admob thread";
    }
    EXPECT_GT(fromMax, 100);
    EXPECT_GT(fromAdmob, 20) << shows << " shows, " << rewards << " rewards, " << world.time().time << " s";
}

}  // namespace
