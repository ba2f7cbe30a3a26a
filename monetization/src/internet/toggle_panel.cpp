/*
 * Creates and removes the no-internet panel and gives the panel its behaviour. TogglePanel builds
 * the object from a resource, hands it the configuration and connects its retry button back to
 * InternetPanelManager. While the panel lives it can freeze game time and pause audio, and its
 * destruction lifts both. One process-wide pointer tells which panel is shown, and both
 * TogglePanel and the panel's onDestroy clear it.
 */
#include <exception>
#include <optional>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/core/process.hpp"
#include "engine/platform/host.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/world.hpp"
#include "monetization/configurations/configuration_loader.hpp"
#include "monetization/internet/internet_panel_manager.hpp"
#include "monetization/logger/message.hpp"
#include "monetization/remote/remote_config_manager.hpp"
#include "monetization/utilities/mobile_toast.hpp"

namespace Monetization::Runtime::Internet {

namespace {

// Null while no panel is shown. It does not own the panel: the world does, so the pointer has to
// be cleared whenever the panel goes.
engine::ProcessStatic<InternetPanelObject*> g_panel{"InternetPanelManager.panelObject", nullptr};
engine::ProcessStatic<std::optional<Configurations::InternetPanelConfiguration>> g_configuration{
    "InternetPanelManager.configuration", std::nullopt};

}  // namespace

const Configurations::InternetPanelConfiguration& InternetPanelManager::configuration() {
    // Loaded on first use and then kept. A failed load stores a default configuration, so the load
    // is not tried again on the next call.
    if (!g_configuration.get()) {
        auto loaded = Configurations::LoadConfiguration<Configurations::InternetPanelConfiguration>();
        g_configuration = loaded ? std::optional(*loaded) : std::optional(Configurations::InternetPanelConfiguration{});
    }
    return *g_configuration.get();
}

InternetPanelObject* InternetPanelManager::panelObject() { return g_panel.get(); }

// True removes the panel and false shows it, so the argument is the state of the network and not
// of the panel.
void InternetPanelManager::TogglePanel(bool internetAvailable) {
    engine::World* w = engine::World::current();
    if (!w) return;
    if (internetAvailable) {
        if (InternetPanelObject* p = g_panel.get()) {
            // Cleared before the destroy, so code that runs during it already finds no panel, and
            // the check in onDestroy has nothing left to do.
            g_panel = nullptr;
            w->destroy(&p->gameObject());
        }
        return;
    }
    // Asked only on the way to showing. A panel that is already up can still be removed after the
    // remote flag has been turned off.
    if (!RemoteConfig::RemoteConfigManager::Configuration().ShowInternetPopup) {
        Logger::Message::LogWarning(Logger::Tag::AppCycle,
                                    "Failed to show internet panel because panel is disabled via remote config!");
        return;
    }
    // Repeated calls while offline keep the existing panel instead of stacking a second one on it.
    if (g_panel.get()) return;
    const auto& config = configuration();
    engine::GameObject* object = nullptr;
    try {
        object = engine::SceneLoader::instantiateResource(*w, config.PanelPath);
    } catch (const std::exception& e) {
        Logger::Message::LogError(Logger::Tag::AppCycle,
                                  std::string("No-internet panel could not be created : ") + e.what());
        return;
    }
    auto* panel = object ? object->getComponent<InternetPanelObject>() : nullptr;
    if (!panel) {
        Logger::Message::LogError(Logger::Tag::AppCycle, "No-internet panel resource has no InternetPanelObject");
        // The object was created even though it lacks the component, so it is destroyed here;
        // nothing else would keep track of it.
        if (object) w->destroy(object);
        return;
    }
    // PauseBackground reads the panel's own copy, so it must be filled in before start() runs.
    panel->configuration = config;
    g_panel = panel;
    panel->SubscribeOnRetryButtonClicked([] { InternetPanelManager::OnRetryButtonClicked(); });
    object->dontDestroyOnLoad();
}

// ---- the panel ------------------------------------------------------------------------------------

InternetPanelObject::RetryId InternetPanelObject::SubscribeOnRetryButtonClicked(std::function<void()> handler) {
    if (!handler) return 0;
    onRetryButtonClicked_.push_back(std::move(handler));
    // The id is the one-based position in the list: the first handler gets 1, the second 2, and 0
    // stands for an empty handler that was not added.
    return onRetryButtonClicked_.size();
}

void InternetPanelObject::start() { PauseBackground(true); }

void InternetPanelObject::onDestroy() {
    PauseBackground(false);
    // A panel destroyed by a scene change or an app end is no longer the one shown.
    if (g_panel.get() == this) g_panel = nullptr;
}

void InternetPanelObject::PanelRetryButton() {
    // Copied because a handler can destroy this panel: OnRetryButtonClicked calls
    // TogglePanel(true) once the network is back, and the walk must not depend on the member list
    // then.
    const auto handlers = onRetryButtonClicked_;
    for (const auto& h : handlers) h();
}

void InternetPanelObject::PauseBackground(bool value) {
    // Each effect has its own switch in the configuration. Resuming sets the time scale to exactly
    // 1.
    if (configuration.PauseTimeScale) world().time().timeScale = value ? 0.0f : 1.0f;
    if (configuration.MuteAudioListener) world().audio().setPaused(value);
}

void InternetPanelObject::ShowToast() {
    // The toast text exists in English only, so with any other system language the Wi-Fi picker
    // opens instead.
    if (world().host().systemLanguage() == "English")
        Utilities::MobileToast::Show("No Internet Connection!", false);
    else
        OpenWifiSettings();
}

// Starts Android's Wi-Fi picker through an intent on the current activity. If a step of the Java
// calls throws, the error is logged and the English toast is shown, whatever the language.
void InternetPanelObject::OpenWifiSettings() {
    try {
        engine::HostPlatform& host = world().host();
        const engine::JavaObject activity =
            host.javaClass(engine::HostPlatform::kPlayerClass).getStatic("currentActivity").asObject();
        const engine::JavaObject context = activity.call("getApplicationContext").asObject();
        const engine::JavaObject wifi =
            context.call("getSystemService", {engine::JavaValue(std::string("wifi"))}).asObject();
        (void)wifi;
        engine::JavaObject intent = host.newJavaObject("android.content.Intent");
        intent.call("setAction",
                    {host.javaClass("android.net.wifi.WifiManager").getStatic("ACTION_PICK_WIFI_NETWORK")});
        activity.call("startActivity", {engine::JavaValue(intent)});
    } catch (const std::exception& e) {
        engine::logError(std::string("OpenWifiSettings: ") + e.what());
        Utilities::MobileToast::Show("No Internet Connection!", false);
    }
}

}  // namespace Monetization::Runtime::Internet
