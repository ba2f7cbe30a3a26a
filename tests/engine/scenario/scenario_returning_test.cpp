// A returning player's run: earlier launches played silently on the run's store, the way in at
// every launch, and the player who takes away what covers the game (a cover installed by the layer
// that draws it) before the script goes on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/sample.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "testing/assets_overlay.hpp"

using namespace engine;
using nlohmann::json;

namespace {

const std::string kAssets = std::string(SPOTLESS_ASSETS_DIR);

// Wraps the steps in a top-level object and parses it, so field errors throw here, before a runner
// sees the script. An empty scene leaves the key out altogether. The file name is only a label
// that error messages begin with.
ScenarioScript script(const json& steps, const std::string& scene = "Sample", const std::string& file = "test.json") {
    json s = {{"steps", steps}};
    if (!scene.empty()) s["scene"] = scene;
    return ScenarioScript::parse(s, file);
}

// Picks the details of one kind of trace entry, in trace order, as copies.
std::vector<json> entries(const ScenarioRunner& r, const std::string& kind) {
    std::vector<json> out;
    for (const auto& e : r.trace())
        if (e.kind == kind) out.push_back(e.details);
    return out;
}

// A full-screen cover like an ad: it comes up at the start of frame `upAtFrame`, holds the game
// suspended, takes every touch with its backdrop, and its close button takes a tap only
// `closableAfter` frames after it came up; a click on that button takes it away.
struct TestCover {
    // A negative value means the cover never comes up.
    int64_t upAtFrame = -1;
    int64_t closableAfter = 30;
    bool up = false;
    // The frame count at which the cover came up; closableAfter is measured from it.
    int64_t shownAt = 0;
    int clicks = 0;
    // The frame hook shows the cover only while this is 0. build() doesn't reset it, so a relaunch
    // within the same test brings no second cover.
    int shows = 0;
    // Both objects are created in the world handed to build(), so each launch replaces these
    // pointers with objects of its own world.
    GameObject* root = nullptr;
    GameObject* close = nullptr;

    // Builds the cover in a freshly launched world, hidden, and hooks it to the frame start. The
    // listener and the hook capture this object, so it has to outlive the world; as a fixture
    // member it outlives the runners, which are locals of the test bodies.
    void build(World& w) {
        up = false;
        root = w.createObject("TestCover");
        root->addComponent<Canvas>()->sortingOrder = 30000;
        // The cover suspends the game itself, so without this flag it would be halted along with
        // everything else and its button could not answer the tap.
        root->setRunsWhileGameSuspended(true);
        // Keeps the cover across scene loads, such as the change from Blank to Sample after a way
        // in.
        root->dontDestroyOnLoad();
        GameObject* backdrop = w.createObject("Backdrop", &root->transform());
        auto* rt = backdrop->addComponent<RectTransform>();
        // Anchors at opposite corners of the parent make the backdrop stretch with it.
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        backdrop->addComponent<Image>()->raycastTarget = true;
        close = w.createObject("Close", &root->transform());
        auto* crt = close->addComponent<RectTransform>();
        // Anchored and pivoted at the top right corner: with the offset of -30 and the size of
        // 170, the button spans from 200 to 30 canvas units in from the right and top edges.
        crt->anchorMin = crt->anchorMax = {1, 1};
        crt->pivot = {1, 1};
        crt->anchoredPosition = {-30, -30};
        crt->sizeDelta = {170, 170};
        close->addComponent<Image>()->raycastTarget = true;
        close->addComponent<Button>()->onClick.addListener([this, &w] {
            ++clicks;
            up = false;
            root->setActive(false);
            // The key must equal the one given to suspendGame in the frame hook, since the
            // suspension was made under that name.
            w.resumeGame("cover");
        });
        root->setActive(false);
        w.addFrameStartHook([this](World& world) {
            // With upAtFrame at 20, frame 19 returns here and frame 20 goes on to show the cover.
            // Testing for "not yet reached" instead of equality still shows it if the hook first
            // runs on a later frame.
            if (up || shows > 0 || upAtFrame < 0 || world.time().frameCount < upAtFrame) return;
            up = true;
            ++shows;
            shownAt = world.time().frameCount;
            root->setActive(true);
            world.suspendGame("cover");
        });
    }
};

// The callbacks given to ScenarioRunner are stored statically and capture nothing, so they find
// the running test's cover through this pointer. SetUp points it at the fixture's cover and
// TearDown clears it, because the cover dies with the fixture.
TestCover* g_cover = nullptr;

struct ReturningTest : ::testing::Test {
    TestCover cover;

    // Registers the types, then describes the test cover to the runner: what text names it while
    // it is up, which button takes it away, and which steps belong to it.
    void SetUp() override {
        registerEngineTypes();
        registerSampleTypes();
        g_cover = &cover;
        ScenarioCover c;
        // An empty string means that nothing covers the game. Any other text is what the runner
        // puts in its trace entries and its timeout error.
        c.up = [](World&) -> std::string { return g_cover && g_cover->up ? "the test cover" : ""; };
        // Null tells the player that there is nothing to tap yet. For a cover that came up at
        // frame 20 with closableAfter at 30, the button is handed out from frame 50 on.
        c.dismissButton = [](World& w) -> GameObject* {
            if (!g_cover || !g_cover->up || w.time().frameCount - g_cover->shownAt < g_cover->closableAfter)
                return nullptr;
            return g_cover->close;
        };
        // Steps listed here run while the cover is up; for other steps the player would have to
        // dismiss it first, and peekCover would never see it.
        c.ownSteps = {"peekCover"};
        ScenarioRunner::setCover("test", std::move(c));
        // Waits until the cover is up, then watches it for `frames` frames.
        ScenarioRunner::registerStep("peekCover", [](const StepArgs& a) -> StepFunction {
            a.allowOnly({"frames"});
            const int64_t n = a.integer("frames");
            // The closure keeps its state between frames: seen holds the framesWaited() value at
            // which the cover was first met, and -1 until then. If it was met at 3 and frames is
            // 40, the step is done at 43.
            return [n, seen = int64_t{-1}](StepContext& ctx) mutable {
                if (!g_cover->up) {
                    // A cover that vanishes while being watched means someone tapped it during one
                    // of its own steps, which must not happen.
                    if (seen >= 0) ctx.fail("the cover went while the step watched it");
                    return StepStatus::Running;
                }
                if (seen < 0) seen = ctx.framesWaited();
                return ctx.framesWaited() - seen >= n ? StepStatus::Done : StepStatus::Running;
            };
        });
    }
    // Puts an empty description in place of the test cover, so that later tests in the process run
    // without it, and only then drops the pointer its callbacks used.
    void TearDown() override {
        ScenarioRunner::setCover("test", {});
        g_cover = nullptr;
    }

    // Pass false to run without the player who dismisses covers. onLaunch builds the cover anew in
    // every world the runner launches.
    ScenarioOptions options(bool dismiss = true) {
        ScenarioOptions o;
        o.world.assetsRoot = kAssets;
        o.world.temporaryStore = true;
        o.dismissCovers = dismiss;
        o.onLaunch = [this](World& w) { cover.build(w); };
        return o;
    }
};

// ---- the player and the cover ---------------------------------------------------------------------

TEST_F(ReturningTest, TheScriptWaitsUnderTheCoverAndThePlayerTapsItsButtonOnceItTakesATap) {
    cover.upAtFrame = 20;
    ScenarioRunner runner(options());
    const auto r = runner.run(script(json::array({{{"do", "wait"}, {"seconds", 1}}})));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(cover.clicks, 1);
    EXPECT_FALSE(cover.up);
    const auto seen = entries(runner, "cover");
    // Exactly one "up" and one "dismissed" entry: the single showing was noticed once and ended by
    // one tap.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["event"], "up");
    EXPECT_EQ(seen[0]["what"], "the test cover");
    EXPECT_EQ(seen[0]["step"], 0);
    EXPECT_EQ(seen[1]["event"], "dismissed");
    EXPECT_EQ(seen[1]["taps"], 1);
    // A wait merely pauses under the cover and goes on afterwards, so nothing is played again; a
    // drag that was broken off is.
    EXPECT_EQ(seen[1]["redo"], false);
    // The player waited for the button, tapped it (two frames), and the wait did not count the
    // frames under the cover: it lasted its 60 uncovered frames.
    const int64_t covered = seen[1]["frames"].get<int64_t>();
    // The upper bound of closableAfter + 2 leaves room for the tap's two frames, so the covered
    // stretch is 30 to 32 frames and the whole run 90 to 92.
    EXPECT_GE(covered, cover.closableAfter);
    EXPECT_LE(covered, cover.closableAfter + 2);
    EXPECT_EQ(r.frames, 60 + covered);
}

TEST_F(ReturningTest, ADragTheCoverBrokeOffIsPlayedAgainFromWhereTheBoxWasLeft) {
    // A one-second drag takes 62 frames: the press, 60 moves and the release. Frame 25 therefore
    // falls among the moves, with the pointer still held.
    cover.upAtFrame = 25;  // halfway along the drag
    ScenarioRunner runner(options());
    const auto r = runner.run(script(json::array({
        {{"do", "drag"}, {"from", "@box"}, {"to", "@spot"}, {"seconds", 1}},
        {{"do", "wait"}, {"frames", 2}},
        {{"do", "expect"}, {"field", "@spot:SampleSpot.count"}, {"equals", 1}},
        // The press the cover broke off, then the whole drag again.
        {{"do", "expect"}, {"field", "@box:SampleDraggable.drags"}, {"equals", 2}},
    })));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(cover.clicks, 1);
    const auto seen = entries(runner, "cover");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1]["redo"], true);
    // The drag's step is traced once: the redo is the same step.
    EXPECT_EQ(entries(runner, "step").size(), 4u);
}

TEST_F(ReturningTest, WithoutThePlayerTheCoverStaysAndTheDragGoesOnUnderIt) {
    cover.upAtFrame = 25;
    // With the player off, nobody taps the button and nothing pauses the script; the drag plays on
    // while the game is suspended, so the box never enters the spot.
    ScenarioRunner runner(options(false));
    const auto r = runner.run(script(json::array({
        {{"do", "drag"}, {"from", "@box"}, {"to", "@spot"}, {"seconds", 1}},
        {{"do", "wait"}, {"frames", 2}},
        {{"do", "expect"}, {"field", "@spot:SampleSpot.count"}, {"equals", 0}},
    })));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(cover.up);
    EXPECT_EQ(cover.clicks, 0);
    // Cover entries are the player's record, so there are none without the player, although the
    // cover did come up.
    EXPECT_TRUE(entries(runner, "cover").empty());
    // The drag keeps its usual 62 frames and the wait its 2: an undismissed cover adds no time.
    EXPECT_EQ(r.frames, 62 + 2);
}

// A step of the cover's own, and one that only looks, run under it; the player acts before the
// next step that plays.
TEST_F(ReturningTest, StepsOfTheCoverAndStepsThatOnlyLookRunUnderIt) {
    // The cover comes up during peekCover, which then watches it for 40 frames. That is longer
    // than closableAfter, so the button already takes a tap when the wait begins.
    cover.upAtFrame = 3;
    ScenarioRunner::registerStep("noteCover",
                                 [](const StepArgs& a) -> StepFunction {
                                     a.allowOnly({});
                                     return [](StepContext& ctx) {
                                         // Writes down whether the cover was still up when this
                                         // step ran, which proves that the player had not acted
                                         // before it.
                                         ctx.world().trace().record("note", {{"covered", g_cover->up}});
                                         return StepStatus::Done;
                                     };
                                 },
                                 {.looksThroughCovers = true});
    ScenarioRunner runner(options());
    const auto r = runner.run(script(json::array({
        {{"do", "peekCover"}, {"frames", 40}},
        {{"do", "noteCover"}},
        {{"do", "wait"}, {"frames", 5}},
    })));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(cover.clicks, 1);
    const auto seen = entries(runner, "cover");
    ASSERT_EQ(seen.size(), 2u);
    // The cover came up during step 0, but the entry belongs to step 2, the first step that had to
    // wait for it.
    EXPECT_EQ(seen[0]["step"], 2);
    const auto notes = entries(runner, "note");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["covered"], true);
}

TEST_F(ReturningTest, ACoverThatNeverTakesATapFailsTheRunNamingIt) {
    cover.upAtFrame = 2;
    // Large enough that dismissButton returns null for the whole run, so the player never gets
    // anything to tap.
    cover.closableAfter = 1 << 30;
    ScenarioOptions o = options();
    o.coverTimeout = 2;
    ScenarioRunner runner(o);
    const auto r = runner.run(script(json::array({{{"do", "wait"}, {"seconds", 1}}})));
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error,
              "test.json: step 0 (wait): the test cover still covers the game after 2 s (tapped its button 0 times)");
    // Two frames of the wait pass before the cover comes up, then the 2 s timeout runs for 120
    // frames at 60 per second.
    EXPECT_EQ(r.frames, 2 + 120);
}

// ---- earlier launches -----------------------------------------------------------------------------

TEST_F(ReturningTest, EarlierLaunchesLeaveTheirStoreAndStayOutOfTheRunsTrace) {
    ScenarioOptions o = options();
    int launchHooks = 0, earlierHooks = 0;
    // Replaces the hook from options(), so no cover is built in this test; the two counters tell
    // the launch hooks apart.
    o.onLaunch = [&](World&) { ++launchHooks; };
    o.onEarlierLaunch = [&](World&) { ++earlierHooks; };
    // The waitUntil holds the earlier launch open until the total is in the store, which is all
    // that the later launch can see of it.
    o.earlierLaunches = {script(json::array({
        {{"do", "drag"}, {"from", "@box"}, {"to", "@spot"}, {"seconds", 0.5}},
        {{"do", "waitUntil"}, {"store", "SampleSpot.total"}, {"equals", 1}, {"timeout", 1}},
    }))};
    ScenarioRunner runner(o);
    // The first step finds the earlier launch's total in the store, the second finds no drag in
    // the trace: the store is handed on, the trace entries are not.
    const auto r = runner.run(script(json::array({
        {{"do", "expect"}, {"store", "SampleSpot.total"}, {"equals", 1}},
        {{"do", "expect"}, {"trace", "step"}, {"with", {{"do", "drag"}}}, {"count", {{"exactly", 0}}}},
    })));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(earlierHooks, 1);
    EXPECT_EQ(launchHooks, 1);
    EXPECT_EQ(r.launches, 1);
    EXPECT_EQ(r.frames, 0);  // the earlier launch's frames are not the run's
    const auto launches = entries(runner, "launch");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]["launch"], 1);
    EXPECT_EQ(launches[0]["earlierLaunches"], 1);
    // A relaunch plays no earlier launch again: the store goes on from the run's own.
    const auto again = runner.run(
        script(json::array({{{"do", "relaunch"}}, {{"do", "expect"}, {"store", "SampleSpot.total"}, {"equals", 1}}})));
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(earlierHooks, 1);
}

TEST_F(ReturningTest, AFailingEarlierLaunchFailsTheRunAsTheEarlierLaunchItWas) {
    ScenarioOptions o = options();
    // The first script passes, so the failure has to be pinned on the second; the error counts
    // launches from 1 but steps from 0.
    o.earlierLaunches = {script(json::array({{{"do", "expect"}, {"active", "@box"}}})),
                         script(json::array({{{"do", "expect"}, {"inactive", "@box"}}}), "Sample", "second.json")};
    ScenarioRunner runner(o);
    const auto r = runner.run(script(json::array({{{"do", "wait"}, {"frames", 1}}})));
    ASSERT_FALSE(r.ok);
    // The message is nested from the outside in: the run's file, which earlier launch, that
    // launch's own file, then its step and what was seen.
    EXPECT_EQ(
        r.error,
        "test.json: the earlier launch 2: second.json: step 0 (expect): expected @box inactive, but @box is active");
    EXPECT_EQ(r.stepsDone, 0u);
}

// ---- the way in -----------------------------------------------------------------------------------

struct WayInTest : ReturningTest {
    // The shipped assets with a second, empty scene in the build after the sample.
    std::unique_ptr<testing_support::TempDir> assets =
        testing_support::shippedAssetsWith({{"build.json", R"({"scenes": ["Blank", "Sample"]})"},
                                            {"scenes/Blank.json", R"({"name": "Blank", "objects": []})"}});

    // The way in is a script of its own with its own start scene. Its file name, way.json, tells
    // its errors from those of the main script, test.json.
    ScenarioOptions wayInOptions(const json& steps, const std::string& scene) {
        ScenarioOptions o = options();
        o.world.assetsRoot = assets->str();
        o.wayIn = script(steps, scene, "way.json");
        return o;
    }
    // Names of the loaded scenes in load order, taken from the "scene" trace entries of all
    // launches the trace covers.
    static std::vector<std::string> scenesLoaded(const ScenarioRunner& r) {
        std::vector<std::string> out;
        for (const auto& e : entries(r, "scene")) out.push_back(e.value("name", ""));
        return out;
    }
};

TEST_F(WayInTest, EveryLaunchComesInThroughTheWayInThenLoadsTheStartScene) {
    ScenarioRunner runner(wayInOptions(json::array({{{"do", "wait"}, {"frames", 3}}}), "Blank"));
    const auto r = runner.run(script(json::array({
        {{"do", "expect"}, {"scene", "Sample"}},
        {{"do", "relaunch"}},
        {{"do", "expect"}, {"scene", "Sample"}},
    })));
    ASSERT_TRUE(r.ok) << r.error;
    // Two launches, each loading the way in's scene and then the script's start scene.
    EXPECT_EQ(scenesLoaded(runner), (std::vector<std::string>{"Blank", "Sample", "Blank", "Sample"}));
    EXPECT_EQ(entries(runner, "way_in").size(), 2u);
    // Only the main script's three steps are traced as "step"; the waits of the way in are not
    // among them.
    EXPECT_EQ(entries(runner, "step").size(), 3u);
    // The way in does count as run time: 3 frames in each of the two launches, while the expect
    // and relaunch steps add none.
    EXPECT_EQ(r.frames, 6);
    EXPECT_EQ(r.launches, 2);
}

TEST_F(WayInTest, AWayInThatEndsOnTheStartSceneDoesNotLoadItAgain) {
    ScenarioRunner runner(wayInOptions(json::array({{{"do", "wait"}, {"frames", 2}}}), "Sample"));
    const auto r =
        runner.run(script(json::array({{{"do", "expect"}, {"field", "@spinner:SampleSpinner.ticks"}, {"equals", 0}}})));
    ASSERT_TRUE(r.ok) << r.error;
    // A single load: the way in already ended on Sample, and a reload would show up as a second
    // entry.
    EXPECT_EQ(scenesLoaded(runner), (std::vector<std::string>{"Sample"}));
}

TEST_F(WayInTest, ThePlayerClosesACoverOnTheWayIn) {
    // Frame 2 lies inside the way in's wait of 10 frames, so the player has to act before the main
    // script has begun.
    cover.upAtFrame = 2;
    ScenarioRunner runner(wayInOptions(json::array({{{"do", "wait"}, {"frames", 10}}}), "Blank"));
    const auto r = runner.run(script(json::array({{{"do", "expect"}, {"scene", "Sample"}}})));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(cover.clicks, 1);
    const auto seen = entries(runner, "cover");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["wayIn"], true);
}

TEST_F(WayInTest, AWayInThatFailsFailsTheRunNamingTheWayIn) {
    ScenarioRunner runner(
        wayInOptions(json::array({{{"do", "waitUntil"}, {"scene", "Nowhere"}, {"timeout", 0.5}}}), "Blank"));
    const auto r = runner.run(script(json::array({{{"do", "wait"}, {"frames", 1}}})));
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(
        r.error,
        "test.json: the way in: way.json: step 0 (waitUntil): timed out after 0.5 s waiting for scene \"Nowhere\" "
        "(the active scene is \"Blank\")");
}

}  // namespace
