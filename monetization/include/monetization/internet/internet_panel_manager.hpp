#pragma once
// Device connectivity and the no-internet panel. In UpdateLoop mode the runtime ticks a manager
// that tests connectivity about once a second of real time and shows or removes the panel on a
// change; in ViaCode mode the game asks (ShowIfNoInternetAvailable) and the panel's retry
// button removes it once the device is online again.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/component.hpp"
#include "monetization/configurations/internet_panel_configuration.hpp"
#include "monetization/utilities/i_tickable.hpp"

namespace Monetization::Runtime::Internet {

class InternetPanelObject;

class InternetPanelManager : public Utilities::ITickable {
public:
    // True unless the device reports no reachability (carrier data and local network both count).
    static bool InternetAvailable();
    // Offline: TogglePanel(false).
    static void ShowIfNoInternetAvailable();
    // Shows (offline, when the remote switch allows it and none is shown) or removes the panel.
    static void TogglePanel(bool internetAvailable);
    // The panel's retry: removes the panel once the device is online; offline it stays.
    static void OnRetryButtonClicked();
    // The panel shown now, or null.
    static InternetPanelObject* panelObject();
    // Loaded on first need and kept for the run.
    static const Configurations::InternetPanelConfiguration& configuration();

    void Tick() override;

    float timer = 2;  // above 1, so the first tick tests at once
    bool status = true;
};

class InternetPanelObject : public engine::Component {
public:
    using RetryId = uint64_t;
    RetryId SubscribeOnRetryButtonClicked(std::function<void()> handler);

    void start() override;
    void onDestroy() override;

    // Bound to the panel's buttons.
    void PanelRetryButton();
    void ShowToast();
    void OpenWifiSettings();

    void PauseBackground(bool value);

    Configurations::InternetPanelConfiguration configuration;

private:
    std::vector<std::function<void()>> onRetryButtonClicked_;
};

}  // namespace Monetization::Runtime::Internet
