#include "toilet_level_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/engine_types.hpp"
#include "engine/log.hpp"
#include "game/flow/scene_control.hpp"
#include "game/game_types.hpp"
#include "game/levels/ToiletClean/toilet_clean_types.hpp"
#include "game/levels/ToiletClean/toilet_cleaning_manager.hpp"
#include "testing/shipped_assets.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;

namespace toilet_test {

namespace {
const fs::path kSource = SPOTLESS_SOURCE_DIR;
// Below the toilet and clear of the interface buttons; every tool fits there without touching a spot.
const engine::Vec3 kRest{0, -6.6f, 0};
}  // namespace

void registerAll() {
    engine::registerEngineTypes();
    registerGameTypes();
    registerToiletCleanTypes();
    engine::setLogToStderr(false);
}

const std::string& assetsRoot() {
    static const std::unique_ptr<testing_support::TempDir> dir =
        testing_support::shippedAssetsWithBuildList(R"({"scenes": ["ToiletClean"]})");
    static const std::string root = dir->str();
    return root;
}

engine::ScenarioOptions options() {
    engine::ScenarioOptions o;
    o.world.assetsRoot = assetsRoot();
    o.world.temporaryStore = true;
    o.startScene = "ToiletClean";
    return o;
}

engine::ScenarioScript walkthrough() {
    return engine::ScenarioScript::load((kSource / "assets/walkthroughs/ToiletClean.json").string());
}

engine::ScenarioScript script(const nlohmann::json& steps) {
    return engine::ScenarioScript::parse(nlohmann::json{{"steps", steps}}, "toilet.json");
}

ToiletRun::ToiletRun() : runner_((registerAll(), options())) {
    runner_.launch();
    // Let every component start before a test moves anything.
    runner_.stepFrames(1);
}

engine::GameObject& ToiletRun::object(const std::string& id) {
    engine::GameObject* o = world().findById(id);
    if (!o) throw std::runtime_error("no object " + id);
    return *o;
}

ToiletCleaningManager& ToiletRun::level() { return component<ToiletCleaningManager>("level"); }
SceneControl& ToiletRun::control() { return component<SceneControl>("ui"); }

void ToiletRun::touch(const std::string& tool, const std::string& end, const std::string& spot) {
    engine::Transform& t = object(tool).transform();
    const engine::Vec3 endAt = end.empty() ? t.position() : object(end).transform().position();
    const engine::Vec3 target = object(spot).transform().position();
    t.setPosition(t.position() + (target - endAt));
    frames(1);
}

void ToiletRun::lift(const std::string& tool) {
    object(tool).transform().setPosition(kRest);
    frames(1);
}

void ToiletRun::play(const nlohmann::json& steps) {
    const engine::ScenarioResult r = runner_.run(script(steps));
    ASSERT_TRUE(r.ok) << r.error;
}

int ToiletRun::plays(const std::string& source) const {
    int n = 0;
    for (const auto& e : runner_.trace())
        if (e.kind == "audio" && e.details.value("action", "") == "play" && e.details.value("object", "") == source) ++n;
    return n;
}

int ToiletRun::levelEvents(const std::string& action) const {
    int n = 0;
    for (const auto& e : runner_.trace())
        if (e.kind == "analytics" && e.details.value("event", "") == "GameData" && e.details["params"].is_array() &&
            !e.details["params"].empty() && e.details["params"].back() == action)
            ++n;
    return n;
}

int ToiletRun::logLines(const std::string& message) const {
    int n = 0;
    for (const auto& e : runner_.trace())
        if (e.kind == "log" && e.details.value("message", "") == message) ++n;
    return n;
}

void ToiletRun::finishLiquid() {
    for (const char* spot : {"liquidSpot1", "liquidSpot2", "liquidSpot3", "liquidSpot4"}) touch("liquid", "liquidTip", spot);
}

void ToiletRun::brushTo(int remaining) {
    // Alternating between two spots makes one new contact per touch.
    const char* spots[] = {"brushSpot1", "brushSpot2"};
    for (int i = 0; level().brushNo > remaining; ++i) touch("brush", "", spots[i % 2]);
    lift("brush");
}

}  // namespace toilet_test
