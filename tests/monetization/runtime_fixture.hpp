#pragma once
// A fresh app instance for the runtime's foundation tests, with the tick order of the runtime's
// persistent object (dispatcher, then delayed actions) available as one call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "monetization/utilities/delayed_action_manager.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"

namespace runtime_testing {

class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest() {
        engine::setLogToStderr(false);
        engine::setLogToStderr(false);
    }

    // One frame of the world, then the runtime's tickables in their frame-loop order.
    void frame(double dt = 1.0 / 60.0) {
        world.step(dt);
        Monetization::Runtime::Utilities::ThreadDispatcher::GetTickable().Tick();
        Monetization::Runtime::Utilities::DelayedActionManager::GetTickable().Tick();
    }

    std::vector<std::string> linesOf(const char* kind, const char* field) {
        std::vector<std::string> out;
        for (const auto& e : world.trace().ofKind(kind)) out.push_back(e.details.value(field, std::string()));
        return out;
    }

    engine::World world{engine::WorldOptions{.temporaryStore = true}};
};

}  // namespace runtime_testing
