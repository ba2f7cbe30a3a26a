/*
 * Writes small asset folders into a temporary directory and checks how worlds and scenario runs
 * treat awkward paths: scene names that climb out of the scenes folder, folders and FIFOs in place
 * of scene files, a data folder with a non-UTF-8 name, and a long streamed trace. Each test writes
 * its files first and builds the World or ScenarioRunner afterwards. Results are then read from
 * exceptions, from the in-memory trace or from the trace file on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "testing/temp_dir.hpp"

using namespace engine;
using testing_support::TempDir;

namespace {

// Stderr logging is switched off for the whole test because several cases provoke errors on
// purpose; the messages are read back from the world's trace instead. The destructor turns it on
// again for whatever test runs next.
struct InputPaths : ::testing::Test {
    InputPaths() { setLogToStderr(false); }
    ~InputPaths() override { setLogToStderr(true); }
    TempDir root;
    // Messages come back in trace order, so index 0 is the first error the world logged.
    std::vector<std::string> errorLines(World& w) {
        std::vector<std::string> out;
        for (auto& e : w.trace().ofKind("log"))
            if (e.details.value("level", "") == "error") out.push_back(e.details.value("message", ""));
        return out;
    }
};

TEST_F(InputPaths, BuildListSceneNamesStayInsideTheScenesFolder) {
    const std::string scene = R"({"name": "evil", "objects": [{"id": "x"}]})";
    // This folder lies beside assets, so "../../outside/evil" counted from assets/scenes really
    // reaches an existing, loadable file; a refusal can't be mistaken for a missing file.
    root.write("outside/evil.json", scene);
    root.write("assets/scenes/Good.json", R"({"name": "Good", "objects": []})");
    for (const std::string name :
         {"../../outside/evil", "/etc/passwd", "sub/../../../outside/evil", "..\\\\x", "bad\\nname"}) {
        // The name is pasted into JSON text unescaped, which is why the list above doubles its
        // backslashes: "bad\\nname" reaches the file as an escape and is parsed into a name with a
        // real line break.
        root.write("assets/build.json", "{\"scenes\": [\"Good\", \"" + name + "\"]}");
        World world{WorldOptions{.assetsRoot = (root / "assets").string(), .temporaryStore = true}};
        // One bad name empties the whole list; the valid "Good" before it is dropped too.
        EXPECT_EQ(world.scenes().sceneCount(), 0) << name;
        EXPECT_THROW(world.scenes().loadNow(1), SceneLoadError) << name;
        const auto lines = errorLines(world);
        ASSERT_FALSE(lines.empty()) << name;
        EXPECT_NE(lines[0].find("build.json: scenes[1]: scene name"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("must stay inside the scenes folder"), std::string::npos) << lines[0];
        EXPECT_EQ(world.findById("x"), nullptr);
    }
    root.write("assets/build.json", R"({"scenes": ["Good", "Levels/Good"]})");
    root.write("assets/scenes/Levels/Good.json", R"({"objects": []})");
    World world{WorldOptions{.assetsRoot = (root / "assets").string(), .temporaryStore = true}};
    EXPECT_EQ(world.scenes().sceneCount(), 2);
    world.scenes().loadNow("Levels/Good");
    EXPECT_EQ(world.scenes().activeSceneName(), "Levels/Good");
}

TEST_F(InputPaths, ASceneThatIsAFolderOrAFifoIsReportedAsExactlyThat) {
    root.write("build.json", R"({"scenes": ["Dir", "Pipe", "Gone"]})");
    // Also creates the scenes folder itself, which mkfifo on the next line needs.
    std::filesystem::create_directories(root / "scenes/Dir.json");
    ASSERT_EQ(mkfifo((root / "scenes/Pipe.json").c_str(), 0600), 0);
    World world{WorldOptions{.assetsRoot = root.str(), .temporaryStore = true}};
    struct Case {
        const char* scene;
        const char* message;
    } cases[] = {{"Dir", "scenes/Dir.json: is a folder, not a file"},
                 {"Pipe", "scenes/Pipe.json: is not a regular file but a FIFO, socket or device"},
                 {"Gone", "scenes/Gone.json: file not found"}};
    // Opening a FIFO for reading normally blocks until a writer appears, so a loader that opened
    // Pipe.json without looking at its type first could hang here instead of throwing.
    for (const auto& c : cases) {
        try {
            world.scenes().loadNow(c.scene);
            ADD_FAILURE() << c.scene << " loaded";
        } catch (const SceneLoadError& e) {
            // rfind with position 0 can match only at the start, so this is a prefix test and
            // leaves room for more text after the message.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// A data folder whose name is not UTF-8 (a Latin-1 byte): the traced run passes and the trace
// file shows the byte as U+FFFD.
TEST_F(InputPaths, ATracedRunOnANonUtf8DataFolderPasses) {
    root.write("build.json", R"({"scenes": ["Empty"]})");
    root.write("scenes/Empty.json", R"({"name": "Empty", "objects": []})");
    ScenarioOptions o;
    o.world.assetsRoot = root.str();
    // 0xE9 on its own opens a UTF-8 sequence that never continues, so the path isn't valid UTF-8.
    o.world.dataDir = (root / "caf\xe9").string();
    o.traceFile = (root / "trace.jsonl").string();
    ScenarioRunner runner(o);
    const auto r = runner.run(ScenarioScript::parseText(
        R"({"scene": "Empty", "steps": [{"do": "wait", "frames": 2}, {"do": "log", "message": "done"}]})",
        "walk.json"));
    EXPECT_TRUE(r.ok) << r.error;
    const std::string trace = TempDir::read(root / "trace.jsonl");
    // EF BF BD is U+FFFD in UTF-8. The runner is still alive here, so the lines must have reached
    // the file by the end of run().
    EXPECT_NE(trace.find("caf\xef\xbf\xbd"), std::string::npos);
    EXPECT_NE(trace.find("\"passed\""), std::string::npos);
}

// A streamed trace keeps only the newest entries in memory; the file has every line and the
// counts cover every entry, across a relaunch too.
TEST_F(InputPaths, AStreamedTraceKeepsMemoryBoundedAndTheFileWhole) {
    root.write("build.json", R"({"scenes": ["Empty"]})");
    root.write("scenes/Empty.json", R"({"name": "Empty", "objects": []})");
    ScenarioOptions o;
    o.world.assetsRoot = root.str();
    o.world.temporaryStore = true;
    o.traceFile = (root / "trace.jsonl").string();
    o.traceMemoryLimit = 20;
    json steps = json::array();
    for (int i = 0; i < 300; ++i) {
        steps.push_back({{"do", "log"}, {"message", "n" + std::to_string(i)}});
        // The relaunch follows n150, which puts 151 messages in the first launch and 149 in the
        // second.
        if (i == 150) steps.push_back({{"do", "relaunch"}});
    }
    ScenarioRunner runner(o);
    const auto r = runner.run(ScenarioScript::parse(json{{"scene", "Empty"}, {"steps", steps}}, "long.json"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.traceKinds.at("note"), 300u);
    EXPECT_EQ(runner.traceCount("note"), 300u);
    // Memory may overshoot the limit of 20, but not beyond twice that.
    EXPECT_LE(runner.trace().size(), 40u);
    EXPECT_EQ(runner.trace().back().kind, "scenario");
    const std::string file = TempDir::read(root / "trace.jsonl");
    EXPECT_NE(file.find("\"n0\""), std::string::npos);
    EXPECT_NE(file.find("\"n299\""), std::string::npos);
    // Each of the 300 log steps leaves a "step" line and a "note" line, which makes 600 before the
    // launch, scene and result lines.
    EXPECT_GE(std::count(file.begin(), file.end(), '\n'), 600);
}

}  // namespace
