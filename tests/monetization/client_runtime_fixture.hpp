#pragma once
// The runtime over sandbox clients in one app instance: the frame loop of the persistent object
// (dispatcher, then delayed actions) after each world step, and readers for what the clients saw.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "runtime_fixture.hpp"

namespace runtime_testing {

class ClientRuntimeTest : public RuntimeTest {
protected:
    ~ClientRuntimeTest() override { clients::UnbindClients(); }

    // The shipped default profile with `patch` laid over it.
    clients::sandbox::SandboxHub& bind(const nlohmann::json& patch = nlohmann::json::object()) {
        nlohmann::json profile = clients::sandbox::LoadProfile(world.options().assetsRoot, "default");
        profile.merge_patch(patch);
        hub = clients::sandbox::SandboxHub::Create(world, profile);
        clients::BindClients(hub->Clients());
        return *hub;
    }
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) frame();
    }
    // Client calls and callbacks of `client` (every client when null), with "frame" and "kind".
    std::vector<nlohmann::json> calls(const char* client = nullptr, const char* call = nullptr) {
        std::vector<nlohmann::json> out;
        for (const auto& e : world.trace().entries()) {
            if (e.kind != "client_call") continue;
            if (client && e.details.value("client", "") != client) continue;
            if (call && e.details.value("call", "") != call) continue;
            nlohmann::json j = e.details;
            j["frame"] = e.frame;
            out.push_back(j);
        }
        return out;
    }
    std::vector<std::string> runtimeLines() { return linesOf("runtime_log", "line"); }
    std::vector<std::string> consoleLines() { return linesOf("log", "message"); }
    static bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::shared_ptr<clients::sandbox::SandboxHub> hub;
};

}  // namespace runtime_testing
