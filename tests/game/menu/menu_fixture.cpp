/*
 * Prepares the game for the menu tests and turns its trace into values they can compare. A test
 * calls registerAll() first, then builds a runner from options(), which points at a temporary
 * assets folder made once by assetsRoot() and hooks the remote values and the seeded store into
 * the launch. The canvas helpers turn an object's id into a world point to press. The remaining
 * functions filter trace entries by kind and keep their order.
 */
#include "menu_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "../flow/session_fixture.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"
#include "game/flow/level_list.hpp"
#include "game/flow/menu_types.hpp"
#include "monetization/remote/base_remote_config_service.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "testing/fixed_remote.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;
namespace rc = Monetization::Runtime::RemoteConfig;
using nlohmann::json;

namespace menu_test {

namespace {

const fs::path kSource = SPOTLESS_SOURCE_DIR;

using testing_support::FixedRemote;

// Integers are tested first because is_number() is true for them as well and would store them as
// floats. Anything that is not a number must be a string: a bool or null makes get<std::string>()
// throw.
void seed(engine::KeyValueStore& store, const json& values) {
    for (const auto& [key, v] : values.items()) {
        if (v.is_number_integer())
            store.setInt(key, v.get<int>());
        else if (v.is_number())
            store.setFloat(key, v.get<float>());
        else
            store.setString(key, v.get<std::string>());
    }
}

}  // namespace

void registerAll() {
    session_test::registerAll();  // flow and sound types, the fixture level's script
    registerMenuTypes();
}

const std::string& assetsRoot() {
    // Built on the first call and shared by all later ones in the process. The static pointer
    // keeps the folder's owner alive, so the returned path stays usable between tests.
    static const std::unique_ptr<testing_support::TempDir> dir = [] {
        auto d = std::make_unique<testing_support::TempDir>();
        const fs::path fixture = kSource / "tests/fixtures/menu";
        // The fixture's scenes, with the shipped levels as the game's levels (those it leaves out
        // are levels still to come).
        std::ifstream in(fixture / "build.json");
        nlohmann::json build = nlohmann::json::parse(in);
        // Replaces any levels the fixture's build.json holds; its scene list stays as written.
        build["levels"] = readLevelList(std::string(SPOTLESS_ASSETS_DIR));
        std::ofstream(d->path() / "build.json") << build.dump();
        fs::create_directory(d->path() / "scenes");
        // Links instead of copies, so the tests run on the current shipped scenes. create_symlink
        // throws when the name exists, so a fixture scene must not be called MainMenu, Selection
        // or Splash.
        for (const char* shipped : {"MainMenu", "Selection", "Splash"})
            fs::create_symlink(std::filesystem::path(SPOTLESS_ASSETS_DIR) / "scenes" / (std::string(shipped) + ".json"),
                               d->path() / "scenes" / (std::string(shipped) + ".json"));
        for (const auto& entry : fs::directory_iterator(fixture / "scenes"))
            fs::create_symlink(entry.path(), d->path() / "scenes" / entry.path().filename());
        // A shared folder that does not exist is left out, which avoids a dangling link.
        for (const char* shared : {"prefabs", "anim", "audio", "sprites", "Resources"}) {
            const fs::path from = std::filesystem::path(SPOTLESS_ASSETS_DIR) / shared;
            if (fs::exists(from)) fs::create_directory_symlink(from, d->path() / shared);
        }
        return d;
    }();
    static const std::string root = dir->str();
    return root;
}

engine::ScenarioOptions options(const std::string& startScene, std::map<std::string, std::string> remote, json store) {
    engine::ScenarioOptions o;
    o.world.assetsRoot = assetsRoot();
    o.world.temporaryStore = true;
    o.startScene = startScene;
    // Runs at each launch, relaunches included, so the remote values are copied into a new service
    // every time rather than moved out. The store is seeded at the first launch only; seeding
    // again would overwrite what the game saved, such as a Sound switched to 0. The flag sits
    // behind a shared_ptr because a lambda that is not mutable cannot change a captured bool, and
    // copies of the callback then share it.
    o.onLaunch = [remote = std::move(remote), store = std::move(store),
                  first = std::make_shared<bool>(true)](engine::World& w) {
        rc::RemoteConfigManager::UseService(std::make_unique<FixedRemote>(remote));
        if (*first) seed(w.store(), store);
        *first = false;
    };
    return o;
}

engine::ScenarioScript script(const json& steps, const std::string& file) {
    return engine::ScenarioScript::parse(json{{"steps", steps}}, file);
}

// Goes from canvas units to screen position for the current screen size, then through the camera
// at depth 10, and drops z. The result depends on the camera at the moment of the call.
engine::Vec2 canvasToWorld(engine::World& world, engine::Vec2 canvas) {
    const engine::Vec2 screen = world.ui().canvasToScreen(canvas, world.camera().screenSize());
    const engine::Vec3 p = world.camera().screenToWorld(screen, 10);
    return {p.x, p.y};
}

// Throws with the id in the message, so a misspelt id ends the test instead of pressing somewhere
// else.
engine::Vec2 canvasCentre(engine::World& world, const std::string& id) {
    engine::GameObject* o = world.findById(id);
    if (!o) throw std::runtime_error("no object " + id);
    auto* rt = o->getComponent<engine::RectTransform>();
    if (!rt) throw std::runtime_error(id + " has no RectTransform");
    return rt->canvasRect().center();
}

// Returns just the parameters of the GameData events; the play button, for example, yields
// ["Play"].
std::vector<json> gameDataEvents(const std::vector<engine::TraceEntry>& trace) {
    std::vector<json> out;
    for (const auto& e : trace)
        if (e.kind == "analytics" && e.details.value("event", "") == "GameData") out.push_back(e.details["params"]);
    return out;
}

// Joins format, action and, where present, placement: "Interstitial show Setting", or "Banner
// show" with no trailing space.
std::vector<std::string> adRequests(const std::vector<engine::TraceEntry>& trace) {
    std::vector<std::string> out;
    for (const auto& e : trace) {
        if (e.kind != "ad_request") continue;
        std::string s = e.details.value("format", "") + " " + e.details.value("action", "");
        if (e.details.contains("placement")) s += " " + e.details["placement"].get<std::string>();
        out.push_back(s);
    }
    return out;
}

// Level and message must both match in full; part of a message is not enough.
bool hasLogLine(const std::vector<engine::TraceEntry>& trace, const std::string& level, const std::string& message) {
    for (const auto& e : trace)
        if (e.kind == "log" && e.details.value("level", "") == level && e.details.value("message", "") == message)
            return true;
    return false;
}

// Repeated texts are kept, so two equal toasts give two entries.
std::vector<std::string> toasts(const std::vector<engine::TraceEntry>& trace) {
    std::vector<std::string> out;
    for (const auto& e : trace)
        if (e.kind == "toast") out.push_back(e.details.value("text", ""));
    return out;
}

}  // namespace menu_test
