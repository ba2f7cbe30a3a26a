#pragma once
// The runtime's start-up. Once RegisterBootstrap() has been called (the app does), every launch
// counts itself and activates AppMetrica before its first scene loads, and after that scene has
// loaded runs Initialize when SDKConfiguration.AutoInitialize is on. The facade can also ask for
// Initialize.
namespace Monetization::Runtime::Sdk {

class MonetizationInitializeOnLoad {
public:
    MonetizationInitializeOnLoad() = delete;

    static constexpr const char* Version = "5.0.0-beta5";
    static constexpr const char* Release_Date = "July 31, 2025";

    // Adds Activate and OnGameInitialized to the process hooks around the first scene load.
    static void RegisterBootstrap();

    // Before the first scene: counts the launch ("Session Count : n"), activates AppMetrica and
    // routes unhandled errors to it.
    static void Activate();
    // After the first scene has loaded: Initialize when the SDK configuration asks for it.
    static void OnGameInitialized();
    // The start-up sequence: "MonetizationObject" with its behaviour, the screen kept awake, the
    // remote defaults with the settings report, then the privacy policy (shown, or accepted in
    // an earlier run).
    static void Initialize();
    // Pushes back the next app-open ad, then opens the privacy-policy page in the browser.
    static void VisitPrivacyPolicy();

    static void SetDefaultRemoteValues();
    static void LoadPrivacyPolicyPanel();
    // After acceptance: waits (polling once a second, on real time) until the device is online,
    // then starts analytics, ads one second and consent two seconds later (real time).
    static void OnAccepted();
    static void InitAds();
    static void GatherConsent();
};

}  // namespace Monetization::Runtime::Sdk
