// The trace condition of expect and waitUntil: entries of a kind whose fields match, at least or
// exactly N of them, over every launch.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/sample.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"

using namespace engine;
using nlohmann::json;

namespace {

// Puts three known entries into the trace of a launched Sample scene and checks which trace
// conditions hold against them. Most checks go through holds(), which parses a condition as a
// one-step script and evaluates it once. The waiting test instead runs whole scripts, and the
// malformed ones are tested without the fixture because parsing alone must reject them. The counts
// the tests expect depend on the entries recorded here, so adding one changes the results.
struct TraceConditionTest : ::testing::Test {
    TraceConditionTest() {
        setLogToStderr(false);
        registerEngineTypes();
        registerSampleTypes();
        ScenarioOptions o;
        o.world.assetsRoot = std::string(SPOTLESS_ASSETS_DIR);
        o.world.temporaryStore = true;
        runner.emplace(o);
        runner->launch("Sample");
        auto& t = runner->world().trace();
        // Three client_call entries in total: two named GameData with different bodies, and one
        // for adjust that has no name but holds a number and a nested object.
        t.record("client_call", {{"client", "appmetrica"}, {"name", "GameData"}, {"body", "{\"Level\":\"Start\"}"}});
        t.record("client_call", {{"client", "appmetrica"}, {"name", "GameData"}, {"body", "\"Play\""}});
        t.record("client_call", {{"client", "adjust"}, {"revenue", 0.5}, {"nested", {{"a", 1}, {"b", 2}}}});
    }
    // Evaluates the condition directly instead of running the step, so an unmet condition comes
    // back as false and not as a failed script. The caller's fields must leave out "do", which is
    // set here.
    bool holds(const json& fields, std::string* seen = nullptr) {
        json step = fields;
        step["do"] = "expect";
        const ScenarioScript s = ScenarioScript::parse({{"steps", json::array({step})}}, "t.json");
        return runner->check(StepArgs(s.steps[0].json, "t.json", 0).condition(), seen);
    }
    // Optional so that it can be built inside the constructor body; a plain member would be
    // constructed before the types are registered.
    std::optional<ScenarioRunner> runner;
};

TEST_F(TraceConditionTest, CountsMatchingEntriesAtLeastOrExactly) {
    // A bare count is a minimum: with three entries, 3 holds and 4 does not. Without a count one
    // match is enough, so "toast" fails with none. Objects in "with" match partly: {"b": 2}
    // accepts {"a": 1, "b": 2}.
    struct Case {
        json fields;
        bool holds;
    } cases[] = {
        {{{"trace", "client_call"}}, true},
        {{{"trace", "client_call"}, {"count", 3}}, true},
        {{{"trace", "client_call"}, {"count", 4}}, false},
        {{{"trace", "client_call"}, {"with", {{"name", "GameData"}}}, {"count", {{"exactly", 2}}}}, true},
        {{{"trace", "client_call"}, {"with", {{"name", "GameData"}}}, {"count", {{"exactly", 1}}}}, false},
        {{{"trace", "client_call"}, {"with", {{"name", "GameData"}}}, {"count", {{"atLeast", 1}}}}, true},
        {{{"trace", "client_call"}, {"with", {{"client", "adjust"}, {"revenue", 0.5}}}}, true},
        {{{"trace", "client_call"}, {"with", {{"client", "adjust"}, {"revenue", 0.6}}}}, false},
        {{{"trace", "client_call"}, {"with", {{"nested", {{"b", 2}}}}}}, true},
        {{{"trace", "client_call"}, {"with", {{"nested", {{"c", 2}}}}}}, false},
        {{{"trace", "client_call"}, {"with", {{"body", {{"$contains", "Start"}}}}}}, true},
        {{{"trace", "client_call"}, {"with", {{"body", {{"$contains", "Stop"}}}}}}, false},
        {{{"trace", "client_call"}, {"with", {{"missing", 1}}}, {"count", {{"exactly", 0}}}}, true},
        {{{"trace", "toast"}}, false},
    };
    for (const auto& c : cases) {
        std::string seen;
        EXPECT_EQ(holds(c.fields, &seen), c.holds) << c.fields.dump() << ": " << seen;
    }
    std::string seen;
    // Five are wanted and two match, so the text reports the filtered number, not the three
    // entries of that kind.
    holds({{"trace", "client_call"}, {"with", {{"name", "GameData"}}}, {"count", 5}}, &seen);
    EXPECT_EQ(seen, "2 matching entries so far");
}

TEST_F(TraceConditionTest, EntriesOfEarlierLaunchesCount) {
    runner->relaunch();
    EXPECT_TRUE(holds({{"trace", "client_call"}, {"with", {{"client", "adjust"}}}, {"count", {{"exactly", 1}}}}));
    // One launch entry comes from the fixture's launch and one from relaunch().
    EXPECT_TRUE(holds({{"trace", "launch"}, {"count", {{"exactly", 2}}}}));
}

TEST_F(TraceConditionTest, WaitUntilEndsOnTheFrameTheEntryAppears) {
    ScenarioRunner::registerStep("recordLater", [](const StepArgs&) -> StepFunction {
        return [](StepContext& ctx) {
            // Stays Running until five frames have been waited, so the toast is recorded later
            // than the script's first frame.
            if (ctx.framesWaited() < 5) return StepStatus::Running;
            ctx.world().trace().record("toast", {{"text", "Logs Enabled"}});
            return StepStatus::Done;
        };
    });
    auto r = runner->run(ScenarioScript::parseText(R"({"steps": [
        {"do": "recordLater"},
        {"do": "waitUntil", "trace": "toast", "with": {"text": "Logs Enabled"}, "timeout": 1},
        {"do": "expect", "trace": "toast", "count": {"exactly": 1}}]})"));
    EXPECT_TRUE(r.ok) << r.error;
    auto failing = runner->run(ScenarioScript::parseText(
        R"({"steps": [{"do": "waitUntil", "trace": "toast", "with": {"text": "nope"}, "timeout": 0.1}]})", "w.json"));
    EXPECT_FALSE(failing.ok);
    // The message spells out the default count as "at least 1" and prints the fields as compact
    // JSON.
    EXPECT_NE(failing.error.find("waiting for at least 1 trace entry \"toast\" with {\"text\":\"nope\"}"),
              std::string::npos)
        << failing.error;
}

TEST(TraceConditionScriptTest, MalformedConditionsFailWhenTheScriptIsRead) {
    // In order: an empty kind, fields that are no object, a negative count, an unknown count key,
    // a fractional count, and a trace mixed with a scene condition.
    const char* bad[] = {
        R"({"steps": [{"do": "expect", "trace": ""}]})",
        R"({"steps": [{"do": "expect", "trace": "x", "with": 3}]})",
        R"({"steps": [{"do": "expect", "trace": "x", "count": -1}]})",
        R"({"steps": [{"do": "expect", "trace": "x", "count": {"most": 2}}]})",
        R"({"steps": [{"do": "expect", "trace": "x", "count": {"exactly": 1.5}}]})",
        R"({"steps": [{"do": "expect", "trace": "x", "scene": "A"}]})",
    };
    for (const char* text : bad) EXPECT_THROW(ScenarioScript::parseText(text, "s.json"), ScenarioError) << text;
}

}  // namespace
