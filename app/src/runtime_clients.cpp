#include "runtime_clients.hpp"

#include <cstdio>
#include <exception>

#include "clients/client_set.hpp"
#include "clients/sandbox/sandbox.hpp"
#include "clients/sandbox/sandbox_consent.hpp"
#include "engine/core/process.hpp"
#include "engine/platform/paths.hpp"
#include "engine/world/world.hpp"
#include "monetization/consent/privacy_policy_panel.hpp"
#include "monetization/runtime_types.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"

bool registerRuntimeClients(const std::string& assetsRoot, const std::string& profile) {
    try {
        (void)clients::sandbox::LoadProfile(engine::resolveAssetsRoot(assetsRoot), profile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spotless: --sandbox: %s\n", e.what());
        return false;
    }
    // Registered before the bootstrap, so the clients are bound when AppMetrica is activated.
    engine::ProcessRegistry::addBeforeFirstSceneLoad("app.bindClients", [profile](engine::World& world) {
        auto hub = clients::sandbox::SandboxHub::Create(
            world, clients::sandbox::LoadProfile(world.options().assetsRoot, profile));
        clients::BindClients(hub->Clients());
        // A scripted player who accepts the privacy policy before it is asked (the panel is then
        // never shown).
        if (hub->setting("user", "acceptsPrivacyPolicy", false).get<bool>())
            Monetization::Runtime::Consent::PrivacyPolicyPanel::AcceptPolicy();
    });
    Monetization::Runtime::Sdk::MonetizationInitializeOnLoad::RegisterBootstrap();
    clients::sandbox::RegisterSandboxStep();
    clients::sandbox::RegisterConsentTypes();
    Monetization::Runtime::registerRuntimeSteps();
    return true;
}
