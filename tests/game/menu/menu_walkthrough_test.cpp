// The shipped main-menu walkthrough, played over the fixture levels (stand-ins under the real
// level names): it passes, and the trace holds the keys, events and ads of the menus and the map
// in the order they happened.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "menu_driver.hpp"

using nlohmann::json;
using Strings = std::vector<std::string>;

namespace {

const std::string kWalkthrough = std::string(SPOTLESS_ASSETS_DIR) + "/walkthroughs/MainMenu.json";

json ev(int lvl, const char* scene, const char* action) {
    return json::array({"New", "Level" + std::to_string(lvl), scene, action});
}

std::vector<json> writes(const std::vector<engine::TraceEntry>& trace, const std::string& key) {
    std::vector<json> out;
    for (const auto& e : trace)
        if (e.kind == "store" && e.details.value("ns", "") == "prefs" && e.details.value("op", "") == "set" &&
            e.details["key"] == key)
            out.push_back(e.details["value"]);
    return out;
}

TEST(MenuWalkthrough, GoesFromTheMenuToTheMapIntoLevelsAndBackWithTheirKeysEventsAndAds) {
    menu_test::registerAll();
    engine::setLogToStderr(false);
    engine::ScenarioRunner runner(menu_test::options(""));
    const engine::ScenarioResult r = runner.run(engine::ScenarioScript::load(kWalkthrough));
    engine::setLogToStderr(true);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.scene, "MainMenu");
    const auto trace = runner.trace();

    EXPECT_EQ(menu_test::gameDataEvents(trace),
              (std::vector<json>{
                  json::array({"Play"}), json::array({"Mode", "ToiletClean"}), ev(1, "ToiletClean", "Start"),
                  ev(1, "ToiletClean", "Fail"), ev(3, "PoolClean", "Start"), ev(3, "PoolClean", "Fail"),
                  json::array({"Mode", "PoolClean"}), ev(4, "PoolClean", "Start"), ev(4, "PoolClean", "Fail")}));

    // Interstitials: closing the settings, the map's choice only once a level has started, the
    // session's way home, and the map's back button.
    Strings interstitials;
    for (const std::string& a : menu_test::adRequests(trace))
        if (a.rfind("Interstitial", 0) == 0) interstitials.push_back(a);
    EXPECT_EQ(interstitials,
              (Strings{"Interstitial show Setting", "Interstitial show Back", "Interstitial show Back",
                       "Interstitial show Selection", "Interstitial show Back", "Interstitial show Back"}));

    EXPECT_EQ(writes(trace, "firstAd"), (std::vector<json>{1, 1, 1}));
    const auto rect = writes(trace, "Rect");  // the content's position after a 100-unit drag
    ASSERT_EQ(rect.size(), 1u);
    EXPECT_NEAR(rect[0].get<double>(), 100.0, 1e-2);
    EXPECT_EQ(writes(trace, "LvlNo"), (std::vector<json>{1, 2, 3, 4, 5}));  // start, fail, unlock, fail, fail
    EXPECT_EQ(writes(trace, "ToiletClean").front(), 1);                     // the map's first unlock
    EXPECT_TRUE(writes(trace, "Sushi").empty());                            // never opened: nothing stored for it
    EXPECT_TRUE(menu_test::toasts(trace).empty());
}

}  // namespace
