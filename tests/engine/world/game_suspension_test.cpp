// The game stands still while something covers it (World::suspendGame): its clock, components,
// routines, delayed calls, tweens, contacts and input; what is marked to run under a suspension
// (the ad on screen, the runtime's ticks) goes on, and goes first on the frame back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::vector<std::string> g_log;

struct Watcher : Component {
    std::string name;
    int updates = 0, starts = 0, triggers = 0, downs = 0, ups = 0, delayed = 0;
    bool routineDone = false, realtimeDone = false;
    void start() override { ++starts; }
    void update() override {
        ++updates;
        g_log.push_back(name);
    }
    void onTriggerEnter(Collider&) override { ++triggers; }
    void onPointerDown() override { ++downs; }
    void onPointerUp() override { ++ups; }
    void Delayed() { ++delayed; }
    Routine scaled(double s) {
        co_await WaitForSeconds(s);
        routineDone = true;
    }
    Routine realtime(double s) {
        co_await WaitForSecondsRealtime(s);
        realtimeDone = true;
    }
};

struct SuspensionTest : ::testing::Test {
    void SetUp() override {
        TypeRegistry::instance().add<Watcher>("SuspensionWatcher").method("Delayed", &Watcher::Delayed);
        g_log.clear();
    }
    World world{WorldOptions{.temporaryStore = true}};

    Watcher* watcher(const char* name, bool runsSuspended = false) {
        GameObject* o = world.createObject(name);
        o->setRunsWhileGameSuspended(runsSuspended);
        auto* w = o->addComponent<Watcher>();
        w->name = name;
        return w;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.step(kFrame);
    }
    // A full-canvas button on its own canvas; the counter goes up on each click.
    GameObject* button(const char* name, int order, int& clicks, bool runsSuspended) {
        GameObject* root = world.createObject(name);
        root->setRunsWhileGameSuspended(runsSuspended);
        root->addComponent<Canvas>()->sortingOrder = order;
        GameObject* o = world.createObject("Button", &root->transform());
        auto* rt = o->addComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        o->addComponent<Image>();
        o->addComponent<Button>()->onClick.addListener([&clicks] { ++clicks; });
        return root;
    }
    void tap(Vec2 screen) {
        world.input().feedPointer(true, screen);
        world.step(kFrame);
        world.input().feedPointer(false, screen);
        world.step(kFrame);
    }
};

TEST_F(SuspensionTest, TheGameStandsStillWhileWhatRunsSuspendedGoesOn) {
    Watcher* game = watcher("game");
    Watcher* ad = watcher("ad", true);
    GameObject* child = world.createObject("child", &ad->gameObject().transform());
    auto* adChild = child->addComponent<Watcher>();
    steps(2);

    game->startRoutine(game->scaled(0.5));
    game->startRoutine(game->realtime(0.5));
    game->invoke("Delayed", 0.5f);
    world.tweens().move(&game->gameObject(), Vec3{3, 0, 0}, 0.5f);
    ad->startRoutine(ad->realtime(0.5));
    const double clock = world.time().time;
    const int gameUpdates = game->updates, adUpdates = ad->updates, childUpdates = adChild->updates;

    world.suspendGame("ad");
    EXPECT_TRUE(world.gameSuspended());
    steps(60);  // a whole second under the suspension

    EXPECT_DOUBLE_EQ(world.time().time, clock);
    EXPECT_FLOAT_EQ(world.time().deltaTime, 0.0f);
    EXPECT_GT(world.time().unscaledTime, 1.0);
    EXPECT_EQ(game->updates, gameUpdates);
    EXPECT_FALSE(game->routineDone);
    EXPECT_FALSE(game->realtimeDone);
    EXPECT_EQ(game->delayed, 0);
    EXPECT_FLOAT_EQ(game->transform().position().x, 0.0f);
    EXPECT_EQ(ad->updates, adUpdates + 60);
    EXPECT_EQ(adChild->updates, childUpdates + 60);  // marked through its parent
    EXPECT_TRUE(ad->realtimeDone);

    world.resumeGame("ad");
    EXPECT_FALSE(world.gameSuspended());
    steps(15);  // a quarter of a second back: nothing of the half second is due yet
    EXPECT_FALSE(game->routineDone);
    EXPECT_FALSE(game->realtimeDone);  // its real-time wait stood still with the game
    EXPECT_EQ(game->delayed, 0);
    steps(16);
    EXPECT_TRUE(game->routineDone);
    EXPECT_TRUE(game->realtimeDone);
    EXPECT_EQ(game->delayed, 1);
    EXPECT_EQ(game->updates, gameUpdates + 31);
}

TEST_F(SuspensionTest, ContactsWaitForTheResume) {
    GameObject* spot = world.createObject("spot");
    spot->transform().setLocalPosition({2, 0, 0});
    spot->addComponent<BoxCollider>()->isTrigger = true;
    Watcher* tool = watcher("tool");
    tool->gameObject().addComponent<BoxCollider>();
    tool->gameObject().addComponent<RigidBody>()->bodyType = BodyType::Kinematic;
    steps(2);

    world.suspendGame("ad");
    tool->transform().setLocalPosition({2, 0, 0});
    steps(10);
    EXPECT_EQ(tool->triggers, 0);
    world.resumeGame("ad");
    steps(1);
    EXPECT_EQ(tool->triggers, 1);
}

TEST_F(SuspensionTest, OnlyTheInterfaceOfWhatRunsSuspendedTakesPresses) {
    int gameClicks = 0, adClicks = 0;
    // The game's button sits above the ad's canvas here, so only the filter keeps it from the tap.
    GameObject* gameButton = button("GameCanvas", 500, gameClicks, false);
    GameObject* adButton = button("AdCanvas", 100, adClicks, true);
    Watcher* collider = watcher("collider");
    collider->gameObject().addComponent<BoxCollider>()->size = {20, 20};
    const Vec2 centre = world.camera().worldToScreen({0, 0, 0});
    steps(1);

    world.suspendGame("ad");
    tap(centre);
    EXPECT_EQ(gameClicks, 0);
    EXPECT_EQ(adClicks, 1);
    adButton->setActive(false);
    tap(centre);  // nothing of the ad under it now, and still nothing of the game
    EXPECT_EQ(gameClicks, 0);
    EXPECT_EQ(collider->downs, 0);

    world.resumeGame("ad");
    tap(centre);
    EXPECT_EQ(gameClicks, 1);
    gameButton->setActive(false);
    tap(centre);
    EXPECT_EQ(collider->downs, 1);
}

TEST_F(SuspensionTest, APressTheGameHeldEndsOnTheFirstFrameBack) {
    Watcher* tool = watcher("tool");
    tool->gameObject().addComponent<BoxCollider>()->size = {2, 2};
    const Vec2 at = world.camera().worldToScreen({0, 0, 0});
    world.input().feedPointer(true, at);
    steps(2);
    ASSERT_EQ(tool->downs, 1);

    world.suspendGame("ad");
    // The player lets go and taps the ad away meanwhile.
    world.input().feedPointer(false, at);
    steps(3);
    EXPECT_EQ(tool->ups, 0);
    world.resumeGame("ad");
    world.step(kFrame);
    EXPECT_EQ(tool->ups, 1);
    EXPECT_TRUE(world.input().pointerUp());
    EXPECT_FALSE(world.input().pointerHeld());
    world.step(kFrame);
    EXPECT_FALSE(world.input().pointerUp());
    EXPECT_EQ(tool->ups, 1);
}

TEST_F(SuspensionTest, WhatRanSuspendedUpdatesFirstOnTheFrameBackOnly) {
    watcher("game");  // created first, so it leads in every ordinary frame
    watcher("runtime", true);
    steps(2);
    world.suspendGame("ad");
    steps(2);
    g_log.clear();
    world.resumeGame("ad");
    steps(2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"runtime", "game", "game", "runtime"}));
}

TEST_F(SuspensionTest, StartsWaitForTheResumeButNotForWhatRunsSuspended) {
    world.suspendGame("consent form");
    Watcher* game = watcher("game");
    Watcher* form = watcher("form", true);
    steps(3);
    EXPECT_EQ(game->starts, 0);
    EXPECT_EQ(form->starts, 1);
    world.resumeGame("consent form");
    steps(1);
    EXPECT_EQ(game->starts, 1);
    EXPECT_EQ(game->updates, 1);
}

TEST_F(SuspensionTest, EveryReasonMustLiftBeforeTheGameMoves) {
    Watcher* game = watcher("game");
    steps(1);
    world.suspendGame("ad");
    world.suspendGame("consent form");
    world.suspendGame("ad");  // counted once
    world.resumeGame("nothing of the kind");
    world.resumeGame("ad");
    steps(2);
    EXPECT_TRUE(world.gameSuspended());
    EXPECT_EQ(game->updates, 1);
    world.resumeGame("consent form");
    steps(2);
    EXPECT_FALSE(world.gameSuspended());
    EXPECT_EQ(game->updates, 3);
}

TEST_F(SuspensionTest, TheGamesSoundHoldsAndTheListenersPauseOutlastsIt) {
    AudioClip clip;
    clip.duration = 1.0;
    GameObject* o = world.createObject("sound");
    auto* source = o->addComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = &clip;
    source->play();
    steps(30);
    const double before = source->time();

    world.suspendGame("ad");
    steps(30);
    EXPECT_DOUBLE_EQ(source->time(), before);
    world.audio().setPaused(true);  // the runtime's own mute while the ad is up
    world.resumeGame("ad");
    steps(10);
    EXPECT_DOUBLE_EQ(source->time(), before);
    world.audio().setPaused(false);
    steps(6);
    EXPECT_NEAR(source->time(), before + 0.1, 1e-6);
    EXPECT_TRUE(source->isPlaying());
    // The source stops (and names its clip) when it goes: before the clip on this stack does.
    world.destroyImmediate(o);
}

}  // namespace
