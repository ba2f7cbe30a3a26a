/*
 * Switches the world from one scene to another, at once or on request. Names and indices are
 * checked against the build list, then prepare turns the scene file into a plan and activate
 * builds it in place of the old scene. loadScene and loadSceneAsync only note what is wanted;
 * processPending carries it out later, at most one switch per call, while loadNow does both steps
 * before it returns. A load that fails in prepare never reaches activate, so the active scene
 * stays. Requested loads log their errors, whereas loadNow throws them.
 */
#include "engine/scene/scene.hpp"

#include <algorithm>
#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/process.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world_core.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/scene_loader.hpp"

namespace engine {

// ---- async operation -----------------------------------------------------------------------

void SceneLoadOperation::onCompleted(std::function<void(SceneLoadOperation&)> f) {
    if (!f) return;
    // A listener added after the end is called at once, so callers need not care whether the load
    // has already finished or failed.
    if (done_)
        f(*this);
    else
        completed_.push_back(std::move(f));
}

// Ends the operation for good; an empty error means success. A load that fails after being
// prepared keeps its progress of 0.9, since only success sets it to 1.
void SceneLoadOperation::finish(std::string error) {
    done_ = true;
    error_ = std::move(error);
    if (error_.empty()) progress_ = 1;
    plan_.reset();
    // Taken out before the calls, so a listener may call onCompleted itself: done_ is already set,
    // and the new one runs at once instead of growing the list being walked.
    auto listeners = std::move(completed_);
    completed_.clear();
    for (auto& f : listeners) f(*this);
}

// ---- listeners -------------------------------------------------------------------------------

int SceneLoadedListeners::add(std::function<void(const SceneInfo&)> f) {
    // Ids count up and are not handed out again, so a late remove cannot hit a newer listener.
    list_.emplace_back(next_, std::move(f));
    return next_++;
}

void SceneLoadedListeners::remove(int id) {
    std::erase_if(list_, [id](auto& p) { return p.first == id; });
}

void SceneLoadedListeners::call(const SceneInfo& s) const {
    // A copy: listeners may add or remove listeners.
    auto copy = list_;
    // Because of the copy, a listener removed during this call is still called, and one added is
    // first called at the next load.
    for (auto& [id, f] : copy)
        if (f) f(s);
}

// ---- manager ---------------------------------------------------------------------------------

namespace {

// Clears a flag when the scope ends, exceptions included.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    // Sets false rather than the earlier value, so two guards on one flag must not nest. loadNow
    // checks loading_ before it gets to activate.
    ~FlagGuard() { flag = false; }
};

}  // namespace

SceneManager::SceneManager(WorldCore& world) : world_(world) {}
SceneManager::~SceneManager() = default;

// The order in the file gives the build indices: ["Menu", "Level"] makes Menu 0 and Level 1. The
// first bad entry throws, so a partial list is never returned.
std::vector<std::string> SceneManager::readBuildList(const std::string& assetsRoot) {
    std::vector<std::string> out;
    const json doc = readJsonFile(assetsRoot + "/build.json", "build.json");
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
        throw SceneLoadError("build.json: expected {\"scenes\": [\"Name\", ...]}");
    const json& scenes = doc["scenes"];
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (!scenes[i].is_string() || scenes[i].get<std::string>().empty())
            throw SceneLoadError("build.json: scenes[" + std::to_string(i) + "]: expected a scene name, got " +
                                 scenes[i].dump());
        const std::string name = scenes[i].get<std::string>();
        // The name becomes a file path (the scene, a screenshot): it may not leave its folder.
        if (!Resources::checkPath(name).empty())
            throw SceneLoadError("build.json: scenes[" + std::to_string(i) + "]: scene name " + scenes[i].dump() +
                                 " must stay inside the scenes folder (no \"..\", no absolute path, no control "
                                 "characters)");
        // Names must be unique, as buildIndexOf finds only the first match and loadNow(index) goes
        // back through the name.
        if (std::find(out.begin(), out.end(), name) != out.end())
            throw SceneLoadError("build.json: scenes[" + std::to_string(i) + "]: scene '" + name + "' is listed twice");
        out.push_back(name);
    }
    return out;
}

const std::vector<std::string>& SceneManager::list() const {
    if (listRead_) return list_;
    // Set before reading, so a failed read is remembered too: the list stays empty and the error
    // is logged once, until reloadBuildList asks again.
    listRead_ = true;
    list_.clear();
    try {
        list_ = readBuildList(world_.options().assetsRoot);
    } catch (const SceneLoadError& e) {
        list_.clear();
        logError(std::string("Build list unavailable: ") + e.what());
    }
    return list_;
}

void SceneManager::reloadBuildList() {
    listRead_ = false;
    list();
}

int SceneManager::sceneCount() const { return static_cast<int>(list().size()); }

std::string SceneManager::sceneNameAt(int index) const {
    const auto& l = list();
    // An index out of range gives an empty name, which readBuildList never lets into the list.
    if (index < 0 || index >= static_cast<int>(l.size())) return "";
    return l[index];
}

int SceneManager::buildIndexOf(std::string_view name) const {
    const auto& l = list();
    auto it = std::find(l.begin(), l.end(), name);
    return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

bool SceneManager::resolve(std::string_view name, SceneInfo& out, std::string& error) const {
    const int i = buildIndexOf(name);
    if (i < 0) {
        error = "Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build list";
        return false;
    }
    out = {std::string(name), i};
    return true;
}

bool SceneManager::resolve(int index, SceneInfo& out, std::string& error) const {
    const int n = sceneCount();
    if (index < 0 || index >= n) {
        error = "Scene with build index " + std::to_string(index) + " couldn't be loaded because the build list has " +
                std::to_string(n) + " scene" + (n == 1 ? "" : "s");
        return false;
    }
    out = {list()[index], index};
    return true;
}

std::shared_ptr<const ScenePlan> SceneManager::prepare(const SceneInfo& s) {
    // The flag is set before the hooks run, so a hook that itself loads a scene does not start
    // them again. loadNow with a JSON document shares the flag, as it does not pass through here.
    if (!beforeHooksRan_) {
        beforeHooksRan_ = true;
        ProcessRegistry::runBeforeFirstSceneLoad(world_.world());
    }
    const std::string file = "scenes/" + s.name + ".json";
    auto plan = SceneLoader::prepareScene(world_, readJsonFile(world_.options().assetsRoot + "/" + file, file), file);
    // A scene may leave its name out, but one that differs from the build list is refused;
    // otherwise active_ would carry another name than the file gives.
    if (!plan->name().empty() && plan->name() != s.name)
        throw SceneLoadError(file + ": field \"name\": the scene calls itself '" + plan->name() +
                             "' but is loaded as '" + s.name + "'");
    return plan;
}

// Builds the new scene and removes the old one inside the build, through the callback. If the
// build throws, active_ and loads_ keep their values and the guard still clears loading_.
void SceneManager::activate(const ScenePlan& plan, const SceneInfo& s) {
    FlagGuard guard(loading_);
    // Handles, not pointers: the previous scene's objects may have come and gone meanwhile.
    std::vector<ObjectRef> previous;
    for (GameObject* o : world_.objects())
        if (!o->transform().parent() && !o->survivesSceneLoads()) previous.push_back(o->ref());
    // The callback tests each old root again, because by then it may have been destroyed, given a
    // parent or marked to survive. The old roots were listed before the build, so the new scene's
    // objects are not among them.
    SceneLoader::build(world_, plan, nullptr, [&] {
        for (ObjectRef ref : previous)
            if (GameObject* o = world_.resolve(ref); o && !o->transform().parent() && !o->survivesSceneLoads())
                world_.destroyImmediate(o);
        // Before anything wakes: awake reads pixels (erase layers count their opaque cells), and
        // would otherwise decode them one after another.
        world_.service<AssetLibrary>().releaseUnusedPixels();
        world_.service<AssetLibrary>().decodeShownPixels();
    });
    // Set only after the build, so code running during it still sees the previous scene as active,
    // while sceneLoaded listeners see the new one.
    active_ = s;
    ++loads_;
    // What the scene just left behind no longer needs its pixels; what waking changed is shown.
    world_.service<AssetLibrary>().releaseUnusedPixels();
    world_.service<AssetLibrary>().decodeShownPixels();
    world_.trace().record("scene", {{"name", s.name}, {"index", s.buildIndex}});
    sceneLoaded.call(s);
    if (!afterHooksRan_) {
        afterHooksRan_ = true;
        ProcessRegistry::runAfterFirstSceneLoad(world_.world());
    }
}

void SceneManager::loadRequested(const SceneInfo& s) {
    try {
        auto plan = prepare(s);
        activate(*plan, s);
    } catch (const SceneLoadError& e) {
        logError("Scene '" + s.name + "' couldn't be loaded: " + e.what());
    }
}

void SceneManager::loadScene(std::string_view name) {
    SceneInfo s;
    std::string error;
    if (!resolve(name, s, error)) {
        logError(error);
        return;
    }
    // One slot only: a later request replaces an earlier one that has not been started. A request
    // that fails to resolve returns above and leaves the waiting one in place.
    pending_ = Request{std::move(s)};
}

void SceneManager::loadScene(int index) {
    SceneInfo s;
    std::string error;
    if (!resolve(index, s, error)) {
        logError(error);
        return;
    }
    pending_ = Request{std::move(s)};
}

// The result is never null. When the scene was not found, the operation comes back already
// finished with its error and is not queued, so onCompleted still reports it.
AsyncSceneLoad SceneManager::startAsync(bool ok, SceneInfo s, std::string error) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->scene_ = std::move(s);
    if (!ok) {
        logError(error);
        op->finish(std::move(error));
        return op;
    }
    async_.push_back(op);
    return op;
}

AsyncSceneLoad SceneManager::loadSceneAsync(std::string_view name) {
    // Filled in beforehand because resolve leaves it alone on failure; the failed operation then
    // still says which scene was asked for.
    SceneInfo s{std::string(name), -1};
    std::string error;
    const bool ok = resolve(name, s, error);
    return startAsync(ok, std::move(s), std::move(error));
}

AsyncSceneLoad SceneManager::loadSceneAsync(int index) {
    SceneInfo s{"", index};
    std::string error;
    const bool ok = resolve(index, s, error);
    return startAsync(ok, std::move(s), std::move(error));
}

void SceneManager::loadNow(std::string_view name) {
    SceneInfo s;
    std::string error;
    if (!resolve(name, s, error)) throw SceneLoadError(error);
    // Stops a load started from within another, for example from awake or a sceneLoaded listener,
    // before any file is read.
    if (loading_) throw SceneLoadError("Scene '" + s.name + "' couldn't be loaded: another scene is being loaded");
    auto plan = prepare(s);
    activate(*plan, s);
}

void SceneManager::loadNow(int index) {
    SceneInfo s;
    std::string error;
    if (!resolve(index, s, error)) throw SceneLoadError(error);
    loadNow(s.name);
}

void SceneManager::loadNow(const json& scene, const std::string& file) {
    if (loading_) throw SceneLoadError(file + ": couldn't be loaded: another scene is being loaded");
    if (!beforeHooksRan_) {
        beforeHooksRan_ = true;
        ProcessRegistry::runBeforeFirstSceneLoad(world_.world());
    }
    auto plan = SceneLoader::prepareScene(world_, scene, file);
    SceneInfo s;
    // A document without a name takes that of its file: "scenes/Intro.json" becomes "Intro". It
    // need not be in the build list, in which case buildIndex is -1.
    s.name = plan->name().empty() ? std::filesystem::path(file).stem().string() : plan->name();
    s.buildIndex = buildIndexOf(s.name);
    activate(*plan, s);
}

void SceneManager::loadNowFromText(std::string_view text, const std::string& file) {
    loadNow(parseJsonText(text, file), file);
}

// Runs the plain request first, then the async operations in the order they were asked for. Each
// of those needs at least two frames: prepared in frame 10, it can switch in frame 11 at the
// earliest. If a plain request switches in frame 11, it waits until 12.
void SceneManager::processPending() {
    if (!pending_ && async_.empty()) return;
    bool switched = false;
    // Without a filesReady_ callback every scene counts as ready. One that is not ready stays
    // queued and is asked about again on the next call.
    const auto ready = [this](const SceneInfo& s) { return !filesReady_ || filesReady_(s.name); };
    if (pending_ && ready(pending_->scene)) {
        // Requests made while this one loads (from awake, listeners) wait for the next frame.
        SceneInfo s = std::move(pending_->scene);
        pending_.reset();
        loadRequested(s);
        // Set even if the load failed, so a failed request also uses up this frame's switch.
        switched = true;
    }
    const int64_t frame = world_.time().frameCount;
    // Fixed before the loop: operations that hooks, awake or listeners add meanwhile wait for the
    // next call.
    const size_t n = async_.size();
    for (size_t i = 0; i < n; ++i) {
        // A copy of the shared pointer, not a reference: loading can append to async_ and move its
        // elements.
        AsyncSceneLoad op = async_[i];
        if (op->done_) continue;
        if (!op->plan_) {
            if (!ready(op->scene_)) continue;
            try {
                op->plan_ = prepare(op->scene_);
                // Stays here until activation, which the owner can hold back through
                // allowSceneActivation.
                op->progress_ = 0.9f;
                op->preparedFrame_ = frame;
            } catch (const SceneLoadError& e) {
                logError("Scene '" + op->scene_.name + "' couldn't be loaded: " + e.what());
                op->finish(e.what());
            }
        } else if (!switched && op->allowSceneActivation && op->preparedFrame_ < frame) {
            // One switch per frame; the plan stays alive until the switch is over.
            auto plan = op->plan_;
            switched = true;
            try {
                activate(*plan, op->scene_);
                op->finish("");
            } catch (const SceneLoadError& e) {
                logError("Scene '" + op->scene_.name + "' couldn't be loaded: " + e.what());
                op->finish(e.what());
            }
        }
    }
    // Finished operations leave only after the loop, so its indices stay right; callers holding
    // the pointer can still read the result.
    std::erase_if(async_, [](const AsyncSceneLoad& op) { return op->done_; });
}

}  // namespace engine
