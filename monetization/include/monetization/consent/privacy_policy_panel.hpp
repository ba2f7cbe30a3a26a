#pragma once
// The privacy-policy acceptance: the stored flag and the callbacks waiting for it. A handler
// subscribed after acceptance (this run or an earlier one) runs at once and is not kept.
#include <cstdint>
#include <functional>

namespace Monetization::Runtime::Consent {

class PrivacyPolicyPanel {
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
};

}  // namespace Monetization::Runtime::Consent
