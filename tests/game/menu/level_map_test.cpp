// The level map: buttons arranged, numbered and first-unlocked in the order LevelOrder obtained;
// an order that does not fit leaves the scene order; the lock look and the star grades.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/assets.hpp"
#include "engine/world/world.hpp"
#include "game/flow/scene_unlock.hpp"
#include "game/flow/ui_object_reorderer.hpp"
#include "menu_fixture.hpp"

using nlohmann::json;

namespace {

// Each test calls open() before any helper: w() dereferences runner, which is null until then, and
// obj(), siblings(), labels(), locked() and litStars() all go through it.
class LevelMap : public ::testing::Test {
protected:
    void SetUp() override {
        menu_test::registerAll();
        engine::setLogToStderr(false);
    }
    void TearDown() override { engine::setLogToStderr(true); }

    // Opens ThreeMap with `order` as the remote order text (none when empty) and `store` seeded,
    // and lets the first frame run every start.
    void open(const std::string& order, json store = json::object()) {
        std::map<std::string, std::string> remote;
        if (!order.empty()) remote["MapOrder"] = order;
        runner = std::make_unique<engine::ScenarioRunner>(menu_test::options("ThreeMap", remote, std::move(store)));
        runner->launch();
        runner->stepFrames(2);  // starts, then one layout pass after the reorder
    }
    engine::World& w() { return runner->world(); }
    engine::GameObject& obj(const std::string& id) {
        engine::GameObject* o = w().findById(id);
        if (!o) throw std::runtime_error("no object " + id);
        return *o;
    }
    // Scene ids of the content's children in sibling order.
    std::vector<std::string> siblings() {
        std::vector<std::string> out;
        for (engine::GameObject* c : obj("content").transform().children()) out.push_back(c->id());
        return out;
    }
    // Texts are collected by label id, not by place on the map, so a reorder shows up as changed
    // numbers here and as changed ids in siblings().
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i) out.push_back(obj("lab" + std::to_string(i)).getComponent<engine::Text>()->text);
        return out;
    }
    bool locked(int i) { return obj("lock" + std::to_string(i)).activeSelf(); }
    // Counts the images in row `i` that hold the very sprite pointer the assets return for the
    // full star, so the result runs from 0 to 3.
    int litStars(int i) {
        engine::Sprite* gold = w().assets().sprite("ui_star_full");
        int n = 0;
        for (int k = 0; k < 3; ++k)
            if (obj("star" + std::to_string(i) + "_" + std::to_string(k)).getComponent<engine::Image>()->sprite == gold)
                ++n;
        return n;
    }

    std::unique_ptr<engine::ScenarioRunner> runner;
};

TEST_F(LevelMap, FreshInstallWithRemoteOrderPutsTheThirdButtonFirstUnlockedAndNumbered) {
    // Each entry names the scene index to put at that place: 2 brings slot2 to the front, then
    // come slot0 and slot1. Labels are the places counted from 1, so lab0 reads 2, lab1 reads 3
    // and lab2 reads 1.
    open(R"({"SetCode":"B","SetSequence":[2,0,1]})");
    EXPECT_EQ(siblings(), (std::vector<std::string>{"slot2", "slot0", "slot1"}));
    EXPECT_EQ(labels(), (std::vector<std::string>{"2", "3", "1"}));  // slot2 is shown first, labelled 1

    auto& store = w().store();
    EXPECT_EQ(store.getInt("WindowClean"), 1);
    // hasKey tells an absent key from a stored 0, which getInt alone would not show; the other two
    // levels must not be written at all.
    EXPECT_FALSE(store.hasKey("ToiletClean"));
    EXPECT_FALSE(store.hasKey("PoolClean"));
    EXPECT_FALSE(locked(2));
    EXPECT_TRUE(obj("stars2").activeSelf());
    EXPECT_EQ(obj("btn2").getComponent<engine::Image>()->sprite, w().assets().sprite("menu_level_unlocked"));
    EXPECT_EQ(litStars(2), 0);
    EXPECT_TRUE(locked(0));
    EXPECT_TRUE(locked(1));
    EXPECT_FALSE(obj("stars0").activeSelf());
    EXPECT_EQ(obj("btn0").getComponent<engine::Image>()->sprite, w().assets().sprite("menu_level_locked"));
    EXPECT_TRUE(menu_test::hasLogLine(runner->trace(), "info", "slot2__Maybe"));

    // The layout follows the new order: the first cell (top left) holds slot2.
    const auto pos = [&](const char* id) { return obj(id).getComponent<engine::RectTransform>()->anchoredPosition; };
    // x grows along the new sibling order while the two end cells share one y, so the three
    // buttons stand in a single row.
    EXPECT_LT(pos("slot2").x, pos("slot0").x);
    EXPECT_LT(pos("slot0").x, pos("slot1").x);
    EXPECT_FLOAT_EQ(pos("slot2").y, pos("slot1").y);
}

TEST_F(LevelMap, WithoutRemoteOrderTheBuiltInOrderHolds) {
    open("");
    EXPECT_EQ(siblings(), (std::vector<std::string>{"slot0", "slot1", "slot2"}));
    EXPECT_EQ(labels(), (std::vector<std::string>{"1", "2", "3"}));
    // With slot0 in front the first unlock falls on ToiletClean, where the order [2,0,1] gave it
    // to WindowClean.
    EXPECT_EQ(w().store().getInt("ToiletClean"), 1);
    EXPECT_TRUE(locked(1));
}

// One rejected order. `name` becomes the suffix of the test name, and `errorLine` must be the
// whole logged message, since hasLogLine compares for equality.
struct BadOrder {
    std::string name;
    std::string text;
    std::string errorLine;
};

class LevelMapBadOrder : public LevelMap, public ::testing::WithParamInterface<BadOrder> {};

// A, B and C are the texts the scene itself carries. Finding them unchanged, with no level key
// stored, shows that a rejected order stops the numbering and the first unlock as well as the
// move.
TEST_P(LevelMapBadOrder, LeavesTheSceneOrderAndLabelsAndUnlocksNothing) {
    open(GetParam().text);
    EXPECT_EQ(siblings(), (std::vector<std::string>{"slot0", "slot1", "slot2"}));
    EXPECT_EQ(labels(), (std::vector<std::string>{"A", "B", "C"}));
    for (const char* key : {"ToiletClean", "PoolClean", "WindowClean"}) EXPECT_FALSE(w().store().hasKey(key)) << key;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(locked(i)) << i;
    EXPECT_TRUE(menu_test::hasLogLine(runner->trace(), "error", GetParam().errorLine));
}

// With three buttons, two or four entries fail on length. [0,0,1] has the right length but repeats
// 0 and leaves out 2, and [0,1,3] names 3 where the highest index is 2; these two share one
// message.
INSTANTIATE_TEST_SUITE_P(
    Orders, LevelMapBadOrder,
    ::testing::Values(
        BadOrder{"TooShort", R"({"SetCode":"S","SetSequence":[1,0]})", UIObjectReorderer::kLengthError},
        BadOrder{"TooLong", R"({"SetCode":"L","SetSequence":[0,1,2,3]})", UIObjectReorderer::kLengthError},
        BadOrder{"Repeated", R"({"SetCode":"R","SetSequence":[0,0,1]})",
                 "UIObjectReorderer: the new order must name every UI object once (0 to 2); the map keeps "
                 "its scene order"},
        BadOrder{"OutOfRange", R"({"SetCode":"O","SetSequence":[0,1,3]})",
                 "UIObjectReorderer: the new order must name every UI object once (0 to 2); the map keeps "
                 "its scene order"}),
    [](const auto& info) { return info.param.name; });

TEST_F(LevelMap, AWrongLengthAlsoReportsBothCounts) {
    open(R"({"SetCode":"S","SetSequence":[1,0]})");
    // The counts are 3 buttons on the map and 2 entries in the order; this info line comes besides
    // the error that LevelMapBadOrder checks.
    EXPECT_TRUE(menu_test::hasLogLine(runner->trace(), "info", "UI Object 3____New Level2"));
}

struct StarCase {
    int grade;
    int lit;
};

class LevelMapStars : public LevelMap, public ::testing::WithParamInterface<StarCase> {};

// The grade is stored under the level's key with "star" appended. PoolClean is seeded with 1
// because the row of a locked level stays hidden whatever its grade.
TEST_P(LevelMapStars, AGradeLightsOneMoreStarThanItsValueUpToTheRow) {
    open("", json{{"PoolClean", 1}, {"PoolCleanstar", GetParam().grade}});
    EXPECT_FALSE(locked(1));
    EXPECT_TRUE(obj("stars1").activeSelf());
    EXPECT_EQ(litStars(1), GetParam().lit);
    EXPECT_EQ(litStars(2), 0);  // still locked: its row stays hidden and unlit
    EXPECT_FALSE(obj("stars2").activeSelf());
}

// Grade 1 lights 2 stars and grade 2 lights 3; grade 7 would give 8 but stops at the 3 stars of
// the row. Grades 0 and -1 light none, so the extra star starts at grade 1.
INSTANTIATE_TEST_SUITE_P(Grades, LevelMapStars,
                         ::testing::Values(StarCase{0, 0}, StarCase{1, 2}, StarCase{2, 3}, StarCase{7, 3},
                                           StarCase{-1, 0}),
                         [](const auto& info) {
                             // GoogleTest does not accept a minus sign in a parameter name, so -1
                             // becomes GradeMinus1.
                             return "Grade" + std::string(info.param.grade < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(info.param.grade));
                         });

TEST_F(LevelMap, OnlyAKeyOfExactlyOneUnlocks) {
    // PoolClean at 2 stays locked, so the test for unlocked is equality with 1 and not merely a
    // nonzero value.
    open("", json{{"PoolClean", 2}, {"WindowClean", 1}});
    EXPECT_TRUE(locked(1));
    EXPECT_FALSE(locked(2));
}

}  // namespace
