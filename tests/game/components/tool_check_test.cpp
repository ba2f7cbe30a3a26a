/*
 * Presses a tool in a fixture scene and checks the answer: one sound when its marker is active, or
 * another sound, a log line and a trip back to its start when it is not. Each test builds its own
 * SceneRun and lets one frame pass before using the virtual finger, then reads sounds and log
 * lines from the trace. The parameterised cases switch the marker's own flag, while the last test
 * hides only the marker's parent.
 */
#include "game/components/tool_check.hpp"

#include <gtest/gtest.h>

#include "tool_fixture.hpp"

namespace {

using engine::Vec3;

// The brush of DragTools starts at (2, -5); its marker child says whether it is the tool to use.
struct ToolCheckCase {
    const char* name;
    bool ready;
    bool goesHome;
};

class ToolCheckTest : public ::testing::TestWithParam<ToolCheckCase> {};

TEST_P(ToolCheckTest, AnswersThePressAndSendsAWrongToolHome) {
    const ToolCheckCase c = GetParam();
    tool_test::SceneRun run("DragTools");
    run.object("brushReady").setActive(c.ready);
    run.frames(1);
    auto& check = run.component<ToolCheck>("brush");
    // One frame is enough for the check to hold its own object and its starting point, the same
    // (2, -5) a wrong tool must return to.
    EXPECT_EQ(check.toolPos, &run.object("brush"));
    EXPECT_FLOAT_EQ(check.fillVect.x, 2);
    EXPECT_FLOAT_EQ(check.fillVect.y, -5);

    run.play({{{"do", "drag"}, {"from", "@brush"}, {"to", {0, -1}}, {"seconds", 0.25}}});
    EXPECT_EQ(run.plays("yesAud"), c.ready ? 1 : 0);
    EXPECT_EQ(run.plays("noAud"), c.ready ? 0 : 1);
    EXPECT_EQ(run.logLines("Nooooo"), c.ready ? 0 : 1);

    engine::Transform& brush = run.object("brush").transform();
    run.seconds(0.25);
    if (c.goesHome) {
        // Halfway home after a quarter second...
        EXPECT_GT(brush.position().x, 0.5f);
        EXPECT_LT(brush.position().x, 2.0f);
    }
    // The trip home lasts about half a second, so 0.25 + 0.3 = 0.55 s is just past its end. A
    // right tool stays at (0, -1), where the drag left it.
    run.seconds(0.3);
    const Vec3 expected = c.goesHome ? Vec3{2, -5, 0} : Vec3{0, -1, 0};
    EXPECT_TRUE(engine::approxEqual(brush.position(), expected)) << brush.position().x << ", " << brush.position().y;
}

INSTANTIATE_TEST_SUITE_P(Marker, ToolCheckTest,
                         ::testing::Values(ToolCheckCase{"Ready", true, false}, ToolCheckCase{"NotReady", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToolCheckHierarchy, AMarkerUnderAHiddenParentCountsAsInactive) {
    tool_test::SceneRun run("DragTools");
    run.frames(1);
    // The marker's own flag is on, but its tool is shown only inside a hidden holder.
    engine::GameObject& holder = *run.world().createObject("holder");
    engine::GameObject& marker = *run.world().createObject("marker", &holder.transform());
    holder.setActive(false);
    // The marker is swapped after the first frame, so this also relies on the press reading
    // objChild at that moment.
    run.component<ToolCheck>("brush").objChild = &marker;
    run.play({{{"do", "tap"}, {"at", "@brush"}}});
    EXPECT_EQ(run.plays("noAud"), 1);
    EXPECT_EQ(run.plays("yesAud"), 0);
}

}  // namespace
