/*
 * Holds the steps that the run modes share: checking the assets folder and the scene name, turning
 * command-line values into engine options, building a runner, filling its store, playing a plan
 * and reporting the outcome as an exit code. Exceptions from the engine are caught here, so
 * callers see a bool, an empty string or a result that is not ok. The order counts: the assets
 * folder is checked before options are made from it, and the store is seeded after the runner
 * exists but before play() launches it.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/paths.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"

namespace app {

namespace fs = std::filesystem;

void fail(const std::string& message) { std::fprintf(stderr, "spotless: %s\n", message.c_str()); }

// Prints what the engine noted as unsaved or unwritten, then worsens the exit code where needed.
// Lost progress turns kOk into kUnsaved, and a lost output turns either of those into kFailed. A
// run that had both therefore ends as kFailed, and a code that already meant something else passes
// through unchanged.
int withUnsavedProgress(int code) {
    std::vector<std::string> said;
    for (const engine::UnsavedProgress& u : engine::unsavedProgress()) {
        // A relaunch opens the same file again: one line per file.
        if (std::find(said.begin(), said.end(), u.file) != said.end()) continue;
        said.push_back(u.file);
        fail("progress could not be saved to " + u.file + (u.reason.empty() ? "" : ": " + u.reason));
    }
    if (!said.empty() && code == kOk) code = kUnsaved;
    // A trace cut short is a failed run: what was asked for is not all there.
    const auto outputs = engine::failedOutputs();
    for (const engine::FailedOutput& o : outputs) fail("cannot write " + o.what + " to " + o.file + ": " + o.reason);
    if (!outputs.empty() && (code == kOk || code == kUnsaved)) code = kFailed;
    return code;
}

// Copies assetsDir without checking it, so callers put the result of checkedAssets() there first.
// The earlier launches and the way in are passed on only when c.returning is set.
engine::ScenarioOptions scenarioOptions(const Common& c) {
    engine::ScenarioOptions options;
    options.world.assetsRoot = c.assetsDir;
    options.world.seed = c.seed;
    // Fixed-step runs start from a clean store unless told where the data lives, so they repeat.
    if (c.dataDir.empty())
        options.world.temporaryStore = true;
    else
        options.world.dataDir = c.dataDir;
    options.startScene = c.scene;
    options.traceFile = c.traceFile;
    // A streamed trace is on disk: memory keeps only the latest entries, however long the run.
    if (!c.traceFile.empty()) options.traceMemoryLimit = 10000;
    if (c.returning) {
        options.earlierLaunches = c.earlierLaunches;
        options.wayIn = c.wayIn;
        // The player closes the ads they meet, as on a phone.
        options.dismissCovers = true;
    }
    return options;
}

// The returning flag is set before anything can fail and stays set when this gives false; c may
// then hold the earlier launch without the way in, so it is usable only after true.
bool loadReturning(Common& c) {
    c.returning = true;
    const std::string root = checkedAssets(c.assetsDir);
    if (root.empty()) return false;
    const std::string dir = (fs::path(root) / "returning").string();
    try {
        c.earlierLaunches = {engine::ScenarioScript::load(dir + "/first_launch.json")};
        c.wayIn = engine::ScenarioScript::load(dir + "/way_in.json");
        return true;
    } catch (const engine::ScenarioError& e) {
        fail(std::string("--returning: ") + e.what());
        return false;
    }
}

// No script file counts as success and leaves `script` untouched, so a caller that must know
// whether there is a script tests c.scriptFile itself.
bool loadScript(const Common& c, engine::ScenarioScript& script) {
    if (c.scriptFile.empty()) return true;
    try {
        script = engine::ScenarioScript::load(c.scriptFile);
        return true;
    } catch (const engine::ScenarioError& e) {
        fail(e.what());
        return false;
    }
}

// The runner is built in place inside the optional. If its constructor throws, the optional is
// left empty, so the runner may be used only after true.
bool makeRunner(std::optional<engine::ScenarioRunner>& runner, engine::ScenarioOptions options) {
    try {
        runner.emplace(std::move(options));
        return true;
    } catch (const std::exception& e) {
        fail(e.what());
        return false;
    }
}

// Writes the recording's starting values into the run's data folder, which is why it needs the
// runner, to learn that folder, and must come before the first launch. A null or empty "store"
// means there is nothing to write and is a success.
bool seedStartStore(const engine::ScenarioRunner& runner, const Common& c) {
    if (c.startStore.is_null() || (c.startStore.is_object() && c.startStore.empty())) return true;
    if (!c.startStore.is_object()) {
        fail("the script's launch: \"store\" must be an object ({\"prefs\": {...}, \"shared\": {...}}), not " +
             c.startStore.dump());
        return false;
    }
    const std::string dir = runner.dataDir();
    std::error_code ec;
    if (dir.empty()) {
        fail("the recording's store needs a data folder for the run");
        return false;
    }
    if (fs::exists(fs::path(dir) / engine::KeyValueStore::kFileName, ec)) {
        // Never over a store someone kept: the recording's store is for a fresh folder.
        fail("the data folder " + dir + " has a store already; the recording's store is written only into a new one");
        return false;
    }
    engine::WorldOptions wo;
    wo.dataDir = dir;
    wo.temporaryStore = true;
    // Opening the stores needs a trace; a local one keeps whatever it records out of the run's own
    // trace.
    engine::Trace quiet;
    engine::StorePair stores = engine::openStores(wo, quiet);
    // Just these two names are read, and either may be absent.
    for (const auto& [name, target] :
         {std::pair{"prefs", stores.prefs.get()}, std::pair{"shared", stores.shared.get()}}) {
        if (!c.startStore.contains(name)) continue;
        const nlohmann::json& keys = c.startStore[name];
        if (!keys.is_object()) {
            fail(std::string("the recording's store: \"") + name + "\" must be an object of keys");
            return false;
        }
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            // Integers are tested first because is_number() is true for them as well: 3 is stored
            // as an int and 3.0 as a float. Booleans, nulls, arrays and objects reach the error
            // branch.
            if (it->is_number_integer())
                target->setInt(it.key(), it->get<int>());
            else if (it->is_number())
                target->setFloat(it.key(), it->get<float>());
            else if (it->is_string())
                target->setString(it.key(), it->get<std::string>());
            else {
                fail("the recording's store: key \"" + it.key() + "\" holds " + it->dump() +
                     " (a number or a text is stored)");
                return false;
            }
        }
    }
    // Reached only when every key of both stores was accepted; a refused value returns before
    // either save.
    stores.prefs->save();
    stores.shared->save();
    return true;
}

// Parsing runs with exceptions off. A missing or malformed file gives a discarded value, which is
// not an object, so it ends in the same empty object as a script without "launch", and nothing is
// printed.
nlohmann::json scriptLaunch(const std::string& file) {
    if (file.empty()) return nlohmann::json::object();
    std::ifstream in(file, std::ios::binary);
    const nlohmann::json script = nlohmann::json::parse(in, nullptr, false);
    if (script.is_object() && script.contains("launch") && script["launch"].is_object()) return script["launch"];
    return nlohmann::json::object();
}

// The checks go from the folder's existence to its contents, so the message names the first thing
// that is wrong. The error_code overloads do not throw; a path that cannot be examined counts as
// failing its check. An empty return means the message has been printed.
std::string checkedAssets(const std::string& option) {
    const std::string root = engine::resolveAssetsRoot(option);
    if (root.empty()) {
        fail(
            "no assets folder found next to the program or above the current folder (give --assets DIR or set "
            "SPOTLESS_ASSETS)");
        return {};
    }
    std::error_code ec;
    if (!fs::exists(root, ec)) {
        fail("the assets folder " + root + " does not exist");
        return {};
    }
    if (!fs::is_directory(root, ec)) {
        fail("the assets folder " + root + " is not a folder");
        return {};
    }
    if (!fs::is_regular_file(fs::path(root) / "build.json", ec)) {
        fail(root + " is not an assets folder: it has no build list (build.json)");
        return {};
    }
    return root;
}

bool readBuildList(const std::string& assets, std::vector<std::string>& out) {
    try {
        // Read directly: a whole world (with its store) just for the list costs start-up time.
        out = engine::SceneManager::readBuildList(assets);
        return true;
    } catch (const std::exception& e) {
        fail(e.what());
        return false;
    }
}

namespace {
// Taking each character as unsigned char matters: tolower() is undefined for negative values,
// which a plain char can give for bytes beyond ASCII.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return s;
}

// Counts the fewest insertions, deletions and replacements that turn a into b, keeping one row of
// the table instead of all of it. For "ab" and "b" the row goes from 0 1 to 1 1 to 2 1, and the
// last cell gives 1.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            // At this point row[j] is still the cell above, row[j - 1] is already the new cell to
            // the left, and diag is the old cell above and to the left. That is why `up` is saved
            // before the overwrite.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}
}  // namespace

std::string closestName(const std::string& name, const std::vector<std::string>& names) {
    const std::string want = lower(name);
    std::string best;
    size_t bestCost = SIZE_MAX;
    for (const std::string& n : names) {
        const std::string have = lower(n);
        // A name that contains what was typed ("toilet" in "ToiletClean") is the likeliest meaning.
        const size_t cost =
            have.find(want) != std::string::npos || want.find(have) != std::string::npos ? 0 : editDistance(want, have);
        // The strict comparison keeps the earlier name of the build list when two cost the same.
        if (cost < bestCost) {
            bestCost = cost;
            best = n;
        }
    }
    // Far-off guesses help nobody.
    return bestCost <= std::max<size_t>(3, want.size() / 2) ? best : std::string();
}

// An empty scene passes, as no scene was named and the caller decides where to start. The match is
// exact, including case; "kitchen" does not find "Kitchen", but closestName() ignores case and
// would suggest it.
bool checkSceneInBuild(const std::string& assets, const std::string& scene) {
    if (scene.empty()) return true;
    std::vector<std::string> names;
    if (!readBuildList(assets, names)) return false;
    if (std::find(names.begin(), names.end(), scene) != names.end()) return true;
    std::string message = "no scene \"" + scene + "\" in the build list";
    const std::string guess = closestName(scene, names);
    if (!guess.empty()) message += "; did you mean \"" + guess + "\"?";
    message += "\nthe build list (" + assets + "/build.json):";
    for (const std::string& n : names) message += "\n  " + n;
    fail(message);
    return false;
}

// Runs the script, or just launches, and then plays on by the first of these that is set:
// afterScript, frames, seconds, defaultSeconds. Exceptions become a result that is not ok, for
// report() to print.
engine::ScenarioResult play(engine::ScenarioRunner& runner, const PlayPlan& plan) {
    engine::ScenarioResult result;
    try {
        if (plan.script)
            result = runner.run(*plan.script);
        else
            runner.launch();
        // Without a script, result still has its default value here, so playing on depends on that
        // default being ok.
        if (result.ok) {
            if (plan.afterScript)
                plan.afterScript(runner);
            else if (plan.frames)
                runner.stepFrames(*plan.frames);
            else if (plan.seconds)
                runner.stepSeconds(*plan.seconds);
            else if (plan.defaultSeconds > 0)
                runner.stepSeconds(plan.defaultSeconds);
            // Tops the run up to the plan's minimum: with 40 frames played and atLeastFrames at
            // 100, 60 more are stepped.
            const int64_t have = runner.summary().frames;
            if (have < plan.atLeastFrames) runner.stepFrames(plan.atLeastFrames - have);
            result = runner.summary();
        }
    } catch (const std::exception& e) {
        // The summary replaces the whole result, so it must come before ok and error are set. It
        // keeps the step and frame counts that report() shows for a failed script.
        result = runner.summary();
        result.ok = false;
        result.error = e.what();
    }
    return result;
}

// A failure goes to stderr as one message, with the progress counts only if there was a script,
// and `note` at its end. A success is summarised on stdout, where `note` is not printed.
int report(const engine::ScenarioResult& r, const engine::ScenarioScript* script, const std::string& note) {
    if (!r.ok) {
        std::string where;
        if (script)
            where = " (" + std::to_string(r.stepsDone) + " of " + std::to_string(script->steps.size()) +
                    " steps done, " + std::to_string(r.frames) + " frames)";
        fail(r.error + where + note);
        return kFailed;
    }
    std::printf("scene: %s\n", r.scene.empty() ? "(none)" : r.scene.c_str());
    std::printf("frames: %lld\n", static_cast<long long>(r.frames));
    std::printf("game time: %.3f s\n", r.gameTime);
    if (script) std::printf("steps: %zu of %zu done\n", r.stepsDone, script->steps.size());
    if (r.launches > 1) std::printf("launches: %d\n", r.launches);
    std::printf("trace:");
    for (const auto& [kind, n] : r.traceKinds) std::printf(" %s=%zu", kind.c_str(), n);
    std::printf("\n");
    if (script) std::printf("result: passed\n");
    return kOk;
}

int listScenes(const Common& c) {
    const std::string assets = checkedAssets(c.assetsDir);
    if (assets.empty()) return kFailed;
    std::vector<std::string> names;
    if (!readBuildList(assets, names)) return kFailed;
    // The number is the scene's position in the build list, counted from 0.
    for (size_t i = 0; i < names.size(); ++i) std::printf("%2zu  %s\n", i, names[i].c_str());
    return kOk;
}

}  // namespace app
