/*
 * Runs scenario scripts against the sample scene and checks the runner from parsing to trace.
 * Scripts are parsed first, which rejects malformed fields with a ScenarioError; the runner then
 * launches a world, plays the steps frame by frame at 60 frames per second and returns a result
 * with its error, frame count and finished steps. Tables cover parse errors, failures while
 * running and the frames each step takes. Other tests inspect the world, the store and the trace
 * that a run leaves behind, across relaunches as well.
 */
#include "engine/scenario/scenario.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/reflection.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/sample.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"

using namespace engine;
using nlohmann::json;

namespace {

const std::string kAssets = std::string(SPOTLESS_ASSETS_DIR);
const std::string kWalkthrough = kAssets + "/walkthroughs/Sample.json";

// The temporary store gives every runner an empty data folder of its own, so totals start from
// nothing and tests can't see each other's writes.
ScenarioOptions sampleOptions() {
    ScenarioOptions o;
    o.world.assetsRoot = kAssets;
    o.world.temporaryStore = true;
    return o;
}

// Adds the scene unless it is empty and parses at once, so a bad step throws from here, not from
// run(). Errors name the script "test.json".
ScenarioScript script(const json& steps, const std::string& scene = "Sample") {
    json s = {{"steps", steps}};
    if (!scene.empty()) s["scene"] = scene;
    return ScenarioScript::parse(s, "test.json");
}

// Returns null when the object is missing as well as when it lacks the component. The pointer
// belongs to the given world, so look it up again after a relaunch.
template <class T>
T* componentOf(World& w, const std::string& id) {
    GameObject* o = w.findById(id);
    return o ? o->getComponent<T>() : nullptr;
}

// The registrations run before every test, so they have to bear being repeated within one process.
struct ScenarioTest : ::testing::Test {
    void SetUp() override {
        registerEngineTypes();
        registerSampleTypes();
    }
};

// ---- the sample walkthrough ---------------------------------------------------------------------

TEST_F(ScenarioTest, SampleWalkthroughPassesAndItsEffectsAreInTheTrace) {
    ScenarioRunner runner(sampleOptions());
    const ScenarioScript s = ScenarioScript::load(kWalkthrough);
    const ScenarioResult r = runner.run(s);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.stepsDone, s.steps.size());
    EXPECT_EQ(r.scene, "Sample");
    EXPECT_EQ(r.launches, 1);

    const auto trace = runner.trace();
    // Every step, in order, with its "do".
    std::vector<std::string> ops;
    for (const auto& e : trace)
        if (e.kind == "step") {
            // The index in the entry must equal the number of step entries seen so far, which
            // catches a skipped, doubled or reordered step.
            EXPECT_EQ(e.details["index"].get<size_t>(), ops.size());
            ops.push_back(e.details["do"].get<std::string>());
        }
    ASSERT_EQ(ops.size(), s.steps.size());
    for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(ops[i], s.steps[i].op) << "step " << i;

    // The scene load, the two entries with their store writes, the reset by the button.
    std::vector<std::string> scenes, sampleEvents;
    std::vector<int> storedTotals;
    for (const auto& e : trace) {
        if (e.kind == "scene") scenes.push_back(e.details["name"].get<std::string>());
        if (e.kind == "sample") sampleEvents.push_back(e.details["event"].get<std::string>());
        // value() with a default lets store entries that have no "key" pass by without throwing.
        if (e.kind == "store" && e.details.value("key", "") == "SampleSpot.total")
            storedTotals.push_back(e.details["value"].get<int>());
    }
    EXPECT_EQ(scenes, std::vector<std::string>{"Sample"});
    EXPECT_EQ(sampleEvents, (std::vector<std::string>{"spotEntered", "spotEntered", "spotReset"}));
    // Each entry into the spot writes the running total, 1 and then 2. The reset writes nothing
    // under this key, which the last checks confirm: count is back at 0 while total stays 2.
    EXPECT_EQ(storedTotals, (std::vector<int>{1, 2}));
    EXPECT_EQ(trace.back().kind, "scenario");
    EXPECT_EQ(trace.back().details["result"], "passed");

    auto* spot = componentOf<SampleSpot>(runner.world(), "spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->count, 0);
    EXPECT_EQ(spot->total, 2);
    EXPECT_EQ(runner.world().store().getInt("SampleSpot.total"), 2);
}

TEST_F(ScenarioTest, DragMovesTheBoxOntoTheSpotAndTheSpotCountsIt) {
    ScenarioRunner runner(sampleOptions());
    // A quarter of a second is 15 moves between the press and the release, enough to carry the box
    // onto the spot in one go.
    const auto r =
        runner.run(script(json::array({{{"do", "drag"}, {"from", "@box"}, {"to", "@spot"}, {"seconds", 0.25}}})));
    ASSERT_TRUE(r.ok) << r.error;
    World& w = runner.world();
    const Vec3 box = w.findById("box")->transform().position();
    const Vec3 spot = w.findById("spot")->transform().position();
    EXPECT_NEAR(box.x, spot.x, 1e-3);
    EXPECT_NEAR(box.y, spot.y, 1e-3);
    EXPECT_EQ(componentOf<SampleSpot>(w, "spot")->count, 1);
    EXPECT_EQ(componentOf<SampleDraggable>(w, "box")->drags, 1);
    // The release must have reached the component too, or the box would still follow the pointer.
    EXPECT_FALSE(componentOf<SampleDraggable>(w, "box")->dragging);
}

TEST_F(ScenarioTest, TapOnAUiButtonClicksItAndAWorldTapDoesNot) {
    ScenarioRunner runner(sampleOptions());
    // Launching by hand first gives the test a world to prepare. run() then has to go on in that
    // same world: the count set to 5 below is what its second step expects to find.
    runner.launch("Sample");
    auto* spot = componentOf<SampleSpot>(runner.world(), "spot");
    ASSERT_NE(spot, nullptr);
    // Any value other than 0 would do; it only has to differ from what the button's reset leaves
    // behind.
    spot->count = 5;
    // Empty world space beside the button: nothing happens.
    auto r = runner.run(script(json::array({{{"do", "tap"}, {"at", json::array({3.5, -7.5})}},
                                            {{"do", "expect"}, {"field", "@spot:SampleSpot.count"}, {"equals", 5}},
                                            {{"do", "tap"}, {"at", "@resetButton"}},
                                            {{"do", "expect"}, {"field", "@spot:SampleSpot.count"}, {"equals", 0}}})));
    EXPECT_TRUE(r.ok) << r.error;
}

// ---- the sample components -------------------------------------------------------------------

TEST_F(ScenarioTest, SampleSpinnerTicksOnItsRoutineAndPulsesItsScale) {
    ScenarioRunner runner(sampleOptions());
    runner.launch("Sample");
    World& w = runner.world();
    auto* spinner = componentOf<SampleSpinner>(w, "spinner");
    ASSERT_NE(spinner, nullptr);
    Transform& t = w.findById("spinner")->transform();
    // The pulse goes from the scale of 0.8 up to 0.8 * 1.25 = 1.0 in half a second and back down
    // in the next half.
    const float base = 0.8f, peak = 0.8f * 1.25f;
    EXPECT_TRUE(spinner->pulsing());
    // Fifteen frames are 0.25 s: halfway up the pulse and before the first tick, so the scale has
    // to lie strictly between both ends.
    runner.stepFrames(15);
    EXPECT_EQ(spinner->ticks, 0);
    EXPECT_GT(t.localScale().x, base + 0.01f);
    EXPECT_LT(t.localScale().x, peak - 0.01f);
    runner.stepFrames(15);  // 0.5 s: first tick, top of the pulse
    EXPECT_EQ(spinner->ticks, 1);
    EXPECT_NEAR(t.localScale().x, peak, 1e-3);
    runner.stepFrames(30);  // 1 s: back down (yoyo)
    EXPECT_EQ(spinner->ticks, 2);
    EXPECT_NEAR(t.localScale().x, base, 1e-3);
    EXPECT_NEAR(t.localEulerAngles().z, 90, 1e-2);
    // Inactive, it neither ticks nor pulses; back on, it starts from its base scale.
    w.findById("spinner")->setActive(false);
    runner.stepFrames(60);
    EXPECT_EQ(spinner->ticks, 2);
    EXPECT_FALSE(spinner->pulsing());
    // Switching the object back on restores the base scale at once, before any frame has run.
    w.findById("spinner")->setActive(true);
    EXPECT_NEAR(t.localScale().x, base, 1e-3);
    // The routine starts afresh too: it takes a full 30 frames to get to the third tick.
    runner.stepFrames(30);
    EXPECT_EQ(spinner->ticks, 3);
}

TEST_F(ScenarioTest, SampleSpotCountsOnlyBodiesWithItsTag) {
    ScenarioRunner runner(sampleOptions());
    runner.launch("Sample");
    World& w = runner.world();
    auto* spot = componentOf<SampleSpot>(w, "spot");
    ASSERT_NE(spot, nullptr);
    GameObject* probe = w.createObject("probe");
    probe->addComponent<BoxCollider>();
    // Kinematic, so the body stays where the test puts it and isn't moved by forces.
    probe->addComponent<RigidBody>()->bodyType = BodyType::Kinematic;
    probe->setTag("Other");
    // Placed right on the spot with the wrong tag: the bodies do meet, and only the tag keeps the
    // count at 0.
    probe->transform().setPosition(w.findById("spot")->transform().position());
    runner.stepFrames(2);
    EXPECT_EQ(spot->count, 0);
    // The probe has to leave and come in again, with a frame in between, because the spot counts
    // entries; changing the tag while it sat inside would not make a new one.
    probe->transform().setPosition({-4, 7, 0});
    runner.stepFrames(1);
    probe->setTag("Tool");
    probe->transform().setPosition(w.findById("spot")->transform().position());
    runner.stepFrames(2);
    EXPECT_EQ(spot->count, 1);
    EXPECT_EQ(spot->total, 1);
    EXPECT_EQ(w.store().getInt("SampleSpot.total"), 1);
}

// ---- script errors ----------------------------------------------------------------------------------

struct ScriptErrorCase {
    // Becomes the last part of the generated test's name, so it must be unique in its table and
    // made of letters, digits or underscores.
    const char* name;
    const char* text;
    // Every part listed has to occur somewhere in the message; their order isn't checked.
    std::vector<std::string> mustMention;
};

// Combines the fixture's type registration with a table parameter, so one test body serves all
// rows.
class ScriptErrors : public ScenarioTest, public ::testing::WithParamInterface<ScriptErrorCase> {};

TEST_P(ScriptErrors, FailWithOneMessageNamingFileStepAndField) {
    const auto& c = GetParam();
    try {
        // Parsing alone must throw. No runner or world exists here, so these mistakes are found
        // before a single frame is played.
        ScenarioScript::parseText(c.text, "walk.json");
        FAIL() << "no error for " << c.text;
    } catch (const ScenarioError& e) {
        const std::string m = e.what();
        // The file name has to open the message, while the parts from the table may stand anywhere
        // after it.
        EXPECT_EQ(m.rfind("walk.json: ", 0), 0u) << m;
        for (const auto& part : c.mustMention)
            EXPECT_NE(m.find(part), std::string::npos) << "'" << part << "' not in: " << m;
        // One line per error, even when the script itself spans several lines, as in the NotJson
        // row.
        EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
}

// Each row breaks one rule and names what the author of a script must be told, usually the step,
// the field and the accepted form. Limits come in layers: 18446744073709551615 frames doesn't fit
// a signed 64-bit number and is refused with that bound, while 9000000000 fits but exceeds the cap
// of 20736000 frames. Steps and fields are checked in one pass at load, so a misspelt "secs" fails
// instead of being ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptErrors,
    ::testing::Values(
        ScriptErrorCase{"NotJson", "{\"steps\": [\n  {\"do\": \"tap\",}", {"line 2"}},
        ScriptErrorCase{"NotAnObject", R"([1, 2])", {"expected an object"}},
        ScriptErrorCase{"NoSteps", R"({"scene": "Sample"})", {"\"steps\"", "missing"}},
        ScriptErrorCase{"StepsNotArray", R"({"steps": {"do": "tap"}})", {"\"steps\"", "expected an array"}},
        ScriptErrorCase{"UnknownTopLevelKey", R"({"steps": [], "scenes": "x"})", {"unknown field \"scenes\""}},
        ScriptErrorCase{"SceneNotString", R"({"scene": 3, "steps": []})", {"\"scene\""}},
        ScriptErrorCase{
            "StepNotObject", R"({"steps": [{"do": "log", "message": "a"}, "tap"]})", {"step 1", "expected an object"}},
        ScriptErrorCase{"MissingDo", R"({"steps": [{"at": "@box"}]})", {"step 0", "field \"do\"", "missing"}},
        ScriptErrorCase{"DoNotString", R"({"steps": [{"do": 4}]})", {"step 0", "field \"do\"", "expected a string"}},
        ScriptErrorCase{"UnknownDo",
                        R"({"steps": [{"do": "wait", "frames": 1}, {"do": "tapp", "at": "@box"}]})",
                        {"step 1", "unknown step \"tapp\"", "tap"}},
        ScriptErrorCase{"UnknownField",
                        R"({"steps": [{"do": "drag", "from": "@a", "to": "@b", "secs": 1}]})",
                        {"step 0 (drag)", "field \"secs\"", "unknown field"}},
        ScriptErrorCase{"WrongFieldType",
                        R"({"steps": [{"do": "drag", "from": "@a", "to": "@b", "seconds": "fast"}]})",
                        {"step 0 (drag)", "field \"seconds\"", "expected a number"}},
        ScriptErrorCase{"NegativeSeconds",
                        R"({"steps": [{"do": "drag", "from": "@a", "to": "@b", "seconds": -1}]})",
                        {"field \"seconds\"", "negative"}},
        ScriptErrorCase{
            "TargetWithoutAt", R"({"steps": [{"do": "tap", "at": "box"}]})", {"step 0 (tap)", "field \"at\"", "@id"}},
        ScriptErrorCase{"TargetThreeNumbers", R"({"steps": [{"do": "press", "at": [1, 2, 3]}]})", {"field \"at\""}},
        ScriptErrorCase{
            "MissingTarget", R"({"steps": [{"do": "release"}]})", {"step 0 (release)", "field \"at\"", "missing"}},
        ScriptErrorCase{
            "BadVia", R"({"steps": [{"do": "drag", "from": "@a", "to": "@b", "via": ["x"]}]})", {"field \"via\""}},
        ScriptErrorCase{"WaitBothUnits",
                        R"({"steps": [{"do": "wait", "seconds": 1, "frames": 3}]})",
                        {"step 0 (wait)", "field \"seconds\"", "not both"}},
        ScriptErrorCase{"WaitFractionalFrames",
                        R"({"steps": [{"do": "wait", "frames": 1.5}]})",
                        {"field \"frames\"", "whole number"}},
        ScriptErrorCase{"WaitUntilNoCondition",
                        R"({"steps": [{"do": "waitUntil", "timeout": 2}]})",
                        {"step 0 (waitUntil)", "condition"}},
        ScriptErrorCase{"TwoConditions",
                        R"({"steps": [{"do": "expect", "active": "@a", "scene": "S"}]})",
                        {"field \"scene\"", "a second condition beside \"active\""}},
        ScriptErrorCase{"EqualsBesideAnotherCondition",
                        R"({"steps": [{"do": "expect", "active": "@a", "equals": 1}]})",
                        {"field \"equals\"", "goes with a \"field\" or \"store\" condition"}},
        ScriptErrorCase{"CountBesideAnotherCondition",
                        R"({"steps": [{"do": "waitUntil", "scene": "S", "count": 2}]})",
                        {"field \"count\"", "goes with a \"trace\" condition"}},
        ScriptErrorCase{"PointOutsideAFloat",
                        R"({"steps": [{"do": "tap", "at": [1e300, 0]}]})",
                        {"step 0 (tap)", "field \"at\"", "at most 1e6"}},
        ScriptErrorCase{"FieldPathMalformed",
                        R"({"steps": [{"do": "expect", "field": "@spot.count", "equals": 1}]})",
                        {"field \"field\"", "@id:Type.field"}},
        ScriptErrorCase{"FieldWithoutEquals",
                        R"({"steps": [{"do": "expect", "field": "@spot:SampleSpot.count"}]})",
                        {"field \"equals\"", "missing"}},
        ScriptErrorCase{"TimeoutNotNumber",
                        R"({"steps": [{"do": "waitUntil", "scene": "S", "timeout": "long"}]})",
                        {"field \"timeout\""}},
        ScriptErrorCase{"BadNetwork",
                        R"({"steps": [{"do": "set", "network": "5g"}]})",
                        {"step 0 (set)", "field \"network\"", "offline"}},
        ScriptErrorCase{"SetNothing", R"({"steps": [{"do": "set"}]})", {"step 0 (set)", "at least one"}},
        ScriptErrorCase{"BadMemory", R"({"steps": [{"do": "set", "memory": 0}]})", {"field \"memory\""}},
        ScriptErrorCase{
            "BadApp", R"({"steps": [{"do": "app", "event": "sleep"}]})", {"step 0 (app)", "field \"event\"", "pause"}},
        ScriptErrorCase{"RelaunchTakesNoFields",
                        R"({"steps": [{"do": "relaunch", "scene": "X"}]})",
                        {"step 0 (relaunch)", "field \"scene\""}},
        ScriptErrorCase{"LogWithoutMessage", R"({"steps": [{"do": "log"}]})", {"field \"message\"", "missing"}},
        ScriptErrorCase{"WaitAgeOfTheUniverse",
                        R"({"steps": [{"do": "wait", "seconds": 1e308}]})",
                        {"step 0 (wait)", "field \"seconds\"", "at most 86400 seconds"}},
        ScriptErrorCase{"DragForever",
                        R"({"steps": [{"do": "drag", "from": "@a", "to": "@b", "seconds": 1e308}]})",
                        {"step 0 (drag)", "field \"seconds\"", "at most 86400 seconds"}},
        ScriptErrorCase{"TimeoutForever",
                        R"({"steps": [{"do": "waitUntil", "scene": "S", "timeout": 1e300}]})",
                        {"field \"timeout\"", "at most 86400 seconds"}},
        ScriptErrorCase{
            "HugeMemory", R"({"steps": [{"do": "set", "memory": 1e300}]})", {"field \"memory\"", "at most 1048576"}},
        ScriptErrorCase{"HugeFrames",
                        R"({"steps": [{"do": "wait", "frames": 18446744073709551615}]})",
                        {"field \"frames\"", "at most 9223372036854775807"}},
        ScriptErrorCase{"TooManyFrames",
                        R"({"steps": [{"do": "wait", "frames": 9000000000}]})",
                        {"field \"frames\"", "at most 20736000 frames"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that can't be read is reported with the same exception type as a malformed script, so
// callers need only one handler.
TEST_F(ScenarioTest, MissingScriptFileNamesThePath) {
    try {
        ScenarioScript::load("/no/such/walk.json");
        FAIL();
    } catch (const ScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find("/no/such/walk.json"), std::string::npos) << e.what();
    }
}

// ---- failures while running -----------------------------------------------------------------------

struct RunFailureCase {
    const char* name;
    json steps;
    std::vector<std::string> mustMention;
    // Steps completed before the failure, which equals the index of the failing step.
    size_t stepsDone;
};

class RunFailures : public ScenarioTest, public ::testing::WithParamInterface<RunFailureCase> {};

TEST_P(RunFailures, StopTheRunWithTheStepAndWhatWasSeen) {
    const auto& c = GetParam();
    ScenarioRunner runner(sampleOptions());
    const json steps = c.steps;  // copy: a later step must not run after the failure
    json all = steps;
    // A harmless extra step is put after the failing one; it would leave a "note" in the trace if
    // the run went on past the failure.
    all.push_back({{"do", "log"}, {"message", "after"}});
    const auto r = runner.run(script(all));
    ASSERT_FALSE(r.ok);
    for (const auto& part : c.mustMention)
        EXPECT_NE(r.error.find(part), std::string::npos) << "'" << part << "' not in: " << r.error;
    EXPECT_EQ(r.stepsDone, c.stepsDone);
    // No note was recorded, so the appended log step never ran.
    EXPECT_EQ(runner.traceCount("note"), 0u);
    const auto trace = runner.trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().kind, "scenario");
    EXPECT_EQ(trace.back().details["result"], "failed");
    // The closing trace entry carries the very text of the result, so a trace file alone is enough
    // to see why a run failed.
    EXPECT_EQ(trace.back().details["error"], r.error);
}

// These scripts all parse; what is wrong shows only against the live scene. The rows tell apart a
// wrong value, a missing component, a missing field, a missing object and an absent store key,
// each with its own wording. Where a frame of waiting comes first, stepsDone is 1 and the message
// says step 1.
INSTANTIATE_TEST_SUITE_P(
    Table, RunFailures,
    ::testing::Values(
        RunFailureCase{"ExpectFieldValue",
                       json::array({{{"do", "wait"}, {"frames", 1}},
                                    {{"do", "expect"}, {"field", "@spot:SampleSpot.count"}, {"equals", 3}}}),
                       {"test.json: step 1 (expect)", "@spot:SampleSpot.count is 0"},
                       1},
        RunFailureCase{"ExpectMissingComponent",
                       json::array({{{"do", "expect"}, {"field", "@box:SampleSpot.count"}, {"equals", 0}}}),
                       {"step 0 (expect)", "no SampleSpot component"},
                       0},
        RunFailureCase{"ExpectMissingField",
                       json::array({{{"do", "expect"}, {"field", "@spot:SampleSpot.cnt"}, {"equals", 0}}}),
                       {"step 0 (expect)", "no field \"cnt\""},
                       0},
        RunFailureCase{"ExpectActiveOfMissingObject",
                       json::array({{{"do", "expect"}, {"active", "@ghost"}}}),
                       {"step 0 (expect)", "@ghost does not exist"},
                       0},
        RunFailureCase{
            "ExpectScene", json::array({{{"do", "expect"}, {"scene", "MainMenu"}}}), {"active scene is \"Sample\""}, 0},
        RunFailureCase{"ExpectStoreKeyAbsent",
                       json::array({{{"do", "expect"}, {"store", "nothing"}, {"equals", 1}}}),
                       {"no key \"nothing\""},
                       0},
        RunFailureCase{
            "WaitUntilTimesOut",
            json::array({{{"do", "waitUntil"}, {"field", "@spot:SampleSpot.count"}, {"equals", 1}, {"timeout", 0.5}}}),
            {"step 0 (waitUntil)", "timed out after 0.5 s", "@spot:SampleSpot.count is 0"},
            0},
        RunFailureCase{"PressAtMissingObject",
                       json::array({{{"do", "wait"}, {"frames", 1}}, {{"do", "press"}, {"at", "@nobody"}}}),
                       {"step 1 (press)", "no object with id \"nobody\""},
                       1},
        RunFailureCase{"DragFromMissingObject",
                       json::array({{{"do", "drag"}, {"from", "@box"}, {"to", "@nowhere"}}}),
                       {"step 0 (drag)", "\"nowhere\""},
                       0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScenarioTest, TimeoutFailsOnTheFrameTheTimeoutIsReached) {
    ScenarioRunner runner(sampleOptions());
    const auto r = runner.run(script(json::array({{{"do", "waitUntil"}, {"scene", "Elsewhere"}, {"timeout", 0.5}}})));
    ASSERT_FALSE(r.ok);
    // Half a second at 60 frames per second: the run stops on frame 30 exactly, without one more
    // frame.
    EXPECT_EQ(r.frames, 30);
}

TEST_F(ScenarioTest, StartSceneThatCannotLoadFailsTheRun) {
    ScenarioRunner runner(sampleOptions());
    // The scene name is only text to the parser, so this script loads; the failure comes at
    // launch, and as a result with ok false, not as an exception.
    const auto r = runner.run(script(json::array({{{"do", "wait"}, {"frames", 1}}}), "NoSuchScene"));
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("NoSuchScene"), std::string::npos) << r.error;
    EXPECT_EQ(r.stepsDone, 0u);
    EXPECT_EQ(r.frames, 0);
}

// ---- timing -----------------------------------------------------------------------------------------

struct TimingCase {
    const char* name;
    json steps;
    // The exact number of frames the whole script takes, at 60 per second.
    int64_t frames;
};

class StepTiming : public ScenarioTest, public ::testing::WithParamInterface<TimingCase> {};

// Compares frame counts exactly. Other tests add up these same costs, so a change in the length of
// a step shows here first.
TEST_P(StepTiming, FramesTakenByEachKindOfStep) {
    ScenarioRunner runner(sampleOptions());
    const auto r = runner.run(script(GetParam().steps));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.frames, GetParam().frames);
}

// Log, set, app and expect take no frame; press, move and release take one each, and a tap two. A
// drag is a press, its moves and a release, so 0.5 s gives 1 + 30 + 1 = 32 frames, and 0 s still
// makes one move, giving 3. The spinner's second tick comes at one second, hence 60 frames for the
// last row. Waiting in seconds goes by unscaled time, so a time scale of 0.5 leaves it at 60.
INSTANTIATE_TEST_SUITE_P(
    Table, StepTiming,
    ::testing::Values(
        TimingCase{"InstantSteps",
                   json::array({{{"do", "log"}, {"message", "m"}},
                                {{"do", "set"}, {"timeScale", 2}},
                                {{"do", "app"}, {"event", "blur"}},
                                {{"do", "expect"}, {"active", "@box"}}}),
                   0},
        TimingCase{"PressMoveRelease",
                   json::array({{{"do", "press"}, {"at", "@box"}},
                                {{"do", "move"}, {"at", json::array({0, 0})}},
                                {{"do", "release"}, {"at", json::array({0, 0})}}}),
                   3},
        TimingCase{"Tap", json::array({{{"do", "tap"}, {"at", json::array({0, 0})}}}), 2},
        TimingCase{"WaitFrames", json::array({{{"do", "wait"}, {"frames", 7}}}), 7},
        TimingCase{"WaitSecondsIgnoresTimeScale",
                   json::array({{{"do", "set"}, {"timeScale", 0.5}}, {{"do", "wait"}, {"seconds", 1}}}), 60},
        TimingCase{"DragIsPressMovesRelease",
                   json::array({{{"do", "drag"}, {"from", "@box"}, {"to", "@spot"}, {"seconds", 0.5}}}), 32},
        TimingCase{"ZeroSecondDragStillMovesOnce",
                   json::array({{{"do", "drag"}, {"from", "@box"}, {"to", "@spot"}, {"seconds", 0}}}), 3},
        TimingCase{"WaitUntilAlreadyTrueTakesNoFrame", json::array({{{"do", "waitUntil"}, {"scene", "Sample"}}}), 0},
        TimingCase{
            "WaitUntilStopsWhenTrue",
            json::array(
                {{{"do", "waitUntil"}, {"field", "@spinner:SampleSpinner.ticks"}, {"equals", 2}, {"timeout", 5}}}),
            60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScenarioTest, GameTimeFollowsTheTimeScale) {
    ScenarioRunner runner(sampleOptions());
    const auto r =
        runner.run(script(json::array({{{"do", "set"}, {"timeScale", 0.5}}, {{"do", "wait"}, {"frames", 60}}})));
    ASSERT_TRUE(r.ok) << r.error;
    // Sixty frames make one second of real time, which the scale of 0.5 turns into 0.5 s of game
    // time.
    EXPECT_NEAR(r.gameTime, 0.5, 1e-4);
    EXPECT_NEAR(runner.world().time().time, 0.5, 1e-4);
}

// ---- pointer path ----------------------------------------------------------------------------------

// Records where the pointer is on every frame it is held.
struct PointerRecorder : Component {
    // One position for every frame on which the pointer is held, the press frame included and the
    // release frame not.
    std::vector<Vec2> held;
    int downs = 0, ups = 0;
    // Runs once per frame and only reads the input, so it doesn't disturb the drag it records.
    void update() override {
        Input& in = world().input();
        if (in.pointerDown()) ++downs;
        if (in.pointerUp()) ++ups;
        if (in.pointerHeld()) held.push_back(in.pointerWorldPosition());
    }
};

TEST_F(ScenarioTest, DragFollowsTheViaPathAtEvenSpeedOneMovePerFrame) {
    PointerRecorder* rec = nullptr;
    ScenarioOptions o = sampleOptions();
    // The hook runs in the new world before the script's first step, so the recorder sees the
    // press. Surviving scene loads keeps it there if the start scene is loaded after the hook.
    o.onLaunch = [&](World& w) {
        GameObject* g = w.createObject("recorder");
        g->dontDestroyOnLoad();
        rec = g->addComponent<PointerRecorder>();
    };
    ScenarioRunner runner(o);
    // An L-shaped path of length 4: (0,0) -> (2,0) -> (2,2), in 4 frames.
    const auto r = runner.run(script(json::array({{{"do", "drag"},
                                                   {"from", json::array({0, 0})},
                                                   {"via", json::array({json::array({2, 0})})},
                                                   {"to", json::array({2, 2})},
                                                   {"seconds", 4.0 / 60.0}}})));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->downs, 1);
    EXPECT_EQ(rec->ups, 1);
    // The press at the start and then four moves of one unit each. The corner (2,0) is hit exactly
    // because the distance is spread evenly over the whole path, not per leg.
    const std::vector<Vec2> expected{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
    ASSERT_EQ(rec->held.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(rec->held[i].x, expected[i].x, 1e-3) << "frame " << i;
        EXPECT_NEAR(rec->held[i].y, expected[i].y, 1e-3) << "frame " << i;
    }
}

TEST_F(ScenarioTest, UiTargetResolvesToTheCentreOfItsCanvasRectangle) {
    ScenarioRunner runner(sampleOptions());
    runner.launch("Sample");
    World& w = runner.world();
    // The button sits bottom-centre: x at the middle of the view, y in the lower part.
    const Vec2 p = runner.resolveWorld({"resetButton", {}});
    EXPECT_NEAR(p.x, 0, 1e-3);
    // Takes the world point back through the camera to the screen and from there to the canvas, so
    // the button can be checked in the canvas units it is laid out in.
    const Vec2 screen = w.camera().worldToScreen({p.x, p.y, 0});
    const Vec2 canvas = w.ui().screenToCanvas(screen, w.camera().screenSize());
    EXPECT_NEAR(canvas.x, 540, 0.5);
    EXPECT_NEAR(canvas.y, 120 + 70, 0.5);
    // A world object resolves to its position.
    const Vec2 box = runner.resolveWorld({"box", {}});
    EXPECT_NEAR(box.x, w.findById("box")->transform().position().x, 1e-5);
    EXPECT_NEAR(box.y, w.findById("box")->transform().position().y, 1e-5);
}

// ---- conditions --------------------------------------------------------------------------------------

TEST_F(ScenarioTest, ActiveAndInactiveConditions) {
    ScenarioRunner runner(sampleOptions());
    runner.launch("Sample");
    runner.world().findById("spinner")->setActive(false);
    struct Case {
        json step;
        // What check() must answer. False covers a condition that isn't met as well as one that
        // can't be met, such as an unknown object.
        bool holds;
    } cases[] = {
        {{{"do", "expect"}, {"active", "@box"}}, true},
        {{{"do", "expect"}, {"inactive", "@box"}}, false},
        {{{"do", "expect"}, {"inactive", "@spinner"}}, true},
        {{{"do", "expect"}, {"active", "@spinner"}}, false},
        {{{"do", "expect"}, {"inactive", "@ghost"}}, false},  // never existed: a typo, not "inactive"
        {{{"do", "expect"}, {"store", "SampleSpot.total"}, {"equals", 0}}, false},
        {{{"do", "expect"}, {"field", "@box:SampleDraggable.dragging"}, {"equals", false}}, true},
        {{{"do", "expect"}, {"field", "@spot:SampleSpot.storeKey"}, {"equals", "SampleSpot.total"}}, true},
        {{{"do", "expect"}, {"field", "@spot:SampleSpot.count"}, {"equals", "0"}}, false},
    };
    for (const auto& c : cases) {
        // The full parser runs first, so the rows have to be valid steps; the condition is then
        // taken from the step's own JSON. "t" and 0 only label errors.
        const ScenarioScript s = script(json::array({c.step}));
        std::string seen;
        // check() looks at the world as it is and plays no frame. The text it leaves in seen says
        // what it found and is printed when a row goes wrong.
        EXPECT_EQ(runner.check(StepArgs(s.steps[0].json, "t", 0).condition(), &seen), c.holds)
            << c.step.dump() << ": " << seen;
    }
    // An object seen during the run and then destroyed counts as inactive.
    runner.world().destroy(runner.world().findById("box"));
    // Lets a frame pass so that the destruction has taken effect before the condition looks for
    // the box.
    runner.stepFrames(1);
    const ScenarioScript gone = script(json::array({{{"do", "expect"}, {"inactive", "@box"}}}));
    // Unlike "@ghost" above, the box was known to this run, so its absence reads as inactive. The
    // second argument may be null when the caller doesn't want the description.
    EXPECT_TRUE(runner.check(StepArgs(gone.steps[0].json, "t", 0).condition(), nullptr));
}

TEST(ScenarioValues, NumbersCompareWithinToleranceOtherValuesExactly) {
    // 0.1f widened to a double is off from 0.1 by about 1.5e-9, so an exact comparison would fail
    // on nearly every float field.
    EXPECT_TRUE(scenarioValuesEqual(json(0.1f), json(0.1)));
    EXPECT_TRUE(scenarioValuesEqual(json(3), json(3.0)));
    // The tolerance is bounded on both sides: 0.00001 beside 1 still passes further down, 0.01
    // beside 3 doesn't.
    EXPECT_FALSE(scenarioValuesEqual(json(3), json(3.01)));
    EXPECT_TRUE(scenarioValuesEqual(json::array({1.00001f, 2.0f}), json::array({1, 2})));
    // Arrays must have equal length; a missing element isn't taken as 0.
    EXPECT_FALSE(scenarioValuesEqual(json::array({1, 2}), json::array({1, 2, 0})));
    EXPECT_FALSE(scenarioValuesEqual(json("1"), json(1)));
    // No conversion between JSON types: true is not 1, just as the string "1" is not 1.
    EXPECT_FALSE(scenarioValuesEqual(json(true), json(1)));
    EXPECT_TRUE(scenarioValuesEqual(json("@box"), json("@box")));
}

// ---- host settings and the app lifecycle --------------------------------------------------------------

TEST_F(ScenarioTest, SetStepsOverrideWhatTheHostReports) {
    ScenarioRunner runner(sampleOptions());
    struct Case {
        const char* network;
        NetworkReachability expected;
    } cases[] = {{"offline", NetworkReachability::NotReachable},
                 {"carrier", NetworkReachability::ReachableViaCarrierDataNetwork},
                 {"wifi", NetworkReachability::ReachableViaLocalAreaNetwork}};
    for (const auto& c : cases) {
        // The overrides are read back through the host, the same interface that game code asks.
        const auto r = runner.run(
            script(json::array({{{"do", "set"}, {"network", c.network}, {"memory", 1536}, {"language", "German"}}})));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(runner.world().host().networkReachability(), c.expected) << c.network;
    }
    // Checked after the loop, so these are the values the last run left in place.
    EXPECT_EQ(runner.world().host().systemMemorySizeMb(), 1536);
    EXPECT_EQ(runner.world().host().systemLanguage(), "German");
}

TEST_F(ScenarioTest, AppStepsDriveFocusAndPause) {
    ScenarioRunner runner(sampleOptions());
    // Pause and focus are separate states, so each needs its own event; the second run undoes both
    // in the same order.
    auto r = runner.run(script(json::array({{{"do", "app"}, {"event", "pause"}}, {{"do", "app"}, {"event", "blur"}}})));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(runner.world().applicationPaused());
    EXPECT_FALSE(runner.world().applicationFocused());
    r = runner.run(script(json::array({{{"do", "app"}, {"event", "resume"}}, {{"do", "app"}, {"event", "focus"}}})));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(runner.world().applicationPaused());
    EXPECT_TRUE(runner.world().applicationFocused());
}

// ---- relaunch and the trace file ---------------------------------------------------------------------

TEST_F(ScenarioTest, RelaunchSeesTheStoreOfTheFirstLaunchAndKeepsOneTraceFile) {
    const auto traceFile =
        std::filesystem::temp_directory_path() / ("scenario_relaunch_" + std::to_string(::getpid()) + ".jsonl");
    ScenarioOptions o = sampleOptions();
    o.traceFile = traceFile.string();
    int launchesSeen = 0;
    o.onLaunch = [&](World&) { ++launchesSeen; };
    {
        // The runner lives in its own block so that it is destroyed, and its trace file closed,
        // before the file is read below.
        ScenarioRunner runner(o);
        const auto r = runner.run(script(json::array({
            {{"do", "drag"}, {"from", "@box"}, {"to", "@spot"}},
            {{"do", "expect"}, {"store", "SampleSpot.total"}, {"equals", 1}},
            {{"do", "relaunch"}},
            {{"do", "waitUntil"}, {"scene", "Sample"}, {"timeout", 1}},
            // A fresh scene: this launch's count is 0, the total came from the store.
            {{"do", "expect"}, {"field", "@spot:SampleSpot.count"}, {"equals", 0}},
            {{"do", "expect"}, {"field", "@spot:SampleSpot.total"}, {"equals", 1}},
            {{"do", "drag"}, {"from", "@box"}, {"to", "@spot"}},
            {{"do", "expect"}, {"store", "SampleSpot.total"}, {"equals", 2}},
        })));
        ASSERT_TRUE(r.ok) << r.error;
        // The count includes the first launch, so a single relaunch makes 2; onLaunch has to run
        // for both.
        EXPECT_EQ(r.launches, 2);
        EXPECT_EQ(launchesSeen, 2);
        EXPECT_EQ(runner.traceCount("launch"), 2u);
        // The eight steps include the relaunch itself, and the count goes on across it instead of
        // starting again with the new world.
        EXPECT_EQ(runner.traceCount("step"), 8u);
        EXPECT_EQ(runner.traceCount("scene"), 2u);
        // The second launch has its own clock, started at the relaunch (the first drag took 32 frames).
        EXPECT_EQ(runner.world().time().frameCount, r.frames - 32);
    }
    std::ifstream in(traceFile);
    ASSERT_TRUE(in) << traceFile;
    std::string line;
    std::vector<json> lines;
    while (std::getline(in, line)) lines.push_back(json::parse(line));
    // Removed before the checks, so a failing one leaves no file behind in the temporary folder.
    std::filesystem::remove(traceFile);
    ASSERT_FALSE(lines.empty());
    int launches = 0, steps = 0;
    for (const auto& j : lines) {
        ASSERT_TRUE(j.contains("frame") && j.contains("time") && j.contains("kind")) << j.dump();
        // Adds the comparison's result, 1 for a match and 0 otherwise.
        launches += j["kind"] == "launch";
        steps += j["kind"] == "step";
    }
    EXPECT_EQ(launches, 2);
    EXPECT_EQ(steps, 8);
    // The second launch must append to the file: had it been truncated, the launch and step counts
    // above would fall short although the first line would still be a launch.
    EXPECT_EQ(lines.front()["kind"], "launch");
    EXPECT_EQ(lines.back()["kind"], "scenario");
    EXPECT_EQ(lines.back()["result"], "passed");
}

TEST_F(ScenarioTest, TraceFileThatCannotBeOpenedFailsTheRun) {
    ScenarioOptions o = sampleOptions();
    // The parent folder doesn't exist, so opening fails whatever rights the test runs with, as
    // long as nothing creates folders on the way.
    o.traceFile = "/no/such/folder/trace.jsonl";
    ScenarioRunner runner(o);
    const auto r = runner.run(script(json::array({{{"do", "wait"}, {"frames", 1}}})));
    // Reported as a failed result that names the path; neither the constructor nor run() may let
    // an exception out.
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("/no/such/folder/trace.jsonl"), std::string::npos) << r.error;
}

TEST_F(ScenarioTest, TemporaryDataFolderIsSharedByLaunchesAndRemovedWithTheRunner) {
    std::string dir;
    {
        ScenarioRunner runner(sampleOptions());
        // The folder is known before the first launch because it belongs to the runner, not to a
        // world. The copy in dir is kept outside the block so its removal can be checked once the
        // runner is gone.
        dir = runner.dataDir();
        ASSERT_FALSE(dir.empty());
        runner.launch("Sample");
        runner.world().store().setString("k", "v");
        // Replaces the world, so world() has to be asked again; the value set just before must
        // come back from disk or from whatever the store shares between launches.
        runner.relaunch();
        EXPECT_EQ(runner.world().store().getString("k"), "v");
        EXPECT_EQ(runner.world().store().directory(), dir);
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
}

// ---- extending the step set ---------------------------------------------------------------------------

TEST_F(ScenarioTest, RegisteredStepsAreCheckedAtLoadAndRunFrameByFrame) {
    const json steps = json::array({{{"do", "bumpSpotFor"}, {"frames", 3}}});
    try {
        // This name is never registered, not even by the code below, so the check also holds when
        // the tests are repeated in one process.
        script(json::array({{{"do", "bumpSpotForUnregistered"}}}));
        FAIL();
    } catch (const ScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find("unknown step"), std::string::npos);
    }
    // The outer function runs when a script is parsed and checks the fields; the function it
    // returns runs on each frame until it answers Done. Only n is carried over, so the step keeps
    // no hold on a world and finds the spot anew each time.
    ScenarioRunner::registerStep("bumpSpotFor", [](const StepArgs& a) -> StepFunction {
        a.allowOnly({"frames"});
        const int64_t n = a.integer("frames");
        // Fails at load with the file, step and field in front of the message, as for the built-in
        // steps.
        if (n < 0) a.fail("frames", "must not be negative");
        return [n](StepContext& ctx) {
            auto* spot = componentOf<SampleSpot>(ctx.world(), "spot");
            if (!spot) ctx.fail("no spot here");
            // Tested before the bump, so with n at 3 the calls at 0, 1 and 2 each bump the spot
            // and the call at 3 ends the step: three bumps in three frames.
            if (ctx.framesWaited() >= n) return StepStatus::Done;
            spot->Bump();
            return StepStatus::Running;
        };
    });
    EXPECT_TRUE(ScenarioRunner::hasStep("bumpSpotFor"));
    // Its own field checks run when the script loads.
    try {
        script(json::array({{{"do", "bumpSpotFor"}, {"frames", -2}}}));
        FAIL();
    } catch (const ScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find("test.json: step 0 (bumpSpotFor): field \"frames\""), std::string::npos)
            << e.what();
    }
    ScenarioRunner runner(sampleOptions());
    auto r = runner.run(script(json::array({{{"do", "bumpSpotFor"}, {"frames", 3}},
                                            {{"do", "expect"}, {"field", "@spot:SampleSpot.count"}, {"equals", 3}}})));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.frames, 3);
    // A failure inside the step carries its place.
    ScenarioRunner empty({.world = {.temporaryStore = true}});
    // No scene is named, so the world has no spot and the step's own fail() fires. Its bare text
    // comes back with file, step index and step name added.
    r = empty.run(script(json::array({{{"do", "bumpSpotFor"}, {"frames", 1}}}), ""));
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "test.json: step 0 (bumpSpotFor): no spot here");
}

TEST_F(ScenarioTest, RunnerStopsARunawayScriptAtItsFrameLimit) {
    ScenarioOptions o = sampleOptions();
    // The wait asks for 600 frames, so the limit cuts it off with the step unfinished.
    o.maxFrames = 100;
    ScenarioRunner runner(o);
    const auto r = runner.run(script(json::array({{{"do", "wait"}, {"seconds", 10}}})));
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.frames, 100);
    EXPECT_NE(r.error.find("limit of 100 frames"), std::string::npos) << r.error;
}

}  // namespace
