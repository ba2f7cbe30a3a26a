#pragma once
// Registers the runtime's scene components with the engine's type registry, so scenes and
// prefabs can name them: "MonetizationDebugger", "EventSystemEnabler", "EventSystem",
// "StandaloneInputModule". Safe to call more than once.
namespace Monetization::Runtime {

void registerRuntimeTypes();

}  // namespace Monetization::Runtime

namespace Monetization::Runtime {

// Adds the runtime's scenario steps: {"do": "acceptPrivacyPolicy"} accepts the privacy policy as
// the user would on its panel. Safe to call more than once.
void registerRuntimeSteps();

}  // namespace Monetization::Runtime
