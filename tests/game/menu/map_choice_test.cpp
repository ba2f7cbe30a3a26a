// Choosing a level on the map: the event, the interstitial once any level has started, unlocking
// a locked level by its button (with the saved map position that ScrollAnim returns to), and
// levels this build does not have yet.
#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "game/flow/main_menu.hpp"
#include "game/flow/scene_unlock.hpp"
#include "game/flow/scroll.hpp"
#include "menu_driver.hpp"

using nlohmann::json;
using Strings = std::vector<std::string>;

namespace {

class MapChoice : public ::testing::Test {
protected:
    void SetUp() override {
        menu_test::registerAll();
        engine::setLogToStderr(false);
        d = std::make_unique<menu_test::Driver>(menu_test::options("Selection"));
        d->frames(1);
    }
    void TearDown() override { engine::setLogToStderr(true); }
    float contentY() { return d->get<engine::RectTransform>("content").anchoredPosition.y; }
    size_t count(const std::vector<std::string>& v, const std::string& s) {
        return static_cast<size_t>(std::count(v.begin(), v.end(), s));
    }
    std::unique_ptr<menu_test::Driver> d;
};

TEST_F(MapChoice, OnAFreshInstallChoosingALevelShowsNoInterstitialAfterTheFirstStartItDoes) {
    d->mark();
    d->tap("level0");  // ToiletClean, first in the order and so unlocked
    EXPECT_EQ(menu_test::gameDataEvents(d->sinceMark()), std::vector<json>{json::array({"Mode", "ToiletClean"})});
    EXPECT_EQ(count(menu_test::adRequests(d->sinceMark()), "Interstitial show Selection"), 0u);
    ASSERT_TRUE(d->reach("ToiletClean"));
    EXPECT_EQ(d->world().store().getInt("firstAd"), 1);

    d->world().scenes().loadScene("Selection");
    ASSERT_TRUE(d->reach("Selection"));
    d->mark();
    d->tap("level0");
    EXPECT_EQ(count(menu_test::adRequests(d->sinceMark()), "Interstitial show Selection"), 1u);
    EXPECT_TRUE(d->reach("ToiletClean"));
}

TEST_F(MapChoice, UnlockingByTheButtonCountsASessionSavesThePositionAndOpensTheLevel) {
    d->frames(70);           // the opening scroll animation (to the stored 0) is over
    d->drag("level7", 120);  // PoolClean stays clear of the header
    ASSERT_FLOAT_EQ(contentY(), 120);
    ASSERT_TRUE(d->obj("level1Locked").activeSelf());  // PoolClean is locked on a fresh install
    d->mark();
    d->tap("level1Locked");
    auto& store = d->world().store();
    EXPECT_EQ(store.getInt("LvlNo"), 1);
    EXPECT_EQ(store.getInt("PoolClean"), 1);
    EXPECT_FLOAT_EQ(store.getFloat("Rect"), 120);
    EXPECT_FLOAT_EQ(d->get<SceneUnlock>("level1").yAxis, 120);
    EXPECT_TRUE(menu_test::gameDataEvents(d->sinceMark()).empty());  // unlocking sends no event and no ad itself
    EXPECT_TRUE(menu_test::adRequests(d->sinceMark()).empty());
    ASSERT_TRUE(d->reach("PoolClean"));

    // Back on the map, which opens at the top, ScrollAnim brings it back to the saved place.
    d->world().scenes().loadScene("Selection");
    ASSERT_TRUE(d->reach("Selection"));
    EXPECT_LT(contentY(), 120);
    EXPECT_FALSE(d->obj("level1Locked").activeSelf());
    d->frames(60);
    EXPECT_FLOAT_EQ(contentY(), 120);
}

TEST_F(MapChoice, ScrollAnimTweensTheContentToTheStoredRectOverOneSecond) {
    d->frames(70);
    d->world().store().setFloat("Rect", 640);
    d->get<Scroll>("map").ScrollAnim();
    d->frames(30);
    EXPECT_GT(contentY(), 0);
    EXPECT_LT(contentY(), 640);
    d->frames(30);
    EXPECT_FLOAT_EQ(contentY(), 640);
}

TEST_F(MapChoice, ALevelNotInTheBuildSaysComingSoonAndCountsNothing) {
    EXPECT_TRUE(d->obj("level3Soon").activeSelf());  // Sushi has no scene in this build
    EXPECT_FALSE(d->obj("level0Soon").activeSelf());
    d->mark();
    d->tap("level3Locked");
    d->get<MainMenu>("menu").Selection("Sushi");
    d->frames(3);
    EXPECT_EQ(d->world().scenes().activeSceneName(), "Selection");
    EXPECT_EQ(menu_test::toasts(d->sinceMark()), (Strings{"Coming soon!", "Coming soon!"}));
    EXPECT_TRUE(menu_test::hasLogLine(d->sinceMark(), "warning", "MainMenu: level 'Sushi' is not in this build yet"));
    auto& store = d->world().store();
    EXPECT_FALSE(store.hasKey("LvlNo"));
    EXPECT_FALSE(store.hasKey("Sushi"));
    EXPECT_FALSE(store.hasKey("Rect"));
    EXPECT_TRUE(menu_test::gameDataEvents(d->sinceMark()).empty());
    EXPECT_TRUE(d->obj("level3Locked").activeSelf());
}

TEST_F(MapChoice, EveryLevelSceneHasOneButtonNumberedInTheMapOrder) {
    // The three first levels lead; the rest follow.
    const Strings levels{"ToiletClean", "PoolClean",  "WindowClean",  "Sushi",     "MakeOver",
                         "Vegetable",   "BedSetup",   "BedroomSetup", "ClothWash", "FaceSpa",
                         "LipSpa",      "LivingRoom", "HairClean",    "LegSpa",    "FloorClean",
                         "Kitchen",     "FanClean",   "CarpetClean",  "Letter"};
    Strings onMap;
    for (engine::GameObject* slot : d->obj("content").transform().children()) {
        auto* unlock = slot->transform().child(0)->gameObject().getComponent<SceneUnlock>();
        ASSERT_NE(unlock, nullptr) << slot->id();
        onMap.push_back(unlock->sceneLock);
        const std::string number = std::to_string(onMap.size());
        EXPECT_EQ(d->get<engine::Text>(slot->transform().child(0)->gameObject().id() + "Number").text, number);
    }
    EXPECT_EQ(onMap, levels);
    EXPECT_EQ(d->get<MainMenu>("menu").sceneName, levels);
}

}  // namespace
