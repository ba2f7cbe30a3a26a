#pragma once
// The spotless program's modes and the pieces they share. Each mode is one function that returns
// the exit code; main() only parses the command line and picks the mode.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scenario/scenario.hpp"

namespace app {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;
// The run did what it was asked, but progress it made could not be saved.
constexpr int kUnsaved = 3;

// What the command line says about the run.
struct Common {
    std::string scene, scriptFile, traceFile, dataDir, assetsDir;
    std::optional<double> seconds;
    std::optional<long long> frames;
    uint64_t seed = 1;
    int width = 540, height = 960;
    // A returning player (--returning): the first launch played silently on the run's store
    // before it, and the way in through the splash and the menu at every launch.
    bool returning = false;
    std::vector<engine::ScenarioScript> earlierLaunches;
    std::optional<engine::ScenarioScript> wayIn;
    // The sandbox profile the clients were registered with (as given: a name or a file).
    std::string sandboxProfile;
    // --record: the window's session is written to this file as a scenario script.
    std::string recordFile;
    // The store a recorded session started on ({"prefs": {...}, "shared": {...}}; empty: fresh).
    nlohmann::json startStore = nlohmann::json::object();
};

// "spotless: <message>" on stderr.
void fail(const std::string& message);
// The exit code once every world of the run is gone: one line on stderr for each store file that
// kept progress it could not write, and kUnsaved for a run that otherwise succeeded (a failure's
// own code stands); one line for each output file that could not be written whole (the trace),
// and kFailed for it.
int withUnsavedProgress(int code);

engine::ScenarioOptions scenarioOptions(const Common& c);
// Reads the returning player's scripts (assets/returning/) into `c`; false with the message on
// stderr. Needs the runtime's steps registered.
bool loadReturning(Common& c);
bool loadScript(const Common& c, engine::ScenarioScript& script);
// Builds the runner in place (its options may throw while checking the assets); false, with the
// message on stderr, when it cannot be made.
bool makeRunner(std::optional<engine::ScenarioRunner>& runner, engine::ScenarioOptions options);
// Writes the store a recorded session started on into the run's data folder before its first
// launch (only into a folder without a store yet); false with the message on stderr.
bool seedStartStore(const engine::ScenarioRunner& runner, const Common& c);
// The "launch" object of a script file (empty when it has none or cannot be read: the mode
// that loads the script reports that).
nlohmann::json scriptLaunch(const std::string& file);

// ---- the assets folder and its build list ----
// The assets folder the run uses, or empty with the reason on stderr: none found, a path that
// does not exist, or a folder without a build list.
std::string checkedAssets(const std::string& option);
// The scene names of the build list, in order; false with the message on stderr.
bool readBuildList(const std::string& assets, std::vector<std::string>& out);
// The name of `names` closest to `name` (edit distance, case-insensitive), or empty.
std::string closestName(const std::string& name, const std::vector<std::string>& names);
// True when `scene` is empty or in the build list; otherwise says so with the closest match.
bool checkSceneInBuild(const std::string& assets, const std::string& scene);

// ---- one run: play, then summarise ----
struct PlayPlan {
    const engine::ScenarioScript* script = nullptr;  // null: launch and run
    std::optional<long long> frames;                 // after the script (or the launch)
    std::optional<double> seconds;
    double defaultSeconds = 0;  // when neither is given
    int64_t atLeastFrames = 0;  // the run lasts at least this many frames in all
    // Replaces the frames/seconds rule after the script (the window plays on until closed).
    std::function<void(engine::ScenarioRunner&)> afterScript;
};
engine::ScenarioResult play(engine::ScenarioRunner& runner, const PlayPlan& plan);
// The summary block on success; on failure only the error line (with how far the script got).
// Returns the exit code.
int report(const engine::ScenarioResult& r, const engine::ScenarioScript* script, const std::string& note = {});

// ---- the modes ----
int runHeadless(const Common& c);
int runScreenshot(const Common& c, const std::string& file, double at);
int runScreenshots(const Common& c, const std::string& dir, double at);
int runAutoplay(const Common& c);
int runWindow(const Common& c, bool fullscreen);
// The window played by the player, the session written to c.recordFile as a scenario script.
int runWindowRecord(const Common& c, bool fullscreen);
// spotless --report: one HTML page of a trace file.
int runReport(const std::string& traceFile, const std::string& outFile);
int listScenes(const Common& c);

void registerLocateStep();

}  // namespace app
