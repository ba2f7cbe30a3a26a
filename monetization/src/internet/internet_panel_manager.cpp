/*
 * Watches network reachability and shows or removes the no-internet panel to match. Tick checks
 * about once a second and acts on a change of status, while ShowIfNoInternetAvailable and the
 * retry button check at once; they all end in TogglePanel.
 */
#include "monetization/internet/internet_panel_manager.hpp"

#include "engine/platform/host.hpp"
#include "engine/world/world.hpp"

namespace Monetization::Runtime::Internet {

bool InternetPanelManager::InternetAvailable() {
    auto* w = engine::World::current();
    // Without a world the answer is the same as for an unreachable network.
    if (!w) return false;
    return w->host().networkReachability() != engine::NetworkReachability::NotReachable;
}

void InternetPanelManager::ShowIfNoInternetAvailable() {
    if (!InternetAvailable()) TogglePanel(false);
}

void InternetPanelManager::OnRetryButtonClicked() {
    if (InternetAvailable()) TogglePanel(true);
}

void InternetPanelManager::Tick() {
    auto* w = engine::World::current();
    if (!w) return;
    // Unscaled time, because the panel can set the time scale to 0 and the check must go on to
    // notice that the network is back.
    timer += w->time().unscaledDeltaTime;
    if (!(timer > 1.0f)) return;
    timer = 0;
    const bool now = InternetAvailable();
    if (now == status) return;
    status = now;
    TogglePanel(status);
}

}  // namespace Monetization::Runtime::Internet
