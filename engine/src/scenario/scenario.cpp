/*
 * Plays JSON scenario scripts against a game World and reports whether they passed, with a trace
 * of what happened. Text goes through load, parseText and parse, which builds each step once to
 * check it. Then run launches a world, builds each step again and calls its function, stepping one
 * frame after each Running result until the function returns Done. Steps act on the world through
 * StepContext and the runner, and a ScenarioError ends the run. Trace history, counts and the data
 * folder outlive a single world, so endWorld must collect a world's trace before dropping it.
 */
#include "engine/scenario/scenario.hpp"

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
#include "engine/scene/scene.hpp"
#include "engine/scene/scene_loader.hpp"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

// ---- what the runner needs from the world's services ------------------------------------------

namespace {
namespace scenario_bridge {

// A name other than "wifi" or "carrier" means not reachable; makeSet's choice list lets only
// "offline" through to that default.
void setNetwork(World& w, const std::string& network) {
    NetworkReachability r = NetworkReachability::NotReachable;
    if (network == "wifi")
        r = NetworkReachability::ReachableViaLocalAreaNetwork;
    else if (network == "carrier")
        r = NetworkReachability::ReachableViaCarrierDataNetwork;
    w.host().setNetworkOverride(r);
}

// Rounds to the nearest whole megabyte, so 512.5 becomes 513. The cast to int fits because makeSet
// has already refused sizes above kLargestMemoryMb.
void setMemoryMb(World& w, double mb) { w.host().setMemoryOverride(static_cast<int>(std::lround(mb))); }

void setLanguage(World& w, const std::string& name) { w.host().setLanguageOverride(name); }

// Turns a load exception into text, so that loadStartScene can rethrow it as a ScenarioError that
// names the scene.
bool loadSceneNow(World& w, const std::string& name, std::string& error) {
    try {
        w.scenes().loadNow(name);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

std::string activeSceneName(World& w) { return w.scenes().activeSceneName(); }

// The finger as a touch screen reports it: one touch while down.
void feedPointer(World& w, bool down, Vec2 worldPoint) {
    // The world point is projected with the camera as it stands at this call, on the plane z = 0.
    // If the camera moves afterwards, the fed screen position stays until the next pointer call.
    w.input().feedPointer(down, w.camera().worldToScreen({worldPoint.x, worldPoint.y, 0}));
    w.input().feedTouchCount(down ? 1 : 0);
}

// UI objects live in canvas coordinates while the pointer methods take world points, so this goes
// from canvas to screen to world. The bridge's feedPointer later projects the result back to the
// same screen spot.
Vec2 canvasToWorld(World& w, Vec2 canvasPoint) {
    const Vec2 screen = w.ui().canvasToScreen(canvasPoint, w.camera().screenSize());
    return w.camera().screenToWorld(screen).xy();
}

}  // namespace scenario_bridge
}  // namespace

// ---- values and descriptions --------------------------------------------------------------------

bool scenarioValuesEqual(const json& actual, const json& expected) {
    // The tolerance is absolute for small expected values and relative for large ones: expecting 0
    // accepts up to 0.0001 either way, expecting 200 accepts 0.02. Integers and floats mix freely,
    // so 3 equals 3.0.
    if (actual.is_number() && expected.is_number()) {
        const double a = actual.get<double>(), e = expected.get<double>();
        return std::fabs(a - e) <= 1e-4 * std::max(1.0, std::fabs(e));
    }
    if (actual.is_array() && expected.is_array()) {
        if (actual.size() != expected.size()) return false;
        for (size_t i = 0; i < actual.size(); ++i)
            if (!scenarioValuesEqual(actual[i], expected[i])) return false;
        return true;
    }
    if (actual.is_object() && expected.is_object()) {
        // Equal sizes plus every expected key being present means that the key sets are identical.
        // Trace matching is looser and goes through fieldMatches.
        if (actual.size() != expected.size()) return false;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (!actual.contains(it.key()) || !scenarioValuesEqual(actual[it.key()], it.value())) return false;
        return true;
    }
    return actual == expected;
}

// A non-empty id takes precedence over the point, the same rule that resolveWorld follows.
std::string ScenarioTarget::describe() const {
    if (!id.empty()) return "@" + id;
    std::ostringstream s;
    s << "[" << point.x << ", " << point.y << "]";
    return s.str();
}

// Supplies the "expected" half of the messages from waitUntil and expect; check supplies the
// "actual" half through its second argument.
std::string ScenarioCondition::describe() const {
    switch (kind) {
        case Kind::Active:
            return "@" + id + " active";
        case Kind::Inactive:
            return "@" + id + " inactive";
        case Kind::Field:
            return "@" + id + ":" + type + "." + field + " == " + equals.dump();
        case Kind::Scene:
            return "scene \"" + name + "\"";
        case Kind::Store:
            return "store \"" + name + "\" == " + equals.dump();
        case Kind::Trace:
            return std::string(exactly ? "exactly " : "at least ") + std::to_string(count) + " trace entr" +
                   (count == 1 ? "y" : "ies") + " \"" + name + "\"" + (with.empty() ? "" : " with " + with.dump());
    }
    return "?";
}

// ---- step arguments -----------------------------------------------------------------------------

StepArgs::StepArgs(const json& step, std::string file, size_t index)
    : step_(step), file_(std::move(file)), index_(index) {
    // A step that is not an object, or has no string "do", still gives a usable StepArgs with an
    // empty op_. buildStep relies on this to report such steps through fail, with the file and
    // index in the message.
    if (step_.is_object()) {
        auto it = step_.find("do");
        if (it != step_.end() && it->is_string()) op_ = it->get<std::string>();
    }
}

// Gives for example "demo.json: step 3 (tap)". The index counts from 0, as parse and run pass it,
// so the first step in a script is step 0.
std::string StepArgs::where() const {
    std::string w = file_ + ": step " + std::to_string(index_);
    if (!op_.empty()) w += " (" + op_ + ")";
    return w;
}

// Throws on every path. choice and parseTarget end in a call to it with no return after it, so it
// must never come back to the caller. An empty field name leaves the field part out, for errors
// about the step as a whole.
void StepArgs::fail(std::string_view field, std::string_view message) const {
    std::string m = where();
    if (!field.empty()) m += ": field \"" + std::string(field) + "\"";
    m += ": ";
    m += message;
    throw ScenarioError(m);
}

// Rejects misspelled fields, which would otherwise be ignored silently while a default took their
// place. "do" is always accepted, and an empty list means that the step takes no fields, as for
// relaunch.
void StepArgs::allowOnly(std::initializer_list<std::string_view> fields) const {
    for (auto it = step_.begin(); it != step_.end(); ++it) {
        if (it.key() == "do") continue;
        if (std::find(fields.begin(), fields.end(), it.key()) == fields.end()) {
            std::string known;
            for (auto f : fields) known += (known.empty() ? "" : ", ") + std::string(f);
            fail(it.key(),
                 known.empty() ? "this step takes no fields" : "unknown field (this step takes: " + known + ")");
        }
    }
}

// The returned reference points into the step's JSON rather than to a copy, so it must not outlive
// that JSON.
const json& StepArgs::require(std::string_view field) const {
    auto it = step_.find(field);
    if (it == step_.end()) fail(field, "missing");
    return *it;
}

double StepArgs::number(std::string_view field) const {
    const json& j = require(field);
    if (!j.is_number()) fail(field, "expected a number, got " + j.dump());
    const double v = j.get<double>();
    // JSON built in code can hold NaN, which would slip past callers' range checks: both seconds <
    // 0 and seconds > limit are false for it.
    if (!std::isfinite(v)) fail(field, "expected a finite number");
    return v;
}

// The fallback covers only an absent field. A field that is present with the wrong type still
// fails instead of quietly taking the default.
double StepArgs::number(std::string_view field, double fallback) const { return has(field) ? number(field) : fallback; }

// A number written as 3.0 is stored as a float by the JSON library and is refused here, even
// though its value is whole.
int64_t StepArgs::integer(std::string_view field) const {
    const json& j = require(field);
    if (!j.is_number_integer()) fail(field, "expected a whole number, got " + j.dump());
    // Above the largest int64 the library keeps an unsigned value; it must not wrap to negative.
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        fail(field, "expected a whole number of at most " + std::to_string(INT64_MAX) + ", got " + j.dump());
    return j.get<int64_t>();
}

std::string StepArgs::string(std::string_view field) const {
    const json& j = require(field);
    if (!j.is_string()) fail(field, "expected a string, got " + j.dump());
    return j.get<std::string>();
}

std::string StepArgs::string(std::string_view field, std::string fallback) const {
    return has(field) ? string(field) : std::move(fallback);
}

// Returns the value only if it is one of the options, so callers can branch on it and let the last
// option be a plain else.
std::string StepArgs::choice(std::string_view field, std::initializer_list<std::string_view> options) const {
    std::string v = string(field);
    if (std::find(options.begin(), options.end(), v) != options.end()) return v;
    std::string list;
    for (auto o : options) list += (list.empty() ? "\"" : ", \"") + std::string(o) + "\"";
    fail(field, "expected one of " + list + ", got \"" + v + "\"");
}

// A target is either "@id", looked up when the step runs, or a fixed world point [x, y]. Whether
// the id exists cannot be checked here, because parsing happens without a world.
ScenarioTarget StepArgs::parseTarget(std::string_view field, const json& j) const {
    ScenarioTarget t;
    if (j.is_string()) {
        const auto s = j.get<std::string>();
        if (s.size() < 2 || s[0] != '@') fail(field, "expected \"@id\" or [x, y], got " + j.dump());
        t.id = s.substr(1);
        return t;
    }
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        t.point = {j[0].get<float>(), j[1].get<float>()};
        // Checked after the conversion to float: 1e39 is finite as a double but becomes infinite
        // as a float.
        if (!std::isfinite(t.point.x) || !std::isfinite(t.point.y)) fail(field, "expected a finite point");
        return t;
    }
    fail(field, "expected \"@id\" or [x, y], got " + j.dump());
}

ScenarioTarget StepArgs::target(std::string_view field) const { return parseTarget(field, require(field)); }

std::vector<ScenarioTarget> StepArgs::targets(std::string_view field) const {
    const json& j = require(field);
    if (!j.is_array()) fail(field, "expected an array of \"@id\" or [x, y], got " + j.dump());
    // A single point [x, y] is also accepted as a one-point path.
    if (j.size() == 2 && j[0].is_number()) return {parseTarget(field, j)};
    std::vector<ScenarioTarget> out;
    for (const auto& e : j) out.push_back(parseTarget(field, e));
    return out;
}

// Conditions ask about an object's state, so unlike parseTarget this takes no bare point. The size
// test comes first, so that a lone "@" is refused and index 0 is never read from an empty string.
static std::string objectId(const StepArgs& a, std::string_view field, const json& j) {
    if (!j.is_string() || j.get<std::string>().size() < 2 || j.get<std::string>()[0] != '@')
        a.fail(field, "expected \"@id\", got " + j.dump());
    return j.get<std::string>().substr(1);
}

// Reads the one condition that expect and waitUntil share. The key that is present selects the
// kind, and that kind then decides which companion fields are read. A ScenarioCondition that gets
// out of here is complete, so check need not validate it again.
ScenarioCondition StepArgs::condition() const {
    static constexpr std::string_view kinds[] = {"active", "inactive", "field", "scene", "store", "trace"};
    int found = 0;
    std::string_view which;
    for (auto k : kinds)
        if (has(k)) {
            ++found;
            which = k;
        }
    if (found == 0)
        fail("",
             "needs a condition: one of \"active\", \"inactive\", \"field\" (with \"equals\"), \"scene\", "
             "\"store\" (with \"equals\"), \"trace\" (with optional \"with\" and \"count\")");
    if (found > 1) fail("", "has more than one condition; write one per step");
    ScenarioCondition c;
    const json& j = require(which);
    if (which == "active" || which == "inactive") {
        c.kind = which == "active" ? ScenarioCondition::Kind::Active : ScenarioCondition::Kind::Inactive;
        c.id = objectId(*this, which, j);
    } else if (which == "field") {
        c.kind = ScenarioCondition::Kind::Field;
        // "@id:Type.field"
        if (!j.is_string()) fail("field", "expected \"@id:Type.field\", got " + j.dump());
        const auto s = j.get<std::string>();
        const auto colon = s.find(':');
        // The search for the dot starts at the colon, so an id may itself contain dots. The first
        // dot after the colon ends the type name, and later dots stay in the field name.
        const auto dot = colon == std::string::npos ? std::string::npos : s.find('.', colon);
        if (s.empty() || s[0] != '@' || colon == std::string::npos || colon < 2 || dot == std::string::npos ||
            dot == colon + 1 || dot + 1 >= s.size())
            fail("field", "expected \"@id:Type.field\", got " + j.dump());
        // For "@door:Health.value" the colon is at 5 and the dot at 12, which gives id "door" (4
        // characters from 1), type "Health" (6 characters from 6) and field "value" (from 13).
        c.id = s.substr(1, colon - 1);
        c.type = s.substr(colon + 1, dot - colon - 1);
        c.field = s.substr(dot + 1);
        if (!has("equals")) fail("equals", "missing (the value the field must have)");
        c.equals = step_.at("equals");
    } else if (which == "trace") {
        c.kind = ScenarioCondition::Kind::Trace;
        c.name = string("trace");
        if (c.name.empty()) fail("trace", "expected the kind of trace entry");
        // Without "with" the filter is an empty object, which check treats as matching every entry
        // of the kind.
        c.with = has("with") ? step_.at("with") : json::object();
        if (!c.with.is_object()) fail("with", "expected an object of entry fields, got " + c.with.dump());
        if (has("count")) {
            const json& n = step_.at("count");
            if (n.is_object()) {
                // Exactly one key is allowed, so a lower bound and an exact count cannot be
                // combined in one condition.
                if (n.size() != 1 || !(n.contains("atLeast") || n.contains("exactly")))
                    fail("count", "expected a number, {\"atLeast\": N} or {\"exactly\": N}, got " + n.dump());
                c.exactly = n.contains("exactly");
                const json& v = c.exactly ? n.at("exactly") : n.at("atLeast");
                if (!v.is_number_integer() || v.get<int64_t>() < 0)
                    fail("count", "expected a whole number of entries, got " + v.dump());
                c.count = v.get<int64_t>();
            } else {
                c.count = integer("count");
                if (c.count < 0) fail("count", "must not be negative");
            }
        }
    } else if (which == "scene") {
        c.kind = ScenarioCondition::Kind::Scene;
        c.name = string("scene");
        if (c.name.empty()) fail("scene", "expected a scene name");
    } else {
        c.kind = ScenarioCondition::Kind::Store;
        c.name = string("store");
        if (!has("equals")) fail("equals", "missing (the value the key must have)");
        c.equals = step_.at("equals");
        // check picks the store getter from the type of this value, and it has getters only for
        // strings, integers and floats.
        if (!c.equals.is_number() && !c.equals.is_string())
            fail("equals", "expected a number or a string for a store value, got " + c.equals.dump());
    }
    return c;
}

// ---- step context ---------------------------------------------------------------------------------

World& StepContext::world() { return runner_.world(); }

// Puts the step's place in front of the message. run recognises that prefix and does not add it a
// second time.
void StepContext::fail(std::string_view message) const {
    throw ScenarioError(args_.where() + ": " + std::string(message));
}

// ---- step registry --------------------------------------------------------------------------------

namespace {

// Guards the step registry. The mutex is not recursive, so no function may call another locking
// one, such as findStep or stepNames, while holding it.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, StepFactory, std::less<>>& registry();

// Returns a copy of the factory, or an empty one for an unknown name. The copy lets the factory
// run after the lock is released, so a factory may itself use the registry without a deadlock.
StepFactory findStep(std::string_view name) {
    std::lock_guard lock(registryMutex());
    auto& r = registry();
    auto it = r.find(name);
    return it == r.end() ? StepFactory{} : it->second;
}

// Pointer steps: the new state takes one frame to reach the world.
StepFactory pointerStep(void (ScenarioRunner::*act)(const ScenarioTarget&)) {
    return [act](const StepArgs& a) -> StepFunction {
        a.allowOnly({"at"});
        ScenarioTarget at = a.target("at");
        // The first call feeds the pointer and returns Running, so run steps one frame; the second
        // call only reports Done. The sent flag lives in the closure, which is why a step function
        // serves for one execution and must be built anew for the next.
        return [act, at, sent = false](StepContext& ctx) mutable {
            if (sent) return StepStatus::Done;
            (ctx.runner().*act)(at);
            sent = true;
            return StepStatus::Running;
        };
    };
}

// Presses on the first call and releases on the second, each followed by a frame, so a tap takes
// two frames. The position is resolved once, at the press, and the release reuses it even if the
// target object has moved or vanished in between.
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

// A step lasts at most a day of game time: beyond that a script is wrong, and the frame counts
// derived from seconds must stay well inside int64.
constexpr double kLongestStepSeconds = 86400;
// A day at 240 frames a second, which is 20,736,000 frames. It limits waits given in frames, as
// kLongestStepSeconds limits those given in seconds.
constexpr int64_t kMostStepFrames = 86400LL * 240;
// 1,048,576 MB, low enough that setMemoryMb's conversion to int cannot overflow.
constexpr int kLargestMemoryMb = 1 << 20;

// Goes through the JSON library to print the number in its short form: 90000 seconds reads
// "90000.0" rather than the six decimals that std::to_string would give.
std::string tooLong(double seconds) {
    return "expected at most " + std::to_string(static_cast<int64_t>(kLongestStepSeconds)) + " seconds, got " +
           json(seconds).dump();
}

// Press at "from", move along "via" to "to" over "seconds" (one move per frame), release there.
StepFunction makeDrag(const StepArgs& a) {
    a.allowOnly({"from", "to", "via", "seconds"});
    ScenarioTarget from = a.target("from");
    ScenarioTarget to = a.target("to");
    std::vector<ScenarioTarget> via;
    if (a.has("via")) via = a.targets("via");
    const double seconds = a.number("seconds", 0.5);
    if (seconds < 0) a.fail("seconds", "must not be negative");
    if (seconds > kLongestStepSeconds) a.fail("seconds", tooLong(seconds));
    // Progress of one drag. Phase 0 presses, 1 moves, 2 releases and 3 is finished; k counts the
    // moves made out of frames. cumulative[i] is the path length from the start to path[i], so it
    // has one entry per path point and starts at 0.
    struct State {
        int phase = 0;
        int64_t frames = 1, k = 0;
        std::vector<Vec2> path;
        std::vector<float> cumulative;
    };
    // Held through a shared pointer, so copies of the step function continue the same drag rather
    // than each starting its own.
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
            // At least one move is made even for 0 seconds, which also keeps the division by
            // frames below valid. With steps of 1/60 s, 0.5 seconds gives 30 moves, and the press
            // and release add a frame each, 32 in all.
            s.frames = std::max<int64_t>(1, std::llround(seconds / r.frameSeconds()));
            r.pointerDownAt(s.path.front());
            s.phase = 1;
            return StepStatus::Running;
        }
        if (s.phase == 1) {
            ++s.k;
            const float total = s.cumulative.back();
            // Distance covered after k moves, growing evenly with time, so the pointer keeps one
            // speed over the whole path however its points are spaced.
            const float d = total * static_cast<float>(s.k) / static_cast<float>(s.frames);
            Vec2 p = s.path.back();
            for (size_t i = 1; i < s.path.size(); ++i) {
                // Finds the segment that holds distance d. For the path (0,0), (3,0), (3,4) the
                // cumulative lengths are 0, 3 and 7; with 7 frames, move 5 has d = 5, which falls
                // in the second segment at t = (5 - 3) / 4 = 0.5, so the pointer is at (3, 2). The
                // last segment takes whatever rounding pushes beyond the end.
                if (d <= s.cumulative[i] || i + 1 == s.path.size()) {
                    const float seg = s.cumulative[i] - s.cumulative[i - 1];
                    // A segment of zero length, from two equal points in a row, would divide by
                    // zero, so it counts as already passed.
                    const float t = seg > 0 ? std::clamp((d - s.cumulative[i - 1]) / seg, 0.0f, 1.0f) : 1.0f;
                    p = s.path[i - 1] + (s.path[i] - s.path[i - 1]) * t;
                    break;
                }
            }
            // The last move lands exactly on the end point, free of rounding error, and the
            // release then happens at that same point.
            if (s.k >= s.frames) p = s.path.back();
            r.pointerMoveTo(p);
            if (s.k >= s.frames) s.phase = 2;
            return StepStatus::Running;
        }
        if (s.phase == 2) {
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
    // Equal flags mean that both fields were given or neither was, and each is an error.
    if (bySeconds == byFrames) a.fail("", "needs exactly one of \"seconds\" or \"frames\"");
    if (byFrames) {
        frames = a.integer("frames");
        if (frames < 0) a.fail("frames", "must not be negative");
        if (frames > kMostStepFrames)
            a.fail("frames",
                   "expected at most " + std::to_string(kMostStepFrames) + " frames, got " + std::to_string(frames));
    }
    double seconds = bySeconds ? a.number("seconds") : 0;
    if (seconds < 0) a.fail("seconds", "must not be negative");
    if (seconds > kLongestStepSeconds) a.fail("seconds", tooLong(seconds));
    return [frames, seconds, bySeconds](StepContext& ctx) {
        // Waits count frames of the fixed step (real time), so a time scale does not stretch them.
        const int64_t n = bySeconds ? std::llround(seconds / ctx.runner().frameSeconds()) : frames;
        // The function is called before any frame is stepped, so a wait of 0 finishes at once
        // without advancing the game. A wait of 0.5 seconds at 1/60 s per frame returns Done on
        // the call after the 30th frame.
        return ctx.framesWaited() >= n ? StepStatus::Done : StepStatus::Running;
    };
}

StepFunction makeWaitUntil(const StepArgs& a) {
    a.allowOnly({"active", "inactive", "field", "equals", "scene", "store", "trace", "with", "count", "timeout"});
    ScenarioCondition c = a.condition();
    const double timeout = a.number("timeout", 30.0);
    if (timeout < 0) a.fail("timeout", "must not be negative");
    if (timeout > kLongestStepSeconds) a.fail("timeout", tooLong(timeout));
    return [c, timeout](StepContext& ctx) {
        // The condition is tested before the timeout, so a timeout of 0 still gives it one chance,
        // and a condition that comes true on the very last frame passes.
        if (ctx.runner().check(c)) return StepStatus::Done;
        const double waited = static_cast<double>(ctx.framesWaited()) * ctx.runner().frameSeconds();
        // The small margin absorbs rounding in frames times frameSeconds; without it a product a
        // hair below the timeout would cost one more frame.
        if (waited + 1e-9 >= timeout) {
            std::string seen;
            // Repeats the check only to fetch the description of what was seen, which the
            // per-frame check above leaves out.
            ctx.runner().check(c, &seen);
            std::ostringstream m;
            m << "timed out after " << timeout << " s waiting for " << c.describe() << " (" << seen << ")";
            ctx.fail(m.str());
        }
        return StepStatus::Running;
    };
}

// Checks once, at the current frame, and steps none. An effect that needs a frame to show must be
// awaited by an earlier step or by waitUntil.
StepFunction makeExpect(const StepArgs& a) {
    a.allowOnly({"active", "inactive", "field", "equals", "scene", "store", "trace", "with", "count"});
    ScenarioCondition c = a.condition();
    return [c](StepContext& ctx) {
        std::string seen;
        if (!ctx.runner().check(c, &seen)) ctx.fail("expected " + c.describe() + ", but " + seen);
        return StepStatus::Done;
    };
}

StepFunction makeSet(const StepArgs& a) {
    a.allowOnly({"network", "memory", "language", "timeScale"});
    // The count includes "do", which buildStep has already required, so fewer than 2 means that no
    // setting was given.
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
    // All values were validated while the step was built, so a bad one is reported before any
    // setting has been applied. Settings that are absent leave the world as it was.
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
    // Called for its check alone; with a single allowed key there is no need to keep the result.
    a.choice("key", {"back"});
    return [sent = false](StepContext& ctx) mutable {
        if (sent) return StepStatus::Done;
        ctx.world().input().feedKey(Key::Back);
        sent = true;
        return StepStatus::Running;
    };
}

// The old World is destroyed inside this call. Step code must therefore fetch the world through
// ctx.world() when it needs it and not hold a reference across a relaunch.
StepFunction makeRelaunch(const StepArgs& a) {
    a.allowOnly({});
    return [](StepContext& ctx) {
        ctx.runner().relaunch();
        return StepStatus::Done;
    };
}

StepFunction makeLog(const StepArgs& a) {
    a.allowOnly({"message"});
    std::string message = a.string("message");
    return [message](StepContext& ctx) {
        // The note becomes an ordinary trace entry, so a later "trace": "note" condition with a
        // "message" filter can find it.
        ctx.world().trace().record("note", {{"message", message}});
        return StepStatus::Done;
    };
}

// A local static, filled on first use, so registerStep works even from another file's static
// initialisers, whatever their order. Callers must hold registryMutex while using the returned
// map. The transparent comparator lets findStep search by string_view without making a string.
std::map<std::string, StepFactory, std::less<>>& registry() {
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

// Checks one step's shape and builds it; throws ScenarioError.
StepFunction buildStep(const json& step, const std::string& file, size_t index) {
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
    // The factory reads and validates the fields now; the function it returns does the work later.
    // Mistakes in the fields therefore surface in parse, before any world exists.
    StepFunction fn = f(args);
    if (!fn) args.fail("", "the step's handler made nothing to run");
    return fn;
}

}  // namespace

// A name that already exists is replaced, built-in steps included. A custom step has to be
// registered before a script that uses it is parsed, since parse looks up every step.
void ScenarioRunner::registerStep(std::string name, StepFactory factory) {
    if (name.empty() || !factory) throw std::invalid_argument("registerStep needs a name and a factory");
    std::lock_guard lock(registryMutex());
    registry()[std::move(name)] = std::move(factory);
}

bool ScenarioRunner::hasStep(std::string_view name) { return static_cast<bool>(findStep(name)); }

std::vector<std::string> ScenarioRunner::stepNames() {
    std::lock_guard lock(registryMutex());
    std::vector<std::string> out;
    for (auto& [n, f] : registry()) out.push_back(n);
    return out;
}

// ---- scripts --------------------------------------------------------------------------------------

ScenarioScript ScenarioScript::parse(const json& script, std::string file) {
    ScenarioScript s;
    s.file = std::move(file);
    if (!script.is_object()) throw ScenarioError(s.file + ": expected an object {\"scene\": ..., \"steps\": [...]}");
    for (auto it = script.begin(); it != script.end(); ++it)
        if (it.key() != "scene" && it.key() != "steps" && it.key() != "description")
            throw ScenarioError(s.file + ": unknown field \"" + it.key() +
                                "\" (a script has \"scene\", \"steps\", \"description\")");
    if (script.contains("scene")) {
        if (!script["scene"].is_string() || script["scene"].get<std::string>().empty())
            throw ScenarioError(s.file + ": field \"scene\": expected a scene name, got " + script["scene"].dump());
        s.scene = script["scene"].get<std::string>();
    }
    if (script.contains("description") && !script["description"].is_string())
        throw ScenarioError(s.file + ": field \"description\": expected a string");
    if (!script.contains("steps")) throw ScenarioError(s.file + ": field \"steps\": missing");
    const json& steps = script["steps"];
    if (!steps.is_array()) throw ScenarioError(s.file + ": field \"steps\": expected an array, got " + steps.dump());
    for (size_t i = 0; i < steps.size(); ++i) {
        // The built function is thrown away: this call is only for the errors it throws. run
        // builds each step again, to start with fresh state.
        buildStep(steps[i], s.file, i);
        s.steps.push_back({steps[i]["do"].get<std::string>(), steps[i]});
    }
    return s;
}

ScenarioScript ScenarioScript::parseText(std::string_view text, std::string file) {
    json j;
    try {
        j = parseJsonText(text, file);
    } catch (const SceneLoadError& e) {
        // Already "<file>: line L, column C: <reason>".
        throw ScenarioError(e.what());
    }
    return parse(j, std::move(file));
}

ScenarioScript ScenarioScript::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScenarioError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parseText(text.str(), path);
}

// ---- runner ---------------------------------------------------------------------------------------

ScenarioRunner::ScenarioRunner(ScenarioOptions options) : options_(std::move(options)) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // The step length is a divisor when seconds are turned into frames.
    if (!(options_.frameSeconds > 0)) throw std::invalid_argument("frameSeconds must be positive");
    if (options_.world.temporaryStore) {
        // One folder for every launch of this run, so the next launch finds the store.
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string tmpl = (base / "spotless-scenario-XXXXXX").string();
        // mkdtemp replaces the six X characters in place and creates the folder, which is why it
        // needs the string's own writable buffer.
        if (char* made = mkdtemp(tmpl.data())) {
            dataDir_ = made;
            ownsDataDir_ = true;
            // Switched off so that each World uses the shared folder in dataDir instead of making
            // a temporary store of its own.
            options_.world.temporaryStore = false;
            options_.world.dataDir = dataDir_;
        }
        // Without a folder each launch gets its own temporary store.
    } else {
        dataDir_ = options_.world.dataDir;
    }
}

ScenarioRunner::~ScenarioRunner() {
    // The world goes first, so nothing is still using the data folder when it is removed. The
    // error code overload keeps a failed removal from throwing out of the destructor.
    endWorld();
    if (ownsDataDir_) {
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}

// Launches on first use, so a runner can be driven directly from code without a script. The
// reference is valid only until the next relaunch.
World& ScenarioRunner::world() {
    if (!world_) launch();
    return *world_;
}

// Expects that no world is live, or its trace would be lost: launch returns early if there is one,
// and relaunch calls endWorld first. Starting a world and loading its scene are separate, so that
// onLaunch can prepare the world before the start scene loads.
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
    t.record("launch", {{"launch", launches_}, {"dataDir", dataDir_}});
    // A finger held down in the previous launch does not carry over into the new one.
    pointerDown_ = false;
    if (options_.onLaunch) options_.onLaunch(*world_);
}

void ScenarioRunner::loadStartScene() {
    if (startScene_.empty()) return;
    std::string error;
    if (!scenario_bridge::loadSceneNow(*world_, startScene_, error))
        throw ScenarioError("cannot load scene \"" + startScene_ + "\": " + error);
}

// Does nothing if a world is live, so a second script run on the same runner continues in the
// current world and its own "scene" is not loaded. The scene from the options wins over the
// script's, and the choice is kept for relaunches.
void ScenarioRunner::launch(const std::string& scene) {
    if (world_) return;
    startScene_ = !options_.startScene.empty() ? options_.startScene : scene;
    makeWorld();
    loadStartScene();
}

// Moves what must survive into the runner before the world is destroyed: its entries are appended
// to history_ and its counts added to historyCounts_. The limit drops the oldest entries from
// history_ but leaves the counts whole. A limit of 0 means no trimming.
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
    // Recorded in the old world's trace, with the number that the coming launch will get, so it
    // stands just before that launch's own entry.
    world_->trace().record("relaunch", {{"launch", launches_ + 1}});
    endWorld();
    makeWorld();
    loadStartScene();
}

// Targets are resolved at the moment of use, so an object is found where it stands now. One that
// is missing or inactive raises an error rather than sending the pointer to a meaningless place;
// run adds the step's place to it.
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

void ScenarioRunner::feedPointer() {
    if (world_) scenario_bridge::feedPointer(*world_, pointerDown_, pointerWorld_);
}

void ScenarioRunner::pointerDownAt(Vec2 p) {
    pointerDown_ = true;
    pointerWorld_ = p;
    feedPointer();
}
// Leaves pointerDown_ as it is, so a move with the finger up stays a hover and one within a press
// stays a drag.
void ScenarioRunner::pointerMoveTo(Vec2 p) {
    pointerWorld_ = p;
    feedPointer();
}
void ScenarioRunner::pointerUpAt(Vec2 p) {
    pointerDown_ = false;
    pointerWorld_ = p;
    feedPointer();
}
void ScenarioRunner::pointerDown(const ScenarioTarget& at) { pointerDownAt(resolveWorld(at)); }
void ScenarioRunner::pointerMove(const ScenarioTarget& at) { pointerMoveTo(resolveWorld(at)); }
void ScenarioRunner::pointerUp(const ScenarioTarget& at) { pointerUpAt(resolveWorld(at)); }

bool ScenarioRunner::check(const ScenarioCondition& c, std::string* actual) {
    // Descriptions are only built when asked for: waitUntil checks every frame.
    World& w = world();
    switch (c.kind) {
        case ScenarioCondition::Kind::Active:
        case ScenarioCondition::Kind::Inactive: {
            GameObject* o = w.findById(c.id);
            // Remembers the id for later checks. seenIds_ is not cleared by a relaunch, so an
            // object found in an earlier launch still counts as known and can pass as inactive
            // now.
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
            // The component's own type information comes first; looking it up by the script's type
            // name is the fallback for a component that supplies none.
            const TypeInfo* ti = comp->typeInfo() ? comp->typeInfo() : TypeRegistry::instance().find(c.type);
            const FieldInfo* f = ti ? ti->findField(c.field) : nullptr;
            if (!f || !f->write) {
                if (actual) *actual = c.type + " has no field \"" + c.field + "\"";
                return false;
            }
            // The reflection writer turns the field into JSON, which is what allows one comparison
            // to serve every field type.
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
            if (!s.hasKey(c.name)) {
                if (actual) *actual = "the store has no key \"" + c.name + "\"";
                return false;
            }
            json v;
            // The expected value's type selects the getter: "3" reads a string, 3 an integer and
            // 3.0 a float. A missing key has already failed above, so a getter's default cannot
            // pass for a stored value.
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
            auto look = [&](const TraceEntry& e) {
                if (e.kind == c.name && (c.with.empty() || c.matches(e.details))) ++n;
            };
            // Earlier launches are counted along with the live one, so a trace condition spans
            // relaunches. It looks at the entries themselves, and those trimmed from history_ no
            // longer count here.
            for (const auto& e : history_) look(e);
            w.trace().visit(look);
            if (actual) *actual = std::to_string(n) + " matching entr" + (n == 1 ? "y" : "ies") + " so far";
            return c.exactly ? n == c.count : n >= c.count;
        }
    }
    return false;
}

namespace {
// Objects match as a subset: the wanted {"message": {"$contains": "door"}} accepts an entry
// {"message": "open door", "id": 4}. Arrays and plain values go to scenarioValuesEqual, so an
// object inside an array must match in full. "$contains" is special only as the sole key, and it
// needs strings on both sides.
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

void ScenarioRunner::frame() {
    // Tested before stepping, so a limit of 100 allows 100 frames and the next call throws. The
    // count runs on across relaunches, and 0 or less means no limit.
    if (options_.maxFrames > 0 && frames_ >= options_.maxFrames)
        throw ScenarioError("the run passed its limit of " + std::to_string(options_.maxFrames) + " frames");
    World& w = world();
    w.step(options_.frameSeconds);
    ++frames_;
    // Adds the world's own delta rather than the fixed step, so game time may differ from frames
    // times frameSeconds.
    gameTime_ += w.time().deltaTime;
}

void ScenarioRunner::stepFrames(int64_t n) {
    // Makes sure that a world exists even when n is 0.
    world();
    for (int64_t i = 0; i < n; ++i) frame();
}

void ScenarioRunner::stepSeconds(double seconds) {
    // Rounds to whole frames: 1 second at 1/60 s gives 60, and a negative time gives none.
    stepFrames(std::max<int64_t>(0, std::llround(seconds / options_.frameSeconds)));
}

// Reports failures in the result instead of throwing them on, for anything derived from
// std::exception. Frames, steps done and the failed state belong to the runner and are not reset
// here, so a second run adds to the totals, and after a failure it executes no steps.
ScenarioResult ScenarioRunner::run(const ScenarioScript& script) {
    try {
        launch(script.scene);
    } catch (const std::exception& e) {
        ok_ = false;
        error_ = script.file + ": " + e.what();
        // The launch may have failed after the world was made, for example on a bad scene, so
        // there can be a trace to write to.
        if (world_) world_->trace().record("scenario", {{"result", "failed"}, {"error", error_}});
        return summary();
    }
    for (size_t i = 0; i < script.steps.size() && ok_; ++i) {
        const ScenarioStep& step = script.steps[i];
        StepArgs args(step.json, script.file, i);
        try {
            StepFunction fn = buildStep(step.json, script.file, i);
            json rest = json::object();
            for (auto it = step.json.begin(); it != step.json.end(); ++it)
                if (it.key() != "do") rest[it.key()] = it.value();
            world_->trace().record("step", {{"index", i}, {"do", step.op}, {"args", std::move(rest)}});
            StepContext ctx(*this, args);
            // The function is called first and a frame follows only if it returns Running, so a
            // step that finishes at once takes no game time. What a step feeds in is thus seen by
            // the world in the frame right after the call.
            while (fn(ctx) == StepStatus::Running) {
                frame();
                ++ctx.frames_;
            }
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
    if (world_)
        world_->trace().record("scenario", ok_ ? json{{"result", "passed"}, {"steps", stepsDone_}}
                                               : json{{"result", "failed"}, {"steps", stepsDone_}, {"error", error_}});
    return summary();
}

ScenarioResult ScenarioRunner::summary() const {
    ScenarioResult r;
    r.ok = ok_;
    r.error = error_;
    r.frames = frames_;
    r.gameTime = gameTime_;
    r.stepsDone = stepsDone_;
    r.launches = launches_;
    if (world_) r.scene = scenario_bridge::activeSceneName(*world_);
    // endWorld adds a world's counts to the history only as it destroys that world, so the two
    // sums never hold the same entry twice.
    for (const auto& [kind, n] : historyCounts_) r.traceKinds[kind] += n;
    if (world_)
        for (const auto& [kind, n] : world_->trace().kindCounts()) r.traceKinds[kind] += n;
    return r;
}

// Copies the entries, oldest launch first, so the result stays valid after a relaunch or the end
// of the runner.
std::vector<TraceEntry> ScenarioRunner::trace() const {
    std::vector<TraceEntry> out(history_.begin(), history_.end());
    if (world_) {
        const auto& now = world_->trace().entries();
        out.insert(out.end(), now.begin(), now.end());
    }
    return out;
}

// Adds up counts rather than entries, so entries trimmed from history_ are still included, and the
// number can exceed what trace() returns for the same kind.
size_t ScenarioRunner::traceCount(std::string_view kind) const {
    auto it = historyCounts_.find(kind);
    size_t n = it == historyCounts_.end() ? 0 : it->second;
    if (world_) n += world_->trace().count(kind);
    return n;
}

}  // namespace engine
