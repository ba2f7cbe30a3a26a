/*
 * Checks how a world looks up JSON records under the Resources folder of its assets root: what a
 * path resolves to, what is cached, and what is answered when a record is missing, malformed or
 * refused, or when the root does not exist. Failures are judged from two sides, the null answer
 * and the lines left in the world's trace. Tests that read the checked-in fixtures share the
 * fixture's world, while those that write files build their own over a temporary folder.
 */
#include "engine/scene/resources.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/world/world.hpp"
#include "testing/temp_dir.hpp"

using namespace engine;
using testing_support::TempDir;

namespace {

const std::string kFixtures = std::string(SPOTLESS_SOURCE_DIR) + "/tests/fixtures";

struct ResourcesTest : ::testing::Test {
    // Members are initialised before this body runs, so the world is built with stderr logging
    // still on and only the test itself runs silent.
    ResourcesTest() { setLogToStderr(false); }
    ~ResourcesTest() override { setLogToStderr(true); }
    World world{WorldOptions{.assetsRoot = kFixtures, .temporaryStore = true}};
    Resources& resources = world.resources();

    // Reads the trace, which receives the lines although stderr output is off. It keeps growing
    // within a test, which is why later checks expect totals such as 2 rather than 1.
    std::vector<std::string> errorLines() {
        std::vector<std::string> out;
        for (auto& e : world.trace().ofKind("log"))
            if (e.details.value("level", "") == "error") out.push_back(e.details.value("message", ""));
        return out;
    }
};

TEST_F(ResourcesTest, LoadsARecordByPathWithoutExtension) {
    const nlohmann::json* rec = resources.load("Configurations/SampleSettings");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->at("AppKey"), "sample-app-key");
    EXPECT_EQ(rec->at("Retries"), 3);
    EXPECT_EQ(rec->at("Delays")[1], 2.5);
    EXPECT_EQ(rec->at("Nested").at("Name"), "inner");
    const nlohmann::json* prefab = resources.load("Prefabs/Panel");
    ASSERT_NE(prefab, nullptr);
    EXPECT_EQ((*prefab)["objects"][0]["id"], "panel");
    EXPECT_TRUE(errorLines().empty());
    EXPECT_EQ(resources.root(), kFixtures + "/Resources");
}

TEST_F(ResourcesTest, MissingPathAnswersNullAndLogsOneLineNamingIt) {
    EXPECT_EQ(resources.load("Configurations/NoSuchRecord"), nullptr);
    auto lines = errorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Configurations/NoSuchRecord"), std::string::npos) << lines[0];
    // The extension is added by the loader: a path naming it is a different, missing resource.
    EXPECT_EQ(resources.load("Configurations/SampleSettings.json"), nullptr);
    EXPECT_EQ(errorLines().size(), 2u);
    EXPECT_FALSE(resources.exists("Configurations/NoSuchRecord"));
    EXPECT_TRUE(resources.exists("Configurations/SampleSettings"));
}

TEST_F(ResourcesTest, MalformedFileAnswersNullAndLogsFileAndPosition) {
    EXPECT_EQ(resources.load("Broken/Malformed"), nullptr);
    auto lines = errorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Broken/Malformed.json"), std::string::npos) << lines[0];
    // The stray comma sits on the third line.
    EXPECT_NE(lines[0].find("line 3"), std::string::npos) << lines[0];
    // A later load tries again (and fails again) rather than answering a cached null silently.
    EXPECT_EQ(resources.load("Broken/Malformed"), nullptr);
    EXPECT_EQ(errorLines().size(), 2u);
}

TEST_F(ResourcesTest, RepeatedLoadsAnswerTheCachedRecord) {
    TempDir assets;
    assets.write("Resources/Rec.json", R"({"v": 1})");
    World w{WorldOptions{.assetsRoot = assets.str(), .temporaryStore = true}};
    const nlohmann::json* first = w.resources().load("Rec");
    ASSERT_NE(first, nullptr);
    // Changing the file does not change what the running world sees...
    assets.write("Resources/Rec.json", R"({"v": 2})");
    // Comparing addresses, not contents, shows that the record was kept rather than parsed again
    // into a new one.
    EXPECT_EQ(w.resources().load("Rec"), first);
    EXPECT_EQ(w.resources().load("Rec")->at("v"), 1);
    // ...until the cache is cleared.
    w.resources().clearCache();
    const nlohmann::json* again = w.resources().load("Rec");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->at("v"), 2);
}

struct RefusedCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* path;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedPath : public ResourcesTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPath, AnswersNullWithOneLine) {
    // Files that a traversal would reach do exist, so only the check stands in the way.
    TempDir assets;
    assets.write("Resources/Inside.json", R"({"ok": true})");
    assets.write("secret.json", R"({"secret": true})");
    assets.write("Resources/Sub/x.json", R"({"x": true})");
    World w{WorldOptions{.assetsRoot = assets.str(), .temporaryStore = true}};
    const std::string path = GetParam().path;
    // The temporary folder's location is known only at run time, so the absolute case carries a
    // marker that is swapped for the real path. The .json ending is left out because the loader
    // adds it.
    const std::string absolute = (assets.path() / "secret").string();
    const std::string requested = path == "<absolute>" ? absolute : path;
    EXPECT_EQ(w.resources().load(requested), nullptr);
    size_t lines = 0;
    for (auto& e : w.trace().ofKind("log"))
        if (e.details.value("level", "") == "error") {
            ++lines;
            EXPECT_NE(e.details.value("message", "").find("refused"), std::string::npos);
        }
    // Counted before the calls below, so the one line belongs to the refused load alone.
    EXPECT_EQ(lines, 1u);
    EXPECT_FALSE(w.resources().exists(requested));
    // The folder itself still serves.
    EXPECT_NE(w.resources().load("Inside"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Resources, RefusedPath,
                         ::testing::Values(RefusedCase{"parent", "../secret"},
                                           RefusedCase{"nested_parent", "Sub/../../secret"},
                                           RefusedCase{"backslash_parent", "Sub\\..\\..\\secret"},
                                           RefusedCase{"absolute", "<absolute>"}, RefusedCase{"empty", ""},
                                           RefusedCase{"control_character", "Inside\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResourcesWithoutAssets, AnswersNullWithALine) {
    setLogToStderr(false);
    TempDir empty;
    World w{WorldOptions{.assetsRoot = (empty.path() / "missing").string(), .temporaryStore = true}};
    EXPECT_EQ(w.resources().load("Configurations/SDKConfiguration"), nullptr);
    // Takes in log lines of every level, so building a world over a missing root must not log
    // anything either.
    EXPECT_EQ(w.trace().count("log"), 1u);
    setLogToStderr(true);
}

}  // namespace
