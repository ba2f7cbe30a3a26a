/*
 * Builds what tests need to play fixture levels through the scenario runner: registered types and
 * steps, an assets folder, run options, scripts and trace filters. A test registers the types
 * first, then gives a runner the options and a script, and reads the resulting trace through the
 * filters. Both kinds of options share one assets folder, made on first use. In play, a tap and
 * the reward step both act on the scene's SceneControl, and its static gameStatus decides whether
 * a tap counts.
 */
#include "session_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <memory>

#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/configurations/ad_units_configuration.hpp"
#include "monetization/configurations/configuration_loader.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/utilities/delayed_action_manager.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;

// Taps made while gameStatus is set, or with no sceneControl linked, are dropped before the
// counter, so taps holds accepted taps only.
void TestLevelScript::onPointerDown() {
    if (SceneControl::gameStatus || !sceneControl) return;
    ++taps;
    if (completeDelay <= 0) {
        sceneControl->LevelComplete();
    } else {
        // Set before the delayed call so that a further tap during the wait stops at the guard
        // above. With completeDelay 2, a first tap makes taps 1 and schedules one LevelComplete; a
        // second tap while the flag is still set leaves taps at 1 and schedules nothing.
        SceneControl::gameStatus = true;
        sceneControl->invoke("LevelComplete", completeDelay);
    }
}

void FixtureBoot::start() { world().scenes().loadScene(next); }

namespace session_test {

namespace {

const fs::path kSource = SPOTLESS_SOURCE_DIR;

SceneControl* currentControl(engine::World& w) { return w.findObjectOfType<SceneControl>(); }

}  // namespace

void registerAll() {
    engine::registerEngineTypes();
    clients::sandbox::RegisterSandboxStep();
    registerFlowTypes();
    Monetization::Runtime::registerRuntimeTypes();  // the menu's privacy-options button
    auto& r = engine::TypeRegistry::instance();
    r.add<TestLevelScript>("TestLevelScript")
        .field("sceneControl", &TestLevelScript::sceneControl)
        .field("completeDelay", &TestLevelScript::completeDelay)
        .field("taps", &TestLevelScript::taps);
    r.add<FixtureBoot>("FixtureBoot").field("next", &FixtureBoot::next);

    // Earns a reward the way the ads facade delivers one: on the main thread, between frames.
    engine::ScenarioRunner::registerStep("reward", [](const engine::StepArgs& a) -> engine::StepFunction {
        a.allowOnly({"grant"});
        // The three choices listed here must match the branches below: the last else takes
        // whatever is neither Hint nor Skip, so a fourth choice without its own branch would grant
        // extra time.
        const std::string grant = a.choice("grant", {"Hint", "Skip", "TimeReview"});
        // Captures grant by copy, as the step function outlives this call. The control is looked
        // up when the step runs, so it belongs to the scene loaded by then.
        return [grant](engine::StepContext& ctx) {
            SceneControl* control = currentControl(ctx.world());
            if (!control) ctx.fail("no SceneControl in the scene");
            if (grant == "Hint")
                control->GrantHint();
            else if (grant == "Skip")
                control->GrantSkip();
            else
                control->GrantExtraTime();
            return engine::StepStatus::Done;
        };
    });
}

const std::string& assetsRoot() {
    // One folder for the whole test program: the fixture's build list and scenes, the game's
    // prefabs, clips and records linked in.
    static const std::unique_ptr<testing_support::TempDir> dir = [] {
        // Runs once, on the first call. If a copy or link throws, the static stays uninitialized
        // and the next call starts over with a new folder.
        auto d = std::make_unique<testing_support::TempDir>();
        const fs::path fixture = kSource / "tests/fixtures/session";
        fs::copy_file(fixture / "build.json", d->path() / "build.json");
        fs::create_directory_symlink(fixture / "scenes", d->path() / "scenes");
        for (const char* shared : {"prefabs", "anim", "audio", "sprites", "Resources"}) {
            const fs::path from = std::filesystem::path(SPOTLESS_ASSETS_DIR) / shared;
            // A shared folder that doesn't exist is skipped rather than linked, so its absence
            // doesn't stop the setup.
            if (fs::exists(from)) fs::create_directory_symlink(from, d->path() / shared);
        }
        return d;
    }();
    static const std::string root = dir->str();
    return root;
}

engine::ScenarioOptions options(const std::string& startScene) {
    engine::ScenarioOptions o;
    o.world.assetsRoot = assetsRoot();
    o.world.temporaryStore = true;
    o.startScene = startScene;
    return o;
}

engine::ScenarioOptions optionsWithAds(const std::string& startScene) {
    engine::ScenarioOptions o = options(startScene);
    o.onLaunch = [](engine::World& w) {
        // The clients' own defaults: both networks start and fill every request.
        auto hub = clients::sandbox::SandboxHub::Create(w, nlohmann::json::object());
        // Clients are bound before the ads manager is initialized further down; keep that order
        // when adding launch work.
        clients::BindClients(hub->Clients());
        // The runtime's frame loop without the rest of the runtime: dispatcher, then delayed actions.
        w.addFrameStartHook([](engine::World&) {
            Monetization::Runtime::Utilities::ThreadDispatcher::GetTickable().Tick();
            Monetization::Runtime::Utilities::DelayedActionManager::GetTickable().Tick();
        });
        namespace cfg = Monetization::Runtime::Configurations;
        // When no ad units configuration loads, the launch goes on without initializing the ads
        // manager.
        if (auto units = cfg::LoadConfiguration<cfg::AdUnitsConfiguration>())
            Monetization::Runtime::Ads::AdsManager::Initialize(*units);
    };
    return o;
}

engine::ScenarioScript script(const nlohmann::json& steps, const std::string& file) {
    // The double braces make an object with one key, so steps [{"do": "reward"}] is parsed as
    // {"steps": [{"do": "reward"}]}.
    return engine::ScenarioScript::parse(nlohmann::json{{"steps", steps}}, file);
}

engine::ScenarioScript walkthrough(const std::string& name) {
    return engine::ScenarioScript::load((kSource / "tests/fixtures/session/walkthroughs" / name).string());
}

std::vector<engine::TraceEntry> ofKind(const std::vector<engine::TraceEntry>& trace, std::string_view kind) {
    std::vector<engine::TraceEntry> out;
    for (const auto& e : trace)
        if (e.kind == kind) out.push_back(e);
    return out;
}

std::vector<nlohmann::json> storeWrites(const std::vector<engine::TraceEntry>& trace, std::string_view key) {
    std::vector<nlohmann::json> out;
    // The order of the tests matters: value() supplies "" for a missing ns or op, but key is read
    // with no default, so it is reached only for entries already known to be prefs writes.
    // Repeated values are kept: writes of 1, 1, 2 return all three.
    for (const auto& e : trace)
        if (e.kind == "store" && e.details.value("ns", "") == "prefs" && e.details.value("op", "") == "set" &&
            e.details["key"] == key)
            out.push_back(e.details["value"]);
    return out;
}

}  // namespace session_test
