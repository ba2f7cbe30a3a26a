// What the recorder reads off a world after each frame: the input the frame routed (a press, the
// moves while held, the release; not the mouse hovering), the back key, the app's lifecycle
// between frames, and the store and the end checks of a session.
#include "session/session_sampler.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"
#include "session/session_recording.hpp"

namespace {

using nlohmann::json;

struct Played {
    engine::World world{engine::WorldOptions{.temporaryStore = true}};
    app::SessionRecording rec{"", json::object()};
    app::Sampler sampler{rec};
    int64_t frame = 0;

    void step() {
        world.step(1.0 / 60);
        sampler.afterFrame(world, ++frame);
    }
    engine::Vec2 screen(engine::Vec2 worldPoint) {
        return world.camera().worldToScreen({worldPoint.x, worldPoint.y, 0});
    }
    json steps() const { return rec.finish(frame, {})["steps"]; }
};

TEST(SessionSampler, WritesThePressTheMovesWhileHeldAndTheReleaseButNotTheHover) {
    Played p;
    p.step();
    p.world.input().feedPointer(false, p.screen({3, 3}));  // a mouse passing over: nothing
    p.step();
    p.world.input().feedPointer(true, p.screen({1, 2}));
    p.step();
    p.step();  // held still: nothing
    p.world.input().feedPointer(true, p.screen({1.5f, 2}));
    p.step();
    p.world.input().feedPointer(false, p.screen({1.5f, 2}));
    p.step();
    p.world.input().feedKey(engine::Key::Back);
    p.step();
    const json steps = p.steps();
    ASSERT_EQ(steps.size(), 6u) << steps.dump();
    EXPECT_EQ(steps[0], json({{"do", "wait"}, {"frames", 2}}));
    EXPECT_EQ(steps[1]["do"], "press");
    EXPECT_NEAR(steps[1]["at"][0].get<double>(), 1, 1e-4);
    EXPECT_NEAR(steps[1]["at"][1].get<double>(), 2, 1e-4);
    EXPECT_EQ(steps[2], json({{"do", "wait"}, {"frames", 1}}));
    EXPECT_EQ(steps[3]["do"], "move");
    EXPECT_NEAR(steps[3]["at"][0].get<double>(), 1.5, 1e-4);
    EXPECT_EQ(steps[4]["do"], "release");
    EXPECT_EQ(steps[5], json({{"do", "key"}, {"key", "back"}}));
}

TEST(SessionSampler, WritesAPressAndReleaseBetweenTwoFramesOnAFrameEach) {
    Played p;
    p.world.input().feedPointer(true, p.screen({0, 1}));
    p.world.input().feedPointer(false, p.screen({0, 1}));
    p.step();
    p.step();
    const json steps = p.steps();
    ASSERT_EQ(steps.size(), 2u) << steps.dump();
    EXPECT_EQ(steps[0]["do"], "press");
    EXPECT_EQ(steps[1]["do"], "release");
}

TEST(SessionSampler, PutsTheAppsLifecycleBetweenTheFramesItCameBetween) {
    Played p;
    p.step();
    p.step();
    p.world.setApplicationFocus(false);
    p.world.setApplicationPaused(true);
    p.step();
    p.world.setApplicationPaused(false);
    p.world.setApplicationFocus(true);
    p.step();
    const json steps = p.steps();
    const json want = json::parse(R"([{"do":"wait","frames":2},{"do":"app","event":"blur"},{"do":"app","event":"pause"},
        {"do":"wait","frames":1},{"do":"app","event":"resume"},{"do":"app","event":"focus"},{"do":"wait","frames":1}])");
    EXPECT_EQ(steps, want) << steps.dump();
}

// A window sends what it heard after a frame's logic, from the frame's end (its render hook): it
// goes after that frame's input, before the next frame.
TEST(SessionSampler, PutsWhatCameAtAFramesEndAfterThatFramesInput) {
    Played p;
    p.step();
    p.step();
    p.world.input().feedPointer(true, p.screen({0, 0}));
    p.world.renderHook = [](engine::World& w) { w.setApplicationFocus(false); };
    p.step();
    p.world.renderHook = nullptr;
    p.step();
    const json want = json::parse(
        R"([{"do":"wait","frames":2},{"do":"press","at":[0,0]},{"do":"app","event":"blur"},{"do":"wait","frames":1}])");
    EXPECT_EQ(p.steps(), want) << p.steps().dump();
}

TEST(SessionSampler, SnapshotsEachKeyAsItsTypeAndLeavesEmptyNamespacesOut) {
    engine::World world{engine::WorldOptions{.temporaryStore = true}};
    world.store().setInt("LvlNo", 4);
    world.store().setFloat("volume", 0.25f);
    world.store().setString("name", "7");
    EXPECT_EQ(app::worldStoreSnapshot(world), json::parse(R"({"prefs":{"LvlNo":4,"name":"7","volume":0.25}})"));
    world.sharedPreferences().setInt("IABTCF_gdprApplies", 0);
    EXPECT_EQ(app::worldStoreSnapshot(world)["shared"], json({{"IABTCF_gdprApplies", 0}}));
}

}  // namespace
