#pragma once
// The scenario runner: plays a script of steps (pointer presses and drags, waits, conditions,
// host settings, app lifecycle, relaunches, assertions) against a headless world stepped at a
// fixed rate, and keeps one trace across every launch. Tests, walkthroughs and the headless app
// all use it. The script format is described in docs/scenario-format.md.
//
//   ScenarioRunner runner{{.world = {.temporaryStore = true}}};
//   ScenarioResult r = runner.run(ScenarioScript::load("assets/walkthroughs/Sample.json"));
//   if (!r.ok) std::cerr << r.error;
//
// Steps are extensible: ScenarioRunner::registerStep("closeAd", factory) adds a "do" value.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world_core.hpp"
#include "engine/world/fwd.hpp"

namespace engine {

// A script that cannot be read or a step that failed; the message names the file, the step index
// and the field.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where a pointer step acts: an object by scene id ("@id": its world position, or the centre of
// its canvas rectangle when it has a RectTransform) or a world point [x, y].
struct ScenarioTarget {
    std::string id;  // without the "@"; empty for a point
    Vec2 point{};
    std::string describe() const;
};

// A condition of waitUntil / expect.
struct ScenarioCondition {
    enum class Kind { Active, Inactive, Field, Scene, Store, Trace };
    Kind kind = Kind::Active;
    std::string id;         // Active, Inactive, Field: object id (no "@")
    std::string type;       // Field: registered component type
    std::string field;      // Field: field name
    std::string name;       // Scene: scene name; Store: key; Trace: entry kind
    nlohmann::json equals;  // Field, Store: the expected value
    nlohmann::json with;    // Trace: fields the entries must have (an object; empty matches all)
    int64_t count = 1;      // Trace: how many matching entries, over every launch
    bool exactly = false;   // Trace: exactly `count` rather than at least
    // Trace: whether one entry's fields match `with` (values equal as in scenarioValuesEqual;
    // objects match when their listed members do; {"$contains": "text"} matches text containing it).
    bool matches(const nlohmann::json& entryFields) const;
    std::string describe() const;
};

// The fields of one step, with readers that throw a ScenarioError naming the file, the step and
// the field ("Sample.json: step 3 (drag): field \"seconds\": expected a number, got \"x\"").
class StepArgs {
public:
    StepArgs(const nlohmann::json& step, std::string file, size_t index);

    const nlohmann::json& fields() const { return step_; }
    const std::string& op() const { return op_; }
    size_t index() const { return index_; }
    const std::string& file() const { return file_; }
    bool has(std::string_view field) const { return step_.contains(field); }

    // Fails on a field the step does not know ("do" is always allowed), so typos are caught.
    void allowOnly(std::initializer_list<std::string_view> fields) const;
    // Every reader takes only its own kind of value and refuses anything else naming the step
    // and the field; none lets a library exception through. The forms with a fallback answer it
    // when the field is absent.
    double number(std::string_view field) const;
    double number(std::string_view field, double fallback) const;
    // A duration in seconds, from 0 to a day.
    double seconds(std::string_view field, double fallback) const;
    int64_t integer(std::string_view field) const;
    bool boolean(std::string_view field) const;
    bool boolean(std::string_view field, bool fallback) const;
    std::string string(std::string_view field) const;
    std::string string(std::string_view field, std::string fallback) const;
    // An object, as it is written.
    const nlohmann::json& object(std::string_view field) const;
    // One of the listed strings.
    std::string choice(std::string_view field, std::initializer_list<std::string_view> options) const;
    ScenarioTarget target(std::string_view field) const;
    std::vector<ScenarioTarget> targets(std::string_view field) const;  // an array of targets
    // The condition written in this step's own fields (active / inactive / field+equals / scene /
    // store+equals); exactly one kind must be present.
    ScenarioCondition condition() const;

    // "Sample.json: step 3 (drag)".
    std::string where() const;
    [[noreturn]] void fail(std::string_view field, std::string_view message) const;

private:
    const nlohmann::json& require(std::string_view field) const;
    ScenarioTarget parseTarget(std::string_view field, const nlohmann::json& j) const;

    const nlohmann::json& step_;
    std::string file_;
    size_t index_;
    std::string op_;
};

class ScenarioRunner;

// What a running step sees.
class StepContext {
public:
    StepContext(ScenarioRunner& runner, const StepArgs& args) : runner_(runner), args_(args) {}
    ScenarioRunner& runner() { return runner_; }
    World& world();
    const StepArgs& args() const { return args_; }
    // Frames the step has waited so far (0 on its first call).
    int64_t framesWaited() const { return frames_; }
    // Fails the run with "<where>: message".
    [[noreturn]] void fail(std::string_view message) const;

private:
    friend class ScenarioRunner;
    ScenarioRunner& runner_;
    const StepArgs& args_;
    int64_t frames_ = 0;
};

enum class StepStatus { Done, Running };

// A step in progress: called before each frame, first at once; Running lets one frame pass and
// calls it again, Done moves on to the next step without a frame in between. Fail with
// StepContext::fail.
using StepFunction = std::function<StepStatus(StepContext&)>;
// Makes a step from its fields. Called once when the script is loaded (to check the fields, so a
// malformed script fails before it runs) and again each time the step runs; the function it
// returns keeps the step's state.
using StepFactory = std::function<StepFunction(const StepArgs&)>;

// How a registered step meets a cover (ScenarioOptions::dismissCovers).
struct StepTraits {
    // The step only looks (it writes what it sees into the trace): it runs while a cover is up,
    // so a tool driving the game from outside can find the cover's own buttons.
    bool looksThroughCovers = false;
};

struct ScenarioStep {
    std::string op;
    nlohmann::json json;
};

struct ScenarioScript {
    std::string file;   // for messages (the file name, or "<inline>")
    std::string scene;  // start scene ("" = none given)
    // How the run is to be started (a recorded session's sandbox profile, seed, screen size,
    // store), an object for the program that launches it; empty when the script says nothing.
    nlohmann::json launch = nlohmann::json::object();
    std::vector<ScenarioStep> steps;

    // Checks the whole script (every step's fields, unknown "do" values) with the steps
    // registered at this moment; throws ScenarioError.
    static ScenarioScript parse(const nlohmann::json& script, std::string file = "<inline>");
    static ScenarioScript parseText(std::string_view text, std::string file = "<inline>");
    static ScenarioScript load(const std::string& path);
};

// Something that can cover the game the way a full-screen ad does, and the button a player taps
// to take it away. The layer that puts it on screen installs it (ScenarioRunner::setCover); the
// runner only asks these questions, so it knows nothing of what the cover is.
struct ScenarioCover {
    // What covers the game now, in a few words for the trace and messages ("" when nothing does,
    // and as long as the game cannot take a touch yet after it went).
    std::function<std::string(World&)> up;
    // The button a player taps to take it away, once they would tap it (null: not yet, wait).
    std::function<GameObject*(World&)> dismissButton;
    // Steps that act on the cover themselves: while one runs, the player leaves the cover to it.
    std::vector<std::string> ownSteps;
};

struct ScenarioOptions {
    // The world of every launch. With temporaryStore the runner makes one temporary data folder
    // for the whole run (removed with the runner), so a relaunch sees the first launch's store;
    // with world.dataDir too, that folder holds the run's throw-away store (and is kept).
    WorldOptions world{};
    // Loaded at each launch; overrides the script's "scene".
    std::string startScene;
    // Streams the trace of every launch into this file (JSON lines), truncated at the start.
    std::string traceFile;
    double frameSeconds = 1.0 / 60.0;
    // A run that has not finished after this many frames fails (0: no limit).
    int64_t maxFrames = 60 * 60 * 60;
    // Entries kept in memory (the newest; 0: all). A streamed trace needs none kept, so a long
    // run stays within bounded memory; the result's counts still cover every entry.
    size_t traceMemoryLimit = 0;
    // Called after each launch's world is made, before its start scene loads (wire services).
    std::function<void(World&)> onLaunch;

    // A player's earlier sessions: each script plays in a launch of its own on the run's data
    // folder before the run's first launch, so the run starts on the store they left. They are
    // played silently: their traces stay out of the run's (and its file), their frames out of its
    // counts; one that fails fails the run, named as the earlier launch it was.
    std::vector<ScenarioScript> earlierLaunches;
    // Called after each earlier launch's world is made (onLaunch is not: it may draw or stream).
    std::function<void(World&)> onEarlierLaunch;
    // The way into every launch of the run: this script's scene is loaded first and its steps
    // played (traced as kind "way_in"), then the start scene is loaded, as a player goes from
    // the first screens to the level. Its frames are part of the run.
    std::optional<ScenarioScript> wayIn;
    // The player takes away what covers the game (ScenarioCover) before the script goes on: while
    // a cover is up the script's steps wait (their waits and timeouts do not count those frames)
    // and the runner's finger taps the cover's button once it can. A step that had the finger down
    // when a cover came up is lifted and played again from its start, as a player redoes a drag an
    // ad broke off. Steps of the cover's own (ScenarioCover::ownSteps) are left alone.
    bool dismissCovers = false;
    // Seconds a cover may stay up before the run fails.
    double coverTimeout = 60;
};

struct ScenarioResult {
    bool ok = true;
    std::string error;     // the failure, naming file, step and field
    std::string scene;     // the active scene at the end
    int64_t frames = 0;    // frames stepped, over all launches
    double gameTime = 0;   // scaled seconds, over all launches
    size_t stepsDone = 0;  // steps that completed
    int launches = 0;
    std::map<std::string, size_t> traceKinds;  // entries per kind, over all launches
};

class ScenarioRunner {
public:
    explicit ScenarioRunner(ScenarioOptions options = {});
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Adds (or replaces) a "do" value for every runner.
    static void registerStep(std::string name, StepFactory factory, StepTraits traits = {});
    // Adds (or replaces) a cover of that name for every runner; one without `up` removes it. See
    // ScenarioOptions::dismissCovers.
    static void setCover(std::string name, ScenarioCover cover);
    static bool hasStep(std::string_view name);
    static std::vector<std::string> stepNames();

    // Starts the first launch if none is running: a new world, then the start scene (the
    // options' or `scene`). Throws ScenarioError when the scene cannot be loaded.
    void launch(const std::string& scene = {});
    // The next launch: destroys the world and makes a new one on the same data folder, then
    // loads the start scene again.
    void relaunch();
    bool launched() const { return world_ != nullptr; }
    World& world();

    // Plays every step (launching first when needed); never throws: failures land in the
    // result and in the trace (kind "scenario").
    ScenarioResult run(const ScenarioScript& script);
    // Steps `n` frames (launching first when needed), keeping the pointer state.
    void stepFrames(int64_t n);
    void stepSeconds(double seconds);  // rounded to whole frames
    // The summary so far (also after run()).
    ScenarioResult summary() const;

    // The virtual finger. Targets resolve at the moment of the call; the new state reaches the
    // world in the next frame's input phase.
    void pointerDown(const ScenarioTarget& at);
    void pointerMove(const ScenarioTarget& at);
    void pointerUp(const ScenarioTarget& at);
    void pointerDownAt(Vec2 worldPoint);
    void pointerMoveTo(Vec2 worldPoint);
    void pointerUpAt(Vec2 worldPoint);
    bool pointerIsDown() const { return pointerDown_; }
    Vec2 pointerWorld() const { return pointerWorld_; }
    // Where a target is in world units; throws ScenarioError when the object is missing.
    Vec2 resolveWorld(const ScenarioTarget& at);

    // Evaluates a condition now; `actual` receives a description of what was seen.
    bool check(const ScenarioCondition& c, std::string* actual = nullptr);

    // Every trace entry of every launch, in order; each launch starts with a "launch" entry.
    std::vector<TraceEntry> trace() const;
    size_t traceCount(std::string_view kind) const;
    const ScenarioOptions& options() const { return options_; }
    // The data folder every launch uses.
    const std::string& dataDir() const { return dataDir_; }
    double frameSeconds() const { return options_.frameSeconds; }

    // What covers the game now ("" when nothing does), over every installed cover.
    std::string coverUp();

private:
    struct StepPlace {
        const ScenarioScript* script;
        size_t index;
        bool wayIn;
    };
    void makeWorld();
    void playEarlierLaunches();
    void enterLaunch();
    void playWayIn();
    // Plays one step to its end, the player taking covers away meanwhile; throws ScenarioError.
    void playStep(const StepPlace& at);
    // Steps frames until nothing covers the game, tapping the covers' buttons.
    void dismissCover(const StepPlace& at, const std::string& what);
    void loadStartScene();
    void endWorld();
    void feedPointer();
    void frame();

    ScenarioOptions options_;
    std::unique_ptr<World> world_;
    std::string startScene_;
    std::string dataDir_;
    bool ownsDataDir_ = false;
    bool traceOpened_ = false;
    std::deque<TraceEntry> history_;  // entries of the launches already ended
    std::map<std::string, size_t, std::less<>> historyCounts_;
    bool pointerDown_ = false;
    Vec2 pointerWorld_{};
    Vec2 pointerScreen_{};
    int64_t frames_ = 0;
    double gameTime_ = 0;
    int launches_ = 0;
    size_t stepsDone_ = 0;
    bool ok_ = true;
    bool earlierPlayed_ = false;
    std::string error_;
    // Ids seen on a live object during the run: "inactive" of an id never seen is a typo, not a
    // destroyed object.
    std::unordered_set<std::string> seenIds_;
};

// Compares a reflected value with the expected one: numbers (also inside arrays) within 1e-4
// relative, everything else exactly.
bool scenarioValuesEqual(const nlohmann::json& actual, const nlohmann::json& expected);

}  // namespace engine
