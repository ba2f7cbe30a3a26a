// The level session around the shipped levels, in the situations players run into: a level
// finished in its last seconds, a pause over a finishing level, the next-level action past the
// last level of the build. Each plays the level's own walkthrough on the shipped scene.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "engine/store.hpp"
#include "game/flow/scene_control.hpp"
#include "level_run.hpp"

using level_test::LevelRun;
using nlohmann::json;

namespace {

// ---- finished in the last seconds -----------------------------------------------------------------

struct LateCase {
    const char* name;
    const char* scene;
    const char* lastStep;  // the walkthrough's log marker of the step that finishes the level
    float secondsLeft;     // on the clock when that step starts
    bool reviewShows;      // the clock runs out before the level's completion is even scheduled
};
void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateFinish : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateFinish, TheCompletionStandsAndNothingIsFailedOrCountedTwice) {
    const LateCase& c = GetParam();
    LevelRun run(c.scene);
    run.playUntil(c.lastStep);
    run.control().timeToDisplay = c.secondsLeft;
    run.play(json::array({{{"do", "log"}, {"message", "the last step, late"}}}));
    const size_t before = run.runner().trace().size();
    run.playFrom(c.lastStep);  // ends on the complete panel with the stars stored
    // Well past the end of a time-out review that may have started.
    run.seconds(9);

    // The review asks for an MREC when it opens and the completion asks for one: the case's
    // timing decides whether the review opened at all.
    int mrecs = 0;
    const auto trace = run.runner().trace();
    for (size_t i = before; i < trace.size(); ++i)
        mrecs += trace[i].kind == "ad_request" && trace[i].details.value("format", "") == "MRec" &&
                 trace[i].details.value("action", "") == "show";
    EXPECT_EQ(mrecs, c.reviewShows ? 2 : 1);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.failed());
    EXPECT_FALSE(run.active("ui/timeReview"));
    EXPECT_EQ(run.stars(), 2);
    EXPECT_EQ(run.levelEvents("Complete"), 1);
    EXPECT_EQ(run.levelEvents("Fail"), 0);
    EXPECT_EQ(run.world().store().getInt("LvlNo"), 2);
    EXPECT_EQ(run.world().store().getInt("LevelNo"), 1);
    EXPECT_TRUE(run.control().ended());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LateFinish,
    ::testing::Values(LateCase{"ToiletFlushWithThreeSecondsLeft", "ToiletClean", "flush", 3.0f, false},
                      LateCase{"ToiletFlushInsideTheReview", "ToiletClean", "flush", 2.5f, true},
                      LateCase{"WindowLastLayerWithThreeSecondsLeft", "WindowClean", "second window: polish", 3.0f,
                               false},
                      LateCase{"WindowLastLayerInsideTheReview", "WindowClean", "second window: polish", 2.0f, true}),
    [](const ::testing::TestParamInfo<LateCase>& i) { return std::string(i.param.name); });

}  // namespace
