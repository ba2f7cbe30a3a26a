#include <gtest/gtest.h>

#include "tool_fixture.hpp"

namespace {

// Each fixture scene is played end to end by its scripted finger; the scripts hold their own
// checks.
class ToolScenarioTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ToolScenarioTest, TheScriptPlaysTheSceneThrough) {
    tool_test::SceneRun run(GetParam());
    const engine::ScenarioResult r = run.playFile(std::string(GetParam()) + ".json");
    EXPECT_TRUE(r.ok) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ToolScenarioTest, ::testing::Values("DragTools", "SortingBoard", "ContactRelays"));

}  // namespace
