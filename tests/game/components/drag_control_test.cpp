#include "game/components/drag_control.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "backends/sdl/window.hpp"
#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/scene.hpp"
#include "game/flow/scene_control.hpp"
#include "services/monetization_services.hpp"
#include "tool_fixture.hpp"

namespace {

using engine::Vec2;
using engine::Vec3;

// The sponge of DragTools: at (0, -2, 0.5), turned 30 degrees, scale 0.8, grows to 1.2 while
// dragged, foam and a scrub sound while held.
class DragControlTest : public ::testing::Test {
protected:
    // Declared first on purpose: the references below are bound from it during construction.
    tool_test::SceneRun run{"DragTools"};
    engine::GameObject& sponge = run.object("sponge");
    engine::GameObject& foam = run.object("foam");
    DragControl& drag = run.component<DragControl>("sponge");
    engine::SpriteRenderer& sprite = run.component<engine::SpriteRenderer>("sponge");
    engine::AudioSource& scrub = run.component<engine::AudioSource>("sponge");

    void SetUp() override { run.frames(1); }  // start() takes the rest values

    bool cursorVisible() { return run.world().input().cursorVisible(); }
    float turn() { return sponge.transform().eulerAngles().z; }
    float size() { return sponge.transform().localScale().x; }

    // Presses off the sponge's centre and holds it there for `holdFrames`.
    void grab(int holdFrames = 20) {
        run.runner().pointerDownAt({0.3f, -1.8f});
        run.frames(1);
        // The finger stays on one spot while time passes. The default of 20 frames is a third of a
        // second, enough for the growth and the turn to finish before a test reads them.
        for (int i = 0; i < holdFrames; ++i) {
            run.runner().pointerMoveTo({0.3f, -1.8f});
            run.frames(1);
        }
    }
    // Call it after the frame that handles the release. Order, foam, sound and cursor must be back
    // already, while size and rotation get another 0.2 s to ease back to their rest values.
    void expectAtRest() {
        EXPECT_EQ(sprite.sortingOrder, 1);
        EXPECT_FALSE(foam.activeSelf());
        EXPECT_FALSE(scrub.isPlaying());
        EXPECT_TRUE(cursorVisible());
        run.seconds(0.2);
        EXPECT_NEAR(size(), 0.8f, 1e-4f);
        EXPECT_NEAR(turn(), 30.0f, 1e-3f);
    }
};

TEST_F(DragControlTest, FollowsTheFingerAtItsGrabOffsetAndStaysInsideTheBounds) {
    EXPECT_FLOAT_EQ(drag.restSize, 0.8f);
    EXPECT_NEAR(drag.originalRotation.z, 30.0f, 1e-4f);
    grab();
    EXPECT_TRUE(drag.held());
    EXPECT_TRUE(foam.activeSelf());
    EXPECT_TRUE(scrub.isPlaying());
    EXPECT_FALSE(cursorVisible());
    EXPECT_EQ(sprite.sortingOrder, 5);
    EXPECT_NEAR(turn(), 0.0f, 1e-3f);
    EXPECT_NEAR(size(), 1.2f, 1e-3f);

    // The press at (0.3, -1.8) was (0.3, 0.2) away from the centre at (0, -2). Taking that offset
    // from (1.3, -0.8) gives (1, -1).
    run.runner().pointerMoveTo({1.3f, -0.8f});
    run.frames(1);
    const Vec3 p = sponge.transform().position();
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, -1.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.5f, 1e-4f);  // depth kept through the offset

    // Less the grab offset this asks for (4.1, 7.3), which is beyond both limits, so the tool
    // stops at (3.3, 6).
    run.runner().pointerMoveTo({4.4f, 7.5f});
    run.frames(1);
    EXPECT_NEAR(sponge.transform().position().x, 3.3f, 1e-5f);
    EXPECT_NEAR(sponge.transform().position().y, 6.0f, 1e-5f);

    run.runner().pointerUpAt({4.4f, 7.5f});
    run.frames(1);
    EXPECT_FALSE(drag.held());
    expectAtRest();
}

TEST_F(DragControlTest, APressWhileHaltedDoesNothingAndNeverStartsAHold) {
    // True means that the level is halted.
    SceneControl::gameStatus = true;
    const Vec3 before = sponge.transform().position();
    run.runner().pointerDownAt({0.3f, -1.8f});
    run.frames(1);
    run.runner().pointerMoveTo({2, 1});
    run.frames(1);
    EXPECT_FALSE(drag.held());
    EXPECT_FALSE(foam.activeSelf());
    EXPECT_EQ(run.plays("sponge"), 0);
    EXPECT_TRUE(cursorVisible());
    EXPECT_EQ(sponge.transform().position(), before);

    // The level goes on while the finger is still down: the ignored press does not turn into a
    // drag that would throw the tool to a stale offset.
    SceneControl::gameStatus = false;
    run.runner().pointerMoveTo({2.5f, 1});
    run.frames(2);
    EXPECT_EQ(sponge.transform().position(), before);
    run.runner().pointerUpAt({2.5f, 1});
    run.frames(1);
    expectAtRest();
}

TEST_F(DragControlTest, AReleaseWhileHaltedStillRestoresSizeOrderRotationAndCursor) {
    grab();
    ASSERT_EQ(sprite.sortingOrder, 5);
    ASSERT_FALSE(cursorVisible());
    SceneControl::gameStatus = true;
    const Vec3 held = sponge.transform().position();
    run.runner().pointerMoveTo({-2, 3});
    run.frames(1);
    EXPECT_EQ(sponge.transform().position(), held);  // a halted level does not drag
    // The halt stops only the following. The release is still handled, otherwise the tool would
    // stay enlarged and the cursor hidden.
    run.runner().pointerUpAt({-2, 3});
    run.frames(1);
    expectAtRest();
}

struct ClampCase {
    // Target of the tween. Its depth is carried into the expected value unchanged, since only x
    // and y are limited.
    Vec3 tweenTo;
    Vec3 expected;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one of DragControlTest.
class DragControlClampTest : public DragControlTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(DragControlClampTest, ATweenThatCarriesTheToolOutIsUndoneOnTheNextFrame) {
    const ClampCase c = GetParam();
    // Nobody holds the tool here, so the clamp has to work on every frame and not just while
    // dragging.
    engine::Tween t = run.world().tweens().move(sponge.transform(), c.tweenTo, 0.1f);
    while (t.isActive()) run.frames(1);
    // The tween wrote its end in the last phase of the frame; the clamp comes with the next one.
    EXPECT_TRUE(engine::approxEqual(sponge.transform().position(), c.tweenTo));
    run.frames(1);
    EXPECT_TRUE(engine::approxEqual(sponge.transform().position(), c.expected))
        << sponge.transform().position().x << ", " << sponge.transform().position().y;
}

// The limits are x from -3.3 to 3.3 and y from -7 to 6. For example (-6, -9) is pulled in on both
// axes to (-3.3, -7), a target exactly on the corner stays, and so does one inside.
INSTANTIATE_TEST_SUITE_P(Bounds, DragControlClampTest,
                         ::testing::Values(ClampCase{{5, 0, 0.5f}, {3.3f, 0, 0.5f}},
                                           ClampCase{{-6, -9, 2}, {-3.3f, -7, 2}},
                                           ClampCase{{1, 8, 0.5f}, {1, 6, 0.5f}},
                                           ClampCase{{3.3f, -7, 0.5f}, {3.3f, -7, 0.5f}},
                                           ClampCase{{1, 2, 0.5f}, {1, 2, 0.5f}}));

TEST_F(DragControlTest, DisablingAHeldToolHidesTheEffectShrinksItAndGivesTheCursorBackButLeavesRotation) {
    grab();
    drag.setEnabled(false);
    EXPECT_FALSE(drag.held());
    EXPECT_FALSE(foam.activeSelf());
    EXPECT_TRUE(cursorVisible());
    const Vec3 at = sponge.transform().position();
    run.runner().pointerMoveTo({-1, 3});
    run.seconds(0.2);
    EXPECT_NEAR(size(), 0.8f, 1e-4f);
    EXPECT_NEAR(turn(), 0.0f, 1e-3f);
    EXPECT_TRUE(cursorVisible());
    EXPECT_EQ(sponge.transform().position(), at);  // a disabled tool no longer follows
}

// However a hold ends before the finger is lifted, the desktop's cursor comes back: a level step
// that hides the tool (or its parent), one that destroys it, the scene going, a full-screen ad
// coming up (the press it ended is let go on the first frame after it; meanwhile the window
// shows the cursor for the ad).
TEST_F(DragControlTest, TheCursorComesBackWhenTheHoldEndsWithoutARelease) {
    struct Case {
        const char* name;
        std::function<void(tool_test::SceneRun&, engine::GameObject&)> end;
    };
    const Case cases[] = {
        {"tool hidden", [](auto&, engine::GameObject& tool) { tool.setActive(false); }},
        {"parent hidden",
         [](auto& r, engine::GameObject& tool) {
             engine::GameObject* box = r.world().createObject("box");
             tool.transform().setParent(&box->transform());
             box->setActive(false);
         }},
        {"tool destroyed", [](auto& r, engine::GameObject& tool) { r.world().destroy(&tool); }},
        {"scene left",
         [](auto& r, engine::GameObject&) {
             r.world().scenes().loadNow(nlohmann::json{{"objects", nlohmann::json::array()}}, "scenes/Empty.json");
         }},
    };
    for (const Case& c : cases) {
        tool_test::SceneRun r{"DragTools"};
        r.frames(1);
        engine::GameObject& tool = r.object("sponge");
        r.runner().pointerDownAt({0.3f, -1.8f});
        r.frames(2);
        ASSERT_TRUE(tool.getComponent<DragControl>()->held()) << c.name;
        ASSERT_FALSE(r.world().input().cursorVisible()) << c.name;
        c.end(r, tool);
        r.frames(2);
        EXPECT_TRUE(r.world().input().cursorVisible()) << c.name;
        // The finger is lifted later: nothing hides it again.
        r.runner().pointerUpAt({0.3f, -1.8f});
        r.frames(1);
        EXPECT_TRUE(r.world().input().cursorVisible()) << c.name;
    }
}

TEST_F(DragControlTest, UnderAFullScreenAdTheWindowShowsTheCursorAndTheEndedPressGivesItBack) {
    grab();
    ASSERT_FALSE(backends::sdl::cursorWanted(run.world()));
    run.world().suspendGame("ad");
    run.frames(3);
    EXPECT_TRUE(backends::sdl::cursorWanted(run.world()));
    EXPECT_TRUE(drag.held());  // the game stands still, the tool with it
    run.world().resumeGame("ad");
    run.frames(1);
    // The press the ad ended is let go on the first frame back, as a release would be.
    EXPECT_FALSE(drag.held());
    EXPECT_TRUE(cursorVisible());
    EXPECT_TRUE(backends::sdl::cursorWanted(run.world()));
    run.runner().pointerUpAt({0.3f, -1.8f});
    run.frames(1);
    expectAtRest();
}

// ---- let go where a banner can be -----------------------------------------------------------------

// The sponge's collider bounds (turned 30 degrees, scale 0.8) and the strip a banner can take.
struct Grab {
    Vec2 min, max;
};
Grab restingBounds(const engine::GameObject& o) {
    Grab g;
    o.getComponent<engine::BoxCollider>()->worldBox().bounds(g.min, g.max);
    return g;
}

TEST_F(DragControlTest, LetGoWhereABannerCanBeItSlidesUpJustClearOfTheStripAndIsGrabbedAgain) {
    const auto strip = MonetizationServices::Ads::BannerSafeArea().bannerWorld;
    ASSERT_FALSE(strip.empty()) << "a 9:16 screen has no bar for the banner";
    const float stripTop = strip.y + strip.height;
    grab();
    run.runner().pointerMoveTo({0.3f, -7.6f});
    run.frames(1);
    run.runner().pointerUpAt({0.3f, -7.6f});
    run.frames(1);
    run.seconds(0.3);  // the slide, the turn and the shrink back
    const Grab g = restingBounds(sponge);
    EXPECT_GE(g.min.y, stripTop);
    EXPECT_LT(g.min.y, stripTop + 0.2f) << "it moves only as far as it must";
    EXPECT_NEAR(sponge.transform().position().x, 0, 1e-4f);  // straight up, not aside
    expectAtRest();

    // A press where it now lies picks it up again.
    const Vec2 at = sponge.getComponent<engine::BoxCollider>()->worldBox().center;
    run.runner().pointerDownAt(at);
    run.frames(1);
    EXPECT_TRUE(drag.held());
    run.runner().pointerUpAt(at);
    run.frames(1);
}

TEST_F(DragControlTest, OnATallerScreenTheBannerIsInTheBarAndAToolLetGoLowStaysThere) {
    run.world().camera().setScreenSize({1080, 2340});  // 19.5:9, a bar above and below the picture
    EXPECT_TRUE(MonetizationServices::Ads::BannerSafeArea().bannerWorld.empty());
    grab();
    run.runner().pointerMoveTo({0.3f, -7.6f});
    run.frames(1);
    run.runner().pointerUpAt({0.3f, -7.6f});
    run.frames(1);
    run.seconds(0.3);
    EXPECT_NEAR(sponge.transform().position().y, -7, 1e-4f);  // where it was let go, inside its bounds
}

}  // namespace

namespace {

TEST(DragControlTeardown, UnloadingASceneWhoseEffectObjectWentFirstTouchesNothingFreed) {
    // The foam as a root object ahead of the sponge: an unload frees it before the sponge is
    // disabled.
    tool_test::SceneRun run("DragTools", [](nlohmann::json& scene) {
        auto& objects = scene["objects"];
        for (auto& o : objects)
            if (o.value("id", "") == "sponge") {
                // Copied before the children are erased, because the erase destroys the original.
                nlohmann::json foam = o["children"][0];
                o.erase("children");
                objects.insert(objects.begin(), foam);
                // The insert invalidates both the iterators of this loop and the reference o, so
                // the loop must end here.
                break;
            }
    });
    run.frames(1);
    run.runner().pointerDownAt({0, -2});
    run.frames(2);
    // Makes sure the hold is really on, with its effect shown, when the scene is unloaded.
    ASSERT_TRUE(run.object("foam").activeSelf());
    run.world().scenes().loadNowFromText(R"({"name": "Empty", "objects": []})", "scenes/Empty.json");
    run.frames(1);
    // The sponge being gone shows that the unload took place. The main check is that disabling it
    // during the unload got through without its foam.
    EXPECT_EQ(run.world().findById("sponge"), nullptr);
}

}  // namespace
