#pragma once
// Every canvas's sortingOrder comes from this table: canvases draw and take touches in this order,
// lowest first. A canvas uses its band's value, or that value plus a small step inside the band
// (below the next band's value) to order canvases of one band among themselves.
//
// The rule the bands keep: nothing the runtime asks the player to answer (the privacy policy, the
// no-internet panel, the consent form) sits under an ad, so a prompt is always above banners, the
// MREC and full-screen ads; full-screen ads are above the game and the banners; the ad inspector,
// a developer tool, is above everything.
//
// Scenes and prefabs write the number; a test holds every canvas in assets/ to a value of a band.
#include <string>

namespace engine::canvas_order {

struct Band {
    const char* name;
    int order;
};

inline constexpr int kScene = 0;              // a scene's own interface: menus, map, level HUD
inline constexpr int kGamePanels = 100;       // the game's panels over the scene (rate us)
inline constexpr int kBanners = 1000;         // banner strips and the MREC
inline constexpr int kFullScreenAds = 2000;   // interstitial, rewarded and app-open ads
inline constexpr int kRuntimePrompts = 3000;  // privacy policy, no-internet panel, consent form
inline constexpr int kInspector = 4000;       // the ad inspector
// Toasts are no canvas: the front ends draw them after every canvas, as the system draws its own.
// How far above its band's value a canvas may sit.
inline constexpr int kBandSteps = 100;

inline constexpr Band kBands[] = {
    {"Scene", kScene},
    {"GamePanels", kGamePanels},
    {"Banners", kBanners},
    {"FullScreenAds", kFullScreenAds},
    {"RuntimePrompts", kRuntimePrompts},
    {"Inspector", kInspector},
};

// The band `order` belongs to (its value up to kBandSteps - 1 above the band's), or null.
const Band* bandOf(int order);
// "Name" or "Name+N" for an order of the table; "" for one outside it.
std::string name(int order);

}  // namespace engine::canvas_order
