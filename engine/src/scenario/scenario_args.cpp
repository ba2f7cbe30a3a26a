// Values, descriptions and the arguments of a step: what a script's JSON may say, checked.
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
#include "scenario_internal.hpp"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

// ---- values and descriptions --------------------------------------------------------------------

bool scenarioValuesEqual(const json& actual, const json& expected) {
    // Numbers compare as doubles, so 3 equals 3.0. The tolerance is relative to the expected value
    // with a floor: an expected 0.5 accepts a difference of 0.0001, an expected 20000 one of 2.
    // Large whole numbers are therefore not compared exactly.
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
        // With equal sizes, finding each expected key in the actual object proves that the key
        // sets match, so extra keys in the actual value also fail.
        if (actual.size() != expected.size()) return false;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (!actual.contains(it.key()) || !scenarioValuesEqual(actual[it.key()], it.value())) return false;
        return true;
    }
    // Strings, booleans, nulls and values of differing types end up here and are compared by the
    // library, without tolerance.
    return actual == expected;
}

std::string ScenarioTarget::describe() const {
    // An empty id is what marks a target as a point; parseTarget fills one or the other.
    if (!id.empty()) return "@" + id;
    std::ostringstream s;
    s << "[" << point.x << ", " << point.y << "]";
    return s.str();
}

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
            // A count of 2 with exactly set reads: exactly 2 trace entries, then the quoted name;
            // the filter is added only when it is not empty.
            return std::string(exactly ? "exactly " : "at least ") + std::to_string(count) + " trace entr" +
                   (count == 1 ? "y" : "ies") + " \"" + name + "\"" + (with.empty() ? "" : " with " + with.dump());
    }
    return "?";
}

// ---- step arguments -----------------------------------------------------------------------------

namespace {
constexpr double kFarthestPoint = 1e6;
}  // namespace

StepArgs::StepArgs(const json& step, std::string file, size_t index)
    : step_(step), file_(std::move(file)), index_(index) {
    // A step that is not an object, or whose "do" is missing or not a string, does not throw here:
    // op_ stays empty and where() leaves out the bracketed name.
    if (step_.is_object()) {
        auto it = step_.find("do");
        if (it != step_.end() && it->is_string()) op_ = it->get<std::string>();
    }
}

std::string StepArgs::where() const {
    std::string w = file_ + ": step " + std::to_string(index_);
    if (!op_.empty()) w += " (" + op_ + ")";
    return w;
}

// Every path ends in a throw, and callers depend on it: require dereferences its iterator right
// after the check, and choice and parseTarget end with this call instead of a return. An empty
// field name drops the field part of the message, for errors about the step as a whole.
void StepArgs::fail(std::string_view field, std::string_view message) const {
    std::string m = where();
    if (!field.empty()) m += ": field \"" + std::string(field) + "\"";
    m += ": ";
    m += message;
    throw ScenarioError(m);
}

// Stops at the first unlisted key, so a misspelled optional field is reported instead of silently
// giving way to its fallback. "do" is accepted without being listed.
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

// The reference points into the step's own JSON, so it must not outlive that. The typed getters
// build on this, which gives a missing field the same message everywhere.
const json& StepArgs::require(std::string_view field) const {
    auto it = step_.find(field);
    if (it == step_.end()) fail(field, "missing");
    return *it;
}

double StepArgs::number(std::string_view field) const {
    const json& j = require(field);
    if (!j.is_number()) fail(field, "expected a number, got " + j.dump());
    const double v = j.get<double>();
    // A NaN would pass range checks such as those in seconds, since its comparisons are all false.
    if (!std::isfinite(v)) fail(field, "expected a finite number");
    return v;
}

// The fallback stands in for an absent field alone; a field that is present with the wrong type
// still fails. The boolean and string overloads work the same way.
double StepArgs::number(std::string_view field, double fallback) const { return has(field) ? number(field) : fallback; }

// The range applies to what the script wrote: the fallback is returned unchecked, so a caller may
// pass a value outside it, such as a negative marker.
double StepArgs::seconds(std::string_view field, double fallback) const {
    if (!has(field)) return fallback;
    const double v = number(field);
    if (v < 0) fail(field, "must not be negative");
    if (v > kLongestStepSeconds)
        fail(field, "expected at most " + std::to_string(static_cast<int64_t>(kLongestStepSeconds)) + " seconds, got " +
                        json(v).dump());
    return v;
}

bool StepArgs::boolean(std::string_view field) const {
    const json& j = require(field);
    if (!j.is_boolean()) fail(field, "expected true or false, got " + j.dump());
    return j.get<bool>();
}

bool StepArgs::boolean(std::string_view field, bool fallback) const { return has(field) ? boolean(field) : fallback; }

const json& StepArgs::object(std::string_view field) const {
    const json& j = require(field);
    if (!j.is_object()) fail(field, "expected an object, got " + j.dump());
    return j;
}

int64_t StepArgs::integer(std::string_view field) const {
    const json& j = require(field);
    // This tests how the number is stored, not its value: 3.0 is held as floating point and is
    // refused, while 3 passes.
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

// Matching is exact, including case. The failure message lists the options in the order the caller
// gave them.
std::string StepArgs::choice(std::string_view field, std::initializer_list<std::string_view> options) const {
    std::string v = string(field);
    if (std::find(options.begin(), options.end(), v) != options.end()) return v;
    std::string list;
    for (auto o : options) list += (list.empty() ? "\"" : ", \"") + std::string(o) + "\"";
    fail(field, "expected one of " + list + ", got \"" + v + "\"");
}

ScenarioTarget StepArgs::parseTarget(std::string_view field, const json& j) const {
    ScenarioTarget t;
    if (j.is_string()) {
        const auto s = j.get<std::string>();
        // A lone "@" is refused here, so a target made from a string has a non-empty id, which
        // describe relies on to tell ids from points.
        if (s.size() < 2 || s[0] != '@') fail(field, "expected \"@id\" or [x, y], got " + j.dump());
        t.id = s.substr(1);
        return t;
    }
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        // The world is a few units across; a point far outside it only overflows the conversions.
        const double x = j[0].get<double>(), y = j[1].get<double>();
        // Written as a negated "within range" so that a NaN coordinate fails too; after this the
        // narrowing to float cannot overflow.
        if (!(std::fabs(x) <= kFarthestPoint && std::fabs(y) <= kFarthestPoint))
            fail(field, "expected a point at most 1e6 from the origin either way, got " + j.dump());
        t.point = {static_cast<float>(x), static_cast<float>(y)};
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

// Conditions on an object accept an id alone, unlike parseTarget, which also takes points. The
// length check comes before the first character is read, so an empty string is handled.
static std::string objectId(const StepArgs& a, std::string_view field, const json& j) {
    if (!j.is_string() || j.get<std::string>().size() < 2 || j.get<std::string>()[0] != '@')
        a.fail(field, "expected \"@id\", got " + j.dump());
    return j.get<std::string>().substr(1);
}

// The kind of condition is not written out but follows from which of the known fields is present.
// First exactly one kind is settled, then companion fields that belong to another kind are
// refused, and last the fields of that kind are read. Fields unknown to all kinds are not looked
// for here; that is the work of allowOnly.
ScenarioCondition StepArgs::condition() const {
    static constexpr std::string_view kinds[] = {"active", "inactive", "field", "scene", "store", "trace"};
    std::string_view which;
    for (auto k : kinds)
        if (has(k)) {
            if (!which.empty()) fail(k, "a second condition beside \"" + std::string(which) + "\"; write one per step");
            which = k;
        }
    if (which.empty())
        fail("",
             "needs a condition: one of \"active\", \"inactive\", \"field\" (with \"equals\"), \"scene\", "
             "\"store\" (with \"equals\"), \"trace\" (with optional \"with\" and \"count\")");
    // The fields that go with one kind of condition would be ignored beside another: a slip.
    if (has("equals") && which != "field" && which != "store")
        fail("equals", "goes with a \"field\" or \"store\" condition, not with \"" + std::string(which) + "\"");
    for (std::string_view k : {"with", "count"})
        if (has(k) && which != "trace")
            fail(k, "goes with a \"trace\" condition, not with \"" + std::string(which) + "\"");
    ScenarioCondition c;
    // The field that names the kind also carries its main value, so one lookup serves both.
    const json& j = require(which);
    if (which == "active" || which == "inactive") {
        c.kind = which == "active" ? ScenarioCondition::Kind::Active : ScenarioCondition::Kind::Inactive;
        c.id = objectId(*this, which, j);
    } else if (which == "field") {
        c.kind = ScenarioCondition::Kind::Field;
        // "@id:Type.field"
        if (!j.is_string()) fail("field", "expected \"@id:Type.field\", got " + j.dump());
        const auto s = j.get<std::string>();
        // The dot is searched from the colon on, so an id may contain dots. In "@door:Mover.speed"
        // the colon is at 5 and the dot at 11, giving id "door", type "Mover" and field "speed".
        // Further dots stay in the field part.
        const auto colon = s.find(':');
        const auto dot = colon == std::string::npos ? std::string::npos : s.find('.', colon);
        // A colon before position 2 means an empty id, a dot right after the colon an empty type,
        // and a dot at the end an empty field. The emptiness test must come first, as s[0] is read
        // next.
        if (s.empty() || s[0] != '@' || colon == std::string::npos || colon < 2 || dot == std::string::npos ||
            dot == colon + 1 || dot + 1 >= s.size())
            fail("field", "expected \"@id:Type.field\", got " + j.dump());
        c.id = s.substr(1, colon - 1);
        c.type = s.substr(colon + 1, dot - colon - 1);
        c.field = s.substr(dot + 1);
        if (!has("equals")) fail("equals", "missing (the value the field must have)");
        c.equals = step_.at("equals");
    } else if (which == "trace") {
        c.kind = ScenarioCondition::Kind::Trace;
        c.name = string("trace");
        if (c.name.empty()) fail("trace", "expected the kind of trace entry");
        // Without "with" the filter is an empty object, which describe leaves out of its text.
        c.with = has("with") ? step_.at("with") : json::object();
        if (!c.with.is_object()) fail("with", "expected an object of entry fields, got " + c.with.dump());
        if (has("count")) {
            const json& n = step_.at("count");
            if (n.is_object()) {
                // Exactly one key is allowed, so giving both bounds, or a bound beside a
                // misspelled key, is an error rather than a silent choice.
                if (n.size() != 1 || !(n.contains("atLeast") || n.contains("exactly")))
                    fail("count", "expected a number, {\"atLeast\": N} or {\"exactly\": N}, got " + n.dump());
                c.exactly = n.contains("exactly");
                const json& v = c.exactly ? n.at("exactly") : n.at("atLeast");
                // An unsigned value above the largest int64 turns negative in this conversion, so
                // the same test refuses it.
                if (!v.is_number_integer() || v.get<int64_t>() < 0)
                    fail("count", "expected a whole number of entries, got " + v.dump());
                c.count = v.get<int64_t>();
            } else {
                // A bare number sets the count and leaves exactly at its default.
                c.count = integer("count");
                if (c.count < 0) fail("count", "must not be negative");
            }
        }
    } else if (which == "scene") {
        c.kind = ScenarioCondition::Kind::Scene;
        c.name = string("scene");
        if (c.name.empty()) fail("scene", "expected a scene name");
    } else {
        // Reached by elimination: "store" is the one kind left. A kind added to the list above
        // needs its own branch, or it would be parsed as a store condition.
        c.kind = ScenarioCondition::Kind::Store;
        c.name = string("store");
        if (!has("equals")) fail("equals", "missing (the value the key must have)");
        c.equals = step_.at("equals");
        // Narrower than a "field" condition, whose expected value may be of other JSON types such
        // as a boolean or an array.
        if (!c.equals.is_number() && !c.equals.is_string())
            fail("equals", "expected a number or a string for a store value, got " + c.equals.dump());
    }
    return c;
}

}  // namespace engine
