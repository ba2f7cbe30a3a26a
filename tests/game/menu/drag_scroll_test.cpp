// Drag to scroll on the level map: the content follows the finger within its range, a drag that
// starts on a level button does not open the level, a tap still does, and the finger stops a
// running scroll animation.
#include "game/flow/drag_scroll.hpp"

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "menu_driver.hpp"

using nlohmann::json;

namespace {

class MapDrag : public ::testing::Test {
protected:
    void SetUp() override {
        menu_test::registerAll();
        engine::setLogToStderr(false);
    }
    void TearDown() override { engine::setLogToStderr(true); }
    void open(json store = json::object()) {
        d = std::make_unique<menu_test::Driver>(menu_test::options("Selection", {}, std::move(store)));
        d->frames(1);
    }
    float contentY() { return d->get<engine::RectTransform>("content").anchoredPosition.y; }
    std::unique_ptr<menu_test::Driver> d;
};

struct DragCase {
    std::string name;
    std::vector<float> drags;  // successive drags on the middle of the map, canvas units (up > 0)
    float expected;            // a negative value: the content's whole range
};

class MapDragRange : public MapDrag, public ::testing::WithParamInterface<DragCase> {};

TEST_P(MapDragRange, TheContentFollowsTheFingerWithinItsRange) {
    open();
    d->frames(70);
    const float range = d->get<DragScroll>("viewport").maxScroll();
    ASSERT_GT(range, 1000);  // 19 levels do not fit on one screen
    for (float dy : GetParam().drags) d->drag("level7", dy);
    EXPECT_FLOAT_EQ(contentY(), GetParam().expected < 0 ? range : GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Drags, MapDragRange,
                         ::testing::Values(DragCase{"Up", {250}, 250}, DragCase{"UpThenBack", {400, -150}, 250},
                                           DragCase{"DownAtTheTop", {-300}, 0},
                                           DragCase{"PastTheBottom", {800, 800, 800}, -1},
                                           DragCase{"BelowTheThreshold", {10}, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(MapDrag, ADragStartingOnALevelDoesNotOpenItButATapStillDoes) {
    open();
    d->frames(70);
    d->mark();
    d->drag("level0", 60);  // starts and ends over the same button
    d->frames(3);
    EXPECT_EQ(d->world().scenes().activeSceneName(), "Selection");
    EXPECT_TRUE(menu_test::gameDataEvents(d->sinceMark()).empty());
    EXPECT_TRUE(d->get<engine::Button>("level0").interactable);
    d->tap("level0");
    EXPECT_TRUE(d->reach("ToiletClean"));
}

TEST_F(MapDrag, TheFingerStopsTheScrollAnimation) {
    open(json{{"Rect", 900.0}});
    d->frames(20);  // ScrollAnim is on its way to 900
    const float midway = contentY();
    ASSERT_GT(midway, 0);
    ASSERT_LT(midway, 900);
    d->drag("level10", -100);
    d->frames(90);
    EXPECT_FLOAT_EQ(contentY(), midway - 100);  // where the finger left it, not 900
}

TEST_F(MapDrag, PressesOnTheHeaderDoNotScroll) {
    open();
    d->frames(70);
    d->drag("headerTitle", -400);
    EXPECT_FLOAT_EQ(contentY(), 0);
    d->drag("headerTitle", 400);
    EXPECT_FLOAT_EQ(contentY(), 0);
}

}  // namespace
