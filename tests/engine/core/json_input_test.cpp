/*
 * Feeds malformed, oversized and too deeply nested JSON to the document parser, and then to the
 * callers built on it: scenes, scenario scripts, resource records and the build list. A refusal
 * has to carry the file name with the line and column of the fault, whether it arrives as an error
 * string, as an exception or as an error entry in the world's trace. The first tests call the
 * parser directly, the fixture tests go through a World, and the last one runs a directory of
 * external cases through the entry points and compares their answers with the parser's.
 */
#include "engine/core/json_input.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/scene.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/world.hpp"
#include "testing/temp_dir.hpp"

using namespace engine;
using testing_support::TempDir;

namespace {

// Builds levels copies of open, then inner, then as many copies of close, so nested(2, "[", "]")
// gives [[0]].
std::string nested(int levels, const std::string& open, const std::string& close, const std::string& inner = "0") {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += inner;
    for (int i = 0; i < levels; ++i) s += close;
    return s;
}

// Expects the parse to fail and returns the message. The echoed text is cut to 80 characters
// because some inputs run to thousands.
std::string parseError(const std::string& text) {
    std::string error;
    auto j = tryParseJsonDocument(text, "f.json", &error);
    EXPECT_FALSE(j.has_value()) << text.substr(0, 80);
    return error;
}

TEST(JsonInput, EveryKindOfFaultIsOneMessageWithFileAndPlace) {
    // Each level is the five characters {"a": so the 257th brace stands at column 256 * 5 + 1 =
    // 1281, which is the place expected below.
    const std::string deepObjects = [] {
        std::string s;
        for (int i = 0; i < 300; ++i) s += "{\"a\":";
        return s + "1" + std::string(300, '}');
    }();
    // message is only a prefix of the expected error. Entries that end in a colon and a space pin
    // the place but leave the wording to the parser. The NUL case passes an explicit length of 5,
    // since a plain literal would end at the NUL and parse as a valid [1].
    struct Case {
        std::string text, message;
    } cases[] = {
        {"{\"a\": 1,}", "f.json: line 1, column 9: "},
        {"{\n  \"wait\": 1e999\n}", "f.json: line 2, column 11: number overflow parsing '1e999'"},
        {"[1, -1e400]", "f.json: line 1, column 5: number overflow parsing '-1e400'"},
        {nested(257, "[", "]"), "f.json: line 1, column 257: nested deeper than 256 levels"},
        {"\n" + deepObjects, "f.json: line 2, column 1281: nested deeper than 256 levels"},
        {"\"\xff\"", "f.json: line 1, column 2: "},
        {"", "f.json: line 1, column 1: "},
        {std::string("[1]\0x", 5), "f.json: line 1, column 4: a NUL byte"},
    };
    for (const auto& c : cases) {
        const std::string e = parseError(c.text);
        EXPECT_EQ(e.substr(0, c.message.size()), c.message) << e;
        // The JSON library's own exception prefix must not leak into the message.
        EXPECT_EQ(e.find("[json.exception"), std::string::npos) << e;
        EXPECT_THROW(parseJsonDocument(c.text, "f.json"), JsonInputError);
    }
}

// 256 levels is the last accepted depth; the test above refuses 257.
TEST(JsonInput, AcceptsTheDeepestAllowedNestingAndBracketsInsideStrings) {
    EXPECT_TRUE(tryParseJsonDocument(nested(256, "[", "]"), "f.json").has_value());
    // Brackets and escaped quotes inside strings open no level.
    const std::string inString = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]";
    // The string holds 1000 brackets, one quote (its backslash is dropped in decoding) and 1000
    // braces, hence 2001 characters. A depth counter that looked inside strings, or took the
    // escaped quote for the end of one, would refuse it.
    const auto j = tryParseJsonDocument(inString, "f.json");
    ASSERT_TRUE(j.has_value());
    EXPECT_EQ((*j)[0].get<std::string>().size(), 2001u);
    // 1e308 is still a finite double, so the overflow check must let it through.
    EXPECT_EQ(parseJsonDocument("{\"n\": 1e308}", "f.json")["n"].get<double>(), 1e308);
}

// Fixture that silences stderr while errors are provoked on purpose. The destructor turns it back
// on even after a fatal assertion has left the test body early.
struct QuietWorld : ::testing::Test {
    QuietWorld() { setLogToStderr(false); }
    ~QuietWorld() override { setLogToStderr(true); }
    // Collects the messages of error-level log entries from the world's trace, in trace order.
    // Entries without a level are skipped.
    std::vector<std::string> errorLines(World& w) {
        std::vector<std::string> out;
        for (auto& e : w.trace().ofKind("log"))
            if (e.details.value("level", "") == "error") out.push_back(e.details.value("message", ""));
        return out;
    }
};

using JsonEntryPoints = QuietWorld;

TEST_F(JsonEntryPoints, ScenesRefuseDeepChildrenAndHugeNumbersNamingFileAndPlace) {
    World world{WorldOptions{.temporaryStore = true}};
    std::string deep = "{\"name\": \"Deep\", \"objects\": [";
    // Each child opens two levels, an object and its children array, so the limit is passed near
    // the 128th child, long before the 5000 are read.
    for (int i = 0; i < 5000; ++i) deep += "{\"name\": \"o\", \"children\": [";
    deep += "{\"name\": \"leaf\"}";
    for (int i = 0; i < 5000; ++i) deep += "]}";
    deep += "]}";
    try {
        world.scenes().loadNowFromText(deep, "scenes/Deep.json");
        FAIL() << "a 5000-level scene loaded";
    } catch (const SceneLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("scenes/Deep.json: line 1, column "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("nested deeper than 256 levels"), std::string::npos) << e.what();
    }
    try {
        world.scenes().loadNowFromText(
            "{\"name\": \"N\",\n \"objects\": [{\"name\": \"o\", \"position\": [1e999, 0]}]}", "scenes/Huge.json");
        FAIL() << "a scene with 1e999 loaded";
    } catch (const SceneLoadError& e) {
        EXPECT_EQ(std::string(e.what()), "scenes/Huge.json: line 2, column 41: number overflow parsing '1e999'");
    }
}

TEST_F(JsonEntryPoints, ScriptsRefuseHugeNumbersAsScriptErrors) {
    try {
        ScenarioScript::parseText("{\"steps\": [\n{\"do\": \"wait\", \"seconds\": 1e999}]}", "walk.json");
        FAIL() << "parsed";
    } catch (const ScenarioError& e) {
        EXPECT_EQ(std::string(e.what()), "walk.json: line 2, column 27: number overflow parsing '1e999'");
    }
    // Too much depth must also surface as ScenarioError and not as the parser's exception type.
    EXPECT_THROW(ScenarioScript::parseText(nested(400, "[", "]"), "walk.json"), ScenarioError);
}

// These callers do not throw: a bad record loads as nullptr, a bad build list gives zero scenes,
// and the trace gets one error line for each bad file.
TEST_F(JsonEntryPoints, RecordsAndBuildListAnswerNothingAndLogTheMessage) {
    TempDir assets;
    assets.write("Resources/Configurations/Links.json", "{\"StorePage\": 1e999}");
    assets.write("Resources/Deep.json", nested(1000, "{\"a\":", "}", "1"));
    assets.write("build.json", "{\"scenes\": " + nested(300, "[", "]") + "}");
    World world{WorldOptions{.assetsRoot = assets.str(), .temporaryStore = true}};
    EXPECT_EQ(world.resources().load("Configurations/Links"), nullptr);
    EXPECT_EQ(world.resources().load("Deep"), nullptr);
    EXPECT_EQ(world.scenes().sceneCount(), 0);
    // The order matters: the two records come first, in the order they were loaded, and build.json
    // last.
    const auto lines = errorLines(world);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "Resources: Resources/Configurations/Links.json: line 1, column 15: number overflow parsing '1e999'");
    EXPECT_EQ(lines[1], "Resources: Resources/Deep.json: line 1, column 1281: nested deeper than 256 levels");
    // The outer object is level 1 and its first bracket stands at column 12, so level 257 is the
    // 256th bracket, at column 12 + 255 = 267.
    EXPECT_NE(lines[2].find("build.json: line 1, column 267: nested deeper than 256 levels"), std::string::npos)
        << lines[2];
}

}  // namespace

namespace {

// The JSON Parsing Test Suite's cases (scripts/json-test-suite fetches them): every entry point
// accepts the y_ cases, refuses the n_ cases with one message naming the file and place, and
// answers one or the other for the i_ cases, never anything else.
TEST(JsonTestSuite, EveryEntryPointAcceptsTheValidCasesAndRefusesTheInvalidOnes) {
    // The cases live outside the test, so without the variable it is skipped and not failed.
    const char* dir = std::getenv("SPOTLESS_JSON_SUITE");
    if (!dir) GTEST_SKIP() << "SPOTLESS_JSON_SUITE is not set (scripts/json-test-suite sets it)";
    setLogToStderr(false);
    TempDir assets;
    World world{WorldOptions{.assetsRoot = assets.str(), .temporaryStore = true}};
    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::string text = TempDir::read(entry.path());
        // The first letter of the file name gives the expected verdict: y must parse, n must not,
        // and other kinds only have to get the same verdict from the callers compared below.
        const char kind = name[0];
        ++cases;
        std::string error;
        const bool parsed = tryParseJsonDocument(text, name, &error).has_value();
        if (kind == 'y') {
            EXPECT_TRUE(parsed) << name << ": " << error;
        } else if (kind == 'n') {
            EXPECT_FALSE(parsed) << name;
        }
        if (!parsed) {
            // rfind with position 0 can match only at the start, so this is a starts-with test.
            EXPECT_EQ(error.rfind(name + ": line ", 0), 0u) << error;
        }
        // The scene loader, the script parser and the records answer the same way.
        try {
            parseJsonText(text, "scenes/" + name);
            EXPECT_TRUE(parsed) << name;
        } catch (const SceneLoadError& e) {
            EXPECT_FALSE(parsed) << name;
            EXPECT_EQ(std::string(e.what()).rfind("scenes/" + name + ": line ", 0), 0u) << e.what();
        }
        // Success is not compared with parsed here, because valid JSON need not be a valid script.
        // For the same reason the error needs only the file name in front, not a line.
        try {
            ScenarioScript::parseText(text, name);
        } catch (const ScenarioError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(name + ": ", 0), 0u) << e.what();
        }
        assets.write("Resources/Suite/" + name, text);
        // Records are loaded without their extension, so the five characters of .json are cut off.
        const std::string path = "Suite/" + name.substr(0, name.size() - 5);
        EXPECT_EQ(world.resources().load(path) != nullptr, parsed) << name;
        // A valid document may still not be a scene, so both outcomes pass. Any other exception
        // type escapes the handler and fails the test.
        try {
            world.scenes().loadNowFromText(text, "scenes/" + name);
        } catch (const SceneLoadError&) {
        }
    }
    // Guards against an empty or wrong directory, where the loop would pass without checking
    // anything.
    EXPECT_GT(cases, 300);
    setLogToStderr(true);
}

}  // namespace
