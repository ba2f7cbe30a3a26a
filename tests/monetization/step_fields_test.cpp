// Every scenario step the game registers reads its fields through the checked readers: any JSON
// value in any field either builds the step or is refused with one message naming the script,
// the step and the field. A value of the wrong type used to escape some steps as a library
// exception and end the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_consent.hpp"
#include "engine/core/log.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/world/engine_types.hpp"
#include "monetization/runtime_types.hpp"

using nlohmann::json;

namespace {

// The tests here are driven by a table: each scenario step has a base that is enough to build it,
// plus fuller examples. The fixture turns one step into a one-step script, parses it and hands
// back the refusal text, with an empty string for success. From that text it also learns which
// fields a step takes, so the sweeps follow the parser's own list and the table is checked against
// it. A new step needs an entry in the table before the first test passes.
struct StepCase {
    json base;                // the fewest fields the step needs
    std::vector<json> valid;  // well-formed steps that together set every field the step takes
};

// Every step of the game's headless runs (the app adds "locate", which reads one target).
const std::map<std::string, StepCase>& stepCases() {
    // Built once on the first call and shared by reference, so callers copy a step before changing
    // it. Each entry reads as name, base, then the list of valid steps. An empty object is spelled
    // json::object() because empty braces do not give one.
    static const std::map<std::string, StepCase> cases = {
        {"press", {{{"at", "@a"}}, {{{"at", json::array({1, 2})}}}}},
        {"move", {{{"at", "@a"}}, {{{"at", "@a"}}}}},
        {"release", {{{"at", "@a"}}, {{{"at", "@a"}}}}},
        {"tap", {{{"at", "@a"}}, {{{"at", json::array({-1.5, 2})}}}}},
        {"drag",
         {{{"from", "@a"}, {"to", "@b"}},
          {{{"from", "@a"},
            {"to", json::array({0, 1})},
            {"via", json::array({"@c", json::array({1, 1})})},
            {"seconds", 1}}}}},
        {"wait", {{{"frames", 1}}, {{{"frames", 2}}, {{"seconds", 0.5}}}}},
        {"waitUntil",
         {{{"active", "@a"}},
          {{{"active", "@a"}, {"timeout", 2}},
           {{"inactive", "@a"}},
           {{"field", "@a:SampleSpot.count"}, {"equals", 1}},
           {{"scene", "S"}},
           {{"store", "k"}, {"equals", "v"}},
           {{"trace", "note"}, {"with", {{"message", "x"}}}, {"count", {{"atLeast", 2}}}}}}},
        {"expect",
         {{{"active", "@a"}},
          {{{"inactive", "@a"}},
           {{"field", "@a:SampleSpot.count"}, {"equals", json::array({1, 2})}},
           {{"scene", "S"}},
           {{"store", "k"}, {"equals", 3}},
           {{"trace", "note"}, {"with", json::object()}, {"count", 1}}}}},
        {"set",
         {{{"network", "wifi"}},
          {{{"network", "offline"}, {"memory", 512}, {"language", "German"}, {"timeScale", 2}}}}},
        {"app", {{{"event", "pause"}}, {{{"event", "blur"}}}}},
        {"relaunch", {json::object(), {json::object()}}},
        {"log", {{{"message", "m"}}, {{{"message", ""}}}}},
        {"key", {{{"key", "back"}}, {{{"key", "back"}}}}},
        {"sandbox", {{{"set", json::object()}}, {{{"set", {{"device", {{"network", "none"}}}}}}}}},
        {"closeAd", {json::object(), {{{"reward", false}, {"timeout", 5}, {"within", 2}}}}},
        {"clickAd", {json::object(), {{{"banner", "Banner"}}}}},
        {"collapseBanner", {json::object(), {json::object()}}},
        {"expectAd",
         {{{"showing", "none"}},
          {{{"showing", "Interstitial"}, {"network", "AdMob"}, {"timeout", 3}},
           {{"banner", "Banner"}, {"visible", false}}}}},
        {"adInspector", {json::object(), {{{"open", false}}}}},
        {"acceptPrivacyPolicy", {json::object(), {json::object()}}},
        {"answerConsent", {{{"choice", "acceptAll"}}, {{{"choice", "custom"}, {"purposes", "1010"}, {"timeout", 4}}}}},
    };
    return cases;
}

// One value of every JSON type, and the edges of each.
const std::vector<json>& everyKindOfValue() {
    // 1e300 is a finite double but lies beyond the range of a float and of the built-in integer
    // types, and the two long integers are the largest signed and unsigned 64-bit values. In this
    // library's brace syntax a list of string-and-value pairs becomes an object, so the last two
    // entries are objects, not arrays.
    static const std::vector<json> values = {
        nullptr,
        true,
        false,
        0,
        -1,
        0.5,
        1e300,
        -1e300,
        9223372036854775807LL,
        18446744073709551615ULL,
        "",
        "x",
        "@a",
        json::array(),
        json::array({1, 2}),
        json::array({1e300, 0}),
        json::array({"@a", "@b"}),
        json::object(),
        {{"a", 1}},
        {{"atLeast", -1}},
    };
    return values;
}

class StepFields : public ::testing::Test {
protected:
    // Runs before each test body, so the registrations are in place before a step is parsed or the
    // step names are read. They repeat for each test run in the same process.
    void SetUp() override {
        engine::setLogToStderr(false);
        engine::registerEngineTypes();
        Monetization::Runtime::registerRuntimeSteps();
        clients::sandbox::RegisterSandboxStep();
        clients::sandbox::RegisterConsentTypes();
    }
    void TearDown() override { engine::setLogToStderr(true); }

    // "" when the step builds, else the ScenarioError's message; any other exception fails.
    static std::string build(const json& step) {
        try {
            // The step is the sole element of the array, which is why the expected messages say
            // "step 0". The script name given here is the prefix the tests compare against, so
            // both must change together. The parsed script is dropped, as only the outcome
            // matters.
            engine::ScenarioScript::parse(json{{"steps", json::array({step})}}, "sweep.json");
        } catch (const engine::ScenarioError& e) {
            return e.what();
        } catch (const std::exception& e) {
            // A non-fatal failure, so the sweep goes on and reports further escapes in the same
            // run. The reference is to a polymorphic type, so typeid names the exception actually
            // thrown.
            ADD_FAILURE() << step.dump() << " escaped as " << typeid(e).name() << ": " << e.what();
            // Not empty, so callers cannot mistake an escape for a step that was built.
            return "(escaped)";
        }
        return "";
    }

    // The fields a step says it takes when given one it does not know.
    static std::set<std::string> fieldsOf(const std::string& name) {
        // Starts from the base so that the unknown field is the one thing wrong with the step; a
        // missing required field could otherwise be reported instead.
        json step = stepCases().at(name).base;
        step["do"] = name;
        step["notAField"] = 1;
        const std::string message = build(step);
        const std::string takes = "unknown field (this step takes: ";
        std::set<std::string> out;
        if (message.find("this step takes no fields") != std::string::npos) return out;
        const size_t at = message.find(takes);
        EXPECT_NE(at, std::string::npos) << name << " does not refuse an unknown field: \"" << message << "\"";
        // The check above does not stop the function, and a fatal assertion cannot be used where a
        // value is returned, so the missing list is handled here before the position is used.
        if (at == std::string::npos) return out;
        std::string list = message.substr(at + takes.size());
        list = list.substr(0, list.find(')'));
        // Splits at each comma and space. For "at, from" (8 characters) the first pass stores "at"
        // and moves to 4; the second finds no separator, min turns npos into 8, "from" is stored
        // and start becomes 10, which ends the loop.
        for (size_t start = 0; start <= list.size();) {
            const size_t comma = std::min(list.find(", ", start), list.size());
            out.insert(list.substr(start, comma - start));
            start = comma + 2;
        }
        return out;
    }
};

TEST_F(StepFields, EveryRegisteredStepIsSweptAndItsWellFormedFieldsBuild) {
    const std::vector<std::string> names = engine::ScenarioRunner::stepNames();
    // Checks the table against the registry; the assertion in the loop below checks the other
    // direction, so neither may hold a name the other lacks.
    for (const auto& n : names) EXPECT_TRUE(stepCases().count(n)) << "no sweep case for the step \"" << n << "\"";
    for (const auto& [name, c] : stepCases()) {
        ASSERT_TRUE(std::count(names.begin(), names.end(), name)) << name << " is not registered";
        json base = c.base;
        base["do"] = name;
        EXPECT_EQ(build(base), "") << base.dump();
        // Keys are gathered before "do" is added, since the step's own list of fields does not
        // name it. For "wait" the set ends as frames and seconds, each from a different valid
        // step.
        std::set<std::string> covered;
        for (auto it = c.base.begin(); it != c.base.end(); ++it) covered.insert(it.key());
        for (json step : c.valid) {
            for (auto it = step.begin(); it != step.end(); ++it) covered.insert(it.key());
            step["do"] = name;
            EXPECT_EQ(build(step), "") << step.dump();
        }
        // Equality works both ways: a field newly added to a step fails here until some valid step
        // in the table sets it.
        EXPECT_EQ(covered, fieldsOf(name)) << name << ": the well-formed steps leave a field out";
    }
}

TEST_F(StepFields, AnyValueInAnyFieldBuildsTheStepOrIsRefusedNamingTheStepAndTheField) {
    size_t refused = 0, built = 0;
    for (const auto& [name, c] : stepCases()) {
        // A step that takes no fields gives an empty set, so it adds nothing to either counter.
        for (const std::string& field : fieldsOf(name)) {
            for (const json& value : everyKindOfValue()) {
                json step = c.base;
                step["do"] = name;
                // Replaces the field if the base has it and adds it otherwise, leaving the other
                // base fields well formed so that a refusal can be pinned on this one.
                step[field] = value;
                const std::string message = build(step);
                if (message.empty()) {
                    ++built;
                    continue;
                }
                ++refused;
                const std::string want = "sweep.json: step 0 (" + name + "): field \"" + field + "\": ";
                // Compares just the prefix, such as: sweep.json: step 0 (press): field "at": and
                // leaves the reason after it free, as that differs by field and value.
                EXPECT_EQ(message.substr(0, want.size()), want) << step.dump();
            }
        }
    }
    // Both outcomes happen: a sweep where everything passes, or nothing does, tests no reader.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(built, 0u);
}

TEST_F(StepFields, ATrueOrFalseFieldTakesOnlyTrueOrFalse) {
    const std::pair<const char*, const char*> flags[] = {
        {"closeAd", "reward"}, {"expectAd", "visible"}, {"adInspector", "open"}};
    for (const auto& [name, field] : flags) {
        for (const json& value : everyKindOfValue()) {
            json step = stepCases().at(name).base;
            step["do"] = name;
            step[field] = value;
            const std::string message = build(step);
            // The numbers 0 and -1, null and strings must all be refused; nothing is converted to
            // a truth value.
            if (value.is_boolean()) {
                EXPECT_EQ(message, "") << step.dump();
            } else {
                // Here the whole message is compared. The value appears as JSON text, so 0 ends
                // in: got 0, while the string x keeps its quotes.
                EXPECT_EQ(message, "sweep.json: step 0 (" + std::string(name) + "): field \"" + field +
                                       "\": expected true or false, got " + value.dump());
            }
        }
    }
}

}  // namespace
