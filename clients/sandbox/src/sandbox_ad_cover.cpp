// The sandbox's ads as a cover of the scenario runner: a run whose player takes ads away
// (ScenarioOptions::dismissCovers) waits while a full-screen ad is up and taps its close button,
// and collapses an expanded collapsible banner (it covers the lower part of the game) with its
// collapse button, the way a player does, through the overlay's own buttons.
#include "clients/sandbox/sandbox.hpp"
#include "engine/core/object.hpp"
#include "engine/input/ui.hpp"
#include "engine/scenario/scenario.hpp"

namespace clients::sandbox {

namespace {

// The hub drawing on `w`, if it is the bound one.
std::shared_ptr<SandboxHub> hubOf(engine::World& w) {
    auto hub = SandboxHub::Current();
    return hub && &hub->world() == &w ? hub : nullptr;
}

}  // namespace

void RegisterAdCover() {
    engine::ScenarioCover cover;
    cover.up = [](engine::World& w) -> std::string {
        auto hub = hubOf(w);
        if (!hub) return {};
        if (auto up = hub->adScreen().fullScreen()) return "a full-screen " + up->format + " ad (" + up->vendor + ")";
        for (const auto& b : hub->adScreen().banners())
            if (b.visible && b.loaded && b.expanded) return "an expanded collapsible banner (" + b.vendor + ")";
        return {};
    };
    cover.dismissButton = [](engine::World& w) -> engine::GameObject* {
        auto hub = hubOf(w);
        if (!hub) return nullptr;
        auto up = hub->adScreen().fullScreen();
        if (!up) {
            // The expanded banner's collapse button, once the overlay shows it.
            for (engine::GameObject* o : w.objects())
                if (o && o->id() == "SandboxAds/collapse" && o->activeInHierarchy()) return o;
            return nullptr;
        }
        // A player who asked for a rewarded ad watches it to its reward; the others are closed
        // as soon as their close button takes a tap.
        if (up->format == "Rewarded" && !up->rewardEarned) return nullptr;
        engine::GameObject* close = w.findById("SandboxAds/close");
        if (!close || !close->activeInHierarchy()) return nullptr;
        auto* button = close->getComponent<engine::Button>();
        return button && button->interactable ? close : nullptr;
    };
    // The script's own ad steps act on the ad themselves.
    cover.ownSteps = {"closeAd", "clickAd", "collapseBanner", "expectAd"};
    engine::ScenarioRunner::setCover("sandboxAds", std::move(cover));
}

}  // namespace clients::sandbox
