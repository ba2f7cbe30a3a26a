// The built-in steps, the registry of named steps, and building one step from its JSON.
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
#include "engine/platform/store.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/world.hpp"
#include "scenario_internal.hpp"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

// ---- step context ---------------------------------------------------------------------------------

World& StepContext::world() { return runner_.world(); }

// Does not return: the exception leaves the step's function, ends playStep and becomes the run's
// error.
void StepContext::fail(std::string_view message) const {
    throw ScenarioError(args_.where() + ": " + std::string(message));
}

// ---- step registry --------------------------------------------------------------------------------

namespace {

// Guards the steps and their traits together, so both maps are read and changed under the same
// lock.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

// Declared ahead because findStep uses it, while its definition has to come after the step
// functions it lists.
std::map<std::string, StepFactory, std::less<>>& registry();

std::map<std::string, StepTraits, std::less<>>& traitsRegistry() {
    // Steps that are not listed get the default traits. log looks through covers, so it writes its
    // note without first having them tapped away.
    static std::map<std::string, StepTraits, std::less<>> t = {{"log", {.looksThroughCovers = true}}};
    return t;
}

// Returns a copy, so the factory runs after the lock is released and may look up or register steps
// itself. An unknown name gives an empty function, which buildStep and hasStep test for.
StepFactory findStep(std::string_view name) {
    std::lock_guard lock(registryMutex());
    auto& r = registry();
    auto it = r.find(name);
    return it == r.end() ? StepFactory{} : it->second;
}

// Pointer steps: the new state takes one frame to reach the world.
StepFactory pointerStep(void (ScenarioRunner::*act)(const ScenarioTarget&)) {
    // The outer function checks the arguments when a step is built; the inner one is the running
    // step and resolves the target only when it acts. It acts on the first call and is done on the
    // second, which puts one frame between them.
    return [act](const StepArgs& a) -> StepFunction {
        a.allowOnly({"at"});
        ScenarioTarget at = a.target("at");
        return [act, at, sent = false](StepContext& ctx) mutable {
            if (sent) return StepStatus::Done;
            (ctx.runner().*act)(at);
            sent = true;
            return StepStatus::Running;
        };
    };
}

// Presses on the first call, releases on the second and is done on the third, so a tap takes two
// frames. The point is resolved once, at the press, so the release lands on the same spot even if
// the object moves meanwhile.
StepFunction makeTap(const StepArgs& a) {
    a.allowOnly({"at"});
    ScenarioTarget at = a.target("at");
    return [at, phase = 0, where = Vec2{}](StepContext& ctx) mutable {
        switch (phase++) {
            case 0:
                where = ctx.runner().resolveWorld(at);
                ctx.runner().pointerDownAt(where);
                return StepStatus::Running;
            case 1:
                ctx.runner().pointerUpAt(where);
                return StepStatus::Running;
            default:
                return StepStatus::Done;
        }
    };
}

constexpr int kLargestMemoryMb = 1 << 20;

// Press at "from", move along "via" to "to" over "seconds" (one move per frame), release there.
StepFunction makeDrag(const StepArgs& a) {
    a.allowOnly({"from", "to", "via", "seconds"});
    ScenarioTarget from = a.target("from");
    ScenarioTarget to = a.target("to");
    std::vector<ScenarioTarget> via;
    if (a.has("via")) via = a.targets("via");
    const double seconds = a.seconds("seconds", 0.5);
    // phase runs from 0 (resolve and press) over 1 (move) and 2 (release) to 3 (done). frames is
    // the number of moves and k those made. cumulative[i] is the path's length up to path[i]:
    // points (0,0), (3,0), (3,4) give 0, 3, 7.
    struct State {
        int phase = 0;
        int64_t frames = 1, k = 0;
        std::vector<Vec2> path;
        std::vector<float> cumulative;
    };
    // Held by pointer, so the function can change it without being mutable, and copies of the
    // function share one progress.
    auto st = std::make_shared<State>();
    return [from, to, via, seconds, st](StepContext& ctx) {
        ScenarioRunner& r = ctx.runner();
        State& s = *st;
        if (s.phase == 0) {
            // Targets resolve when the drag begins; the path is then fixed.
            s.path.push_back(r.resolveWorld(from));
            for (auto& v : via) s.path.push_back(r.resolveWorld(v));
            s.path.push_back(r.resolveWorld(to));
            s.cumulative.assign(1, 0.0f);
            for (size_t i = 1; i < s.path.size(); ++i)
                s.cumulative.push_back(s.cumulative.back() + distance(s.path[i - 1], s.path[i]));
            // At least one move, so a drag over 0 seconds still reaches its end. With frames of
            // 0.02 s, 0.5 s make 25 moves.
            s.frames = std::max<int64_t>(1, std::llround(seconds / r.frameSeconds()));
            r.pointerDownAt(s.path.front());
            s.phase = 1;
            return StepStatus::Running;
        }
        if (s.phase == 1) {
            ++s.k;
            const float total = s.cumulative.back();
            // d is the distance due after move k; the loop finds the segment that holds it and
            // goes the remaining share along it. For lengths 0, 3, 7 and 7 moves, move 5 has d =
            // 5, which lies in the second segment with t = (5 - 3) / 4 = 0.5, so the finger is at
            // (3,2).
            const float d = total * static_cast<float>(s.k) / static_cast<float>(s.frames);
            Vec2 p = s.path.back();
            for (size_t i = 1; i < s.path.size(); ++i) {
                if (d <= s.cumulative[i] || i + 1 == s.path.size()) {
                    const float seg = s.cumulative[i] - s.cumulative[i - 1];
                    // Two equal points make a segment of length 0; t is then 1, which avoids a
                    // division by zero.
                    const float t = seg > 0 ? std::clamp((d - s.cumulative[i - 1]) / seg, 0.0f, 1.0f) : 1.0f;
                    p = s.path[i - 1] + (s.path[i] - s.path[i - 1]) * t;
                    break;
                }
            }
            // The last move lands exactly on the target, whatever float rounding did to d.
            if (s.k >= s.frames) p = s.path.back();
            r.pointerMoveTo(p);
            if (s.k >= s.frames) s.phase = 2;
            return StepStatus::Running;
        }
        if (s.phase == 2) {
            // The release comes a frame after the last move, so a drag takes its moves plus two
            // frames: 27 for 25 moves.
            r.pointerUpAt(s.path.back());
            s.phase = 3;
            return StepStatus::Running;
        }
        return StepStatus::Done;
    };
}

StepFunction makeWait(const StepArgs& a) {
    a.allowOnly({"seconds", "frames"});
    int64_t frames = 0;
    const bool bySeconds = a.has("seconds"), byFrames = a.has("frames");
    if (!bySeconds && !byFrames) a.fail("", "needs one of \"seconds\" or \"frames\"");
    if (bySeconds && byFrames) a.fail("seconds", "give \"seconds\" or \"frames\", not both");
    if (byFrames) {
        frames = a.integer("frames");
        if (frames < 0) a.fail("frames", "must not be negative");
        if (frames > kMostStepFrames)
            a.fail("frames",
                   "expected at most " + std::to_string(kMostStepFrames) + " frames, got " + std::to_string(frames));
    }
    // Without "seconds" this is 0 and goes unused, because bySeconds then picks the frame count.
    const double seconds = a.seconds("seconds", 0);
    return [frames, seconds, bySeconds](StepContext& ctx) {
        // Waits count frames of the fixed step (real time), so a time scale does not stretch them.
        const int64_t n = bySeconds ? std::llround(seconds / ctx.runner().frameSeconds()) : frames;
        // Asked before each frame: for n = 3 the counts 0, 1 and 2 go on and 3 is done, so exactly
        // three frames pass. With n = 0 none does.
        return ctx.framesWaited() >= n ? StepStatus::Done : StepStatus::Running;
    };
}

StepFunction makeWaitUntil(const StepArgs& a) {
    a.allowOnly({"active", "inactive", "field", "equals", "scene", "store", "trace", "with", "count", "timeout"});
    ScenarioCondition c = a.condition();
    const double timeout = a.seconds("timeout", 30.0);
    return [c, timeout](StepContext& ctx) {
        // The condition comes before the timeout, so one that turns true on the last frame still
        // passes, and a timeout of 0 means a single look.
        if (ctx.runner().check(c)) return StepStatus::Done;
        const double waited = static_cast<double>(ctx.framesWaited()) * ctx.runner().frameSeconds();
        // The small margin absorbs rounding in frames times seconds, which could otherwise add a
        // frame to the wait.
        if (waited + 1e-9 >= timeout) {
            std::string seen;
            // The same check again, now for its text. No frame has passed since the first, so the
            // message shows the state that failed.
            ctx.runner().check(c, &seen);
            std::ostringstream m;
            m << "timed out after " << timeout << " s waiting for " << c.describe() << " (" << seen << ")";
            ctx.fail(m.str());
        }
        return StepStatus::Running;
    };
}

StepFunction makeExpect(const StepArgs& a) {
    a.allowOnly({"active", "inactive", "field", "equals", "scene", "store", "trace", "with", "count"});
    ScenarioCondition c = a.condition();
    // A single look that takes no frame; waitUntil is the step for something that still needs
    // time.
    return [c](StepContext& ctx) {
        std::string seen;
        if (!ctx.runner().check(c, &seen)) ctx.fail("expected " + c.describe() + ", but " + seen);
        return StepStatus::Done;
    };
}

StepFunction makeSet(const StepArgs& a) {
    a.allowOnly({"network", "memory", "language", "timeScale"});
    // The fields include "do" itself, so fewer than two means that no setting was given.
    if (a.fields().size() < 2) a.fail("", "needs at least one of \"network\", \"memory\", \"language\", \"timeScale\"");
    std::optional<std::string> network, language;
    std::optional<double> memory, timeScale;
    if (a.has("network")) network = a.choice("network", {"offline", "wifi", "carrier"});
    if (a.has("memory")) {
        memory = a.number("memory");
        if (*memory <= 0 || *memory > kLargestMemoryMb)
            a.fail("memory", "expected a size in MB above 0 and at most " + std::to_string(kLargestMemoryMb));
    }
    if (a.has("language")) {
        language = a.string("language");
        if (language->empty()) a.fail("language", "expected a language name");
    }
    if (a.has("timeScale")) {
        timeScale = a.number("timeScale");
        if (*timeScale < 0 || *timeScale > 100) a.fail("timeScale", "expected a value from 0 to 100");
    }
    // The values were checked when the step was built; here only the settings that were given are
    // applied and the others stay as they are. The step takes no frame, so the next step follows
    // in the same one.
    return [=](StepContext& ctx) {
        World& w = ctx.world();
        if (network) scenario_bridge::setNetwork(w, *network);
        if (memory) scenario_bridge::setMemoryMb(w, *memory);
        if (language) scenario_bridge::setLanguage(w, *language);
        if (timeScale) w.time().timeScale = static_cast<float>(*timeScale);
        return StepStatus::Done;
    };
}

StepFunction makeApp(const StepArgs& a) {
    a.allowOnly({"event"});
    const std::string e = a.choice("event", {"pause", "resume", "focus", "blur"});
    // Done at once, without a frame of its own; a wait after it lets the world run in the new
    // state.
    return [e](StepContext& ctx) {
        World& w = ctx.world();
        if (e == "pause")
            w.setApplicationPaused(true);
        else if (e == "resume")
            w.setApplicationPaused(false);
        else if (e == "focus")
            w.setApplicationFocus(true);
        else
            w.setApplicationFocus(false);
        return StepStatus::Done;
    };
}

// A key press (the phone's back button); like a pointer step it takes one frame to arrive.
StepFunction makeKey(const StepArgs& a) {
    a.allowOnly({"key"});
    // Called for its check alone: "back" is the one key allowed, so the running step feeds it
    // without storing the choice.
    a.choice("key", {"back"});
    return [sent = false](StepContext& ctx) mutable {
        if (sent) return StepStatus::Done;
        ctx.world().input().feedKey(Key::Back);
        sent = true;
        return StepStatus::Running;
    };
}

StepFunction makeRelaunch(const StepArgs& a) {
    a.allowOnly({});
    return [](StepContext& ctx) {
        // Replaces the world inside this call. A World reference taken before it is dangling
        // afterwards, so a step should ask the context for the world on each call.
        ctx.runner().relaunch();
        return StepStatus::Done;
    };
}

StepFunction makeLog(const StepArgs& a) {
    a.allowOnly({"message"});
    std::string message = a.string("message");
    return [message](StepContext& ctx) {
        ctx.world().trace().record("note", {{"message", message}});
        return StepStatus::Done;
    };
}

std::map<std::string, StepFactory, std::less<>>& registry() {
    // registerStep writes into this same map, so registering a built-in's name replaces that step.
    static std::map<std::string, StepFactory, std::less<>> r = {
        {"press", pointerStep(&ScenarioRunner::pointerDown)},
        {"move", pointerStep(&ScenarioRunner::pointerMove)},
        {"release", pointerStep(&ScenarioRunner::pointerUp)},
        {"tap", makeTap},
        {"drag", makeDrag},
        {"wait", makeWait},
        {"waitUntil", makeWaitUntil},
        {"expect", makeExpect},
        {"set", makeSet},
        {"app", makeApp},
        {"relaunch", makeRelaunch},
        {"log", makeLog},
        {"key", makeKey},
    };
    return r;
}

}  // namespace

// Checks one step's shape and builds it; throws ScenarioError.
StepFunction buildStep(const json& step, const std::string& file, size_t index) {
    // Made before the shape is checked, so that fail can name the place even for a step that is no
    // object. op() is used only once "do" is known to be a string.
    StepArgs args(step, file, index);
    if (!step.is_object()) args.fail("", "expected an object like {\"do\": \"tap\", ...}, got " + step.dump());
    if (!step.contains("do")) args.fail("do", "missing (what the step does, e.g. \"tap\")");
    if (!step["do"].is_string()) args.fail("do", "expected a string, got " + step["do"].dump());
    StepFactory f = findStep(args.op());
    if (!f) {
        std::string known;
        for (auto& n : ScenarioRunner::stepNames()) known += (known.empty() ? "" : ", ") + n;
        args.fail("do", "unknown step \"" + args.op() + "\" (known: " + known + ")");
    }
    StepFunction fn = f(args);
    // A registered factory may return an empty function. Calling that in playStep would throw
    // std::bad_function_call, so it is refused here with the step's place.
    if (!fn) args.fail("", "the step's handler made nothing to run");
    return fn;
}

void ScenarioRunner::registerStep(std::string name, StepFactory factory, StepTraits traits) {
    if (name.empty() || !factory) throw std::invalid_argument("registerStep needs a name and a factory");
    std::lock_guard lock(registryMutex());
    // Written at each registration, so replacing a step replaces its traits too. This line comes
    // first because the next one moves name away.
    traitsRegistry()[name] = traits;
    registry()[std::move(name)] = std::move(factory);
}

StepTraits stepTraits(std::string_view name) {
    std::lock_guard lock(registryMutex());
    auto it = traitsRegistry().find(name);
    return it == traitsRegistry().end() ? StepTraits{} : it->second;
}

bool ScenarioRunner::hasStep(std::string_view name) { return static_cast<bool>(findStep(name)); }

// Takes the registry lock itself, so it must not be called with that lock held; buildStep calls it
// only after findStep has let go. The map's order makes the list sorted by name.
std::vector<std::string> ScenarioRunner::stepNames() {
    std::lock_guard lock(registryMutex());
    std::vector<std::string> out;
    for (auto& [n, f] : registry()) out.push_back(n);
    return out;
}

}  // namespace engine
