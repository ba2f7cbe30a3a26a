/*
 * Drives the two erase tasks, Cleaner and Restoring, in fixed steps and checks when each counts as
 * finished. Progress is the erased fraction: Cleaner waits for it to rise above taskPerform,
 * Restoring for it to fall to cleanArea. Reports come either from direct CheckProgress calls or
 * from the surface as a simulated finger rubs it. Meeting the goal raises OnGoalMet and stops
 * input at once; the layer is then completed, and OnTaskComp follows one second after the goal. A
 * Cleaner listens once it has started, a Restoring from StartFill on.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/components/cleaner.hpp"
#include "game/components/erase_task_types.hpp"
#include "game/components/restoring.hpp"
#include "testing/counting_component.hpp"

using namespace engine;

namespace {

// With this step, delays are whole frame counts: 30 steps are half a second, 60 are one second.
constexpr double kDt = 1.0 / 60.0;
const std::string kFixtures = std::string(SPOTLESS_SOURCE_DIR) + "/tests/fixtures";

// Log lines with a given text, while the object lives.
struct LogCounter {
    std::string text;
    int count = 0;
    int sink;
    explicit LogCounter(std::string t) : text(std::move(t)) {
        // The sink holds this object's address, so a LogCounter must stay where it was built. The
        // whole line has to match; a longer line containing the text is not counted.
        sink = addLogSink([this](LogLevel, std::string_view m) {
            if (m == text) ++count;
        });
    }
    ~LogCounter() { removeLogSink(sink); }
};

// Owns the world and counts OnTaskComp. The obj, layer and surface pointers are null until
// makeTask has run, and they point to things the world owns.
struct TaskTest : ::testing::Test {
    World world{WorldOptions{.temporaryStore = true}};
    GameObject* obj = nullptr;
    EraseLayer* layer = nullptr;
    EraseSurface* surface = nullptr;
    int raised = 0;
    int64_t raisedFrame = -1;

    void SetUp() override {
        registerEraseTaskTypes();
        setLogToStderr(false);
    }
    // The stderr switch is shared by the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override { setLogToStderr(true); }

    // A 4x4 unit dirt layer with its surface, and T on the same object (fields set before it
    // starts).
    template <class T>
    T* makeTask(bool startErased = false, EraseMode mode = EraseMode::Erase) {
        obj = world.createObject("dirt");
        obj->setActive(false);
        obj->addComponent<SpriteRenderer>()->sprite = world.assets().sprite("square");
        obj->transform().setLocalScale({4, 4, 1});
        layer = obj->addComponent<EraseLayer>();
        layer->startErased = startErased;
        surface = obj->addComponent<EraseSurface>();
        surface->brushRadius = 0.4f;
        surface->mode = mode;
        T* task = obj->addComponent<T>();
        task->scratchCardManager = surface;
        task->OnTaskComp.addListener([this] {
            ++raised;
            raisedFrame = world.time().frameCount;
        });
        // A Cleaner starts on the next step, so callers can still set its threshold on the
        // returned task.
        obj->setActive(true);
        return task;
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) world.step(kDt);
    }
    // Tests speak in world units, while the input takes screen positions, hence the conversion
    // through the camera.
    void feed(bool down, Vec2 p) { world.input().feedPointer(down, world.camera().worldToScreen({p.x, p.y, 0})); }
    // One horizontal finger stroke across the layer at height y.
    void rubRow(float y) {
        // The press lands just outside the layer, whose left edge is at -2, so the stroke crosses
        // its full width. The moves go to -1.1, 0, 1.1 and 2.2; with press and release a row takes
        // six frames.
        feed(true, {-2.2f, y});
        world.step(kDt);
        for (int i = 1; i <= 4; ++i) {
            feed(true, {-2.2f + 4.4f * i / 4, y});
            world.step(kDt);
        }
        feed(false, {2.2f, y});
        world.step(kDt);
    }
};

// ---- Cleaner ---------------------------------------------------------------------------------

struct CleanerCase {
    float taskPerform;
    float report;
    bool finishes;
};

struct CleanerThresholdTest : TaskTest, ::testing::WithParamInterface<CleanerCase> {};

// Strictly above the threshold, or exactly 1 whatever the threshold.
TEST_P(CleanerThresholdTest, FinishesOnlyAboveTheThresholdOrAtOne) {
    auto* cleaner = makeTask<Cleaner>();
    cleaner->taskPerform = GetParam().taskPerform;
    world.step(kDt);  // start: listening
    // The report is passed in by hand and leaves the layer untouched. Progress therefore stays 0
    // unless the finish fills the layer, which the last check relies on.
    cleaner->CheckProgress(GetParam().report);
    EXPECT_EQ(surface->inputEnabled, !GetParam().finishes);
    // One step more than the 60 frame delay.
    steps(61);
    EXPECT_EQ(raised, GetParam().finishes ? 1 : 0);
    EXPECT_EQ(cleaner->_isDone, GetParam().finishes);
    EXPECT_FLOAT_EQ(layer->progress(), GetParam().finishes ? 1.0f : 0.0f);
}

// With 0.8, a report of 0.8 is not enough but 0.81 is. With 2.0 a fraction can't get above the
// threshold, so that case passes through the rule for exactly 1. With 0.0, a report of 0 is not
// above it.
INSTANTIATE_TEST_SUITE_P(Reports, CleanerThresholdTest,
                         ::testing::Values(CleanerCase{0.8f, 0.8f, false}, CleanerCase{0.8f, 0.81f, true},
                                           CleanerCase{0.8f, 1.0f, true}, CleanerCase{0.8f, 0.5f, false},
                                           CleanerCase{1.0f, 1.0f, true}, CleanerCase{1.0f, 0.999f, false},
                                           CleanerCase{2.0f, 1.0f, true}, CleanerCase{0.0f, 0.0f, false}));

TEST_F(TaskTest, CleanerStopsInputAtOnceFillsAfterHalfASecondAndRaisesAfterOne) {
    auto* cleaner = makeTask<Cleaner>();
    cleaner->taskPerform = 0.8f;
    world.step(kDt);
    const int64_t reported = world.time().frameCount;
    cleaner->CheckProgress(0.9f);
    EXPECT_FALSE(surface->inputEnabled);
    // Stops one frame short of the fill, so the next single step pins it to frame 30. The same
    // pattern below pins the event to frame 60.
    steps(29);
    EXPECT_FLOAT_EQ(layer->progress(), 0.0f);
    steps(1);
    EXPECT_FLOAT_EQ(layer->progress(), 1.0f);  // 30 frames = 0.5 s
    steps(29);
    EXPECT_EQ(raised, 0);
    steps(1);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(raisedFrame, reported + 60);
    EXPECT_TRUE(cleaner->_isDone);
}

TEST_F(TaskTest, TwoReportsWithinHalfASecondRaiseTheEventOnceAboutOneSecondAfterTheFirst) {
    auto* cleaner = makeTask<Cleaner>();
    cleaner->taskPerform = 0.5f;
    world.step(kDt);
    const int64_t first = world.time().frameCount;
    cleaner->CheckProgress(0.6f);
    steps(12);
    // Comes 12 frames in, before the fill. A second finish would raise at frame 72, and the 120
    // steps that follow run well past that.
    cleaner->CheckProgress(0.7f);
    steps(120);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(raisedFrame, first + 60);
}

TEST_F(TaskTest, CleanerFinishesFromRealRubbingAndStopsListening) {
    auto* cleaner = makeTask<Cleaner>();
    cleaner->taskPerform = 0.5f;
    // Seven rows, 0.6 apart, run from -1.8 to 1.8 and so span the layer. The first step inside
    // rubRow also starts the Cleaner.
    for (int row = 0; row < 7 && !cleaner->_isDone; ++row) rubRow(-1.8f + 0.6f * row);
    steps(60);
    EXPECT_EQ(raised, 1);
    EXPECT_FLOAT_EQ(layer->progress(), 1.0f);
    EXPECT_FALSE(surface->inputEnabled);
    // No longer listening: a later change that reads 1 starts nothing (input stays as set).
    surface->inputEnabled = true;
    // The layer is already full, so it is cleared first to make the following fill a real change
    // from 0 to 1.
    surface->ClearInstantly();
    world.step(kDt);
    surface->FillInstantly();
    // Longer than the one second delay, so a second finish would have raised by now.
    steps(70);
    EXPECT_TRUE(surface->inputEnabled);
    EXPECT_EQ(raised, 1);
}

TEST_F(TaskTest, CleanerWithoutASurfaceDoesNothingButLog) {
    // Created before the component starts, because the warning is logged during that start.
    LogCounter warned("Cleaner on 'lonely' has no scratchCardManager");
    auto* o = world.createObject("lonely");
    auto* cleaner = o->addComponent<Cleaner>();
    world.step(kDt);
    EXPECT_EQ(warned.count, 1);
    cleaner->CheckProgress(1.0f);  // still finishes its own part
    steps(61);
    EXPECT_TRUE(cleaner->_isDone);
}

TEST(CleanerSceneTest, RestartReloadsTheActiveScene) {
    registerEraseTaskTypes();
    registerCountingComponent();  // the fixture scene uses it; ctest runs each test on its own
    World fixtures{WorldOptions{.assetsRoot = kFixtures, .temporaryStore = true}};
    fixtures.scenes().loadNow("Plain");
    auto* extra = fixtures.createObject("made in code");
    auto* cleaner = extra->addComponent<Cleaner>();
    // A raw pointer would dangle after the reload; the reference can be resolved afterwards and
    // gives null once the object is gone.
    const ObjectRef ref = extra->ref();
    cleaner->Restart();
    // The object made in code is not part of the scene file, so its disappearance shows that the
    // scene was really reloaded, even though the name stays the same.
    fixtures.step(kDt);
    EXPECT_EQ(fixtures.resolve(ref), nullptr);
    EXPECT_EQ(fixtures.scenes().activeSceneName(), "Plain");
}

// ---- Restoring -------------------------------------------------------------------------------

struct RestoringCase {
    float cleanArea;
    float report;
    bool finishes;
};

struct RestoringThresholdTest : TaskTest, ::testing::WithParamInterface<RestoringCase> {};

// At or below the threshold.
TEST_P(RestoringThresholdTest, FinishesAtOrBelowTheThreshold) {
    // The layer starts fully erased, at progress 1. Ending at 0 then proves the finish painted it
    // in, and staying at 1 proves nothing happened.
    auto* restoring = makeTask<Restoring>(true, EraseMode::Restore);
    restoring->cleanArea = GetParam().cleanArea;
    // Opens the task directly; no step is needed before it takes reports.
    restoring->StartFill();
    LogCounter filled("This art piece is Fill"), cleaned("Cleaned");
    restoring->CheckProgress(GetParam().report);
    steps(61);
    EXPECT_EQ(raised, GetParam().finishes ? 1 : 0);
    EXPECT_EQ(filled.count, GetParam().finishes ? 1 : 0);
    EXPECT_EQ(cleaned.count, GetParam().finishes ? 1 : 0);
    EXPECT_FLOAT_EQ(layer->progress(), GetParam().finishes ? 0.0f : 1.0f);
}

// The limit itself counts: 0.1 finishes at 0.1 but not at 0.11, and a cleanArea of 0 can still be
// met by a report of 0.
INSTANTIATE_TEST_SUITE_P(Reports, RestoringThresholdTest,
                         ::testing::Values(RestoringCase{0.1f, 0.1f, true}, RestoringCase{0.1f, 0.11f, false},
                                           RestoringCase{0.1f, 0.0f, true}, RestoringCase{0.1f, 1.0f, false},
                                           RestoringCase{0.0f, 0.0f, true}));

TEST_F(TaskTest, RestoringStartFillTwiceListensOnce) {
    auto* restoring = makeTask<Restoring>(true, EraseMode::Restore);
    restoring->cleanArea = 0.5f;
    EXPECT_FALSE(restoring->_isStart);
    restoring->StartFill();
    restoring->StartFill();
    EXPECT_TRUE(restoring->_isStart);
    LogCounter filled("This art piece is Fill");
    // Opened twice, the task must still handle this report once, which the log count shows before
    // the delay has passed.
    surface->ClearInstantly();  // one report of 0
    world.step(kDt);
    EXPECT_EQ(filled.count, 1);
    steps(61);
    EXPECT_EQ(raised, 1);
}

TEST_F(TaskTest, RestoringDoesNotListenBeforeStartFill) {
    auto* restoring = makeTask<Restoring>(true, EraseMode::Restore);
    restoring->cleanArea = 0.5f;
    steps(2);
    // This takes the erased fraction to 0, far below cleanArea, so a task that was listening would
    // finish within the 70 steps.
    surface->ClearInstantly();
    steps(70);
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(restoring->_isDone);
}

// A paint-in layer that starts fully erased finishes once the painted fraction brings the erased
// fraction to cleanArea or below, not before.
TEST_F(TaskTest, RestoringOnASurfaceThatStartsFullyErasedFinishesWhenPaintedIn) {
    auto* restoring = makeTask<Restoring>(true, EraseMode::Restore);
    restoring->cleanArea = 0.1f;
    EXPECT_FLOAT_EQ(layer->progress(), 1.0f);
    restoring->StartFill();
    std::vector<float> reports;
    surface->addProgressListener([&](float p) { reports.push_back(p); });
    // The surface stops taking input when the goal is met, which ends the loop. A row that leaves
    // input on must therefore leave more than 0.1 erased.
    for (int row = 0; row < 7 && surface->inputEnabled; ++row) {
        rubRow(-1.8f + 0.6f * row);
        if (surface->inputEnabled) {
            EXPECT_GT(layer->progress(), 0.1f) << "still open after row " << row;
        }
    }
    ASSERT_FALSE(reports.empty());
    // Read before the delay runs, so the last report is the one from the stroke that met the goal,
    // not from the rest being painted in.
    EXPECT_LE(reports.back(), 0.1f);
    EXPECT_FALSE(surface->inputEnabled);
    steps(61);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(restoring->_isDone);
    EXPECT_FLOAT_EQ(layer->progress(), 0.0f);  // the rest painted in at once
}

// ---- the goal, ahead of the report -------------------------------------------------------------

// What a level needs to stop its clock at the player's last stroke: OnGoalMet on the very report
// that meets the goal, once, a second before OnTaskComp.
struct GoalWatch {
    std::vector<float> reports;  // every progress report, in order
    int goals = 0;
    // A count, not an index: with goalAfter at 3, reports[2] met the goal, and reports[0] and
    // reports[1] must still miss it.
    size_t goalAfter = 0;  // reports seen when OnGoalMet came
    int64_t goalFrame = -1;
};

// Call it after makeTask, which sets the surface, and before the task listens. Both listeners keep
// a reference to g, so g has to outlive the strokes.
template <class T>
void watchGoal(TaskTest& t, T* task, GoalWatch& g) {
    // Added before the task starts listening, so each report reaches it first.
    t.surface->addProgressListener([&g](float p) { g.reports.push_back(p); });
    // The goal is raised while a report is being delivered, and that report is already in the
    // list, so the size includes it.
    task->OnGoalMet.addListener([&t, &g] {
        ++g.goals;
        g.goalAfter = g.reports.size();
        g.goalFrame = t.world.time().frameCount;
    });
}

TEST_F(TaskTest, CleanerRaisesGoalMetOnceOnTheFirstReportAboveItsThresholdASecondBeforeItsReport) {
    auto* cleaner = makeTask<Cleaner>();
    cleaner->taskPerform = 0.5f;
    GoalWatch g;
    watchGoal(*this, cleaner, g);
    for (int row = 0; row < 7; ++row) rubRow(-1.8f + 0.6f * row);  // rubbing on past the goal
    cleaner->CheckProgress(0.9f);                                  // and a late report
    steps(60);
    EXPECT_EQ(g.goals, 1);
    ASSERT_GE(g.goalAfter, 1u);
    EXPECT_GT(g.reports[g.goalAfter - 1], 0.5f);
    // Written as i + 1 < goalAfter because goalAfter - 1 would wrap round in an unsigned type if
    // it were 0.
    for (size_t i = 0; i + 1 < g.goalAfter; ++i) EXPECT_LE(g.reports[i], 0.5f) << i;
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(raisedFrame - g.goalFrame, 60);
}

TEST_F(TaskTest, RestoringRaisesGoalMetOnceOnTheFirstReportAtItsThresholdASecondBeforeItsReport) {
    auto* restoring = makeTask<Restoring>(true, EraseMode::Restore);
    restoring->cleanArea = 0.1f;
    GoalWatch g;
    watchGoal(*this, restoring, g);
    rubRow(-1.8f);
    EXPECT_EQ(g.goals, 0);  // not listening before StartFill
    restoring->StartFill();
    // Starts again at -1.8, the height already rubbed before StartFill, and goes up to 1.8 in
    // seven rows.
    for (int row = 1; row < 8; ++row) rubRow(-1.8f + 0.6f * (row - 1));
    // Meets the threshold once more, yet must not raise the goal or the report a second time.
    restoring->CheckProgress(0);
    steps(60);
    EXPECT_EQ(g.goals, 1);
    ASSERT_GE(g.goalAfter, 1u);
    EXPECT_LE(g.reports[g.goalAfter - 1], 0.1f);
    // Covers the row rubbed before StartFill too: one row alone leaves far more than 0.1 erased.
    for (size_t i = 0; i + 1 < g.goalAfter; ++i) EXPECT_GT(g.reports[i], 0.1f) << i;
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(raisedFrame - g.goalFrame, 60);
}

// ---- teardown --------------------------------------------------------------------------------

// Scene unloads free objects one by one; a task and its surface on different objects, in either
// order, must not reach into freed memory.
TEST_F(TaskTest, UnloadingTheSceneWithTaskAndSurfaceInEitherOrderIsSafe) {
    registerCountingComponent();
    // Each pass loads the same two objects in a different order, then replaces them with an empty
    // scene to force the unload.
    for (const bool surfaceFirst : {true, false}) {
        const nlohmann::json surfaceObj = {{"id", "surface"},
                                           {"components",
                                            {{{"type", "SpriteRenderer"}, {"sprite", "square"}},
                                             {{"type", "EraseLayer"}},
                                             {{"type", "EraseSurface"}}}}};
        const nlohmann::json tasks = {
            {"id", "tasks"},
            {"components",
             {{{"type", "Cleaner"}, {"scratchCardManager", "@surface"}, {"taskPerform", 0.5}},
              {{"type", "Restoring"}, {"scratchCardManager", "@surface"}, {"cleanArea", 0.5}}}}};
        nlohmann::json scene = {{"objects", surfaceFirst ? nlohmann::json::array({surfaceObj, tasks})
                                                         : nlohmann::json::array({tasks, surfaceObj})}};
        world.scenes().loadNow(scene, "first.json");
        // Restoring does not listen until it is opened, so without this call only the Cleaner
        // would be attached to the surface at unload. The step after it lets the Cleaner start.
        world.findById("tasks")->getComponent<Restoring>()->StartFill();
        world.step(kDt);
        world.scenes().loadNow(nlohmann::json{{"objects", nlohmann::json::array()}}, "empty.json");
        world.step(kDt);
        EXPECT_EQ(world.findById("surface"), nullptr);
    }
}

TEST_F(TaskTest, ACleanerWhoseSurfaceIsDestroyedMidFinishStillRaisesOnce) {
    auto* host = world.createObject("host");
    auto* cleaner = host->addComponent<Cleaner>();
    // Used for its surface alone. Its OnTaskComp also counts into raised, but it is not opened
    // with StartFill, so the single raise comes from the Cleaner.
    makeTask<Restoring>();  // any surface
    cleaner->scratchCardManager = surface;
    cleaner->OnTaskComp.addListener([this] { ++raised; });
    cleaner->taskPerform = 0.5f;
    cleaner->StartFill();
    cleaner->CheckProgress(0.9f);
    // The surface goes before the half second fill is due, while the Cleaner lives on in its own
    // object. The fill has nothing to act on, but the event must still come.
    world.destroy(obj);
    steps(61);
    EXPECT_EQ(raised, 1);
}

// ---- scenes under a scripted finger ------------------------------------------------------------

struct SceneCase {
    const char* scene;
};

struct EraseTaskSceneTest : ::testing::TestWithParam<SceneCase> {};

TEST_P(EraseTaskSceneTest, TheFixtureSceneCompletesItsTaskUnderItsScript) {
    registerEraseTaskTypes();
    registerCountingComponent();
    setLogToStderr(false);
    const std::string name = GetParam().scene;
    ScenarioOptions options;
    options.world.assetsRoot = kFixtures;
    options.world.temporaryStore = true;
    ScenarioRunner runner(options);
    runner.launch();
    // In place before the scene loads, so a line logged during loading would be counted as well.
    LogCounter filled("This art piece is Fill");
    std::ifstream sceneFile(kFixtures + "/scenes/" + name + ".json");
    runner.world().scenes().loadNow(nlohmann::json::parse(sceneFile), "scenes/" + name + ".json");
    const ScenarioResult r = runner.run(ScenarioScript::load(kFixtures + "/scenarios/" + name + ".json"));
    // Restored before the ASSERT, since a failing ASSERT leaves the function at once and would
    // skip it.
    setLogToStderr(true);
    ASSERT_TRUE(r.ok) << r.error;
    // The two scenes end at opposite values: the painted picture has nothing erased, 0, and the
    // cleaned dirt is all erased, 1.
    if (name == "ErasePaint") {
        EXPECT_EQ(filled.count, 1);  // opened twice, listened once
        EXPECT_FLOAT_EQ(runner.world().findById("picture")->getComponent<EraseLayer>()->progress(), 0.0f);
    } else {
        EXPECT_FLOAT_EQ(runner.world().findById("dirt")->getComponent<EraseLayer>()->progress(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, EraseTaskSceneTest,
                         ::testing::Values(SceneCase{"EraseClean"}, SceneCase{"ErasePaint"}),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
