#pragma once
// The scene manager: the build list, the active scene and scene switches.
//
// Build list: <assetsRoot>/build.json, {"scenes": ["Splash", "MainMenu", ...]}; a scene's build
// index is its place in that list and its file is <assetsRoot>/scenes/<name>.json.
//
// Switching (docs/scene-format.md has the details):
//   loadScene(name | index)       the switch happens in phase 8 of the current frame (or of the
//                                 next frame when requested between frames); the last request
//                                 of a frame wins.
//   loadSceneAsync(name | index)  phase 8 of the first frame reads and checks the file
//                                 (progress 0.9); phase 8 of a later frame, the first one that
//                                 finds allowSceneActivation true, switches (progress 1, isDone).
//   loadNow(name | index)         synchronous, outside a frame (app start-up, tests); throws
//                                 SceneLoadError.
// A switch creates the new objects dormant, unloads the previous scene's objects (objects that
// survive scene loads stay), runs awake/onEnable in scene order, records {"name", "index"} under
// kind "scene" in the trace, calls the sceneLoaded listeners and, for the first scene of a world,
// the after-first-scene-load process hooks; start follows on the next update pass. A failed load
// leaves the running scene as it was: requested loads log one error line, loadNow throws.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/scene_loader.hpp"

namespace engine {

class WorldCore;

struct SceneInfo {
    std::string name;
    int buildIndex = -1;  // -1: not in the build list (a scene loaded from a document)
};

// An asynchronous scene load. Progress: 0 when requested, 0.9 once the scene is read and
// checked, 1 when the switch is done.
class SceneLoadOperation {
public:
    // While false the prepared scene waits at 0.9; the switch happens in the first phase 8 that
    // finds it true.
    bool allowSceneActivation = true;

    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& sceneName() const { return scene_.name; }
    int buildIndex() const { return scene_.buildIndex; }
    // Called once when the operation is done (switched or failed); at once if it already is.
    void onCompleted(std::function<void(SceneLoadOperation&)> f);

private:
    friend class SceneManager;
    void finish(std::string error);
    SceneInfo scene_;
    float progress_ = 0;
    bool done_ = false;
    std::string error_;
    std::shared_ptr<const ScenePlan> plan_;
    int64_t preparedFrame_ = -1;
    std::vector<std::function<void(SceneLoadOperation&)>> completed_;
};
using AsyncSceneLoad = std::shared_ptr<SceneLoadOperation>;

// Listeners called after a new scene's objects are created and enabled, before they start.
class SceneLoadedListeners {
public:
    int add(std::function<void(const SceneInfo&)> f);
    void remove(int id);
    void clear() { list_.clear(); }
    size_t size() const { return list_.size(); }
    void call(const SceneInfo& s) const;

private:
    std::vector<std::pair<int, std::function<void(const SceneInfo&)>>> list_;
    int next_ = 1;
};

class SceneManager {
public:
    explicit SceneManager(WorldCore& world);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // ---- build list -------------------------------------------------------------------------
    int sceneCount() const;
    // The build list of an assets folder (<assetsRoot>/build.json) without a world; throws
    // SceneLoadError when it is missing or malformed.
    static std::vector<std::string> readBuildList(const std::string& assetsRoot);
    // "" when out of range.
    std::string sceneNameAt(int index) const;
    // -1 when the name is not in the build list.
    int buildIndexOf(std::string_view name) const;
    // Reads build.json again (the list is read on first use).
    void reloadBuildList();

    // ---- switching --------------------------------------------------------------------------
    void loadScene(std::string_view name);
    void loadScene(int index);
    AsyncSceneLoad loadSceneAsync(std::string_view name);
    AsyncSceneLoad loadSceneAsync(int index);
    void loadNow(std::string_view name);
    void loadNow(int index);
    // A scene given as JSON (tools, tests). `file` names it in messages; the scene's "name" (or
    // else the file's stem) becomes the active scene name.
    void loadNow(const json& scene, const std::string& file);
    void loadNowFromText(std::string_view text, const std::string& file);
    bool loadPending() const { return pending_.has_value() || !async_.empty(); }
    // Whether a scene's files are at hand (a platform that fetches them as needed, the browser
    // version); none: always. A requested scene whose files are not waits, requested, and is
    // asked about again each frame; the active scene plays on meanwhile.
    void setFilesReady(std::function<bool(const std::string& scene)> ready) { filesReady_ = std::move(ready); }

    // ---- state ------------------------------------------------------------------------------
    const std::string& activeSceneName() const { return active_.name; }
    int activeSceneIndex() const { return active_.buildIndex; }
    const SceneInfo& activeScene() const { return active_; }
    // Completed loads in this world.
    int loadCount() const { return loads_; }

    SceneLoadedListeners sceneLoaded;

    // Phase 8 of World::step: a requested switch, then the async loads.
    void processPending();

private:
    struct Request {
        SceneInfo scene;
    };
    const std::vector<std::string>& list() const;
    bool resolve(std::string_view name, SceneInfo& out, std::string& error) const;
    bool resolve(int index, SceneInfo& out, std::string& error) const;
    std::shared_ptr<const ScenePlan> prepare(const SceneInfo& s);
    void activate(const ScenePlan& plan, const SceneInfo& s);
    void loadRequested(const SceneInfo& s);
    AsyncSceneLoad startAsync(bool ok, SceneInfo s, std::string error);

    WorldCore& world_;
    mutable std::vector<std::string> list_;
    mutable bool listRead_ = false;
    SceneInfo active_;
    std::optional<Request> pending_;
    std::vector<AsyncSceneLoad> async_;
    std::function<bool(const std::string&)> filesReady_;
    bool beforeHooksRan_ = false;
    bool afterHooksRan_ = false;
    bool loading_ = false;
    int loads_ = 0;
};

}  // namespace engine
