// spotless: the game's command line. main() parses it and picks one mode (src/): the window, a
// headless run, screenshots, or the autoplay of every walkthrough.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/window.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/paths.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/sample.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "src/app.hpp"
#include "src/runtime_clients.hpp"

// The game's and the runtime's component types, so every scene of the build list can be loaded.
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"

namespace {

using app::kBadArguments;
using app::kFailed;
using app::kOk;

void registerTypes() {
    engine::registerEngineTypes();
    engine::registerSampleTypes();
    registerGameTypes();
    Monetization::Runtime::registerRuntimeTypes();
    app::registerLocateStep();
}

bool parseSize(const std::string& text, int& w, int& h) {
    int a = 0, b = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    if (a < 9 || b < 16 || a > 8192 || b > 8192) return false;
    w = a;
    h = b;
    return true;
}

// A number of seconds or frames: not negative, and named in the help by what it counts.
CLI::Validator nonNegative(const std::string& what) {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            try {
                size_t used = 0;
                const double v = std::stod(text, &used);
                if (used != text.size() || !(v >= 0) || v > 1e9) return "expected a number from 0 to 1e9, got " + text;
            } catch (const std::exception&) {
                return "expected a number, got " + text;
            }
            return {};
        },
        what);
}

// True when the run's first scene is the first of the build (the splash): no scene named anywhere
// in the window, or the splash named. Headless runs without a scene start on the main menu.
bool startsOnSplash(const app::Common& c, bool fixedStep) {
    std::string scene = c.scene;
    if (scene.empty() && !c.scriptFile.empty()) {
        // Only the script's "scene": its steps are checked when the mode loads it, once every
        // step is registered. The runtime's and the sandbox's are not yet, and a script using one
        // would read here as naming no scene: a start on the splash, as a first install.
        std::ifstream in(c.scriptFile, std::ios::binary);
        const nlohmann::json script = nlohmann::json::parse(in, nullptr, false);
        if (script.is_object() && script.contains("scene") && script["scene"].is_string())
            scene = script["scene"].get<std::string>();
        // Anything else is the mode's to report when it loads the script.
    }
    if (scene.empty()) return !fixedStep;
    try {
        const std::vector<std::string> build =
            engine::SceneManager::readBuildList(engine::resolveAssetsRoot(c.assetsDir));
        return !build.empty() && build.front() == scene;
    } catch (const std::exception&) {
        return false;  // the mode reports the build list's fault
    }
}

const char* kFooter = R"(In the window:
  mouse or touch       the finger: press, drag, release
  Escape               back: pauses a level (again: resumes), closes a menu panel, map -> menu
  F11                  full screen on / off
  closing the window   ends the run

Exit codes:
  0  success
  1  a script failed, or a scene, script or assets folder could not be loaded
  2  bad arguments, or a window asked for where there is no display
  3  the run succeeded but progress could not be saved (the store file in the data folder
     cannot be written, or another running game holds the folder); stderr names the file.
     A run that failed keeps its 1 or 2 and says so too

Examples:
  spotless                                        play in the window
  spotless --headless --scene ToiletClean --script assets/walkthroughs/ToiletClean.json
  spotless --script assets/walkthroughs/ToiletClean.json --screenshot toilet.png --at 7
  spotless --autoplay                             every level's walkthrough, headless
  spotless --record bug.json                      play; the session is written to bug.json
  spotless --headless --script bug.json --trace t.jsonl   replay it to the same end
  spotless --report t.jsonl --out report.html     one page of what the run did)";

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{
        "Spotless, a casual cleaning game.\n"
        "Without options it opens the window on the first scene of the build. Headless: plays a scene on "
        "a fixed 1/60 s step without a window, optionally driven by a scenario script "
        "(docs/scenario-format.md)."};
    cli.footer(kFooter);
    cli.get_formatter()->column_width(34);
    bool headless = false, autoplay = false, fullscreen = false, displayCheck = false, listScenes = false;
    bool version = false;
    int verbose = 0;
    std::string logLevel;
    app::Common c;
    std::string screenshot, size;
    std::optional<double> at;
    cli.add_flag("--headless", headless, "Run without a window on a fixed 1/60 s step");
    cli.add_option("--scene", c.scene, "Scene to load at each launch (overrides the script's \"scene\")")
        ->type_name("NAME");
    cli.add_option("--script", c.scriptFile, "Scenario script to play (in the window, headless or with --screenshot)")
        ->check(CLI::ExistingFile)
        ->type_name("FILE");
    cli.add_option("--trace", c.traceFile, "Stream the trace (JSON lines) to this file")->type_name("FILE");
    auto* secondsOpt =
        cli.add_option("--seconds", c.seconds,
                       "Game seconds to run (default 10 headless without a script; after a script: "
                       "extra time; in the window: close after that long, or that long after its script)")
            ->check(nonNegative(""))
            ->type_name("SECONDS");
    auto* framesOpt = cli.add_option("--frames", c.frames, "Frames to run instead of --seconds")
                          ->check(nonNegative(""))
                          ->type_name("N");
    secondsOpt->excludes(framesOpt);
    cli.add_option("--data-dir", c.dataDir,
                   "Data folder for the store and the log file (headless default: a fresh temporary folder, removed "
                   "at exit; window default: the player's data folder)")
        ->type_name("DIR");
    cli.add_option("--assets", c.assetsDir,
                   "Assets folder (default: $SPOTLESS_ASSETS or the one found near the program)")
        ->type_name("DIR");
    cli.add_option("--seed", c.seed, "Seed of the world's random generator")->type_name("N");
    cli.add_flag("--returning", c.returning,
                 "Play as a returning player with the ads filling: a first launch (privacy policy accepted, consent "
                 "stored) is played silently on the run's store first, every launch comes in through the splash and "
                 "the menu while the ads come up, and the player closes the full-screen ads they meet (with "
                 "--script, --headless, --autoplay or --screenshot; sandbox profile \"default\" unless given)");
    std::string sandboxProfile;
    cli.add_option("--sandbox", sandboxProfile,
                   "Sandbox profile of the vendor clients: a name under assets/sandbox/ or a JSON file (default: "
                   "\"default\", a first install, for a run that starts on the splash as a player's does; "
                   "\"policy_accepted\", the policy taken as accepted, for one that starts on another scene; "
                   "\"default\" with --returning)")
        ->type_name("PROFILE");
    auto* shotOpt = cli.add_option("--screenshot", screenshot,
                                   "Draw the scene offscreen (no display needed) and write this PNG file")
                        ->type_name("FILE");
    cli.add_option("--at", at, "Game seconds into the run at which --screenshot is taken (default 1)")
        ->check(nonNegative(""))
        ->type_name("SECONDS");
    std::string screenshotsDir;
    auto* shotsOpt = cli.add_option("--screenshots", screenshotsDir,
                                    "Draw every scene of the build list offscreen at --at seconds into DIR/<Scene>.png")
                         ->type_name("DIR");
    cli.add_option("--size", size, "Window or screenshot size in pixels (default 540x960)")->type_name("WxH");
    cli.add_flag("--fullscreen", fullscreen, "Open the window full screen (F11 switches)");
    auto* autoOpt = cli.add_flag("--autoplay", autoplay,
                                 "Play every level that has a walkthrough under assets/walkthroughs, one after "
                                 "another, headless, with a summary line per level");
    auto* listOpt = cli.add_flag("--list-scenes", listScenes, "Print the build list (scene index and name) and exit");
    auto* checkOpt = cli.add_flag("--display-check", displayCheck, "Exit 0 when a window can be opened here, else 1");
    cli.add_flag("-v,--verbose", verbose,
                 "Show the game's info lines on the console too (default: warnings and errors)");
    cli.add_option("--log-level", logLevel,
                   "Lowest level shown on the console: info, warning (default; error for --autoplay) or error")
        ->check(CLI::IsMember({"info", "warning", "error"}))
        ->type_name("LEVEL");
    cli.add_option("--record", c.recordFile,
                   "Play in the window and write the session to this file as a scenario script (replay it with "
                   "--headless --script FILE)")
        ->type_name("FILE");
    std::string reportTrace, reportOut;
    auto* reportOpt =
        cli.add_option("--report", reportTrace, "Write one HTML page of a trace file (JSON lines) to --out, and exit")
            ->check(CLI::ExistingFile)
            ->type_name("TRACE");
    auto* outOpt = cli.add_option("--out", reportOut, "The page --report writes")->type_name("FILE");
    reportOpt->needs(outOpt);
    outOpt->needs(reportOpt);
    cli.add_flag("--version", version, "Print the version and exit");
    autoOpt->excludes(shotOpt)->excludes(shotsOpt);
    shotOpt->excludes(shotsOpt);
    checkOpt->excludes(autoOpt)->excludes(shotOpt);
    listOpt->excludes(autoOpt)->excludes(shotOpt)->excludes(shotsOpt);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        cli.exit(e);
        return kBadArguments;
    }
    if (version) {
        std::printf("spotless %s (monetization runtime %s)\n", SPOTLESS_VERSION,
                    Monetization::Runtime::Sdk::MonetizationInitializeOnLoad::Version);
        return kOk;
    }
    if (!reportTrace.empty()) return app::withUnsavedProgress(app::runReport(reportTrace, reportOut));
    // A recorded session says how it was launched; the command line wins over it.
    const nlohmann::json launch = app::scriptLaunch(c.scriptFile);
    if (!c.recordFile.empty() && (headless || autoplay || !c.scriptFile.empty() || !screenshot.empty() ||
                                  !screenshotsDir.empty() || c.returning)) {
        app::fail(
            "--record writes down the player's session in the window; it takes no --headless, --script, "
            "--autoplay, --screenshot(s) or --returning");
        return kBadArguments;
    }
    if (size.empty() && launch.contains("size") && launch["size"].is_string()) size = launch["size"].get<std::string>();
    if (cli.count("--seed") == 0 && launch.contains("seed") && launch["seed"].is_number_unsigned())
        c.seed = launch["seed"].get<uint64_t>();
    if (launch.contains("store")) c.startStore = launch["store"];
    if (!size.empty() && !parseSize(size, c.width, c.height)) {
        app::fail("--size must be WxH with W 9..8192 and H 16..8192, got \"" + size + "\"");
        return kBadArguments;
    }

    // The console shows what needs a look; everything else is in the trace and the log file.
    // The autoplay's summary lines are what it prints; the runs' warnings (an ad network with no
    // unit of a format, as the runtime reports each time) stay in their traces unless asked for.
    engine::LogLevel console = verbose    ? engine::LogLevel::Info
                               : autoplay ? engine::LogLevel::Error
                                          : engine::LogLevel::Warning;
    if (!logLevel.empty()) engine::parseLogLevel(logLevel, console);
    engine::setConsoleLevel(console);

    if (displayCheck) {
        std::string why;
        const bool ok = backends::sdl::Window::displayAvailable(&why);
        if (!ok) app::fail(why);
        return ok ? kOk : kFailed;
    }

    registerTypes();
    // A run that starts where a player's does (the splash) meets the first install's privacy
    // panel; one that opens a scene directly (a level, the map, the walkthroughs, the pictures of
    // every scene) plays as a returning player, whose policy was accepted on an earlier launch, so
    // the panel covers nothing.
    // Every mode plays from the assets folder, the clients' profiles included: a folder that is
    // not there is said as exactly that before anything else.
    if (app::checkedAssets(c.assetsDir).empty()) return kFailed;
    if (sandboxProfile.empty() && launch.contains("sandbox") && launch["sandbox"].is_string())
        sandboxProfile = launch["sandbox"].get<std::string>();
    // A returning player's first launch answers the privacy panel itself, as the player did.
    if (sandboxProfile.empty())
        sandboxProfile =
            !c.returning && (autoplay || !screenshotsDir.empty() || !startsOnSplash(c, headless || !screenshot.empty()))
                ? "policy_accepted"
                : "default";
    if (c.returning && !headless && !autoplay && screenshot.empty() && c.scriptFile.empty()) {
        app::fail(
            "--returning goes with --script, --headless, --autoplay or --screenshot: the window's own play keeps "
            "the player's store, which is a returning player's after their first launch");
        return kBadArguments;
    }
    if (c.returning && (!screenshotsDir.empty() || listScenes)) {
        app::fail("--returning plays a run; it takes no --screenshots or --list-scenes");
        return kBadArguments;
    }
    if (!registerRuntimeClients(c.assetsDir, sandboxProfile)) return kBadArguments;
    c.sandboxProfile = sandboxProfile;
    if (c.returning && !app::loadReturning(c)) return kFailed;

    // Every world of the mode is gone when it returns; what their stores could not write is
    // said then, and changes the exit code of a run that otherwise succeeded.
    const auto runMode = [&]() -> int {
        if (listScenes) return app::listScenes(c);
        if (autoplay) {
            if (!c.scriptFile.empty() || !c.scene.empty() || !c.traceFile.empty()) {
                app::fail("--autoplay plays every walkthrough; it takes no --script, --scene or --trace");
                return kBadArguments;
            }
            return app::runAutoplay(c);
        }
        if (at && screenshot.empty() && screenshotsDir.empty()) {
            app::fail("--at goes with --screenshot FILE or --screenshots DIR");
            return kBadArguments;
        }
        if (!screenshotsDir.empty()) {
            if (!c.scriptFile.empty() || !c.scene.empty()) {
                app::fail("--screenshots draws every scene of the build; it takes no --script or --scene");
                return kBadArguments;
            }
            return app::runScreenshots(c, screenshotsDir, at.value_or(1.0));
        }
        if (!screenshot.empty()) return app::runScreenshot(c, screenshot, at.value_or(1.0));
        if (headless) return app::runHeadless(c);
        if (!c.recordFile.empty()) return app::runWindowRecord(c, fullscreen);
        return app::runWindow(c, fullscreen);
    };
    return app::withUnsavedProgress(runMode());
}
