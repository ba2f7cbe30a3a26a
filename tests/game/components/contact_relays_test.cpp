/*
 * Plays the ContactRelays scene with scripted drags or direct onTriggerEnter calls and reads the
 * outcome from one shared Counting component. The parameterised test covers the spot, which logs
 * contacts and counts those of its tag. The fixture tests cover the layer, from first contact
 * through the fade to the single report. Because the spot adds 1 and the layer adds 100, the total
 * shows which of them reported.
 */
#include <gtest/gtest.h>

#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "game/components/trigger_action.hpp"
#include "game/components/trigger_check.hpp"
#include "testing/counting_component.hpp"
#include "tool_fixture.hpp"

namespace {

// ContactRelays: the spot reports the tag "Sponge" (+1), the layer fades in for it (+100 when
// done); the brush carries the tag "Brush".
struct RelayCase {
    const char* tool;
    const char* tag;
    int raised;
};

class TriggerCheckTest : public ::testing::TestWithParam<RelayCase> {};

TEST_P(TriggerCheckTest, LogsEveryContactAndRaisesOnlyForItsTag) {
    const RelayCase c = GetParam();
    tool_test::SceneRun run("ContactRelays");
    auto& counter = run.component<Counting>("counter");
    // The "@" prefix makes a script step aim at a scene object by id; plain points are given as
    // pairs such as {-2, -2}.
    const std::string tool = std::string("@") + c.tool;
    run.play({{{"do", "drag"}, {"from", tool}, {"to", "@spot"}, {"seconds", 0.3}}, {{"do", "wait"}, {"frames", 2}}});
    EXPECT_EQ(counter.bumps, c.raised);
    // The line is tag, five underscores, tool, so "Sponge_____sponge". The brush is logged as
    // well, although it raises nothing.
    EXPECT_EQ(run.logLines(std::string(c.tag) + "_____" + c.tool), 1);
    // Every new contact counts again.
    run.play({{{"do", "drag"}, {"from", "@spot"}, {"to", {-2, -2}}, {"seconds", 0.2}},
              {{"do", "drag"}, {"from", {-2, -2}}, {"to", "@spot"}, {"seconds", 0.2}},
              {{"do", "wait"}, {"frames", 2}}});
    EXPECT_EQ(counter.bumps, 2 * c.raised);
    // After the second contact the sponge has 2 bumps and the brush 0, but both have 2 log lines.
    EXPECT_EQ(run.logLines(std::string(c.tag) + "_____" + c.tool), 2);
}

INSTANTIATE_TEST_SUITE_P(Tags, TriggerCheckTest,
                         ::testing::Values(RelayCase{"sponge", "Sponge", 1}, RelayCase{"brush", "Brush", 0}),
                         [](const auto& info) { return std::string(info.param.tool); });

class TriggerActionTest : public ::testing::Test {
protected:
    // Must stay the first member: the references below are initialised from it in declaration
    // order.
    tool_test::SceneRun run{"ContactRelays"};
    Counting& counter = run.component<Counting>("counter");
    TriggerAction& action = run.component<TriggerAction>("layer");
    engine::SpriteRenderer& layer = run.component<engine::SpriteRenderer>("layer");
    engine::BoxCollider& collider = run.component<engine::BoxCollider>("layer");
};

TEST_F(TriggerActionTest, AToolWithAnotherTagStartsNothing) {
    // The 3 second wait outlasts the 2 second fade, so a fade started by mistake would show in the
    // alpha and the count.
    run.play(
        {{{"do", "drag"}, {"from", "@brush"}, {"to", "@layer"}, {"seconds", 0.3}}, {{"do", "wait"}, {"seconds", 3}}});
    EXPECT_FALSE(action.started());
    EXPECT_FLOAT_EQ(layer.color.a, 0);
    EXPECT_TRUE(collider.enabled());
    EXPECT_EQ(counter.bumps, 0);
}

TEST_F(TriggerActionTest, FadesInOverTwoSecondsFromTheFirstContactThenSwitchesOffAndReportsOnce) {
    // Touch the layer, lift the tool off at once, touch again while the fade runs.
    run.runner().pointerDown({"sponge"});
    run.frames(1);
    int frame = 0;
    int startFrame = -1;
    // Runs exactly one frame per move, so frame differences are durations. startFrame keeps the
    // first frame on which the action had started.
    auto step = [&](engine::Vec2 to) {
        run.runner().pointerMoveTo(to);
        run.frames(1);
        ++frame;
        if (startFrame < 0 && action.started()) startFrame = frame;
    };
    step({2, 2});
    step({2, 2});
    step({-1, -3});
    for (int i = 0; i < 30; ++i) step({-1, -3});
    // Second contact, about 30 frames into the fade. If it restarted the fade, the measured length
    // would be near 150 frames instead of 120. The limit of 400 ends the loop when no report
    // comes.
    step({2, 2});
    while (counter.bumps == 0 && frame < 400) step({2, 2});
    ASSERT_GE(startFrame, 0);
    EXPECT_NEAR(frame - startFrame, 120, 1);  // 2 s at 60 frames a second
    EXPECT_EQ(counter.bumps, 100);
    EXPECT_FLOAT_EQ(layer.color.a, 1);
    EXPECT_FALSE(collider.enabled());

    // Done: further contacts raise nothing more.
    action.onTriggerEnter(run.component<engine::BoxCollider>("sponge"));
    run.seconds(2.5);
    EXPECT_EQ(counter.bumps, 100);
}

TEST_F(TriggerActionTest, RaisesGoalMetOnceAtTheFirstContactOfItsToolBeforeTheFade) {
    int goals = 0;
    // The listener runs inside the onTriggerEnter call, before another frame can change the alpha.
    action.OnGoalMet.addListener([&] {
        ++goals;
        EXPECT_FLOAT_EQ(layer.color.a, 0);  // the fade has not run yet
    });
    action.onTriggerEnter(run.component<engine::BoxCollider>("brush"));
    EXPECT_EQ(goals, 0);
    auto& sponge = run.component<engine::BoxCollider>("sponge");
    action.onTriggerEnter(sponge);
    EXPECT_EQ(goals, 1);
    action.onTriggerEnter(sponge);
    run.seconds(2.5);
    // Two contacts during one fade still give 100, not 200.
    EXPECT_EQ(counter.bumps, 100);
    action.onTriggerEnter(sponge);
    EXPECT_EQ(goals, 1);
}

TEST_F(TriggerActionTest, AScriptDestroyedMidFadeIsNotCalledBack) {
    action.onTriggerEnter(run.component<engine::BoxCollider>("sponge"));
    // The script goes, the layer stays: the fade must not reach the destroyed script.
    run.world().destroy(&action);
    // Long enough for the whole fade. From here on the action reference must not be used, so the
    // checks read the counter and the collider.
    run.seconds(2.5);
    EXPECT_EQ(counter.bumps, 0);
    EXPECT_TRUE(collider.enabled());
}

}  // namespace
