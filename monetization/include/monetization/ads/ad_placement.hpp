#pragma once
// Where this app's banner strip and MREC lie on the screen of a world: the ad layout
// (clients/ad_layout.hpp) applied to the world's screen and the configured banner position.
#include <string>
#include <vector>

#include "clients/ad_layout.hpp"

namespace engine {
class World;
}

namespace Monetization::Runtime::Ads::Placement {

using clients::ad_layout::AdRect;

// The world's whole screen in canvas units (its camera's screen, the picture in its middle).
AdRect Screen(engine::World& world);
// The configured banner position's name ("Bottom" when the configuration cannot be read).
std::string BannerPositionName();
// The collapsed banner strip on the world's screen at the configured position.
AdRect BannerStrip(engine::World& world);
// The buttons the player can press now: interactable, on an active canvas below the ad bands, and
// the top-most thing at their centre.
std::vector<AdRect> PressableButtons(engine::World& world);
// Where the MREC goes on the world's screen now: clear of the banner strip and of the buttons
// the player can press.
AdRect MRec(engine::World& world);

}  // namespace Monetization::Runtime::Ads::Placement
