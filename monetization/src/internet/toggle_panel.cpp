#include "monetization/internet/internet_panel_manager.hpp"

#include "monetization/logger/message.hpp"

namespace Monetization::Runtime::Internet {

void InternetPanelManager::TogglePanel(bool internetAvailable) {
    // The panel object and its settings record come with the no-internet panel itself.
    if (!internetAvailable)
        Logger::Message::LogWarning(Logger::Tag::AppCycle, "No-internet panel is not part of this build");
}

}  // namespace Monetization::Runtime::Internet
