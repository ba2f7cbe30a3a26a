/*
 * Works out where ads go on the screen, as rectangles computed by the shared layout functions from
 * the camera's screen size. The banner strip follows the position set in the ad units
 * configuration. The MRec rectangle depends on the screen, that strip and the buttons the player
 * can press at the moment of the call, so its result can change as the interface does.
 */
#include "monetization/ads/ad_placement.hpp"

#include <iterator>

#include "engine/core/object.hpp"
#include "engine/input/canvas_order.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"
#include "monetization/ads/banner_position.hpp"
#include "monetization/configurations/ad_units_configuration.hpp"
#include "monetization/configurations/configuration_loader.hpp"
#include "monetization/configurations/monetization_configurations_path.hpp"

namespace Monetization::Runtime::Ads::Placement {

namespace layout = clients::ad_layout;

AdRect Screen(engine::World& world) {
    const engine::Vec2 size = world.camera().screenSize();
    return layout::screenBounds(size.x, size.y);
}

std::string BannerPositionName() {
    using Configurations::AdUnitsConfiguration;
    auto config = Configurations::LoadConfiguration<AdUnitsConfiguration>(MonetizationConfigurationsPath::AdUnits);
    if (!config) return "Bottom";
    const auto& names = engine::EnumNames<BannerPosition>::names;
    // The unsigned cast turns a negative value into a huge index, so the single bound check below
    // rejects values off either end and falls back to Bottom.
    const auto i = static_cast<size_t>(config->BannerSettings.BannerPosition);
    return i < std::size(names) ? names[i] : "Bottom";
}

AdRect BannerStrip(engine::World& world) { return layout::bannerStrip(BannerPositionName(), Screen(world)); }

std::vector<AdRect> PressableButtons(engine::World& world) {
    std::vector<AdRect> out;
    for (engine::GameObject* o : world.objects()) {
        if (!o || !o->activeInHierarchy()) continue;
        auto* button = o->getComponent<engine::Button>();
        auto* rt = o->getComponent<engine::RectTransform>();
        if (!button || !rt || !button->isActiveAndEnabled() || !button->interactable) continue;
        const engine::Canvas* canvas = o->getComponentInParent<engine::Canvas>();
        // Buttons without a canvas, or on one sorted at kBanners or higher, are left out of the
        // layout.
        if (!canvas || canvas->sortingOrder >= engine::canvas_order::kBanners) continue;
        const engine::Rect r = rt->canvasRect();
        // A button behind a panel is not one the player can reach.
        if (engine::UiSystem::buttonFor(world.ui().raycast(r.center())) != button) continue;
        out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

AdRect MRec(engine::World& world) {
    return layout::mrecRect(Screen(world), BannerStrip(world), PressableButtons(world));
}

}  // namespace Monetization::Runtime::Ads::Placement
