/*
 * Drives the per-frame work of the monetization layer and passes application pause and focus
 * changes on to it. The list of tickables is built once in start, and update then runs it in that
 * order. Focus handlers live in a process-wide list that is not edited in place: subscribing and
 * unsubscribing swap in a changed copy under the mutex, while dispatch takes the current pointer
 * and runs outside the lock. Destroying the component also disposes of the remote config front.
 */
#include "monetization/sdk/monetization_behaviour.hpp"

#include <memory>
#include <mutex>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/process.hpp"
#include "monetization/ads/ads_manager.hpp"
#include "monetization/internet/internet_panel_manager.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/utilities/delayed_action_manager.hpp"
#include "monetization/utilities/thread_dispatcher.hpp"

namespace Monetization::Runtime::Sdk {

namespace {

using FocusList = std::vector<std::pair<MonetizationBehaviour::FocusId, std::function<void(bool)>>>;
struct FocusEvent {
    std::mutex mutex;  // guards only the list swap
    std::shared_ptr<const FocusList> list = std::make_shared<const FocusList>();
    MonetizationBehaviour::FocusId next = 1;
};
FocusEvent& focusEvent() {
    static FocusEvent e;
    return e;
}
const bool kResetRegistered = [] {
    engine::ProcessRegistry::registerReset("MonetizationBehaviour.OnAppFocus", [] {
        std::lock_guard lock(focusEvent().mutex);
        // The id counter is left running, so an id handed out before the reset cannot match a
        // later subscriber.
        focusEvent().list = std::make_shared<const FocusList>();
    });
    return true;
}();

}  // namespace

MonetizationBehaviour::FocusId MonetizationBehaviour::SubscribeOnAppFocus(std::function<void(bool)> handler) {
    // Ids start at 1, so 0 marks a refused empty handler, and unsubscribing 0 removes nobody.
    if (!handler) return 0;
    auto& e = focusEvent();
    std::lock_guard lock(e.mutex);
    auto next = std::make_shared<FocusList>(*e.list);
    const FocusId id = e.next++;
    next->emplace_back(id, std::move(handler));
    e.list = std::move(next);
    return id;
}

void MonetizationBehaviour::UnsubscribeOnAppFocus(FocusId id) {
    auto& e = focusEvent();
    std::lock_guard lock(e.mutex);
    auto next = std::make_shared<FocusList>(*e.list);
    std::erase_if(*next, [id](const auto& p) { return p.first == id; });
    e.list = std::move(next);
}

void MonetizationBehaviour::start() {
    tickables.push_back(&Utilities::ThreadDispatcher::GetTickable());
    tickables.push_back(&Utilities::DelayedActionManager::GetTickable());
    using Visibility = Configurations::InternetPanelConfiguration::PanelVisibility;
    // Visibility is tested first, so in other modes this condition neither creates nor reads the
    // remote record.
    if (Internet::InternetPanelManager::configuration().Visibility == Visibility::UpdateLoop &&
        RemoteConfig::RemoteConfigManager::Configuration().ShowInternetPopup) {
        internetWatcher_ = std::make_unique<Internet::InternetPanelManager>();
        tickables.push_back(internetWatcher_.get());
    }
    tickablesCount = tickables.size();
    gameObject().dontDestroyOnLoad();
}

void MonetizationBehaviour::update() {
    for (size_t i = 0; i < tickablesCount && i < tickables.size(); ++i) tickables[i]->Tick();
}

void MonetizationBehaviour::onApplicationPause(bool paused) {
    Logger::Message::Log(Logger::Tag::AppCycle, std::string("OnApplicationPause : ") + (paused ? "True" : "False"));
    // Unpausing means the app is back in the foreground, which is the moment an app-open ad is
    // asked for.
    if (!paused) Ads::AdsManager::ShowAppOpen();
}

void MonetizationBehaviour::onApplicationFocus(bool focused) {
    Logger::Message::Log(Logger::Tag::AppCycle, std::string("OnApplicationFocus : ") + (focused ? "True" : "False"));
    std::shared_ptr<const FocusList> list;
    {
        std::lock_guard lock(focusEvent().mutex);
        list = focusEvent().list;
    }
    // Without the mutex held, a handler may itself subscribe or unsubscribe. Such a change shows
    // at the next focus event: a handler removed during this loop is still called if its turn has
    // not come.
    for (const auto& [id, handler] : *list) handler(focused);
}

void MonetizationBehaviour::onDestroy() { RemoteConfig::RemoteConfigManager::Dispose(); }

}  // namespace Monetization::Runtime::Sdk
