/*
 * Makes the monetization components known to the engine's type registry by name, and adds two
 * scenario steps that let a script drive the ad inspector and the privacy policy. A step is built
 * in two stages: the registered function checks and reads the arguments, and the function it
 * returns does the work when the step runs on a world.
 */
#include "monetization/runtime_types.hpp"

#include "engine/core/reflection.hpp"
#include "engine/input/ui.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/world/world.hpp"
#include "monetization/ads/ad_components.hpp"
#include "monetization/ads/ad_inspector.hpp"
#include "monetization/consent/consent_manager.hpp"
#include "monetization/consent/privacy_policy_panel.hpp"
#include "monetization/internet/internet_panel_manager.hpp"
#include "monetization/utilities/event_system.hpp"
#include "monetization/utilities/event_system_enabler.hpp"
#include "monetization/utilities/monetization_debugger.hpp"

namespace Monetization::Runtime {

void registerRuntimeTypes() {
    using namespace Utilities;
    auto& r = engine::TypeRegistry::instance();
    r.add<EventSystem>("EventSystem");
    r.add<StandaloneInputModule>("StandaloneInputModule");
    r.add<EventSystemEnabler>("EventSystemEnabler")
        .field("m_EventSystem", &EventSystemEnabler::m_EventSystem)
        .field("m_InputModule", &EventSystemEnabler::m_InputModule);
    // Width and height are fractions of the screen size, hence their 0 to 1 pair.
    r.add<MonetizationDebugger>("MonetizationDebugger")
        .field("logsCount", &MonetizationDebugger::logsCount, {0, 1000})
        .field("width", &MonetizationDebugger::width, {0, 1})
        .field("height", &MonetizationDebugger::height, {0, 1})
        .field("transparent", &MonetizationDebugger::transparent);
    r.add<Consent::PrivacyPolicyPanel>("PrivacyPolicyPanel")
        .field("m_Canvas", &Consent::PrivacyPolicyPanel::m_Canvas)
        .method("Accept", &Consent::PrivacyPolicyPanel::Accept)
        .method("VisitLink", &Consent::PrivacyPolicyPanel::VisitLink);
    r.add<Consent::ConsentPreferencesButton>("ConsentPreferencesButton")
        .field("buttonParent", &Consent::ConsentPreferencesButton::buttonParent)
        .field("isLoading", &Consent::ConsentPreferencesButton::isLoading)
        .method("OpenSettings", &Consent::ConsentPreferencesButton::OpenSettings);
    r.add<Internet::InternetPanelObject>("InternetPanelObject")
        .method("PanelRetryButton", &Internet::InternetPanelObject::PanelRetryButton)
        .method("ShowToast", &Internet::InternetPanelObject::ShowToast)
        .method("OpenWifiSettings", &Internet::InternetPanelObject::OpenWifiSettings);
    Ads::registerAdComponents();
}

void registerRuntimeSteps() {
    engine::ScenarioRunner::registerStep("adInspector", [](const engine::StepArgs& a) -> engine::StepFunction {
        a.allowOnly({"open"});
        // A step that leaves "open" out opens the inspector; only an explicit false closes it.
        const bool open = a.boolean("open", true);
        // The flag is captured by value because the returned function runs after this one has
        // ended and its local is gone.
        return [open](engine::StepContext& ctx) {
            Ads::AdInspector::Ensure(ctx.world())->setOpen(open);
            return engine::StepStatus::Done;
        };
    });
    engine::ScenarioRunner::registerStep("acceptPrivacyPolicy", [](const engine::StepArgs& a) -> engine::StepFunction {
        a.allowOnly({});
        // With no panel in the world the static AcceptPolicy is called instead, so a script can
        // use the step whether or not the panel is showing, and it is done within a single call.
        return [](engine::StepContext& ctx) {
            // The panel's own button when it is up, so it hides as it would for the player.
            if (auto* panel = ctx.world().findObjectOfType<Consent::PrivacyPolicyPanel>())
                panel->Accept();
            else
                Consent::PrivacyPolicyPanel::AcceptPolicy();
            return engine::StepStatus::Done;
        };
    });
}

}  // namespace Monetization::Runtime
