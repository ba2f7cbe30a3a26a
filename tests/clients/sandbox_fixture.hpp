#pragma once
// A fresh app instance with the sandbox clients of a profile bound, stepped at the fixed rate.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/world/world.hpp"

namespace sandbox_testing {

class SandboxTest : public ::testing::Test {
protected:
    SandboxTest() { engine::setLogToStderr(false); }
    ~SandboxTest() override { clients::UnbindClients(); }

    // Binds the clients of `profile` (laid over nothing: the clients' own defaults).
    clients::sandbox::SandboxHub& bind(nlohmann::json profile = nlohmann::json::object()) {
        hub = clients::sandbox::SandboxHub::Create(world, std::move(profile));
        clients::BindClients(hub->Clients());
        return *hub;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 60.0);
    }
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    std::vector<nlohmann::json> entries(const char* kind, const char* client = nullptr) {
        std::vector<nlohmann::json> out;
        for (const auto& e : world.trace().ofKind(kind))
            if (!client || e.details.value("client", "") == client) {
                nlohmann::json j = e.details;
                j["frame"] = e.frame;
                out.push_back(j);
            }
        return out;
    }

    engine::World world{engine::WorldOptions{.temporaryStore = true}};
    std::shared_ptr<clients::sandbox::SandboxHub> hub;
};

}  // namespace sandbox_testing
