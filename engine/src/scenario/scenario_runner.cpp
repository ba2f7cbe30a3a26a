// The runner: launches, steps the world and plays a script against it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/paths.hpp"
#include "engine/platform/store.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/world.hpp"
#include "scenario_internal.hpp"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

// ---- covers ---------------------------------------------------------------------------------------

namespace {

// Function-local statics are built on first use, so a cover registered from another file's static
// initializer finds the mutex and the map ready.
std::mutex& coversMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, ScenarioCover>& covers() {
    static std::map<std::string, ScenarioCover> c;
    return c;
}

// Copies the covers under the lock and returns the copy, so callers run the covers' own functions
// with the mutex free. Such a function may call setCover without deadlocking; the change shows in
// the next copy. The map sorts by name, which fixes the order in which covers are asked.
std::vector<ScenarioCover> coverList() {
    std::lock_guard lock(coversMutex());
    std::vector<ScenarioCover> out;
    for (const auto& [name, c] : covers()) out.push_back(c);
    return out;
}

// Looks through the registered covers whether they are up or not: a step that one of them lists as
// its own is played without dismissing covers first.
bool coverOwnsStep(const std::string& op) {
    for (const ScenarioCover& c : coverList())
        if (std::find(c.ownSteps.begin(), c.ownSteps.end(), op) != c.ownSteps.end()) return true;
    return false;
}

}  // namespace

// A cover without an up function removes the name, so the same call registers, replaces and
// unregisters.
void ScenarioRunner::setCover(std::string name, ScenarioCover cover) {
    if (name.empty()) throw std::invalid_argument("setCover needs a name");
    std::lock_guard lock(coversMutex());
    if (cover.up)
        covers()[std::move(name)] = std::move(cover);
    else
        covers().erase(name);
}

// Returns the first non-empty description in name order. An empty string means that nothing covers
// the game, which is also the answer while no world runs.
std::string ScenarioRunner::coverUp() {
    if (!world_) return {};
    for (const ScenarioCover& c : coverList()) {
        std::string what = c.up(*world_);
        if (!what.empty()) return what;
    }
    return {};
}

// ---- runner ---------------------------------------------------------------------------------------

ScenarioRunner::ScenarioRunner(ScenarioOptions options) : options_(std::move(options)) {
    // Written as a negated comparison so that NaN is refused along with zero and negatives; the
    // frame length is a divisor wherever seconds become frames.
    if (!(options_.frameSeconds > 0)) throw std::invalid_argument("frameSeconds must be positive");
    if (options_.world.temporaryStore && options_.world.dataDir.empty()) {
        // One folder for every launch of this run, so the next launch finds the store.
        std::string tmpl = (fs::path(throwAwayFolderBase()) / "spotless-scenario-XXXXXX").string();
        // mkdtemp fills in the X's in place and returns null on failure. dataDir_ then stays
        // empty, and playEarlierLaunches refuses to play earlier launches without it.
        if (char* made = mkdtemp(tmpl.data())) {
            dataDir_ = made;
            // Marks the folder for deletion in the destructor; a data folder given in the options
            // is left in place.
            ownsDataDir_ = true;
            // Still a throw-away store (no syncs, no folder lock), only in this folder.
            options_.world.dataDir = dataDir_;
        }
        // Without a folder each launch gets its own temporary store.
    } else {
        dataDir_ = options_.world.dataDir;
    }
}

ScenarioRunner::~ScenarioRunner() {
    // The world goes first, so its store is gone before the folder is deleted. The error_code
    // overload keeps a file system error from being thrown out of the destructor.
    endWorld();
    if (ownsDataDir_) {
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}

// Launches on first use, so frame, check and resolveWorld work without an explicit launch before
// them.
World& ScenarioRunner::world() {
    if (!world_) launch();
    return *world_;
}

// Counts the launch and builds its world. The trace's limit and file are set before the first
// record, so the launch entry reaches the file too. On a relaunch, endWorld must have run before
// this: assigning world_ would otherwise destroy the old trace before it was saved.
void ScenarioRunner::makeWorld() {
    world_ = std::make_unique<World>(options_.world);
    ++launches_;
    Trace& t = world_->trace();
    t.setMemoryLimit(options_.traceMemoryLimit);
    if (!options_.traceFile.empty()) {
        // The first launch starts the file afresh; the next ones continue it.
        if (!t.openFile(options_.traceFile, traceOpened_))
            throw ScenarioError(options_.traceFile + ": cannot open the trace file for writing");
        traceOpened_ = true;
    }
    json launch = {{"launch", launches_}, {"dataDir", dataDir_}};
    // Only the first launch entry tells how many earlier launches came before it; their own
    // entries stay in the nested runners' traces.
    if (launches_ == 1 && !options_.earlierLaunches.empty())
        launch["earlierLaunches"] = options_.earlierLaunches.size();
    t.record("launch", std::move(launch));
    // The new world has seen no finger yet, so a press left over from the last launch must not
    // count as held.
    pointerDown_ = false;
    // The hook runs before enterLaunch loads a scene or plays the way in, so what it sets up is
    // there for both.
    if (options_.onLaunch) options_.onLaunch(*world_);
}

// An empty start scene is no error: nothing is loaded and the world stays as it is.
void ScenarioRunner::loadStartScene() {
    if (startScene_.empty()) return;
    std::string error;
    if (!scenario_bridge::loadSceneNow(*world_, startScene_, error))
        throw ScenarioError("cannot load scene \"" + startScene_ + "\": " + error);
}

// Plays each earlier script in a nested runner over the same data folder, so what those launches
// store is there for the main one. launch calls this before makeWorld, so this runner has no world
// open on the folder meanwhile.
void ScenarioRunner::playEarlierLaunches() {
    if (earlierPlayed_) return;
    // Set before playing, so a failed earlier launch is not tried again by a later launch call.
    earlierPlayed_ = true;
    if (options_.earlierLaunches.empty()) return;
    if (dataDir_.empty()) throw ScenarioError("earlier launches need a data folder the run's launches share");
    for (size_t i = 0; i < options_.earlierLaunches.size(); ++i) {
        const ScenarioScript& script = options_.earlierLaunches[i];
        // Only the options listed here are passed on. The trace file and the earlier launches are
        // not, so a nested run neither writes into this run's file nor plays the earlier launches
        // again.
        ScenarioOptions o;
        o.world = options_.world;  // a throw-away store stays one: no syncs, the run's folder
        // With a folder given, the nested runner's constructor makes none and its destructor
        // deletes none.
        o.world.dataDir = dataDir_;
        o.frameSeconds = options_.frameSeconds;
        o.maxFrames = options_.maxFrames;
        o.traceMemoryLimit = 2000;  // nobody reads it but its own conditions
        o.onLaunch = options_.onEarlierLaunch;
        o.dismissCovers = options_.dismissCovers;
        o.coverTimeout = options_.coverTimeout;
        // Lives for one pass of the loop: its destructor ends its world before the next launch
        // opens the folder.
        ScenarioRunner earlier(std::move(o));
        const ScenarioResult r = earlier.run(script);
        if (!r.ok) throw ScenarioError("the earlier launch " + std::to_string(i + 1) + ": " + r.error);
    }
}

// Does nothing while a world is running, whatever scene is asked for. A start scene in the options
// wins over the script's; the choice is kept in startScene_, so a relaunch enters the same scene.
void ScenarioRunner::launch(const std::string& scene) {
    if (world_) return;
    startScene_ = !options_.startScene.empty() ? options_.startScene : scene;
    playEarlierLaunches();
    makeWorld();
    enterLaunch();
}

// Brings a new world to the start scene. launch and relaunch both end here, so a relaunch walks
// the way in again.
void ScenarioRunner::enterLaunch() {
    if (!options_.wayIn) {
        loadStartScene();
        return;
    }
    playWayIn();
    // A way in that ends on the start scene is there already: loading it again would be a visit
    // the player never made.
    if (scenario_bridge::activeSceneName(*world_) != startScene_) loadStartScene();
}

// The way in goes through playStep like the script's own steps, but is traced as "way_in" and not
// counted in stepsDone_. A failure is thrown on: run catches it around launch or, after a
// relaunch, around the step that relaunched.
void ScenarioRunner::playWayIn() {
    const ScenarioScript& s = *options_.wayIn;
    if (!s.scene.empty()) {
        std::string error;
        if (!scenario_bridge::loadSceneNow(*world_, s.scene, error))
            throw ScenarioError("the way in (" + s.file + "): cannot load scene \"" + s.scene + "\": " + error);
    }
    for (size_t i = 0; i < s.steps.size(); ++i) {
        const ScenarioStep& step = s.steps[i];
        StepArgs args(step.json, s.file, i);
        try {
            // The step's name and its other fields are traced apart: {"do": "wait", "seconds": 2}
            // gives do "wait" and args {"seconds": 2}.
            json rest = json::object();
            for (auto it = step.json.begin(); it != step.json.end(); ++it)
                if (it.key() != "do") rest[it.key()] = it.value();
            world_->trace().record("way_in", {{"index", i}, {"do", step.op}, {"args", std::move(rest)}});
            playStep({&s, i, true});
        } catch (const std::exception& e) {
            const std::string m = e.what();
            // rfind from position 0 is a prefix test: a message that already starts with the
            // file's name keeps its own place, others get this step's.
            throw ScenarioError("the way in: " + (m.rfind(s.file + ":", 0) == 0 ? m : args.where() + ": " + m));
        }
    }
}

// Saves the world's trace in the runner before the world goes, so conditions and counts span
// launches. Entries are trimmed from the front to the memory limit: with a limit of 3, entries 1
// to 5 leave 3, 4 and 5. A limit of 0 trims nothing, and the counts by kind stay whole either way.
void ScenarioRunner::endWorld() {
    if (!world_) return;
    const auto& entries = world_->trace().entries();
    history_.insert(history_.end(), entries.begin(), entries.end());
    while (options_.traceMemoryLimit && history_.size() > options_.traceMemoryLimit) history_.pop_front();
    for (const auto& [kind, n] : world_->trace().kindCounts()) historyCounts_[kind] += n;
    world_->trace().closeFile();
    world_.reset();
}

void ScenarioRunner::relaunch() {
    if (!world_) {
        launch();
        return;
    }
    // Recorded in the old world's trace, before endWorld saves it. The number is that of the
    // coming launch: launches_ is still 1 at the first relaunch, so the entry says 2.
    world_->trace().record("relaunch", {{"launch", launches_ + 1}});
    endWorld();
    makeWorld();
    enterLaunch();
}

// Gives the world point a pointer should touch. A target without an id is a point already. A
// missing or inactive object throws, since a player could not touch it. For a RectTransform the
// centre of its canvas rect is converted, because pointers are fed in world points.
Vec2 ScenarioRunner::resolveWorld(const ScenarioTarget& at) {
    if (at.id.empty()) return at.point;
    World& w = world();
    GameObject* o = w.findById(at.id);
    if (!o) throw ScenarioError("no object with id \"" + at.id + "\"");
    if (!o->activeInHierarchy()) throw ScenarioError("object @" + at.id + " is not active");
    if (auto* rt = o->getComponent<RectTransform>())
        return scenario_bridge::canvasToWorld(w, rt->canvasRect().center());
    return o->transform().position().xy();
}

// Sends the stored finger state to the world, if there is one. The callers below change the state
// first, so pointerDown_ and pointerWorld_ hold what was last fed; dismissCover relies on them to
// lift the finger where it was.
void ScenarioRunner::feedPointer() {
    if (world_) scenario_bridge::feedPointer(*world_, pointerDown_, pointerWorld_);
}

void ScenarioRunner::pointerDownAt(Vec2 p) {
    pointerDown_ = true;
    pointerWorld_ = p;
    feedPointer();
}
// Leaves pointerDown_ as it is, so a move without a press feeds a finger that is up.
void ScenarioRunner::pointerMoveTo(Vec2 p) {
    pointerWorld_ = p;
    feedPointer();
}
void ScenarioRunner::pointerUpAt(Vec2 p) {
    pointerDown_ = false;
    pointerWorld_ = p;
    feedPointer();
}
// The target is resolved before the state changes, so a missing object throws and leaves the
// finger as it was.
void ScenarioRunner::pointerDown(const ScenarioTarget& at) { pointerDownAt(resolveWorld(at)); }
void ScenarioRunner::pointerMove(const ScenarioTarget& at) { pointerMoveTo(resolveWorld(at)); }
void ScenarioRunner::pointerUp(const ScenarioTarget& at) { pointerUpAt(resolveWorld(at)); }

// Judges the condition at this moment, with no frame stepped. What cannot be found gives false,
// not an exception: waitUntil can go on asking until an object appears, while expect fails at once
// with the text from actual.
bool ScenarioRunner::check(const ScenarioCondition& c, std::string* actual) {
    // Descriptions are only built when asked for: waitUntil checks every frame.
    World& w = world();
    switch (c.kind) {
        case ScenarioCondition::Kind::Active:
        case ScenarioCondition::Kind::Inactive: {
            GameObject* o = w.findById(c.id);
            // Kept for the whole run, across relaunches too, so an object seen once and destroyed
            // later can still satisfy "inactive".
            if (o) seenIds_.insert(c.id);
            if (!o && !seenIds_.count(c.id)) {
                // Never seen: a typo must not pass as "inactive".
                if (actual) *actual = "@" + c.id + " does not exist (no object had this id during the run)";
                return false;
            }
            // A destroyed object counts as inactive.
            const bool active = o && o->activeInHierarchy();
            if (actual)
                *actual = !o ? "@" + c.id + " does not exist" : "@" + c.id + (active ? " is active" : " is inactive");
            // One comparison serves both kinds: for an inactive object, active is false, which
            // equals the right side for Inactive and differs from it for Active.
            return active == (c.kind == ScenarioCondition::Kind::Active);
        }
        case ScenarioCondition::Kind::Field: {
            GameObject* o = w.findById(c.id);
            if (!o) {
                if (actual) *actual = "@" + c.id + " does not exist";
                return false;
            }
            Component* comp = o->getComponent(c.type);
            if (!comp) {
                if (actual) *actual = "@" + c.id + " has no " + c.type + " component";
                return false;
            }
            // The component's own type information comes first; the registry's entry for the name
            // stands in when it has none.
            const TypeInfo* ti = comp->typeInfo() ? comp->typeInfo() : TypeRegistry::instance().find(c.type);
            const FieldInfo* f = ti ? ti->findField(c.field) : nullptr;
            // write is what turns the field into JSON for the comparison, so a field without it is
            // reported like a missing one.
            if (!f || !f->write) {
                if (actual) *actual = c.type + " has no field \"" + c.field + "\"";
                return false;
            }
            const json v = f->write(*comp);
            if (actual) *actual = "@" + c.id + ":" + c.type + "." + c.field + " is " + v.dump();
            return scenarioValuesEqual(v, c.equals);
        }
        case ScenarioCondition::Kind::Scene: {
            const std::string& now = w.scenes().activeSceneName();
            if (actual) *actual = "the active scene is \"" + now + "\"";
            return now == c.name;
        }
        case ScenarioCondition::Kind::Store: {
            KeyValueStore& s = w.store();
            // A missing key fails whatever value is expected, so what a getter returns for an
            // absent key cannot meet the condition.
            if (!s.hasKey(c.name)) {
                if (actual) *actual = "the store has no key \"" + c.name + "\"";
                return false;
            }
            json v;
            // The expected value picks the getter: "3" reads a string, 3 an integer, 3.5 a float.
            // Anything else goes to the float getter too.
            if (c.equals.is_string())
                v = s.getString(c.name);
            else if (c.equals.is_number_integer())
                v = s.getInt(c.name);
            else
                v = s.getFloat(c.name);
            if (actual) *actual = "store \"" + c.name + "\" is " + v.dump();
            return scenarioValuesEqual(v, c.equals);
        }
        case ScenarioCondition::Kind::Trace: {
            int64_t n = 0;
            // Counts over the finished launches and the running one. An empty "with" accepts any
            // details; history_ holds only what the memory limit left.
            auto look = [&](const TraceEntry& e) {
                if (e.kind == c.name && (c.with.empty() || c.matches(e.details))) ++n;
            };
            for (const auto& e : history_) look(e);
            w.trace().visit(look);
            if (actual) *actual = std::to_string(n) + " matching entr" + (n == 1 ? "y" : "ies") + " so far";
            // Without exactly, count is a minimum: three matches satisfy a count of 2, but fail it
            // when exactly is set.
            return c.exactly ? n == c.count : n >= c.count;
        }
    }
    return false;
}

namespace {
// Objects match as subsets, level by level: wanted {"do": "tap"} matches {"index": 3, "do":
// "tap"}, as extra keys are ignored. An object whose only key is "$contains" asks for a substring
// instead, so {"$contains": "tar"} matches "start". Other values, arrays included, go whole to
// scenarioValuesEqual.
bool fieldMatches(const json& actual, const json& wanted) {
    if (wanted.is_object() && wanted.size() == 1 && wanted.contains("$contains")) {
        if (!actual.is_string() || !wanted["$contains"].is_string()) return false;
        return actual.get<std::string>().find(wanted["$contains"].get<std::string>()) != std::string::npos;
    }
    if (wanted.is_object()) {
        if (!actual.is_object()) return false;
        for (auto it = wanted.begin(); it != wanted.end(); ++it)
            if (!actual.contains(it.key()) || !fieldMatches(actual[it.key()], it.value())) return false;
        return true;
    }
    return scenarioValuesEqual(actual, wanted);
}
}  // namespace

bool ScenarioCondition::matches(const json& entryFields) const { return fieldMatches(entryFields, with); }

// Steps, waits and cover dismissals all advance the world through here, so the limit counts them
// together. It is tested before stepping: with maxFrames 100 the 100th frame still runs and the
// next call throws; 0 or less means no limit. gameTime_ adds the world's own deltaTime, read after
// the step, not frameSeconds.
void ScenarioRunner::frame() {
    if (options_.maxFrames > 0 && frames_ >= options_.maxFrames)
        throw ScenarioError("the run passed its limit of " + std::to_string(options_.maxFrames) + " frames");
    World& w = world();
    w.step(options_.frameSeconds);
    ++frames_;
    gameTime_ += w.time().deltaTime;
}

void ScenarioRunner::stepFrames(int64_t n) {
    // Makes sure a world exists even when n is 0.
    world();
    for (int64_t i = 0; i < n; ++i) frame();
}

void ScenarioRunner::stepSeconds(double seconds) {
    // Rounds to the nearest whole frame: with frames of 0.25 s, 0.9 s makes 3.6 and so 4 frames,
    // 0.1 s makes none. Negative seconds step nothing.
    stepFrames(std::max<int64_t>(0, std::llround(seconds / options_.frameSeconds)));
}

// Plays the script up to its first failure and reports it in the result instead of throwing. ok_
// is not reset here, so after a failure a further call plays no steps. The world stays up
// afterwards, so the caller can still look at it and its trace.
ScenarioResult ScenarioRunner::run(const ScenarioScript& script) {
    try {
        launch(script.scene);
    } catch (const std::exception& e) {
        ok_ = false;
        error_ = script.file + ": " + e.what();
        // A launch can fail before its world is made, for instance in an earlier launch, and then
        // there is no trace to write to.
        if (world_) world_->trace().record("scenario", {{"result", "failed"}, {"error", error_}});
        return summary();
    }
    for (size_t i = 0; i < script.steps.size() && ok_; ++i) {
        const ScenarioStep& step = script.steps[i];
        StepArgs args(step.json, script.file, i);
        try {
            json rest = json::object();
            for (auto it = step.json.begin(); it != step.json.end(); ++it)
                if (it.key() != "do") rest[it.key()] = it.value();
            // Recorded before the step plays, so the entry precedes what the step causes and is
            // there for a failing step too.
            world_->trace().record("step", {{"index", i}, {"do", step.op}, {"args", std::move(rest)}});
            playStep({&script, i, false});
            // Reached only when the step finished: if the first run fails at index 2, stepsDone_
            // is 2.
            ++stepsDone_;
        } catch (const ScenarioError& e) {
            ok_ = false;
            const std::string m = e.what();
            // Runner-level errors (a missing object, a failed load) get the step's place added.
            error_ = m.rfind(script.file + ":", 0) == 0 ? m : args.where() + ": " + m;
        } catch (const std::exception& e) {
            ok_ = false;
            error_ = args.where() + ": " + e.what();
        }
    }
    // If a relaunch step ended the old world and building the new one threw, no world is left to
    // record in.
    if (world_)
        world_->trace().record("scenario", ok_ ? json{{"result", "passed"}, {"steps", stepsDone_}}
                                               : json{{"result", "failed"}, {"steps", stepsDone_}, {"error", error_}});
    return summary();
}

// Asks the step's function, then steps one frame, until the answer is Done; a step that is done at
// once takes no frame. Covers are looked for before each call, so one that opens in the middle of
// a step is closed before the step goes on.
void ScenarioRunner::playStep(const StepPlace& at) {
    const ScenarioStep& step = at.script->steps[at.index];
    StepArgs args(step.json, at.script->file, at.index);
    const bool playerActs =
        options_.dismissCovers && !coverOwnsStep(step.op) && !stepTraits(step.op).looksThroughCovers;
    // Built afresh for each play, because the function carries its own progress, such as the phase
    // of a tap.
    StepFunction fn = buildStep(step.json, at.script->file, at.index);
    StepContext ctx(*this, args);
    while (true) {
        if (playerActs) {
            const std::string what = coverUp();
            if (!what.empty()) {
                // A gesture the cover broke off is done again from its start; any other step goes
                // on where it was, its waits not counting the frames under the cover.
                const bool broken = pointerDown_;
                // broken has to be read before this call, which lifts the finger and so clears
                // pointerDown_.
                dismissCover(at, what);
                if (broken) {
                    // A fresh function has forgotten its progress, so a drag resolves its targets
                    // and presses again; the frame count goes back to 0 with it.
                    fn = buildStep(step.json, at.script->file, at.index);
                    ctx.frames_ = 0;
                }
                continue;
            }
        }
        if (fn(ctx) == StepStatus::Done) return;
        frame();
        ++ctx.frames_;
    }
}

// Acts as a player closing a cover: lifts a held finger, then taps the dismiss button, or waits a
// frame when there is none to tap, until nothing covers the game. An "up" and a "dismissed" entry
// frame this in the trace; on a timeout only the first is written.
void ScenarioRunner::dismissCover(const StepPlace& at, const std::string& what) {
    json place = {{"step", at.index}};
    if (at.wayIn) place["wayIn"] = true;
    json up = {{"event", "up"}, {"what", what}};
    up.update(place);
    world_->trace().record("cover", std::move(up));
    const bool broken = pointerDown_;
    if (broken) {
        // The player's finger leaves the screen the ad took.
        pointerUpAt(pointerWorld_);
        frame();
    }
    // At least 1, so a timeout of 0 still gets one try. With frames of 0.02 s, 30 s make 1500
    // frames.
    const int64_t limit = std::max<int64_t>(1, std::llround(options_.coverTimeout / options_.frameSeconds));
    int64_t waited = 0;
    int taps = 0;
    // Asks again after each try, so a second cover behind the first is closed in the same call,
    // under the same limit, and the timeout message names the one that is up by then.
    for (std::string now = what; !now.empty(); now = coverUp()) {
        if (waited >= limit) {
            std::ostringstream m;
            m << now << " still covers the game after " << options_.coverTimeout << " s (tapped its button " << taps
              << " times)";
            throw ScenarioError(m.str());
        }
        GameObject* button = nullptr;
        // Takes the first button offered by a cover that is up; a cover without one is passed over
        // for a later cover in name order.
        for (const ScenarioCover& c : coverList())
            if (c.dismissButton && !c.up(*world_).empty())
                if ((button = c.dismissButton(*world_))) break;
        // A button that is absent or inactive only costs a frame of waiting, so one that appears
        // later is tapped then. The loop's limit ends the wait.
        if (button && button->activeInHierarchy()) {
            Vec2 p = button->transform().position().xy();
            if (auto* rt = button->getComponent<RectTransform>())
                p = scenario_bridge::canvasToWorld(*world_, rt->canvasRect().center());
            // Press and release get a frame each, so the world sees the finger down before it sees
            // it up.
            pointerDownAt(p);
            frame();
            pointerUpAt(p);
            frame();
            waited += 2;
            ++taps;
        } else {
            frame();
            ++waited;
        }
    }
    // frames leaves out the frame spent lifting a held finger before the loop. redo tells that
    // playStep will start the step over.
    json gone = {{"event", "dismissed"}, {"what", what}, {"frames", waited}, {"taps", taps}, {"redo", broken}};
    gone.update(place);
    world_->trace().record("cover", std::move(gone));
}

// The counts of the finished launches and of the running world are added up. endWorld moves a
// world's counts over only as that world goes, so no entry is counted twice.
ScenarioResult ScenarioRunner::summary() const {
    ScenarioResult r;
    r.ok = ok_;
    r.error = error_;
    r.frames = frames_;
    r.gameTime = gameTime_;
    r.stepsDone = stepsDone_;
    r.launches = launches_;
    if (world_) r.scene = scenario_bridge::activeSceneName(*world_);
    for (const auto& [kind, n] : historyCounts_) r.traceKinds[kind] += n;
    if (world_)
        for (const auto& [kind, n] : world_->trace().kindCounts()) r.traceKinds[kind] += n;
    return r;
}

// Oldest first: the finished launches, then the running one. Only entries still held in memory
// appear, so there can be fewer than traceCount tells.
std::vector<TraceEntry> ScenarioRunner::trace() const {
    std::vector<TraceEntry> out(history_.begin(), history_.end());
    if (world_) {
        const auto& now = world_->trace().entries();
        out.insert(out.end(), now.begin(), now.end());
    }
    return out;
}

// Adds up totals instead of entries, so trimming history_ does not lower it: 5 from finished
// launches and 2 from the running one give 7.
size_t ScenarioRunner::traceCount(std::string_view kind) const {
    auto it = historyCounts_.find(kind);
    size_t n = it == historyCounts_.end() ? 0 : it->second;
    if (world_) n += world_->trace().count(kind);
    return n;
}

}  // namespace engine
