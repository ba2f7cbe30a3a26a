#pragma once
// The runtime's start-up: it runs by itself at launch; the facade can also ask for it.
namespace Monetization::Runtime::Sdk {

class MonetizationInitializeOnLoad {
public:
    MonetizationInitializeOnLoad() = delete;

    static constexpr const char* Version = "5.0.0-beta5";
    static constexpr const char* Release_Date = "July 31, 2025";

    // The start-up sequence.
    static void Initialize();
    // Pushes back the next app-open ad, then opens the privacy-policy page in the browser.
    static void VisitPrivacyPolicy();
};

}  // namespace Monetization::Runtime::Sdk
