// The frame-start hooks: after the clock advances, before the frame's updates; a stamp read from
// another thread always pairs a frame with its own time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/world/world.hpp"
#include "testing/counting_component.hpp"

namespace {

TEST(FrameStartHookTest, RunsInOrderAfterTheClockAdvancesAndBeforeUpdates) {
    engine::setLogToStderr(false);
    engine::World world{engine::WorldOptions{.temporaryStore = true}};
    auto* c = world.createObject("o")->addComponent<Counting>();
    std::vector<std::string> seen;
    world.addFrameStartHook([&](engine::World& w) {
        seen.push_back("a" + std::to_string(w.time().frameCount) + "/" + std::to_string(c->count("update")) + "/" +
                       std::to_string(w.clockStamp().first));
    });
    const int b = world.addFrameStartHook([&](engine::World& w) { seen.push_back("b"); });
    world.step(1.0 / 60.0);
    world.step(1.0 / 60.0);
    world.removeFrameStartHook(b);
    world.step(1.0 / 60.0);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1/0/1", "b", "a2/1/2", "b", "a3/2/3"}));
    EXPECT_DOUBLE_EQ(world.clockStamp().second, world.time().time);
}

}  // namespace
