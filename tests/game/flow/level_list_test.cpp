/*
 * Tests how readLevelList turns the "levels" entry of build.json into scene names, which entries
 * it refuses, and how DataHandler and LevelOrder use the result when a scene gives them no list of
 * their own. The reading cases write a build.json into a fresh temporary directory and pass its
 * path. The component cases create a world on such a directory, load a scene of one object and
 * step a frame before looking at the static Instance. Refusals arrive as a LevelListError, whose
 * message is compared by its beginning.
 */
#include "game/flow/level_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "game/flow/data_handler.hpp"
#include "game/flow/level_order.hpp"
#include "session_fixture.hpp"
#include "testing/temp_dir.hpp"

using nlohmann::json;
using testing_support::TempDir;

namespace {

// A fragment without the outer braces; buildList adds them together with the part that differs
// between cases.
const char* const kScenes = R"("scenes": ["Splash", "Menu", "Alpha", "Beta", "Gamma", "Extra"])";

// `levels` is pasted straight after the scene array, so it is either empty or starts with its own
// comma.
std::string buildList(const std::string& levels) { return std::string("{") + kScenes + levels + "}"; }

// ---- reading the list ------------------------------------------------------------------------------

TEST(LevelList, IsTheRunOfTheBuildListFromTheFirstLevelToTheLast) {
    struct Case {
        std::string levels;
        std::vector<std::string> expected;
    };
    // Both ends of a run are included, so Beta to Beta is one level, and "last" may be written
    // before "first". The array form is not checked against "scenes": Omega stays in the result.
    const Case cases[] = {
        {R"(, "levels": {"first": "Alpha", "last": "Gamma"})", {"Alpha", "Beta", "Gamma"}},
        {R"(, "levels": {"first": "Beta", "last": "Beta"})", {"Beta"}},
        {R"(, "levels": {"last": "Extra", "first": "Splash"})", {"Splash", "Menu", "Alpha", "Beta", "Gamma", "Extra"}},
        // Named one by one, levels the build does not carry included, in the order given.
        {R"(, "levels": ["Gamma", "Alpha", "Omega"])", {"Gamma", "Alpha", "Omega"}},
        // A build list without levels (tools, a test's own scenes) has none.
        {"", {}},
    };
    for (const Case& c : cases) {
        TempDir assets;
        assets.write("build.json", buildList(c.levels));
        EXPECT_EQ(readLevelList(assets.str()), c.expected) << c.levels;
    }
}

TEST(LevelList, RefusesALevelsEntryThatNamesNoRunOfTheBuildList) {
    struct Case {
        std::string levels;
        std::string why;
    };
    // Names are matched with their case, so 'alpha' is not Alpha. Array positions in the messages
    // count from 0, and a repeated level is reported at its second place, here levels[2].
    const Case cases[] = {
        {R"(, "levels": {"first": "Alpha", "last": "Omega"})", "build.json: levels: last scene 'Omega' is not in"},
        {R"(, "levels": {"first": "alpha", "last": "Gamma"})", "build.json: levels: first scene 'alpha' is not in"},
        {R"(, "levels": {"first": "Gamma", "last": "Alpha"})",
         "build.json: levels: the last scene 'Alpha' comes before the first 'Gamma'"},
        {R"(, "levels": {"first": "Alpha"})", "build.json: levels: expected {\"first\""},
        {R"(, "levels": "Alpha")", "build.json: levels: expected {\"first\""},
        {R"(, "levels": ["Alpha", 3])", "build.json: levels[1]: expected a scene name, got 3"},
        {R"(, "levels": ["Alpha", ""])", "build.json: levels[1]: expected a scene name"},
        {R"(, "levels": ["Alpha", "Beta", "Alpha"])", "build.json: levels[2]: level 'Alpha' is listed twice"},
        {R"(, "levels": {"first": 2, "last": "Gamma"})", "build.json: levels: expected {\"first\""},
    };
    for (const Case& c : cases) {
        TempDir assets;
        assets.write("build.json", buildList(c.levels));
        try {
            readLevelList(assets.str());
            // Reached when nothing was thrown; it records the failure and lets the remaining cases
            // run.
            ADD_FAILURE() << "accepted " << c.levels;
        } catch (const LevelListError& e) {
            // rfind with position 0 can match at the very start and nowhere else, so this is a
            // prefix test.
            EXPECT_EQ(std::string(e.what()).rfind(c.why, 0), 0u) << c.levels << " gave " << e.what();
        }
    }
    // A directory without build.json is an error, while a build.json without "levels" gives an
    // empty list.
    TempDir none;
    EXPECT_THROW(readLevelList(none.str()), LevelListError);
}

TEST(LevelList, TheShippedBuildHasEveryLevelSceneBetweenTheMapAndTheSample) {
    const std::vector<std::string> levels = readLevelList(std::string(SPOTLESS_SOURCE_DIR) + "/assets");
    // Has to stop the test here, since front() and back() on an empty vector are undefined.
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), "ToiletClean");
    EXPECT_EQ(levels.back(), "Letter");
    for (const char* outside : {"Splash", "MainMenu", "Selection", "Sample"})
        EXPECT_EQ(std::count(levels.begin(), levels.end(), outside), 0) << outside;
}

// ---- the lists that take it ------------------------------------------------------------------------

struct TakesTheLevels : ::testing::Test {
    void SetUp() override {
        session_test::registerAll();
        engine::setLogToStderr(false);
        // Written before load() creates the world that uses this directory as its assets root.
        assets.write("build.json", buildList(R"(, "levels": {"first": "Alpha", "last": "Gamma"})"));
    }
    void TearDown() override { engine::setLogToStderr(true); }
    // Loads a scene of one object with `components` into a world on the test's build list.
    engine::World& load(const json& components) {
        world =
            std::make_unique<engine::World>(engine::WorldOptions{.assetsRoot = assets.str(), .temporaryStore = true});
        world->scenes().loadNowFromText(
            json{{"name", "Menu"}, {"objects", {{{"id", "o"}, {"components", components}}}}}.dump(), "Menu.json");
        world->step(1.0 / 60.0);
        return *world;
    }
    // Declared before the world, so it is destroyed after it and the directory outlives the world
    // that uses it.
    TempDir assets;
    std::unique_ptr<engine::World> world;
};

TEST_F(TakesTheLevels, ADataHandlerLeftWithoutAListGetsTheBuildsLevelsAndOneWithAListKeepsIt) {
    load(json::array({{{"type", "DataHandler"}}}));
    ASSERT_NE(DataHandler::Instance.get(), nullptr);
    EXPECT_EQ(DataHandler::Instance.get()->sceneName, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    // Start left the index at 0, so one step gives the second entry.
    EXPECT_EQ(DataHandler::Instance.get()->AdvanceNextLevel(), "Beta");
    // The old world has to go first. load() assigns over the pointer, which would build the new
    // world while the old one and its handler still existed.
    world.reset();
    load(json::array({{{"type", "DataHandler"}, {"sceneName", {"Gamma", "Alpha"}}}}));
    EXPECT_EQ(DataHandler::Instance.get()->sceneName, (std::vector<std::string>{"Gamma", "Alpha"}));
}

TEST_F(TakesTheLevels, ALevelOrderLeftWithoutASequenceShowsTheLevelsAsListed) {
    load(json::array({{{"type", "LevelOrder"}, {"remoteKey", "Order"}}}));
    ASSERT_NE(LevelOrder::Instance.get(), nullptr);
    // The sequence holds positions in the level list, so three levels as listed are 0, 1, 2.
    EXPECT_EQ(LevelOrder::Instance.get()->sequence, (std::vector<int32_t>{0, 1, 2}));
    world.reset();
    load(json::array({{{"type", "LevelOrder"}, {"remoteKey", "Order"}, {"sequence", {2, 0, 1}}}}));
    EXPECT_EQ(LevelOrder::Instance.get()->sequence, (std::vector<int32_t>{2, 0, 1}));
}

}  // namespace
