#include "monetization/internet/internet_panel_manager.hpp"

#include "engine/platform/host.hpp"
#include "engine/core/world.hpp"

namespace Monetization::Runtime::Internet {

bool InternetPanelManager::InternetAvailable() {
    auto* w = engine::World::current();
    if (!w) return false;
    return w->host().networkReachability() != engine::NetworkReachability::NotReachable;
}

void InternetPanelManager::ShowIfNoInternetAvailable() {
    if (!InternetAvailable()) TogglePanel(false);
}

}  // namespace Monetization::Runtime::Internet
