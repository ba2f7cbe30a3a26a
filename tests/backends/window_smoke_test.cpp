// The real program in a real window: spotless starts on an X server (Xvfb), real X input events
// (xdotool) drag the sample scene's box onto its spot and press its button, and the trace shows
// what the game saw. Skipped, with the reason, only where Xvfb cannot start.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/letterbox.hpp"
#include "engine/camera.hpp"
#include "testing/temp_dir.hpp"

namespace fs = std::filesystem;
using backends::sdl::Letterbox;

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

std::vector<nlohmann::json> sampleEvents(const fs::path& trace) {
    std::vector<nlohmann::json> out;
    std::ifstream f(trace);
    std::string line;
    while (std::getline(f, line)) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.value("kind", "") == "sample") out.push_back(j);
    }
    return out;
}

// The spotless program next to this test program in the build tree.
fs::path spotlessProgram() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "app" / "spotless";
}

TEST(WindowSmokeTest, MouseDragsTheBoxOntoTheSpotAndPressesTheButtonInARealWindow) {
    const std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb cannot start: it is not installed (package xvfb)";
    const std::string xdotool = findProgram("xdotool");
    ASSERT_FALSE(xdotool.empty()) << "xdotool is needed for real X input (package xdotool)";
    const fs::path program = spotlessProgram();
    ASSERT_TRUE(fs::exists(program)) << "build the spotless program first: " << program;

    testing_support::TempDir dir;
    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Child server({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "800x1100x24", "-nolisten", "tcp"}, {},
                 (dir / "xvfb.log").string(), fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto serverDeadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < serverDeadline && number.find('\n') == std::string::npos) {
        if (poll(&p, 1, 200) > 0) {
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<size_t>(n));
        }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
        GTEST_SKIP() << "Xvfb cannot start here: " << readFile(dir / "xvfb.log");
    const std::string display = "DISPLAY=:" + number.substr(0, number.find('\n'));
    // No sound card is needed. In sanitizer builds the leak check is off for this one program: the
    // X and D-Bus libraries SDL loads (and unloads) keep small allocations to the end, outside our
    // code, and the in-process tests check our own.
    const std::vector<std::string> env = {display, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};

    const fs::path trace = dir / "trace.jsonl";
    Child game({program.string(), "--scene", "Sample", "--assets", std::string(SPOTLESS_SOURCE_DIR) + "/assets",
                "--data-dir", (dir / "data").string(), "--trace", trace.string(), "--size", "540x960"},
               env, (dir / "spotless.out").string());
    ASSERT_TRUE(game.started());

    // The window appears with its title.
    std::string window;
    const auto windowDeadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < windowDeadline && window.empty()) {
        std::string out;
        if (runCommand({xdotool, "search", "--name", "^Spotless$"}, env, &out, dir.path()) == 0 && !out.empty())
            window = out.substr(0, out.find('\n'));
        else if (!game.running())
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << "no window; the program said:\n" << readFile(dir / "spotless.out");

    std::string geometry;
    ASSERT_EQ(runCommand({xdotool, "getwindowgeometry", window}, env, &geometry, dir.path()), 0);
    int w = 0, h = 0;
    const auto at = geometry.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &w, &h), 2) << geometry;

    // Where the scene's objects are in the window (the same letterbox the renderer uses).
    const Letterbox box = Letterbox::fit(w, h);
    engine::Camera cam;
    const auto px = [&](engine::Vec2 world) {
        const engine::Vec2 p = box.worldToOutput(cam, world);
        return std::vector<std::string>{std::to_string(static_cast<int>(p.x)), std::to_string(static_cast<int>(p.y))};
    };
    const engine::Vec2 boxAt{-2.5f, -4}, spotAt{2, 2};
    // The reset button: 420x140 canvas units, its bottom 120 above the canvas's bottom centre.
    const engine::Vec2 button = box.canvasToOutput({540, 190});

    std::vector<std::string> cmd = {xdotool};
    const auto moveTo = [&](std::vector<std::string> xy) {
        cmd.insert(cmd.end(), {"mousemove", "--window", window, xy[0], xy[1], "sleep", "0.1"});
    };
    moveTo(px(boxAt));
    cmd.insert(cmd.end(), {"mousedown", "1", "sleep", "0.3"});
    for (int i = 1; i <= 6; ++i) moveTo(px(boxAt + (spotAt - boxAt) * (i / 6.0f)));
    cmd.insert(cmd.end(), {"sleep", "0.4", "mouseup", "1", "sleep", "0.4"});
    moveTo({std::to_string(static_cast<int>(button.x)), std::to_string(static_cast<int>(button.y))});
    cmd.insert(cmd.end(), {"click", "1", "sleep", "0.3"});
    std::string xout;
    ASSERT_EQ(runCommand(cmd, env, &xout, dir.path()), 0) << xout;

    // The game records the entry and the reset; wait for them (the window runs on its own clock).
    const auto playDeadline = Clock::now() + std::chrono::seconds(20);
    std::vector<nlohmann::json> events;
    while (Clock::now() < playDeadline) {
        events = sampleEvents(trace);
        if (!events.empty() && events.back().value("event", "") == "spotReset") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    game.kill(SIGTERM);  // as closing the window does: SDL turns it into a quit
    const int rc = game.wait(std::chrono::seconds(20));
    const std::string said = readFile(dir / "spotless.out");
    EXPECT_EQ(rc, 0) << said;
    EXPECT_NE(said.find("frames drawn: "), std::string::npos) << "the frame-time line on exit:\n" << said;

    events = sampleEvents(trace);
    ASSERT_EQ(events.size(), 2u) << "one entry into the spot, then the reset:\n" << readFile(trace);
    EXPECT_EQ(events[0].value("event", ""), "spotEntered");
    EXPECT_EQ(events[0].value("other", ""), "box");
    EXPECT_EQ(events[0].value("count", 0), 1);
    EXPECT_EQ(events[1].value("event", ""), "spotReset");
}

}  // namespace
