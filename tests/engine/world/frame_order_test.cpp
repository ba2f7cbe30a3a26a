// The nine phases of a frame, observed from components: everything below happens on one frame
// and must arrive in phase order.
#include <gtest/gtest.h>

#include "engine/core/reflection.hpp"
#include "engine/input/input.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"

using namespace engine;

namespace {

// One test drives a world through 30 steps of 1/60 s and compares the order of callbacks with a
// fixed list. Component callbacks, a coroutine, a delayed call and a tween all report through
// note(), which appends to one log shared by the whole file. Set-up happens before the first step,
// and recording is on only for the last one, so the log holds a single frame.
std::vector<std::string> g_log;
bool g_recording = false;
void note(const std::string& s) {
    if (g_recording) g_log.push_back(s);
}

struct Probe : Component {
    GameObject* victim = nullptr;
    void update() override {
        note("update");
        // Destroying waits for the recorded frame; done on frame 1, it would leave no "destroy" in
        // the log and a victim pointer to an object already gone. "destroy" comes last although it
        // is requested here, during "update".
        if (g_recording && victim) world().destroy(victim);
    }
    void onTriggerEnter(Collider&) override { note("trigger"); }
    void onPointerDown() override { note("pointer"); }
    Routine wait() {
        co_await WaitForSeconds(0.5);
        note("routine");
    }
    void Delayed() { note("delayed"); }
};

struct Victim : Component {
    void onDestroy() override { note("destroy"); }
};

TEST(FrameOrder, PhasesRunInDocumentedOrder) {
    // invoke() below names the method by string, so the registration comes first.
    TypeRegistry::instance().add<Probe>("FrameOrderProbe").method("Delayed", &Probe::Delayed);
    World world{WorldOptions{.temporaryStore = true}};

    auto* spot = world.createObject("spot");
    spot->transform().setLocalPosition({2, 0, 0});
    spot->addComponent<BoxCollider>()->isTrigger = true;

    auto* tool = world.createObject("tool");
    tool->transform().setLocalPosition({-2, 0, 0});
    tool->addComponent<BoxCollider>();
    tool->addComponent<RigidBody>()->bodyType = BodyType::Kinematic;
    auto* probe = tool->addComponent<Probe>();
    probe->victim = world.createObject("victim");
    probe->victim->addComponent<Victim>();

    probe->startRoutine(probe->wait());
    probe->invoke("Delayed", 0.5f);
    // The target keeps x at -2, away from the spot at x = 2.
    world.tweens().move(tool, Vec3{-2, 1, 0}, 0.5f).onComplete([] { note("tween"); });
    // 29 steps make about 0.483 s, short of the 0.5 s waits; the 30th brings them to 0.5 s.
    for (int i = 0; i < 29; ++i) world.step(1.0 / 60.0);

    // Frame 30: the tool reaches the spot and is pressed; the waits of 0.5 s end.
    tool->transform().setLocalPosition({2, 0, 0});
    world.input().feedPointer(true, world.camera().worldToScreen({2, 0, 0}));
    g_recording = true;
    world.step(1.0 / 60.0);
    g_recording = false;

    EXPECT_EQ(g_log,
              (std::vector<std::string>{"trigger", "pointer", "update", "routine", "delayed", "tween", "destroy"}));
    EXPECT_EQ(world.time().frameCount, 30);
}

}  // namespace
