// The real program in a real window: spotless starts on an X server (Xvfb) and real X input
// events (xdotool) play it, and the trace shows what the game saw: the sample scene's box dragged
// onto its spot; a first launch clicked through the privacy panel and the consent form, then a
// player's way from the main menu to the map and into the toilet level, which a walkthrough then
// plays in the window to its complete panel; whole levels played to their complete panels by the
// mouse alone, their walkthroughs' fingers taken out; and Escape as the back key. Skipped, with
// the reason, only where Xvfb cannot start.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/common/letterbox.hpp"
#include "backends/sdl/window.hpp"
#include "engine/render/camera.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;
using backends::Letterbox;

namespace {

using Clock = std::chrono::steady_clock;

std::string findProgram(const char* name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const fs::path p = fs::path(dir) / name;
        if (access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

// A child process with its output in a file.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& outFile,
          int keepFd = -1) {
        pid_ = fork();
        if (pid_ == 0) {
            for (const std::string& kv : env) putenv(const_cast<char*>(kv.c_str()));
            if (!outFile.empty()) {
                if (FILE* f = std::fopen(outFile.c_str(), "w")) {
                    dup2(fileno(f), 1);
                    dup2(fileno(f), 2);
                }
            }
            for (int fd = 3; fd < 256; ++fd)
                if (fd != keepFd) close(fd);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Child() { kill(SIGKILL); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    void kill(int sig) {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, sig);
            if (sig == SIGKILL) wait(std::chrono::seconds(5));
        }
    }
    // Waits up to `limit` for the exit; answers the exit status (-1 still running or killed).
    int wait(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (!exited_) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (Clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }
    bool running() {
        if (exited_) return false;
        return wait(std::chrono::milliseconds(0)) == -1 && !exited_;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

// Runs a command to its end; answers its exit code and fills `out` with what it printed.
int runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* out,
               const fs::path& scratch) {
    const std::string file = (scratch / "command.out").string();
    Child c(argv, env, file);
    const int rc = c.wait(std::chrono::seconds(60));
    if (out) {
        std::ifstream f(file);
        std::stringstream ss;
        ss << f.rdbuf();
        *out = ss.str();
    }
    return rc;
}

std::string readFile(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<nlohmann::json> traceEntries(const fs::path& trace, const std::string& kind) {
    std::vector<nlohmann::json> out;
    std::ifstream f(trace);
    std::string line;
    while (std::getline(f, line)) {
        // The file is being written: a half line at its end is not JSON yet.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.value("kind", "") == kind) out.push_back(j);
    }
    return out;
}

std::vector<nlohmann::json> sampleEvents(const fs::path& trace) { return traceEntries(trace, "sample"); }

// The spotless program next to this test program in the build tree.
fs::path spotlessProgram() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "app" / "spotless";
}

std::string assetsDir() { return std::string(SPOTLESS_ASSETS_DIR); }

// The trace as the game writes it, read on from where the last look ended: each look parses only
// the lines added since (a half line at the end waits for the rest).
class TraceTail {
public:
    explicit TraceTail(fs::path file) : file_(std::move(file)) {}

    const std::vector<nlohmann::json>& entries() {
        std::ifstream f(file_);
        if (!f) return entries_;
        f.seekg(static_cast<std::streamoff>(offset_));
        std::string chunk((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        size_t start = 0;
        for (size_t nl = chunk.find('\n'); nl != std::string::npos; nl = chunk.find('\n', start)) {
            const auto j = nlohmann::json::parse(chunk.substr(start, nl - start), nullptr, false);
            if (!j.is_discarded()) entries_.push_back(j);
            start = nl + 1;
        }
        offset_ += start;
        return entries_;
    }
    std::vector<nlohmann::json> ofKind(const std::string& kind) {
        std::vector<nlohmann::json> out;
        for (const auto& e : entries())
            if (e.value("kind", "") == kind) out.push_back(e);
        return out;
    }

private:
    fs::path file_;
    size_t offset_ = 0;
    std::vector<nlohmann::json> entries_;
};

// A walkthrough played by the real mouse: each pointer step of the script (tap, press, move,
// release, drag) becomes locate steps for its points and a wait long enough for the mouse to do
// it, and a MouseAction says what the mouse does there. The other steps stay, so the script still
// checks the level as it goes and where it ends.
struct MouseAction {
    std::string kind;     // the pointer step it stands for: "tap", "press", "move", "release", "drag"
    size_t points = 1;    // located points it uses, in order: the target, or a drag's from, via..., to
    double seconds = 0;   // a drag's time along its path
    size_t waitStep = 0;  // the index of the script's wait that holds the script while the mouse works
};

struct MouseScript {
    nlohmann::json steps = nlohmann::json::array();
    std::vector<MouseAction> actions;
};

// The mouse's timing (seconds). It rests on a point a little before its button changes, and holds
// the button a little before a tap lets go and at both ends of a drag, so every press, move and
// release lands in a frame of its own, where the script's finger would put it.
constexpr double kHover = 0.05;
constexpr double kHold = 0.1;
// How much longer the script waits than the mouse needs: time for the test to see the locate
// entries in the trace and for xdotool to start.
constexpr double kSlack = 0.75;
constexpr double kScriptFps = 60;  // the window plays scripts at a fixed 1/60 s a frame

bool isPointerStep(const std::string& d) {
    return d == "tap" || d == "press" || d == "move" || d == "release" || d == "drag";
}

double mouseSeconds(const MouseAction& a) {
    if (a.kind == "tap") return kHover + kHold;
    if (a.kind == "press" || a.kind == "release") return kHover;
    if (a.kind == "drag") return kHover + kHold + a.seconds + kHold;
    return 0;  // a move
}

MouseScript mouseScript(const nlohmann::json& steps) {
    MouseScript out;
    for (const auto& step : steps) {
        const std::string d = step.value("do", "");
        if (!isPointerStep(d)) {
            out.steps.push_back(step);
            continue;
        }
        MouseAction a;
        a.kind = d;
        std::vector<nlohmann::json> at;
        if (d == "drag") {
            at.push_back(step.at("from"));
            for (const auto& v : step.value("via", nlohmann::json::array())) at.push_back(v);
            at.push_back(step.at("to"));
            a.seconds = step.value("seconds", 0.5);
        } else {
            at.push_back(step.at("at"));
        }
        for (const auto& p : at) out.steps.push_back({{"do", "locate"}, {"at", p}});
        a.points = at.size();
        a.waitStep = out.steps.size();
        out.steps.push_back(
            {{"do", "wait"}, {"frames", static_cast<int>(std::ceil((mouseSeconds(a) + kSlack) * kScriptFps))}});
        out.actions.push_back(a);
    }
    return out;
}

// The point at fraction t (0..1) of the way along a polyline, at even speed.
engine::Vec2 alongPath(const std::vector<engine::Vec2>& path, double t) {
    double total = 0;
    for (size_t i = 1; i < path.size(); ++i) total += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    double left = total * std::clamp(t, 0.0, 1.0);
    for (size_t i = 1; i < path.size(); ++i) {
        const double seg = std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
        if (left <= seg && seg > 0) return path[i - 1] + (path[i] - path[i - 1]) * static_cast<float>(left / seg);
        left -= seg;
    }
    return path.back();
}

// An X server of its own for each test, and the spotless program to start on it.
class WindowSmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = findProgram("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb cannot start: it is not installed (package xvfb)";
        xdotool_ = findProgram("xdotool");
        ASSERT_FALSE(xdotool_.empty()) << "xdotool is needed for real X input (package xdotool)";
        program_ = spotlessProgram();
        ASSERT_TRUE(fs::exists(program_)) << "build the spotless program first: " << program_;
        // Xvfb picks a free display and writes its number to the pipe.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server_ = std::make_unique<Child>(std::vector<std::string>{xvfb, "-displayfd", std::to_string(fds[1]),
                                                                   "-screen", "0", "800x1100x24", "-nolisten", "tcp"},
                                          std::vector<std::string>{}, (dir_ / "xvfb.log").string(), fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 200) > 0) {
                char buf[32];
                const ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0) break;
                number.append(buf, static_cast<size_t>(n));
            }
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos)
            GTEST_SKIP() << "Xvfb cannot start here: " << readFile(dir_ / "xvfb.log");
        // No sound card is needed. In sanitizer builds the leak check is off for this one program:
        // the X and D-Bus libraries SDL loads (and unloads) keep small allocations to the end,
        // outside our code, and the in-process tests check our own.
        env_ = {"DISPLAY=:" + number.substr(0, number.find('\n')), "SDL_AUDIODRIVER=dummy",
                "ASAN_OPTIONS=detect_leaks=0"};
    }

    // Starts spotless on the server with its own data folder and trace.
    void startGame(std::vector<std::string> args) {
        std::vector<std::string> argv = {
            program_.string(), "--assets", assetsDir(), "--data-dir", (dir_ / "data").string(), "--trace",
            trace().string(),  "--size",   "540x960",   "-v"};  // the frame-time line on exit is an info line
        argv.insert(argv.end(), args.begin(), args.end());
        game_ = std::make_unique<Child>(argv, env_, (dir_ / "spotless.out").string());
        ASSERT_TRUE(game_->started());
    }

    // Waits for the window with the game's title; fills its id and its letterbox.
    void findWindow() {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline && window_.empty()) {
            std::string out;
            if (xdotool({"search", "--name", "^Spotless$"}, &out) == 0 && !out.empty())
                window_ = out.substr(0, out.find('\n'));
            else if (!game_->running())
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_FALSE(window_.empty()) << "no window; the program said:\n" << said();
        std::string geometry;
        ASSERT_EQ(xdotool({"getwindowgeometry", window_}, &geometry), 0);
        int w = 0, h = 0;
        const auto at = geometry.find("Geometry: ");
        ASSERT_NE(at, std::string::npos) << geometry;
        ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &w, &h), 2) << geometry;
        // Where things are in the window: the same letterbox the renderer and the input use.
        box_ = Letterbox::fit(w, h);
    }

    int xdotool(std::vector<std::string> args, std::string* out = nullptr) {
        args.insert(args.begin(), xdotool_);
        return runCommand(args, env_, out, dir_.path());
    }
    // xdotool commands that move the pointer to a window point.
    std::vector<std::string> moveTo(engine::Vec2 p) const {
        return {"mousemove",
                "--window",
                window_,
                std::to_string(static_cast<int>(std::lround(p.x))),
                std::to_string(static_cast<int>(std::lround(p.y))),
                "sleep",
                "0.1"};
    }
    void clickAt(engine::Vec2 p) {
        std::vector<std::string> cmd = moveTo(p);
        cmd.insert(cmd.end(), {"click", "1", "sleep", "0.2"});
        std::string out;
        ASSERT_EQ(xdotool(cmd, &out), 0) << out;
    }

    // Waits until the trace holds an entry of `kind` for which `match` holds; answers it (null
    // when the time ran out or the program ended without it).
    nlohmann::json waitForTrace(const std::string& kind, const std::function<bool(const nlohmann::json&)>& match,
                                std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        while (true) {
            for (const auto& e : traceEntries(trace(), kind))
                if (match(e)) return e;
            if (Clock::now() > deadline || !game_->running()) {
                for (const auto& e : traceEntries(trace(), kind))  // written just before the end
                    if (match(e)) return e;
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    nlohmann::json waitForScene(const std::string& name, std::chrono::seconds limit) {
        return waitForTrace(
            "scene", [&](const nlohmann::json& e) { return e.value("name", "") == name; }, limit);
    }

    // xdotool commands for what the mouse does in place of a pointer step, at its points in
    // window pixels.
    std::vector<std::string> mouseCommand(const MouseAction& a, const std::vector<engine::Vec2>& px) const {
        std::vector<std::string> cmd;
        const auto move = [&](engine::Vec2 p) {
            cmd.insert(cmd.end(), {"mousemove", "--window", window_, std::to_string(std::lround(p.x)),
                                   std::to_string(std::lround(p.y))});
        };
        const auto sleep = [&](double s) { cmd.insert(cmd.end(), {"sleep", std::to_string(s)}); };
        move(px.front());
        if (a.kind == "move") return cmd;
        sleep(kHover);
        if (a.kind == "release") {
            cmd.insert(cmd.end(), {"mouseup", "1"});
            return cmd;
        }
        cmd.insert(cmd.end(), {"mousedown", "1"});
        if (a.kind == "press") return cmd;
        sleep(kHold);
        if (a.kind == "drag") {
            // One move a frame, as the script's finger does.
            const long n = std::max(1L, std::lround(a.seconds * kScriptFps));
            for (long k = 1; k <= n; ++k) {
                move(alongPath(px, static_cast<double>(k) / n));
                sleep(a.seconds / n);
            }
            sleep(kHold);
        }
        cmd.insert(cmd.end(), {"mouseup", "1"});
        return cmd;
    }

    // Plays the mouse's part of a script made by mouseScript, which the game is playing: for each
    // action, waits for its points in the trace (canvas units, which the letterbox turns into
    // window pixels) and does it with the real pointer while the script waits.
    void playMouse(const MouseScript& m) {
        TraceTail tail(trace());
        size_t used = 0;  // locate entries the actions before took
        for (size_t i = 0; i < m.actions.size(); ++i) {
            const MouseAction& a = m.actions[i];
            const auto deadline = Clock::now() + std::chrono::seconds(120);
            std::vector<nlohmann::json> located = tail.ofKind("locate");
            while (located.size() < used + a.points && game_->running() && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                located = tail.ofKind("locate");
            }
            ASSERT_GE(located.size(), used + a.points)
                << "action " << i << " (" << a.kind << "): its points never came; the script stopped before it:\n"
                << said();
            std::vector<engine::Vec2> px;
            for (size_t k = used; k < used + a.points; ++k) {
                const nlohmann::json& e = located[k];
                ASSERT_TRUE(e.contains("canvas")) << e.dump();
                const engine::Vec2 p = box_.canvasToOutput({e["canvas"][0].get<float>(), e["canvas"][1].get<float>()});
                // The mouse reaches the picture only inside the window.
                ASSERT_TRUE(p.x >= box_.x && p.x < box_.x + box_.w && p.y >= box_.y && p.y < box_.y + box_.h)
                    << "action " << i << " (" << a.kind << "): " << e.dump() << " is off the picture";
                px.push_back(p);
            }
            used += a.points;
            std::string out;
            ASSERT_EQ(xdotool(mouseCommand(a, px), &out), 0) << out;
            // The script must still be waiting: had it gone on, part of the action fell after the
            // wait and the level saw it at another time than the walkthrough meant.
            for (const auto& e : tail.ofKind("step"))
                ASSERT_LE(e.value("index", size_t{0}), a.waitStep)
                    << "action " << i << " (" << a.kind << ") outlasted the script's wait for it";
        }
    }

    fs::path trace() const { return dir_ / "trace.jsonl"; }
    std::string said() const { return readFile(dir_ / "spotless.out"); }

    testing_support::TempDir dir_;
    std::string xdotool_, window_;
    fs::path program_;
    std::vector<std::string> env_;
    std::unique_ptr<Child> server_;  // declared before the game: the game goes first
    std::unique_ptr<Child> game_;
    Letterbox box_;
};

TEST_F(WindowSmokeTest, MouseDragsTheBoxOntoTheSpotAndPressesTheButtonInARealWindow) {
    ASSERT_NO_FATAL_FAILURE(startGame({"--scene", "Sample", "--sandbox", "policy_accepted"}));
    ASSERT_NO_FATAL_FAILURE(findWindow());

    engine::Camera cam;
    const auto px = [&](engine::Vec2 world) { return box_.worldToOutput(cam, world); };
    const engine::Vec2 boxAt{-2.5f, -4}, spotAt{2, 2};
    // The reset button: 420x140 canvas units, its bottom 120 above the canvas's bottom centre.
    const engine::Vec2 button = box_.canvasToOutput({540, 190});

    std::vector<std::string> cmd = moveTo(px(boxAt));
    cmd.insert(cmd.end(), {"mousedown", "1", "sleep", "0.3"});
    for (int i = 1; i <= 6; ++i) {
        const auto step = moveTo(px(boxAt + (spotAt - boxAt) * (i / 6.0f)));
        cmd.insert(cmd.end(), step.begin(), step.end());
    }
    cmd.insert(cmd.end(), {"sleep", "0.4", "mouseup", "1", "sleep", "0.4"});
    const auto toButton = moveTo(button);
    cmd.insert(cmd.end(), toButton.begin(), toButton.end());
    cmd.insert(cmd.end(), {"click", "1", "sleep", "0.3"});
    std::string xout;
    ASSERT_EQ(xdotool(cmd, &xout), 0) << xout;

    // The game records the entry and the reset; wait for them (the window runs on its own clock).
    waitForTrace(
        "sample", [](const nlohmann::json& e) { return e.value("event", "") == "spotReset"; },
        std::chrono::seconds(20));
    game_->kill(SIGTERM);  // as closing the window does: SDL turns it into a quit
    const int rc = game_->wait(std::chrono::seconds(20));
    EXPECT_EQ(rc, 0) << said();
    EXPECT_NE(said().find("frames drawn: "), std::string::npos) << "the frame-time line on exit:\n" << said();

    const auto events = sampleEvents(trace());
    ASSERT_EQ(events.size(), 2u) << "one entry into the spot, then the reset:\n" << readFile(trace());
    EXPECT_EQ(events[0].value("event", ""), "spotEntered");
    EXPECT_EQ(events[0].value("other", ""), "box");
    EXPECT_EQ(events[0].value("count", 0), 1);
    EXPECT_EQ(events[1].value("event", ""), "spotReset");
}

// A player's way in, by mouse: Play on the main menu, the toilet level's button on the map. Then
// the level's own walkthrough plays on in the same window to its complete panel. The script
// waits while the mouse works, and its locate steps say where the two buttons are at that moment
// (in canvas units, which the letterbox turns into window pixels).
TEST_F(WindowSmokeTest, MouseGoesFromTheMenuToTheMapIntoTheToiletLevelWhichItsWalkthroughFinishes) {
    nlohmann::json walkthrough =
        nlohmann::json::parse(readFile(assetsDir() + "/walkthroughs/ToiletClean.json"), nullptr, false);
    ASSERT_TRUE(walkthrough.is_object() && walkthrough["steps"].is_array()) << "walkthroughs/ToiletClean.json";
    nlohmann::json steps = nlohmann::json::array({
        // A first launch in the EEA: the privacy policy, then the consent form over the menu.
        {{"do", "waitUntil"}, {"active", "@PrivacyPolicyPanel/privacyAccept"}, {"timeout", 10}},
        {{"do", "wait"}, {"frames", 1}},
        {{"do", "locate"}, {"at", "@PrivacyPolicyPanel/privacyAccept"}},
        // The form may come up while the splash still fills (it freezes the game): the splash
        // goes on once the form is answered.
        {{"do", "waitUntil"}, {"trace", "consent_form"}, {"with", {{"shown", true}}}, {"timeout", 90}},
        {{"do", "wait"}, {"frames", 1}},
        {{"do", "locate"}, {"at", "@ConsentForm/consentReject"}},
        {{"do", "waitUntil"}, {"trace", "consent_form"}, {"with", {{"shown", false}}}, {"timeout", 90}},
        {{"do", "waitUntil"},
         {"trace", "runtime_log"},
         {"with", {{"line", "[AppCycle] TimeScale : 1"}}},
         {"timeout", 5}},
        {{"do", "waitUntil"}, {"scene", "MainMenu"}, {"timeout", 10}},
        {{"do", "wait"}, {"frames", 1}},
        {{"do", "locate"}, {"at", "@playButton"}},
        {{"do", "waitUntil"}, {"scene", "Selection"}, {"timeout", 90}},
        {{"do", "wait"}, {"frames", 2}},
        {{"do", "locate"}, {"at", "@level0"}},
        {{"do", "waitUntil"}, {"scene", "ToiletClean"}, {"timeout", 90}},
    });
    const size_t walkStart = steps.size();
    for (const auto& s : walkthrough["steps"]) steps.push_back(s);
    // No "scene": the game starts on the first scene of the build, as a player's does.
    const fs::path script = dir_ / "menu_to_toilet.json";
    std::ofstream(script) << nlohmann::json{{"steps", steps}}.dump(1);

    const fs::path eea = dir_ / "eea.json";
    std::ofstream(eea) << R"({"consent": {"geography": "eea"}})";
    // --seconds 0: the window closes as soon as the script has ended.
    ASSERT_NO_FATAL_FAILURE(startGame({"--script", script.string(), "--seconds", "0", "--sandbox", eea.string()}));
    ASSERT_NO_FATAL_FAILURE(findWindow());

    const auto locate = [&](const std::string& id) {
        return waitForTrace(
            "locate", [&](const nlohmann::json& e) { return e.value("at", "") == "@" + id; }, std::chrono::seconds(60));
    };
    const auto canvasPoint = [](const nlohmann::json& e) {
        return engine::Vec2{e["canvas"][0].get<float>(), e["canvas"][1].get<float>()};
    };

    const nlohmann::json accept = locate("PrivacyPolicyPanel/privacyAccept");
    ASSERT_TRUE(accept.is_object() && accept.contains("canvas")) << "the privacy panel's accept button:\n" << said();
    ASSERT_TRUE(waitForScene("MainMenu", std::chrono::seconds(1)).is_null()) << "the splash went on before the click";
    ASSERT_NO_FATAL_FAILURE(clickAt(box_.canvasToOutput(canvasPoint(accept))));
    const nlohmann::json reject = locate("ConsentForm/consentReject");
    ASSERT_TRUE(reject.is_object() && reject.contains("canvas")) << "the consent form:\n" << said();
    ASSERT_NO_FATAL_FAILURE(clickAt(box_.canvasToOutput(canvasPoint(reject))));
    const nlohmann::json answered = waitForTrace(
        "consent_form", [](const nlohmann::json& e) { return e.value("shown", true) == false; },
        std::chrono::seconds(30));
    ASSERT_TRUE(answered.is_object()) << "the click on the consent form did not answer it:\n" << said();
    EXPECT_EQ(answered.value("choice", ""), "rejectAll");
    ASSERT_TRUE(waitForScene("MainMenu", std::chrono::seconds(30)).is_object())
        << "the splash did not go on after the policy and the form:\n"
        << said();

    const nlohmann::json play = locate("playButton");
    ASSERT_TRUE(play.is_object() && play.contains("canvas")) << "the main menu's play button:\n" << said();
    ASSERT_TRUE(waitForScene("Selection", std::chrono::seconds(1)).is_null()) << "the map opened before the click";
    ASSERT_NO_FATAL_FAILURE(clickAt(box_.canvasToOutput(canvasPoint(play))));
    const nlohmann::json map = waitForScene("Selection", std::chrono::seconds(30));
    ASSERT_TRUE(map.is_object()) << "the click on Play did not open the map:\n" << said();

    const nlohmann::json level = locate("level0");
    ASSERT_TRUE(level.is_object() && level.contains("canvas")) << "the toilet level's button:\n" << said();
    ASSERT_NO_FATAL_FAILURE(clickAt(box_.canvasToOutput(canvasPoint(level))));
    const nlohmann::json toilet = waitForScene("ToiletClean", std::chrono::seconds(30));
    ASSERT_TRUE(toilet.is_object()) << "the click on the map did not open the toilet level:\n" << said();
    EXPECT_GT(toilet.value("frame", 0), map.value("frame", 0));

    // The walkthrough plays on in the window (about half a minute on the wall clock).
    const int rc = game_->wait(std::chrono::seconds(240));
    ASSERT_NE(rc, -1) << "still running after the walkthrough's time:\n" << said();
    EXPECT_EQ(rc, 0) << said();
    const auto results = traceEntries(trace(), "scenario");
    ASSERT_EQ(results.size(), 1u) << said();
    EXPECT_EQ(results[0].value("result", ""), "passed") << results[0].dump();
    EXPECT_EQ(results[0].value("steps", size_t{0}), steps.size()) << results[0].dump();
    // Its last steps: the complete panel showed and the level's stars were saved.
    const auto stepsSeen = traceEntries(trace(), "step");
    ASSERT_EQ(stepsSeen.size(), steps.size());
    EXPECT_GE(stepsSeen[walkStart].value("frame", 0), toilet.value("frame", 0));
    bool panel = false;
    for (const auto& e : stepsSeen)
        panel = panel || (e.value("do", "") == "waitUntil" && e["args"].value("active", "") == "@ui/lvlComp");
    EXPECT_TRUE(panel) << "the walkthrough no longer waits for the complete panel";
    const auto stores = traceEntries(trace(), "store");
    EXPECT_TRUE(std::any_of(stores.begin(), stores.end(), [](const nlohmann::json& e) {
        return e.value("key", "") == "ToiletCleanstar" && e.value("value", 0) == 2;
    })) << "the level's stars were not saved";
    EXPECT_NE(said().find("frames drawn: "), std::string::npos) << said();
    // Both scene changes came from the mouse: a button click before each, after the button was
    // located (the script itself only waited there).
    const auto clicks = traceEntries(trace(), "click");
    const auto clickBetween = [&](int from, int to) {
        return std::any_of(clicks.begin(), clicks.end(), [&](const nlohmann::json& e) {
            return e.value("frame", -1) >= from && e.value("frame", -1) <= to;
        });
    };
    EXPECT_TRUE(clickBetween(play.value("frame", 0), map.value("frame", 0)));
    EXPECT_TRUE(clickBetween(level.value("frame", 0), toilet.value("frame", 0)));
}

// SDL's video starts without the locale's compose table (the game takes no text input) and
// leaves the environment as it found it, for the programs the game opens later; a table the
// user named is left alone.
TEST_F(WindowSmokeTest, TheVideoStartLeavesTheEnvironmentAsItWas) {
    const std::string display = env_[0].substr(env_[0].find('=') + 1);
    setenv("DISPLAY", display.c_str(), 1);
    for (const char* named : {static_cast<const char*>(nullptr), "/tmp/users-own-compose"}) {
        SCOPED_TRACE(named ? named : "none named");
        if (named)
            setenv("XCOMPOSEFILE", named, 1);
        else
            unsetenv("XCOMPOSEFILE");
        std::string why;
        ASSERT_TRUE(backends::sdl::Window::displayAvailable(&why)) << why;
        const char* after = std::getenv("XCOMPOSEFILE");
        if (named)
            EXPECT_STREQ(after, named);
        else
            EXPECT_EQ(after, nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    unsetenv("XCOMPOSEFILE");
}

// A script that opens on the main menu plays it as a returning player in the window as it does
// headless, also when it uses the runtime's or the sandbox's own steps (known only once their
// clients are set up): no first install's privacy panel lies over the menu's buttons.
TEST_F(WindowSmokeTest, AScriptOnTheMenuWithTheRuntimesStepsPlaysAsAReturningPlayer) {
    const fs::path script = dir_ / "menu.json";
    std::ofstream(script) << R"({"scene": "MainMenu", "steps": [
        {"do": "adInspector", "open": false},
        {"do": "waitUntil", "scene": "MainMenu", "timeout": 2},
        {"do": "wait", "frames": 1},
        {"do": "tap", "at": "@settingsButton"},
        {"do": "expect", "active": "@settingPanel"},
        {"do": "tap", "at": "@settingClose"},
        {"do": "expect", "inactive": "@settingPanel"}]})";
    ASSERT_NO_FATAL_FAILURE(startGame({"--script", script.string(), "--seconds", "0"}));
    const int rc = game_->wait(std::chrono::seconds(60));
    ASSERT_NE(rc, -1) << "still running after the script:\n" << said();
    const auto results = traceEntries(trace(), "scenario");
    ASSERT_EQ(results.size(), 1u) << said();
    EXPECT_EQ(results[0].value("result", ""), "passed") << results[0].dump();
    EXPECT_EQ(rc, 0) << said();
}

// The Escape key in a real window is the phone's back button: in a level it opens the pause
// panel and closes it again.
TEST_F(WindowSmokeTest, EscapePausesTheLevelAndResumesItInARealWindow) {
    ASSERT_NO_FATAL_FAILURE(startGame({"--scene", "ToiletClean", "--sandbox", "policy_accepted"}));
    ASSERT_NO_FATAL_FAILURE(findWindow());
    ASSERT_TRUE(waitForScene("ToiletClean", std::chrono::seconds(30)).is_object()) << said();
    const auto adRequest = [&](const std::string& format, const std::string& placement) {
        return [format, placement](const nlohmann::json& e) {
            return e.value("format", "") == format && e.value("action", "") == "show" &&
                   (placement.empty() || e.value("placement", "") == placement);
        };
    };
    const auto pressEscape = [&] {
        std::string out;
        ASSERT_EQ(xdotool({"windowfocus", "--sync", window_, "sleep", "0.2", "key", "Escape", "sleep", "0.3"}, &out), 0)
            << out;
    };

    ASSERT_TRUE(waitForTrace("ad_request", adRequest("MRec", ""), std::chrono::seconds(1)).is_null())
        << "the pause panel's MREC before any key";
    ASSERT_NO_FATAL_FAILURE(pressEscape());
    const nlohmann::json paused = waitForTrace("ad_request", adRequest("MRec", ""), std::chrono::seconds(20));
    ASSERT_TRUE(paused.is_object()) << "Escape did not open the pause panel:\n" << said();
    ASSERT_NO_FATAL_FAILURE(pressEscape());
    const nlohmann::json resumed =
        waitForTrace("ad_request", adRequest("Interstitial", "Setting"), std::chrono::seconds(20));
    ASSERT_TRUE(resumed.is_object()) << "Escape did not close the pause panel:\n" << said();
    EXPECT_GT(resumed.value("frame", 0), paused.value("frame", 0));

    game_->kill(SIGTERM);
    EXPECT_EQ(game_->wait(std::chrono::seconds(20)), 0) << said();
}

// Whole levels played to their complete panels with the real mouse, one of each kind of level:
// tapping things in order, rubbing with tools on a face, writing and tapping, tapping off parts
// and rubbing a machine clean. The walkthrough's finger is taken out; the mouse does each of its
// taps and drags at the points the game reports, and the walkthrough's own checks of the level's
// progress and its end stay in the script.
class WindowMouseLevelTest : public WindowSmokeTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowMouseLevelTest, TheRealMousePlaysTheLevelToItsCompletePanel) {
    const std::string level = GetParam();
    const nlohmann::json walkthrough =
        nlohmann::json::parse(readFile(assetsDir() + "/walkthroughs/" + level + ".json"), nullptr, false);
    ASSERT_TRUE(walkthrough.is_object() && walkthrough["steps"].is_array()) << "walkthroughs/" << level << ".json";
    const MouseScript m = mouseScript(walkthrough["steps"]);
    const auto pointerSteps = std::count_if(walkthrough["steps"].begin(), walkthrough["steps"].end(),
                                            [](const nlohmann::json& s) { return isPointerStep(s.value("do", "")); });
    ASSERT_GT(pointerSteps, 0);
    ASSERT_EQ(m.actions.size(), static_cast<size_t>(pointerSteps));
    const bool endsOnPanel = std::any_of(m.steps.begin(), m.steps.end(), [](const nlohmann::json& s) {
        return s.value("do", "") == "waitUntil" && s.value("active", "") == "@ui/lvlComp";
    });
    ASSERT_TRUE(endsOnPanel) << "the walkthrough no longer waits for the complete panel";
    const fs::path script = dir_ / "mouse.json";
    std::ofstream(script) << nlohmann::json{{"scene", level}, {"steps", m.steps}}.dump(1);

    // --seconds 0: the window closes as soon as the script has ended.
    ASSERT_NO_FATAL_FAILURE(startGame({"--script", script.string(), "--seconds", "0", "--sandbox", "policy_accepted"}));
    ASSERT_NO_FATAL_FAILURE(findWindow());
    ASSERT_NO_FATAL_FAILURE(playMouse(m));

    const int rc = game_->wait(std::chrono::seconds(120));
    ASSERT_NE(rc, -1) << "still running after the last mouse action:\n" << said();
    const auto results = traceEntries(trace(), "scenario");
    ASSERT_EQ(results.size(), 1u) << said();
    EXPECT_EQ(results[0].value("result", ""), "passed") << results[0].dump();
    EXPECT_EQ(results[0].value("steps", size_t{0}), m.steps.size()) << results[0].dump();
    EXPECT_EQ(rc, 0) << said();
}

// A returning player in the real window: the first launch was played before (policy accepted,
// consent stored), the launch comes in through the splash and the menu, where the runner's player
// closes the app-open ad shown on load, and the banner is up. The real mouse plays the fan level
// to its complete panel, taps Next and closes the interstitial that comes up with its own close
// button; the next level of the list opens behind it (the second: one level was completed).
TEST_F(WindowSmokeTest, AReturningPlayerPlaysALevelWithTheMouseAndClosesTheInterstitialWithItsCloseButton) {
    const nlohmann::json walkthrough =
        nlohmann::json::parse(readFile(assetsDir() + "/walkthroughs/FanClean.json"), nullptr, false);
    ASSERT_TRUE(walkthrough.is_object() && walkthrough["steps"].is_array()) << "walkthroughs/FanClean.json";
    MouseScript m = mouseScript(walkthrough["steps"]);
    // On the complete panel long enough for the interstitials' pause to have run out, then Next by
    // the mouse. The script's ad steps leave the ad to the mouse: the runner's player only closes
    // ads while other steps run.
    for (const nlohmann::json& s : nlohmann::json::array({
             {{"do", "wait"}, {"seconds", 12}},
             {{"do", "locate"}, {"at", "@ui/compNext"}},
             {{"do", "expectAd"}, {"showing", "Interstitial"}, {"timeout", 20}},
             {{"do", "locate"}, {"at", "@SandboxAds/close"}},
             {{"do", "expectAd"}, {"showing", "none"}, {"timeout", 30}},
             {{"do", "waitUntil"}, {"scene", "PoolClean"}, {"timeout", 10}},
         }))
        m.steps.push_back(s);
    const fs::path script = dir_ / "returning.json";
    std::ofstream(script) << nlohmann::json{{"scene", "FanClean"}, {"steps", m.steps}}.dump(1);

    ASSERT_NO_FATAL_FAILURE(startGame({"--returning", "--script", script.string(), "--seconds", "0"}));
    ASSERT_NO_FATAL_FAILURE(findWindow());
    ASSERT_NO_FATAL_FAILURE(playMouse(m));

    const auto located = [&](const std::string& id) {
        return waitForTrace(
            "locate", [&](const nlohmann::json& e) { return e.value("at", "") == id; }, std::chrono::seconds(60));
    };
    const auto canvasPoint = [](const nlohmann::json& e) {
        return engine::Vec2{e["canvas"][0].get<float>(), e["canvas"][1].get<float>()};
    };
    const nlohmann::json next = located("@ui/compNext");
    ASSERT_TRUE(next.is_object()) << "the complete panel's Next button:\n" << said();
    ASSERT_NO_FATAL_FAILURE(clickAt(box_.canvasToOutput(canvasPoint(next))));
    const nlohmann::json close = located("@SandboxAds/close");
    ASSERT_TRUE(close.is_object()) << "no interstitial came up after Next:\n" << said();
    // The close button takes a tap once the ad's countdown is over: the player taps it until the
    // ad goes (a tap before that does nothing). The script's wait for no ad then ends, and the next
    // step starts; nothing else closes the ad (it never closes itself, and the runner's player
    // leaves it to the script's ad steps).
    const auto closed = [&] {
        return waitForTrace(
                   "step",
                   [&](const nlohmann::json& e) {
                       return e.value("index", size_t{0}) == m.steps.size() - 1 &&
                              e.value("frame", 0) > close.value("frame", 0);
                   },
                   std::chrono::seconds(1))
            .is_object();
    };
    int clicks = 0;
    while (!closed() && clicks < 12 && game_->running()) {
        ASSERT_NO_FATAL_FAILURE(clickAt(box_.canvasToOutput(canvasPoint(close))));
        ++clicks;
    }
    EXPECT_TRUE(closed()) << "the interstitial did not close after " << clicks << " clicks on its close button:\n"
                          << said();
    EXPECT_GE(clicks, 1);

    const int rc = game_->wait(std::chrono::seconds(60));
    ASSERT_NE(rc, -1) << "still running after the interstitial:\n" << said();
    const auto results = traceEntries(trace(), "scenario");
    ASSERT_EQ(results.size(), 1u) << said();
    EXPECT_EQ(results[0].value("result", ""), "passed") << results[0].dump();
    EXPECT_EQ(rc, 0) << said();
    // The interstitial was the "Next" one, and only the mouse closed it: the runner's player only
    // took ads away on the way in (the app-open ad shown on load, the collapsible banner).
    const auto requests = traceEntries(trace(), "ad_request");
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const nlohmann::json& e) {
        return e.value("format", "") == "Interstitial" && e.value("placement", "") == "Next";
    }));
    for (const auto& c : traceEntries(trace(), "cover"))
        if (c.value("event", "") == "dismissed") {
            EXPECT_TRUE(c.value("wayIn", false)) << c.dump();
            EXPECT_EQ(c.value("what", "").find("Interstitial"), std::string::npos) << c.dump();
        }
    const auto launches = traceEntries(trace(), "launch");
    ASSERT_FALSE(launches.empty());
    EXPECT_EQ(launches[0].value("earlierLaunches", 0), 1);
}

INSTANTIATE_TEST_SUITE_P(WindowMouse, WindowMouseLevelTest,
                         ::testing::Values("Vegetable", "FaceSpa", "Letter", "FanClean"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace

// A session played with the real mouse and keys while the window records it (--record) replays
// headless to the same game: the menu, the map, the toilet level, a drag across it, Escape to
// pause and again to go on. Every entry of the two traces is the same, frame for frame, but for
// the runner's own lines and the window's.
TEST_F(WindowSmokeTest, ARecordedWindowSessionReplaysHeadlessToTheSameGameEvents) {
    // Where the buttons are: the same way played headless, each button located before its tap.
    const fs::path locate = dir_ / "locate.json";
    std::ofstream(locate) << R"({"scene": "MainMenu", "steps": [
        {"do": "waitUntil", "active": "@playButton", "timeout": 10}, {"do": "locate", "at": "@playButton"},
        {"do": "tap", "at": "@playButton"}, {"do": "waitUntil", "scene": "Selection", "timeout": 30},
        {"do": "wait", "frames": 2}, {"do": "locate", "at": "@level0"}, {"do": "tap", "at": "@level0"},
        {"do": "waitUntil", "scene": "ToiletClean", "timeout": 30}]})";
    std::string out;
    ASSERT_EQ(runCommand({program_.string(), "--headless", "--assets", assetsDir(), "--sandbox", "policy_accepted",
                          "--script", locate.string(), "--trace", (dir_ / "locate.jsonl").string()},
                         env_, &out, dir_.path()),
              0)
        << out;
    const auto located = traceEntries(dir_ / "locate.jsonl", "locate");
    ASSERT_EQ(located.size(), 2u) << out;
    const fs::path recording = dir_ / "session.json";
    ASSERT_NO_FATAL_FAILURE(
        startGame({"--scene", "MainMenu", "--sandbox", "policy_accepted", "--record", recording.string()}));
    ASSERT_NO_FATAL_FAILURE(findWindow());
    const auto at = [&](size_t i) {
        return box_.canvasToOutput({located[i]["canvas"][0].get<float>(), located[i]["canvas"][1].get<float>()});
    };
    const auto key = [&](const char* name) {
        std::string xout;
        ASSERT_EQ(xdotool({"windowfocus", "--sync", window_, "sleep", "0.2", "key", name, "sleep", "0.3"}, &xout), 0)
            << xout;
    };
    // A button that does not take a click yet (the menu still comes up) is clicked again, as a
    // player would: the recording has every click, so the replay does the same.
    const auto clickUntilScene = [&](engine::Vec2 px, const std::string& scene) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            ASSERT_NO_FATAL_FAILURE(clickAt(px));
            if (waitForScene(scene, std::chrono::seconds(3)).is_object()) return;
        }
        FAIL() << "the clicks never opened " << scene << ":\n" << said();
    };
    ASSERT_TRUE(waitForScene("MainMenu", std::chrono::seconds(30)).is_object()) << said();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_NO_FATAL_FAILURE(clickUntilScene(at(0), "Selection"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_NO_FATAL_FAILURE(clickUntilScene(at(1), "ToiletClean"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // A drag across the middle of the level.
    std::vector<std::string> drag = moveTo(box_.canvasToOutput({300, 1100}));
    drag.insert(drag.end(), {"mousedown", "1", "sleep", "0.1"});
    for (int i = 1; i <= 8; ++i) {
        const auto step = moveTo(box_.canvasToOutput({300.0f + 60 * i, 1100.0f - 40 * i}));
        drag.insert(drag.end(), step.begin(), step.end());
    }
    drag.insert(drag.end(), {"mouseup", "1", "sleep", "0.3"});
    std::string xout;
    ASSERT_EQ(xdotool(drag, &xout), 0) << xout;
    ASSERT_NO_FATAL_FAILURE(key("Escape"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_NO_FATAL_FAILURE(key("Escape"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    game_->kill(SIGTERM);
    ASSERT_EQ(game_->wait(std::chrono::seconds(20)), 0) << said();
    ASSERT_NE(said().find("recorded: " + recording.string()), std::string::npos) << said();

    const nlohmann::json script = nlohmann::json::parse(readFile(recording), nullptr, false);
    ASSERT_TRUE(script.is_object()) << readFile(recording);
    EXPECT_EQ(script["scene"], "MainMenu");
    EXPECT_EQ(script["launch"]["sandbox"], "policy_accepted");
    size_t presses = 0, releases = 0, moves = 0, keys = 0;
    for (const auto& s : script["steps"]) {
        presses += s["do"] == "press";
        releases += s["do"] == "release";
        moves += s["do"] == "move";
        keys += s["do"] == "key";
    }
    // Play, the level's button (each once or more), the drag; the key twice.
    EXPECT_GE(presses, 3u) << script.dump(1);
    EXPECT_EQ(releases, presses);
    EXPECT_GE(moves, 4u);
    EXPECT_EQ(keys, 2u);
    EXPECT_EQ(script["steps"].back(), nlohmann::json({{"do", "expect"}, {"store", "LvlNo"}, {"equals", 1}}));

    const fs::path replay = dir_ / "replay.jsonl";
    ASSERT_EQ(runCommand({program_.string(), "--headless", "--assets", assetsDir(), "--script", recording.string(),
                          "--trace", replay.string()},
                         env_, &out, dir_.path()),
              0)
        << out;
    // The game's entries: everything but the runner's own kinds and the window's lines.
    const auto gameEvents = [](const fs::path& file) {
        std::vector<std::string> events;
        std::ifstream f(file);
        std::string line;
        while (std::getline(f, line)) {
            nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
            const std::string kind = e.value("kind", "");
            if (kind == "launch" || kind == "step" || kind == "note" || kind == "scenario" || kind == "frame_times")
                continue;
            if (kind == "log") {
                const std::string m = e.value("message", "");
                if (m.rfind("Window: ", 0) == 0 || m.rfind("frames drawn: ", 0) == 0) continue;
            }
            events.push_back(e.dump());
        }
        return events;
    };
    const std::vector<std::string> played = gameEvents(trace()), replayed = gameEvents(replay);
    ASSERT_GT(played.size(), 100u);
    EXPECT_EQ(played.size(), replayed.size());
    for (size_t i = 0; i < std::min(played.size(), replayed.size()); ++i)
        ASSERT_EQ(played[i], replayed[i]) << "entry " << i << " of the game's events";

    // The window's trace keeps every frame's time, which its report plots.
    size_t timed = 0;
    for (const auto& e : traceEntries(trace(), "frame_times")) timed += e["ms"].size();
    const size_t drawn = said().find("frames drawn: ");
    ASSERT_NE(drawn, std::string::npos) << said();
    EXPECT_EQ(std::to_string(timed), said().substr(drawn + 14, said().find(',', drawn) - drawn - 14));
    const fs::path page = dir_ / "report.html";
    ASSERT_EQ(
        runCommand({program_.string(), "--report", trace().string(), "--out", page.string()}, env_, &out, dir_.path()),
        0)
        << out;
    const std::string html = readFile(page);
    EXPECT_NE(html.find("<p>" + std::to_string(timed) + " frames; median <span id=\"frame-median\">"),
              std::string::npos);
    EXPECT_NE(html.find("id=\"frame-plot\""), std::string::npos);
}
