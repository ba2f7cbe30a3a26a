#pragma once
// The privacy-policy panel and its acceptance: the stored flag and the callbacks waiting for it. A
// handler subscribed after acceptance (this run or an earlier one) runs at once and is not kept.
// The bootstrap creates the panel object (resource "Prefabs/PrivacyPolicyPanel") on a first launch;
// its accept button calls Accept(), its link VisitLink().
#include <cstdint>
#include <functional>

#include "engine/core/component.hpp"

namespace engine {
class Canvas;
}

namespace Monetization::Runtime::Consent {

class PrivacyPolicyPanel : public engine::Component {
public:
    using CallbackId = uint64_t;

    // OnPolicyAcceptedEvent: subscribe answers 0 when the handler ran at once.
    static CallbackId SubscribeOnPolicyAccepted(std::function<void()> handler);
    static void UnsubscribeOnPolicyAccepted(CallbackId id);

    // The stored acceptance ("QMPrefs_PrivacyPolicy").
    static bool PolicyAccepted();
    // Stores the acceptance, then calls the waiting callbacks in subscription order (the list is
    // kept).
    static void AcceptPolicy();

    // Creates the hidden log switch ("MonetizationDebugger").
    void start() override;
    // The waiting callbacks go with the panel.
    void onDestroy() override;

    // The accept button: AcceptPolicy(), then hides the panel's canvas.
    void Accept();
    // The link: pushes back the next app-open ad and opens the policy page.
    void VisitLink();

    engine::Canvas* m_Canvas = nullptr;
};

}  // namespace Monetization::Runtime::Consent
