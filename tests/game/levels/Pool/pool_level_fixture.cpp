#include "pool_level_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/log.hpp"
#include "engine/physics/physics.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/drag_control.hpp"
#include "game/flow/scene_control.hpp"
#include "game/game_types.hpp"
#include "game/levels/Pool/pool_manager.hpp"
#include "game/levels/Pool/pool_types.hpp"
#include "monetization/runtime_types.hpp"
#include "testing/shipped_assets.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;

namespace pool_test {

namespace {
const fs::path kSource = SPOTLESS_SOURCE_DIR;
const fs::path kWalkthrough = kSource / "assets/walkthroughs/PoolClean.json";
}  // namespace

void registerAll() {
    engine::registerEngineTypes();
    registerGameTypes();
    registerPoolTypes();
    Monetization::Runtime::registerRuntimeTypes();  // the level interface's app-open guard
    engine::setLogToStderr(false);
}

const std::string& assetsRoot() {
    static const std::unique_ptr<testing_support::TempDir> dir =
        testing_support::shippedAssetsWithBuildList(R"({"scenes": ["PoolClean"]})");
    static const std::string root = dir->str();
    return root;
}

engine::ScenarioOptions options(std::function<void(engine::World&)> onLaunch) {
    engine::ScenarioOptions o;
    o.onLaunch = std::move(onLaunch);
    o.world.assetsRoot = assetsRoot();
    o.world.temporaryStore = true;
    o.startScene = "PoolClean";
    return o;
}

engine::ScenarioScript walkthrough() { return engine::ScenarioScript::load(kWalkthrough.string()); }

PoolRun::PoolRun(std::function<void(engine::World&)> onLaunch)
    : runner_((registerAll(), options(std::move(onLaunch)))) {
    runner_.launch();
}

engine::GameObject& PoolRun::object(const std::string& id) {
    engine::GameObject* o = world().findById(id);
    if (!o) throw std::runtime_error("no object " + id);
    return *o;
}

PoolManager& PoolRun::level() { return component<PoolManager>("level"); }
SceneControl& PoolRun::control() { return component<SceneControl>("ui"); }

void PoolRun::playUntilStep(int n) {
    std::ifstream in(kWalkthrough);
    const nlohmann::json doc = nlohmann::json::parse(in);
    const std::string marker = "Step " + std::to_string(n) + ":";
    nlohmann::json steps = nlohmann::json::array();
    bool found = false;
    for (const auto& s : doc.at("steps")) {
        if (s.value("do", "") == "log" && s.value("message", "").rfind(marker, 0) == 0) {
            found = true;
            break;
        }
        steps.push_back(s);
    }
    ASSERT_TRUE(found) << "the walkthrough has no step starting with '" << marker << "'";
    play(steps);
}

void PoolRun::play(const nlohmann::json& steps) {
    const engine::ScenarioResult r =
        runner_.run(engine::ScenarioScript::parse(nlohmann::json{{"steps", steps}}, "pool.json"));
    ASSERT_TRUE(r.ok) << r.error;
}

void PoolRun::tap(const std::string& id) { play(nlohmann::json::array({{{"do", "tap"}, {"at", "@" + id}}})); }

bool PoolRun::colliderOn(const std::string& id) { return component<engine::BoxCollider>(id).enabled(); }
bool PoolRun::dragOn(const std::string& id) { return component<DragControl>(id).enabled(); }

std::vector<int64_t> PoolRun::vibrations() const {
    std::vector<int64_t> out;
    for (const auto& e : runner_.trace())
        if (e.kind == "vibrate") out.push_back(e.details["ms"].get<int64_t>());
    return out;
}

int PoolRun::logLines(const std::string& message) const {
    int n = 0;
    for (const auto& e : runner_.trace())
        if (e.kind == "log" && e.details.value("message", "") == message) ++n;
    return n;
}

}  // namespace pool_test
