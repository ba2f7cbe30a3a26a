/*
 * Drives the DragTools scene with scripted taps and simulated time and checks three kinds of
 * feedback: events and a sound raised by a press and its animation markers, a scale shake started
 * by method name, and a repeating scale pulse. Each test builds its own SceneRun, advances it by
 * frames or seconds and then reads components and transforms back by object id. The shake tests
 * share shakeSamples, which turns one run into a list of scales that can be compared over time or
 * between seeds.
 */
#include "game/components/click_action.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/motion/animation.hpp"
#include "game/components/scaling.hpp"
#include "game/components/test.hpp"
#include "testing/counting_component.hpp"
#include "tool_fixture.hpp"

namespace {

// The button of DragTools: a press bumps the counter by 1 and plays its press animation, whose
// markers play the pop (0.2 s), bump by 10 (0.25 s) and by 100 at the clip's end (0.5 s).
TEST(ClickActionTest, APressAndTheAnimationMarkersRaiseTheirEvents) {
    tool_test::SceneRun run("DragTools");
    auto& counter = run.component<Counting>("counter");
    run.play({{{"do", "tap"}, {"at", "@button"}}});
    EXPECT_EQ(counter.bumps, 1);
    EXPECT_EQ(run.plays("button"), 0);
    // The first 0.3 s pass the markers at 0.2 and 0.25 s, so 1 + 10 = 11. The next 0.3 s pass the
    // one at 0.5 s, giving 111, and the pop is not played again.
    run.seconds(0.3);
    EXPECT_EQ(counter.bumps, 11);
    EXPECT_EQ(run.plays("button"), 1);
    run.seconds(0.3);
    EXPECT_EQ(counter.bumps, 111);
    EXPECT_EQ(run.plays("button"), 1);
}

TEST(ClickActionTest, UnwiredEventsAndAMissingSoundDoNothing) {
    tool_test::SceneRun run("DragTools");
    auto* bare = run.world().createObject("bare")->addComponent<ClickAction>();
    bare->onPointerDown();
    bare->AnimationEvent();
    bare->AnimatoinEnd();
    bare->AudioPlay();
    EXPECT_TRUE(run.ofKind("audio").empty());
}

TEST(EventCheckTest, APressRaisesOnClick) {
    tool_test::SceneRun run("DragTools");
    engine::Transform& prop = run.object("prop").transform();
    run.play({{{"do", "tap"}, {"at", "@prop"}}});
    // Wired to the prop's own shake.
    run.frames(5);
    EXPECT_FALSE(engine::approxEqual(prop.localScale(), engine::Vec3{1, 1, 1}, 1e-3f));
}

// Scale of the prop sampled every frame through one shake.
std::vector<engine::Vec3> shakeSamples(tool_test::SceneRun& run, const char* method) {
    auto& test = run.component<Test>("prop");
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(engine::invokeMethod(test, method));
    std::vector<engine::Vec3> out;
    for (int i = 0; i < 60; ++i) {
        run.frames(1);
        out.push_back(run.object("prop").transform().localScale());
    }
    return out;
}

class ShakeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ShakeTest, ShakesTheScaleForASecondWithoutFadingAndSettlesBack) {
    tool_test::SceneRun run("DragTools");
    run.frames(1);
    const auto samples = shakeSamples(run, GetParam());
    auto deviation = [](engine::Vec3 s) {
        return std::max({std::fabs(s.x - 1), std::fabs(s.y - 1), std::fabs(s.z - 1)});
    };
    float late = 0;
    // Samples 42 to 57 lie about 0.72 to 0.97 s into the shake. The largest deviation is taken
    // because a single sample may happen to pass near the rest scale.
    for (size_t i = 42; i < 58; ++i) late = std::max(late, deviation(samples[i]));
    EXPECT_GT(late, 0.2f);  // no fade-out: still strong in the last fifth
    run.frames(2);
    EXPECT_TRUE(engine::approxEqual(run.object("prop").transform().localScale(), engine::Vec3{1, 1, 1}));
}

std::vector<engine::Vec3> shakeWithSeed(const char* method, uint64_t seed) {
    tool_test::SceneRun run("DragTools", {}, seed);
    run.frames(1);
    return shakeSamples(run, method);
}

TEST_P(ShakeTest, TheShakeIsDrawnFromTheWorldsSeededGenerator) {
    // The lists are compared exactly, without a tolerance, so the same seed has to repeat every
    // sample.
    EXPECT_EQ(shakeWithSeed(GetParam(), 7), shakeWithSeed(GetParam(), 7));
    EXPECT_NE(shakeWithSeed(GetParam(), 7), shakeWithSeed(GetParam(), 8));
}

INSTANTIATE_TEST_SUITE_P(AllFour, ShakeTest, ::testing::Values("Shake", "Shake1", "Shake2", "Shake3"));

TEST(ScalingTest, PulsesToTheRangeAndBackForEver) {
    tool_test::SceneRun run("DragTools");
    engine::Transform& marker = run.object("marker").transform();
    run.frames(1);  // start() begins the pulse
    run.seconds(0.5);
    EXPECT_NEAR(marker.localScale().x, 1.4f, 0.01f);
    EXPECT_NEAR(marker.localScale().y, 1.4f, 0.01f);
    EXPECT_NEAR(marker.localScale().z, 0.0f, 0.01f);
    run.seconds(0.5);
    EXPECT_NEAR(marker.localScale().x, 1.0f, 0.01f);
    // Six seconds in all are twelve halves of 0.5 s, an even number, so the pulse is back at 1.
    run.seconds(5.0);  // ten more halves
    EXPECT_NEAR(marker.localScale().x, 1.0f, 0.01f);
    run.seconds(0.5);
    EXPECT_NEAR(marker.localScale().x, 1.4f, 0.01f);
}

}  // namespace
