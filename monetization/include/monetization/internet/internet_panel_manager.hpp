#pragma once
// Device connectivity and the no-internet panel.
namespace Monetization::Runtime::Internet {

class InternetPanelManager {
public:
    InternetPanelManager() = delete;

    // True unless the device reports no reachability (carrier data and local network both count).
    static bool InternetAvailable();
    // Offline: TogglePanel(false).
    static void ShowIfNoInternetAvailable();
    // Shows (offline, when the remote switch allows it and none is shown) or removes the panel.
    static void TogglePanel(bool internetAvailable);
};

}  // namespace Monetization::Runtime::Internet
