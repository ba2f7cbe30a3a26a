/*
 * Holds back work until the user accepts the privacy policy, then runs it. The callbacks sit in
 * one list for the process rather than in a panel, so code can subscribe without having a panel at
 * hand. Accept goes through AcceptPolicy, which stores the acceptance and runs the list, and then
 * hides the canvas. Destroying a panel empties the list, whatever it still holds.
 */
#include "monetization/consent/privacy_policy_panel.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/process.hpp"
#include "engine/input/ui.hpp"
#include "engine/platform/store.hpp"
#include "engine/world/world.hpp"
#include "monetization/configurations/monetization_preferences.hpp"
#include "monetization/sdk/monetization_initialize_on_load.hpp"
#include "monetization/utilities/monetization_debugger.hpp"

namespace Monetization::Runtime::Consent {

namespace {

struct Waiting {
    std::vector<std::pair<PrivacyPolicyPanel::CallbackId, std::function<void()>>> callbacks;
    // Ids start at 1, which leaves 0 free to tell a subscriber that nothing was queued.
    PrivacyPolicyPanel::CallbackId nextId = 1;
};

Waiting& waiting() {
    static Waiting w;
    return w;
}

const bool kResetRegistered = [] {
    // The whole struct is replaced, so nextId goes back to 1 as well and ids handed out before a
    // reset must not be used after it.
    engine::ProcessRegistry::registerReset("PrivacyPolicyPanel.callbacks", [] { waiting() = Waiting{}; });
    return true;
}();

}  // namespace

bool PrivacyPolicyPanel::PolicyAccepted() {
    return engine::World::current() && Configurations::MonetizationPreferences::PrivacyPolicy.Get();
}

PrivacyPolicyPanel::CallbackId PrivacyPolicyPanel::SubscribeOnPolicyAccepted(std::function<void()> handler) {
    if (!handler) return 0;
    // With the policy already accepted there is nothing to wait for: the handler runs inside this
    // call and 0 is returned, so there is nothing to unsubscribe.
    if (PolicyAccepted()) {
        handler();
        return 0;
    }
    auto& w = waiting();
    const CallbackId id = w.nextId++;
    w.callbacks.emplace_back(id, std::move(handler));
    return id;
}

void PrivacyPolicyPanel::UnsubscribeOnPolicyAccepted(CallbackId id) {
    auto& cbs = waiting().callbacks;
    for (auto it = cbs.begin(); it != cbs.end(); ++it)
        if (it->first == id) {
            cbs.erase(it);
            return;
        }
}

void PrivacyPolicyPanel::AcceptPolicy() {
    // Stored before the callbacks run, so a callback that asks PolicyAccepted gets the new value.
    // Without a world nothing is stored, but the callbacks still run.
    if (engine::World::current()) Configurations::MonetizationPreferences::PrivacyPolicy.Set(true);
    // A copy, so a callback that subscribes or unsubscribes does not disturb the walk.
    const auto callbacks = waiting().callbacks;
    for (const auto& cb : callbacks) cb.second();
}

void PrivacyPolicyPanel::start() {
    world().createObject("MonetizationDebugger")->addComponent<Utilities::MonetizationDebugger>();
}

void PrivacyPolicyPanel::onDestroy() { waiting().callbacks.clear(); }

void PrivacyPolicyPanel::Accept() {
    AcceptPolicy();
    if (m_Canvas) m_Canvas->setEnabled(false);
}

void PrivacyPolicyPanel::VisitLink() { Sdk::MonetizationInitializeOnLoad::VisitPrivacyPolicy(); }

}  // namespace Monetization::Runtime::Consent
