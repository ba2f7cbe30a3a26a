/*
 * Tests how DataHandler keeps the index of the next level under the store key "NextLvl", and how
 * it counts completed levels. Most cases build a one-object scene as JSON text, load it into a
 * world with a temporary store and step one frame, so that the handler's start has run before
 * anything is read. They then call the handler through the static DataHandler::Instance and
 * compare its answers with the store. Start itself corrects a stored index, so a case about start
 * writes "NextLvl" before loading, and a case about advancing writes it afterwards.
 */
#include "game/flow/data_handler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "session_fixture.hpp"
#include "testing/temp_dir.hpp"

using nlohmann::json;

namespace {

const std::vector<std::string> kList = {"Alpha", "Beta", "Gamma"};
// Answers yes to any name, so no entry is skipped and the result depends on the list and the index
// alone.
const DataHandler::SceneExists everyScene = [](const std::string&) { return true; };

// A scene named `name` holding one DataHandler with `list`.
std::string sceneWithHandler(const std::string& name, const std::vector<std::string>& list) {
    // nlohmann reads a brace list of string-keyed pairs as an object and other brace lists as
    // arrays. The extra braces around the object and around the component are what make "objects"
    // and "components" arrays of one.
    return json{{"name", name},
                {"objects", {{{"id", "data"}, {"components", {{{"type", "DataHandler"}, {"sceneName", list}}}}}}}}
        .dump();
}

// The world is a member, so it is built before SetUp registers the component types; the types have
// to be there by the time load() reads a scene that names them.
struct DataHandlerTest : ::testing::Test {
    void SetUp() override { session_test::registerAll(); }
    engine::World world{engine::WorldOptions{.temporaryStore = true}};
    void load(const std::string& name, const std::vector<std::string>& list = kList) {
        world.scenes().loadNowFromText(sceneWithHandler(name, list), name + ".json");
        world.step(1.0 / 60.0);  // start
    }
};

TEST_F(DataHandlerTest, FirstStartCreatesNextLvlAtZeroAndSurvivesSceneLoads) {
    // Shows that the key found after loading was created by the handler's start.
    ASSERT_FALSE(world.store().hasKey("NextLvl"));
    load("Alpha");
    ASSERT_NE(DataHandler::Instance.get(), nullptr);
    EXPECT_TRUE(world.store().hasKey("NextLvl"));
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(world.store().getInt("NextLvl", -1), 0);
    EXPECT_TRUE(DataHandler::Instance.get()->gameObject().survivesSceneLoads());
}

// An index in the store before the handler starts, and the one expected afterwards. With the three
// names of kList the valid indices are 0 to 2.
struct StoredNextCase {
    int stored;
    int expected;
};

class DataHandlerStoredNext : public DataHandlerTest, public ::testing::WithParamInterface<StoredNextCase> {};

TEST_P(DataHandlerStoredNext, StartKeepsAnIndexInsideTheListAndResetsOneOutside) {
    // Has to come before load(), because the range check under test runs in the handler's start.
    world.store().setInt("NextLvl", GetParam().stored);
    load("Alpha");
    EXPECT_EQ(world.store().getInt("NextLvl"), GetParam().expected);
}

// 2 is the last valid index and stays, 3 is the first one past the end and becomes 0, and -1
// covers the lower side.
INSTANTIATE_TEST_SUITE_P(Indices, DataHandlerStoredNext,
                         ::testing::Values(StoredNextCase{0, 0}, StoredNextCase{2, 2}, StoredNextCase{3, 0},
                                           StoredNextCase{40, 0}, StoredNextCase{-1, 0}),
                         [](const auto& info) { return "Stored" + std::to_string(info.index); });

struct AdvanceCase {
    int stored;
    std::string expectedScene;
    int expectedIndex;
};

class DataHandlerAdvance : public DataHandlerTest, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(DataHandlerAdvance, NextLevelAdvancesByOneAndWrapsAfterTheLastEntry) {
    load("Alpha");
    // Written after load(), so start cannot repair 7 or -4 first and AdvanceNextLevel meets them
    // itself.
    world.store().setInt("NextLvl", GetParam().stored);
    EXPECT_EQ(DataHandler::Instance.get()->AdvanceNextLevel(everyScene), GetParam().expectedScene);
    EXPECT_EQ(world.store().getInt("NextLvl"), GetParam().expectedIndex);
}

// From 2 the step wraps to Alpha at 0. An index outside the list restarts at the first entry: 7
// gives Alpha, not the Gamma that (7 + 1) % 3 = 2 would pick.
INSTANTIATE_TEST_SUITE_P(Indices, DataHandlerAdvance,
                         ::testing::Values(AdvanceCase{0, "Beta", 1}, AdvanceCase{1, "Gamma", 2},
                                           AdvanceCase{2, "Alpha", 0},
                                           // left outside the list by an update that shortened it
                                           AdvanceCase{7, "Alpha", 0}, AdvanceCase{-4, "Alpha", 0}),
                         [](const auto& info) { return "From" + std::to_string(info.index); });

// One list, the part of it that the build holds, and the result of a single advance from `stored`.
struct MissingCase {
    std::string name;
    std::vector<std::string> list;
    std::vector<std::string> built;
    int stored;
    std::string expectedScene;  // empty: no next level yet
    int expectedIndex;          // "NextLvl" afterwards
};

// googletest finds this overload by the argument's namespace and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class DataHandlerMissing : public DataHandlerTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(DataHandlerMissing, ScenesTheBuildLacksArePassedOverAndNeverNamed) {
    const MissingCase& c = GetParam();
    load("Alpha", c.list);
    world.store().setInt("NextLvl", c.stored);
    const auto built = [&](const std::string& s) {
        return std::find(c.built.begin(), c.built.end(), s) != c.built.end();
    };
    EXPECT_EQ(DataHandler::Instance.get()->AdvanceNextLevel(built), c.expectedScene);
    EXPECT_EQ(world.store().getInt("NextLvl"), c.expectedIndex);
}

// The search for a built scene stops at the end of the list: from C at 2, D and E are missing, so
// the answer is empty and the index stays 2 instead of wrapping to A. Wrapping happens when the
// stored index is already the last entry, and then goes on past missing scenes: from 2 with A
// missing it reaches B at 1.
INSTANTIATE_TEST_SUITE_P(
    Lists, DataHandlerMissing,
    ::testing::Values(
        // The shipped situation: the first three levels exist, the rest are still to come.
        MissingCase{"AfterTheLastBuiltLevel", {"A", "B", "C", "D", "E"}, {"A", "B", "C"}, 2, "", 2},
        MissingCase{"BeforeTheLastBuiltLevel", {"A", "B", "C", "D", "E"}, {"A", "B", "C"}, 1, "C", 2},
        // A gap in the middle (a remote order, an update) is stepped over.
        MissingCase{"AGapInTheMiddle", {"A", "B", "C", "D"}, {"A", "C", "D"}, 0, "C", 2},
        // The last entry wraps to the first as ever, and past a missing first one.
        MissingCase{"WrapFromTheLast", {"A", "B", "C"}, {"A", "B", "C"}, 2, "A", 0},
        MissingCase{"WrapPastAMissingFirst", {"A", "B", "C"}, {"B", "C"}, 2, "B", 1},
        // A stored index naming a scene that is not there.
        MissingCase{"StoredIndexOnAMissingScene", {"A", "B", "C"}, {"A", "C"}, 1, "C", 2},
        MissingCase{"NothingBuilt", {"A", "B"}, {}, 0, "", 0}),
    [](const auto& info) { return info.param.name; });

TEST(DataHandlerEmpty, AnEmptyListInABuildWithoutLevelsAdvancesNowhereAndStoresNothing) {
    // A scene that leaves the list empty gets the build's levels; this build has none.
    session_test::registerAll();
    testing_support::TempDir assets;
    // There is a scene but no "levels" entry, so the handler has nothing to fill its empty list
    // with.
    assets.write("build.json", R"({"scenes": ["Alpha"]})");
    engine::World world{engine::WorldOptions{.assetsRoot = assets.str(), .temporaryStore = true}};
    world.scenes().loadNowFromText(sceneWithHandler("Alpha", {}), "Alpha.json");
    world.step(1.0 / 60.0);
    ASSERT_TRUE(DataHandler::Instance.get()->sceneName.empty());
    world.store().setInt("NextLvl", 0);
    EXPECT_EQ(DataHandler::Instance.get()->AdvanceNextLevel(everyScene), "");
    EXPECT_EQ(world.store().getInt("NextLvl", -1), 0);
}

// LevelComplete counts when the scene's key is 1: it raises the key to 2 and adds one to
// "LevelNo". With the key already at 2, the third call changes neither.
TEST_F(DataHandlerTest, CompletingTwiceCountsTwiceAndTheKeyEndsAtTwoUntilTheSessionResetsIt) {
    load("Alpha");
    auto& store = world.store();
    store.setInt("Alpha", 1);
    DataHandler::Instance.get()->LevelComplete();
    EXPECT_EQ(store.getInt("Alpha"), 2);
    EXPECT_EQ(store.getInt("LevelNo"), 1);
    // The session sets the key back to 1 after each completion.
    store.setInt("Alpha", 1);
    DataHandler::Instance.get()->LevelComplete();
    EXPECT_EQ(store.getInt("LevelNo"), 2);
    // Without the reset the key stays above 1 and the completion is not counted again.
    DataHandler::Instance.get()->LevelComplete();
    EXPECT_EQ(store.getInt("LevelNo"), 2);
    EXPECT_EQ(store.getInt("Alpha"), 2);
}

TEST_F(DataHandlerTest, ALaterSceneWithItsOwnCopyKeepsTheFirstInstanceAndItsList) {
    load("Alpha");
    // The pointer stays usable across the next load because the handler's object survives scene
    // loads.
    DataHandler* first = DataHandler::Instance;
    load("Beta", {"Elsewhere"});
    world.step(1.0 / 60.0);  // the newcomer's destruction is deferred to the end of its frame
    EXPECT_EQ(DataHandler::Instance.get(), first);
    // The newcomer's list differs from kList, so a replaced or merged list would show here.
    EXPECT_EQ(first->sceneName, kList);
    int handlers = 0;
    for (auto* o : world.objects())
        if (o->getComponent<DataHandler>()) ++handlers;
    EXPECT_EQ(handlers, 1);
}

}  // namespace
