/*
 * Builds a headless world around one fixture scene and reads back what happened in it. The
 * constructor registers types, launches the runner, declares the assets and only then loads the
 * scene; play and playFile feed it scripted steps, and the counting methods filter the runner's
 * trace.
 */
#include "tool_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/log.hpp"
#include "engine/motion/animation.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "testing/counting_component.hpp"

namespace tool_test {

// Runs for every SceneRun, so a registration added here must bear being repeated within one
// process.
void registerAll() {
    engine::registerEngineTypes();
    registerFlowTypes();
    registerToolTypes();
    registerCountingComponent();
    engine::setLogToStderr(false);
}

std::string fixturesDir() { return std::string(SPOTLESS_SOURCE_DIR) + "/tests/fixtures"; }

namespace {

// The fixed seed makes runs repeatable, and the temporary store keeps saved values out of other
// tests.
engine::ScenarioOptions optionsFor(uint64_t seed) {
    engine::ScenarioOptions o;
    o.world.seed = seed;
    o.world.assetsRoot = fixturesDir();
    o.world.temporaryStore = true;
    return o;
}

// The clips the fixture scenes name, declared rather than read from files.
void declareAssets(engine::World& w) {
    for (const char* clip : {"yes", "no", "scrub", "pop", "right", "wrong", "swip"})
        w.assets().declareAudioClip(clip, 0.5);
    // A press animation with a marker halfway and one at its end.
    auto clip = engine::AnimationClip::fromJson(
        nlohmann::json::parse(
            R"({"duration": 0.5, "curves": [{"property": "scale.x", "keys": [[0, 1], [0.25, 0.8], [0.5, 1]]}],
            "events": [{"time": 0.2, "method": "AudioPlay"}, {"time": 0.25, "method": "AnimationEvent"},
                       {"time": 0.5, "method": "AnimatoinEnd"}]})"),
        "ButtonPress");
    w.assets().addAnimationClip(*clip);
}

}  // namespace

SceneRun::SceneRun(const std::string& scene, const std::function<void(nlohmann::json&)>& edit, uint64_t seed)
    : runner_(optionsFor(seed)) {
    registerAll();
    runner_.launch();
    declareAssets(runner_.world());
    std::ifstream in(fixturesDir() + "/scenes/" + scene + ".json");
    // Throws because a constructor can't use gtest's ASSERT macros.
    if (!in) throw std::runtime_error("missing fixture scene " + scene);
    nlohmann::json doc = nlohmann::json::parse(in);
    // The default edit is an empty function, and calling one would throw.
    if (edit) edit(doc);
    runner_.world().scenes().loadNow(doc, "scenes/" + scene + ".json");
}

engine::GameObject& SceneRun::object(const std::string& id) {
    engine::GameObject* o = world().findById(id);
    // Returning a reference leaves no way to report a missing object but to throw.
    if (!o) throw std::runtime_error("no object " + id);
    return *o;
}

void SceneRun::play(const nlohmann::json& steps) {
    const engine::ScenarioResult r =
        runner_.run(engine::ScenarioScript::parse(nlohmann::json{{"steps", steps}}, "inline.json"));
    // A failed ASSERT returns from this method only; the calling test goes on with its next line.
    ASSERT_TRUE(r.ok) << r.error;
}

engine::ScenarioResult SceneRun::playFile(const std::string& name) {
    return runner_.run(engine::ScenarioScript::load(fixturesDir() + "/scenarios/" + name));
}

std::vector<engine::TraceEntry> SceneRun::ofKind(std::string_view kind) const {
    std::vector<engine::TraceEntry> out;
    // Entries are copied, so the result stays valid while the run steps on.
    for (auto& e : runner_.trace())
        if (e.kind == kind) out.push_back(e);
    return out;
}

int SceneRun::plays(const std::string& objectName) const {
    int n = 0;
    // Entries lacking a field read as an empty string and so don't match a named object.
    for (auto& e : ofKind("audio"))
        if (e.details.value("action", "") == "play" && e.details.value("object", "") == objectName) ++n;
    return n;
}

int SceneRun::logLines(const std::string& message) const {
    int n = 0;
    for (auto& e : ofKind("log"))
        if (e.details.value("message", "") == message) ++n;
    return n;
}

}  // namespace tool_test
