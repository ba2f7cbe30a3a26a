#pragma once
// For game tests that play the shipped game with its runtime: while one lives, every launch
// starts the monetization runtime by itself on the sandbox clients' steps, as the app does; when
// it goes, the other game tests load scenes without the runtime again.
#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_consent.hpp"
#include "engine/core/log.hpp"
#include "engine/core/process.hpp"
#include "engine/scene/sample.hpp"
#include "engine/world/engine_types.hpp"
#include "game/game_types.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"

namespace runtime_testing {

class RuntimeOnLaunch {
public:
    RuntimeOnLaunch() {
        engine::setLogToStderr(false);
        engine::registerEngineTypes();
        engine::registerSampleTypes();
        registerGameTypes();
        Monetization::Runtime::registerRuntimeTypes();
        Monetization::Runtime::registerRuntimeSteps();
        clients::sandbox::RegisterSandboxStep();
        clients::sandbox::RegisterConsentTypes();
        Monetization::Runtime::Sdk::MonetizationInitializeOnLoad::RegisterBootstrap();
    }
    ~RuntimeOnLaunch() {
        clients::UnbindClients();
        engine::ProcessRegistry::addBeforeFirstSceneLoad("MonetizationInitializeOnLoad.Activate",
                                                         [](engine::World&) {});
        engine::ProcessRegistry::addAfterFirstSceneLoad("MonetizationInitializeOnLoad.OnGameInitialized",
                                                        [](engine::World&) {});
        engine::setLogToStderr(true);
    }
    RuntimeOnLaunch(const RuntimeOnLaunch&) = delete;
    RuntimeOnLaunch& operator=(const RuntimeOnLaunch&) = delete;
};

}  // namespace runtime_testing
