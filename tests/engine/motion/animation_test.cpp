/*
 * Checks keyframe clips, the Animator that plays them, and particle systems, mostly by stepping a
 * world in fixed frames of 1/60 second. Clips are parsed from JSON and kept in the world's asset
 * store; an Animator then writes curve values to its object or a child and calls marker methods by
 * name on the object's components. The usual order is to build the object, call play, step a
 * number of frames and compare with values computed by hand. Particle tests reuse the animation
 * fixture, so they share its world setup and stepping.
 */
#include "engine/motion/animation.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/random.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/particles.hpp"
#include "engine/render/render.hpp"
#include "engine/scene/assets.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "testing/counting_component.hpp"

using namespace engine;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Hides its own object when told to, as a level script's marker handler might.
struct Hider : Component {
    // Counts before hiding, so a test can tell a marker that fired once from one that fired again
    // after the object came back.
    int calls = 0;
    void Hide() {
        ++calls;
        gameObject().setActive(false);
    }
};

struct AnimationTest : ::testing::Test {
    void SetUp() override {
        auto& r = TypeRegistry::instance();
        registerRenderTypes(r);
        registerAnimationTypes(r);
        registerCountingComponent();
        // Markers find their methods through the registry, so without this entry the Hide marker
        // would have no receiver. The test prefix keeps the name apart from engine types.
        r.add<Hider>("AnimTestHider").method("Hide", &Hider::Hide);
    }
    World world{WorldOptions{.temporaryStore = true}};
    void frames(int n) {
        // Thirty frames make half a second of unscaled time; the frame counts in the tests are
        // derived from this.
        for (int i = 0; i < n; ++i) world.step(1.0 / 60.0);
    }
    AnimationClip* clip(const json& j, const char* name = "clip") {
        // The clip is stored under `name`, and tests can look it up again by that name. A test
        // that needs two clips side by side has to name them differently.
        return world.assets().addAnimationClip(*AnimationClip::fromJson(j, name));
    }
    // An animated object that does not start by itself.
    Animator* animated(AnimationClip* c, const char* name = "obj") {
        auto* o = world.createObject(name);
        auto* a = o->addComponent<Animator>();
        // Switched off so that time starts at the test's own play() call; otherwise enabling the
        // object could start the clip too.
        a->playOnAwake = false;
        a->clip = c;
        return a;
    }
};

// Covers position, scale, rotation, colour and a child's active flag in one clip of a second.
// Rotation peaks in the middle, which shows that the right pair of keys is used and not just the
// first and last. The last curve is sent to a child by its path.
const json kMotion = json::parse(R"({
    "duration": 1,
    "curves": [
        {"property": "localPosition.x", "keys": [[0, 0], [1, 10]]},
        {"property": "scale.y", "keys": [[0, 1], [1, 3]]},
        {"property": "rotation.z", "keys": [[0, 0], [0.5, 90], [1, 0]]},
        {"property": "alpha", "keys": [[0, 1], [1, 0]]},
        {"path": "child", "property": "active", "keys": [[0, true], [0.7, false]]}
    ]
})");

TEST_F(AnimationTest, KeyFramesInterpolateLinearlyWhilePlaying) {
    Animator* a = animated(clip(kMotion));
    auto* sr = a->gameObject().addComponent<SpriteRenderer>();
    // The name has to match the clip's "path", which is resolved relative to the animated object.
    auto* child = world.createObject("child", &a->transform());
    a->play();
    // At t = 0.5, x is halfway from 0 to 10, scale goes from 1 to 2, and rotation sits exactly on
    // its 90 degree key. The child is still active, as its switch comes at 0.7.
    frames(30);  // half way
    const Transform& t = a->transform();
    EXPECT_NEAR(t.localPosition().x, 5, 1e-3);
    EXPECT_NEAR(t.localScale().y, 2, 1e-3);
    EXPECT_NEAR(t.localEulerAngles().z, 90, 1e-2);
    EXPECT_NEAR(sr->color.a, 0.5, 1e-3);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_NEAR(a->normalizedTime(), 0.5, 1e-3);
    frames(15);  // three quarters
    // Halfway between the keys at 0.5 and 1, so 90 has dropped to 45. The child's flag changed at
    // 0.7.
    EXPECT_NEAR(t.localEulerAngles().z, 45, 1e-2);
    EXPECT_FALSE(child->activeSelf());
    frames(30);  // past the end: the last keys hold and playback is over
    EXPECT_NEAR(t.localPosition().x, 10, 1e-4);
    EXPECT_NEAR(sr->color.a, 0, 1e-4);
    EXPECT_FALSE(a->isPlaying());
    // Time stops at the end of a clip that does not loop: 75 frames are 1.25 seconds, yet the
    // normalized time is 1 and not 1.25.
    EXPECT_NEAR(a->normalizedTime(), 1, 1e-6);
}

TEST_F(AnimationTest, CurveEvaluationHoldsOutsideItsKeys) {
    AnimCurve c;
    c.property = AnimProperty::PositionY;
    c.keys = {{0.25f, 4}, {0.5f, 8}, {1, -8}};
    const struct {
        float t, want;
    } cases[] = {{0, 4}, {0.25f, 4}, {0.375f, 6}, {0.5f, 8}, {0.75f, 0}, {1, -8}, {2, -8}};
    for (auto& k : cases) EXPECT_NEAR(c.evaluate(k.t), k.want, 1e-5) << "t=" << k.t;
    c.property = AnimProperty::Active;  // a step: no blending between keys
    // Blending would give 4 + 0.8 * 4 = 7.2 here. A flag has no values in between, so the key at
    // 0.25 holds until 0.5.
    EXPECT_NEAR(c.evaluate(0.45f), 4, 1e-6);
}

TEST_F(AnimationTest, UiObjectsMoveTheirAnchoredPosition) {
    Animator* a = animated(clip(
        json::parse(R"({"duration": 1, "curves": [{"property": "localPosition.y", "keys": [[0, 0], [1, 300]]}]})")));
    // With a RectTransform present, the same "localPosition.y" curve must drive anchoredPosition
    // and leave the plain local position at 0, since layout works from the anchored value.
    auto* rt = a->gameObject().addComponent<RectTransform>();
    a->play();
    frames(30);
    EXPECT_NEAR(rt->anchoredPosition.y, 150, 0.1);
    EXPECT_EQ(a->transform().localPosition().y, 0);
}

TEST_F(AnimationTest, PlaybackUsesScaledTimeUnlessToldOtherwise) {
    Animator* a = animated(clip(kMotion));
    // Plays the same clip, fetched from the store by the name it was added under. Two animators
    // share it, so the playback time must live in the Animator and not in the clip.
    Animator* b = animated(world.assets().animationClip("clip"), "realtime");
    b->unscaledTime = true;
    a->play();
    b->play();
    // Zero scale freezes the first animator while the second still gains 30/60 = 0.5 seconds, as
    // menus need while a game is paused.
    world.time().timeScale = 0;
    frames(30);
    EXPECT_NEAR(a->time(), 0, 1e-6);
    EXPECT_NEAR(b->time(), 0.5, 1e-3);
    world.time().timeScale = 2;
    frames(15);
    // 15 frames at double speed are 15/60 * 2 = 0.5 seconds, counted from the 0 at which it was
    // frozen.
    EXPECT_NEAR(a->time(), 0.5, 1e-3);
}

TEST_F(AnimationTest, MarkersFireOnceEachIncludingTheEndMarkerOnTheFinalFrame) {
    // The arguments 1, 10 and 100 make the sum show which markers fired: 11 means the first two
    // once each, and a repeated one would change a digit.
    Animator* a = animated(clip(json::parse(R"({
        "duration": 1,
        "events": [{"time": 0, "method": "BumpBy", "arg": 1},
                   {"time": 0.5, "method": "BumpBy", "arg": 10},
                   {"time": 1, "method": "BumpBy", "arg": 100}]
    })")));
    auto* counter = a->gameObject().addComponent<Counting>();
    a->play();
    frames(1);
    // A marker at time 0 belongs to the first frame. Firing only for times strictly after the
    // previous position would miss it.
    EXPECT_EQ(counter->bumps, 1);
    frames(29);
    EXPECT_EQ(counter->bumps, 11);
    frames(29);
    // Frame 59 is just short of the end, so neither the end marker nor the stop may have happened
    // yet.
    EXPECT_EQ(counter->bumps, 11);
    EXPECT_TRUE(a->isPlaying());
    frames(1);  // frame 60 reaches the end
    // The end marker has to fire before playback stops on this same frame; stopping first would
    // lose it.
    EXPECT_EQ(counter->bumps, 111);
    EXPECT_FALSE(a->isPlaying());
    frames(60);
    EXPECT_EQ(counter->count("BumpBy"), 3);
}

TEST_F(AnimationTest, LoopingClipFiresItsMarkersOnEveryPass) {
    Animator* a =
        animated(clip(json::parse(R"({"duration": 0.5, "loop": true, "events": [{"time": 0.25, "method": "Bump"}]})")));
    auto* counter = a->gameObject().addComponent<Counting>();
    a->play();
    frames(60);
    // One second is two passes of 0.5, with the marker reached at 0.25 and 0.75.
    EXPECT_EQ(counter->bumps, 2);
    EXPECT_TRUE(a->isPlaying());
    // The normalized time is not wrapped for a looping clip: its whole part counts the finished
    // passes.
    EXPECT_NEAR(a->normalizedTime(), 2, 1e-3);
    frames(15);
    EXPECT_EQ(counter->bumps, 3);
}

TEST_F(AnimationTest, AFrameLongerThanTheClipStillFiresEachMarkerPerPass) {
    Animator* a =
        animated(clip(json::parse(R"({"duration": 0.1, "loop": true, "events": [{"time": 0.05, "method": "Bump"}]})")));
    auto* counter = a->gameObject().addComponent<Counting>();
    a->play();
    // Calls advance directly to get one big step. The marker is passed at 0.05, 0.15, 0.25 and
    // 0.35, so four calls are due; checking just the final position in the clip would give one at
    // most.
    a->advance(0.35);  // three and a half passes
    EXPECT_EQ(counter->bumps, 4);
}

TEST_F(AnimationTest, MarkerReachesEveryComponentWithTheMethodAndLogsWithoutReceiver) {
    Animator* a = animated(clip(json::parse(
        R"({"duration": 0.5, "events": [{"time": 0.1, "method": "Bump"}, {"time": 0.2, "method": "Nobody"}]})")));
    auto* one = a->gameObject().addComponent<Counting>();
    auto* two = a->gameObject().addComponent<Counting>();
    // Sits on another object, to show that markers stay with the animated object and are not
    // broadcast to the world.
    auto* elsewhere = world.createObject("other")->addComponent<Counting>();
    a->play();
    const size_t logs = world.trace().count("log");
    frames(40);
    EXPECT_EQ(one->bumps, 1);
    EXPECT_EQ(two->bumps, 1);
    EXPECT_EQ(elsewhere->bumps, 0);
    // One entry for the "Nobody" marker, which no component answers. A missing receiver is
    // reported and does not stop playback with an error.
    EXPECT_EQ(world.trace().count("log"), logs + 1);
}

TEST_F(AnimationTest, MarkerThatHidesTheObjectEndsPlaybackCleanly) {
    // Hide and the first Bump share the time 0.1, so both are due in the same frame. Hide comes
    // first and ends playback from inside the marker loop; the loop has to notice this before it
    // makes the next call.
    Animator* a = animated(clip(json::parse(
        R"({"duration": 1, "events": [{"time": 0.1, "method": "Hide"}, {"time": 0.1, "method": "Bump"}, {"time": 0.5, "method": "Bump"}]})")));
    auto* hider = a->gameObject().addComponent<Hider>();
    auto* counter = a->gameObject().addComponent<Counting>();
    a->play();
    frames(7);  // past 0.1: the object hides itself, which stops the animator
    EXPECT_EQ(hider->calls, 1);
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(counter->bumps, 0);  // the later markers belong to a playback that ended
    // playOnAwake is off, so activating the object again must neither resume the old playback nor
    // deliver the markers it skipped.
    a->gameObject().setActive(true);
    frames(60);
    EXPECT_EQ(counter->bumps, 0);
    EXPECT_EQ(hider->calls, 1);
}

TEST_F(AnimationTest, PlayOnAwakeAndPlayByName) {
    AnimationClip* idle =
        clip(json::parse(R"({"duration": 1, "curves": [{"property": "scale.x", "keys": [[0, 1], [1, 2]]}]})"), "idle");
    AnimationClip* cut =
        clip(json::parse(R"({"duration": 1, "curves": [{"property": "scale.x", "keys": [[0, 5], [1, 6]]}]})"), "cut");
    auto* o = world.createObject("knife");
    auto* a = o->addComponent<Animator>();
    EXPECT_FALSE(a->isPlaying());  // no clip yet
    a->clip = idle;
    // The component was enabled before it had a clip, so it had nothing to start. Switching the
    // object off and on enables it again, and this time playOnAwake finds the idle clip.
    o->setActive(false);
    o->setActive(true);
    EXPECT_TRUE(a->isPlaying());
    a->play("cut");
    EXPECT_EQ(a->clip, cut);
    frames(30);
    // The new clip starts from its own beginning: half a second in, scale is halfway from 5 to 6.
    // Time carried over from the idle clip would show up here.
    EXPECT_NEAR(o->transform().localScale().x, 5.5, 1e-3);
    const size_t logs = world.trace().count("log");
    a->play("nothing like it");
    // A failed lookup logs and leaves the current clip in place rather than setting it to null.
    EXPECT_EQ(a->clip, cut);
    EXPECT_EQ(world.trace().count("log"), logs + 1);
    EXPECT_TRUE(invokeMethod(*a, "stop"));
    EXPECT_FALSE(a->isPlaying());
}

// ---- clip data -----------------------------------------------------------------------------------

TEST(AnimationClipData, RejectsMalformedClipsWithAClearMessage) {
    const struct {
        const char* json;
        // Text the error must contain, so that whoever wrote the clip can find the bad entry: a
        // field name, or an index such as keys[0].
        const char* mentions;
    } cases[] = {
        {R"({"duration": 1, "curves": [{"property": "colour", "keys": [[0, 1]]}]})", "colour"},
        {R"({"duration": 1, "curves": [{"property": "alpha", "keys": []}]})", "keys"},
        {R"({"duration": 1, "curves": [{"property": "alpha", "keys": [[0]]}]})", "keys[0]"},
        {R"({"duration": 0})", "duration"},
        {R"({"curves": []})", "duration"},
        {R"({"duration": 1, "events": [{"time": 0.5}]})", "events[0]"},
        {R"({"duration": 1, "loop": "yes"})", "loop"},
        {R"([1, 2])", "object"},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.json);
        try {
            // Errors of the JSON library are not std::runtime_error, so one escaping from
            // fromJson, say for a "loop" that is no boolean, would get past the catch below and
            // fail the test. The parser must check types itself.
            AnimationClip::fromJson(json::parse(k.json), "bad");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(k.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(AnimationClipData, DurationDefaultsToTheLastKeyOrEventAndKeysAreSorted) {
    auto c = AnimationClip::fromJson(json::parse(R"({"curves": [{"property": "scale.x", "keys": [[0.8, 2], [0, 1]]}],
                                                      "events": [{"time": 1.2, "method": "End"}]})"),
                                     "c");
    // No duration is given, so the later of the last key (0.8) and the last event (1.2) is taken.
    // Using the keys alone would cut off the event.
    EXPECT_FLOAT_EQ(c->duration, 1.2f);
    EXPECT_FLOAT_EQ(c->curves[0].keys[0].time, 0);
    // The keys are listed backwards in the JSON. Sorted, 0.4 is halfway from 1 at 0 to 2 at 0.8,
    // which gives 1.5; evaluation depends on ascending times.
    EXPECT_NEAR(c->curves[0].evaluate(0.4f), 1.5f, 1e-5);
}

TEST(AnimationClipData, ClipsLoadFromTheAnimFolderByName) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("spotless_anim_" + std::to_string(::getpid()));
    fs::create_directories(root / "anim/ui");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the world reads it.
    std::ofstream(root / "anim/ui/pulse.json")
        << R"({"duration": 0.6, "loop": true, "curves": [{"property": "scale.x", "keys": [[0, 1], [0.3, 1.1], [0.6, 1]]}]})";
    std::ofstream(root / "anim/broken.json") << "{ not json";
    {
        // The inner scope destroys the world before its asset folder is removed.
        World world{WorldOptions{.assetsRoot = root.string(), .temporaryStore = true}};
        // The lookup uses the bare file name, without the "ui" subfolder or the extension.
        AnimationClip* pulse = world.assets().animationClip("pulse");
        ASSERT_NE(pulse, nullptr);
        EXPECT_TRUE(pulse->loop);
        EXPECT_FLOAT_EQ(pulse->duration, 0.6f);
        EXPECT_EQ(world.assets().find(typeid(AnimationClip), "pulse"), pulse);
        const size_t logs = world.trace().count("log");
        // A file that does not parse gives null and one log entry, not an exception, so a single
        // bad clip cannot bring down the caller.
        EXPECT_EQ(world.assets().animationClip("broken"), nullptr);
        EXPECT_EQ(world.trace().count("log"), logs + 1);
    }
    fs::remove_all(root);
}

// ---- particles -----------------------------------------------------------------------------------

struct ParticleTest : AnimationTest {
    ParticleSystem* system(float duration, float lifetime, bool loop = false) {
        auto* o = world.createObject("fx");
        // Away from the origin, so particles that ignored the object's position would be noticed.
        o->transform().setLocalPosition({1, 2, 0});
        auto* ps = o->addComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->duration = duration;
        ps->lifetime = lifetime;
        ps->loop = loop;
        // A fixed burst gives the tests an exact number of particles to expect.
        ps->burstCount = 8;
        return ps;
    }
};

TEST_F(ParticleTest, IsPlayingUntilTheDurationHasPassedAndTheLastParticleDied) {
    const struct {
        float duration, lifetime;
        // Playing ends when both limits have passed. With duration 1 and lifetime 0.5, the
        // duration decides and frame 60 is the first one not playing. With lifetime 2, the burst
        // of frame 1 lives 120 frames longer, so frame 121 is the first.
        int lastPlayingFrame;  // isPlaying turns false on the frame after
    } cases[] = {
        {1, 0.5f, 59},  // the duration outlasts the particles
        {1, 2, 120},    // the particles outlast the duration (burst on frame 1, dead after 2 s)
        {0.5f, 0, 29},  // particles that never live
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.lifetime);
        ParticleSystem* ps = system(k.duration, k.lifetime);
        ps->play();
        EXPECT_TRUE(ps->isPlaying());
        frames(k.lastPlayingFrame);
        EXPECT_TRUE(ps->isPlaying());
        frames(1);
        EXPECT_FALSE(ps->isPlaying());
        EXPECT_TRUE(ps->particles().empty());
        // Each row builds its own system, so the finished one is removed before the next starts.
        world.destroy(&ps->gameObject());
        frames(1);
    }
}

TEST_F(ParticleTest, LoopingSystemPlaysUntilStoppedThenItsParticlesPlayOut) {
    ParticleSystem* ps = system(0.5f, 0.4f, true);
    ps->play();
    frames(31);  // a second pass has started with a new burst
    EXPECT_TRUE(ps->isPlaying());
    // Eight and not sixteen: the first burst lived 0.4 seconds, about 24 frames, and was gone
    // before the second pass began after frame 30.
    EXPECT_EQ(ps->particles().size(), 8u);
    frames(300);
    EXPECT_TRUE(ps->isPlaying());
    // Frame 331 is one frame into a pass of 30 (11 * 30 + 1), so a new burst is in the air.
    // Stopping ends emission at once, but these particles stay alive until their 0.4 seconds are
    // over, well within the next 30 frames.
    ps->stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isAlive());
    frames(30);
    EXPECT_FALSE(ps->isAlive());
}

TEST_F(ParticleTest, BurstStartsAtTheObjectAndMovesAtStartSpeedWithScaledTime) {
    ParticleSystem* ps = system(1, 1);
    ps->startSpeed = 3;
    ps->play();
    frames(1);
    ASSERT_EQ(ps->particles().size(), 8u);
    // Particles do not move in the frame that emits them, so all of them are still exactly at the
    // object.
    for (auto& p : ps->particles()) EXPECT_EQ(p.position, (Vec3{1, 2, 0}));
    world.time().timeScale = 0;
    frames(20);
    for (auto& p : ps->particles()) EXPECT_EQ(p.position, (Vec3{1, 2, 0}));
    world.time().timeScale = 1;
    frames(30);
    for (auto& p : ps->particles()) {
        // Directions vary, so the distance from the start is checked instead: speed 3 for 0.5
        // seconds is 1.5. The 20 frames at zero scale must have added neither distance nor age.
        EXPECT_NEAR(distance(p.position, Vec3{1, 2, 0}), 3 * 0.5f, 1e-3);
        EXPECT_NEAR(p.color.a, 0.5f, 1e-3);  // faded half way through its life
    }
}

TEST_F(ParticleTest, SameSeedGivesTheSameParticles) {
    auto run = [](uint64_t seed) {
        registerAnimationTypes(TypeRegistry::instance());
        // Every run has its own world, so the seed is the one thing that differs between them.
        World w{WorldOptions{.temporaryStore = true, .seed = seed}};
        auto* ps = w.createObject("fx")->addComponent<ParticleSystem>();
        ps->burstCount = 5;
        w.step(1.0 / 60.0);
        // The second step is needed because newly emitted particles all sit at the same point;
        // positions reveal the random directions only after a move.
        w.step(1.0 / 60.0);
        std::vector<float> xs;
        for (auto& p : ps->particles()) xs.push_back(p.position.x);
        return xs;
    };
    const auto a = run(7), b = run(7), c = run(8);
    // Guards the comparisons below: two empty lists would count as equal and prove nothing.
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticleTest, PlayOnAwakeStartsWhenEnabledAndDisablingClears) {
    auto* o = world.createObject("party");
    o->setActive(false);
    auto* ps = o->addComponent<ParticleSystem>();
    // Adding the component to an inactive object must not start it. That waits until the object is
    // activated.
    EXPECT_FALSE(ps->isPlaying());
    o->setActive(true);
    EXPECT_TRUE(ps->isPlaying());
    frames(2);
    EXPECT_FALSE(ps->particles().empty());
    o->setActive(false);
    EXPECT_FALSE(ps->isPlaying());
    // Disabling drops the live particles at once, unlike stop(), which lets them play out.
    EXPECT_TRUE(ps->particles().empty());
    // The reflected name used here has a capital P, unlike the C++ method. The object is still
    // inactive at this point, and the call marks the system as playing all the same.
    EXPECT_TRUE(invokeMethod(*ps, "Play"));
    EXPECT_TRUE(ps->isPlaying());
}

}  // namespace
