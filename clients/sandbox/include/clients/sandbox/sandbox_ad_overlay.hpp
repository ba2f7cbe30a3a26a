#pragma once
// The sandbox ads drawn as the user interface on top of the game, the way vendors' test ads look:
// a full-screen card (network, "Test Ad", format, countdown, reward, close, a click-through), banner
// strips at their positions and the MREC rectangle, placed on the whole screen by the ad layout
// (clients/ad_layout.hpp), so a banner goes into a letterbox bar that can hold it. While a
// full-screen ad is up its backdrop takes every touch, so nothing behind it can be pressed. The same objects exist
// headless, so screenshots show the ads and scripts can tap them.
#include <map>
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"

namespace engine {
class GameObject;
class Text;
class Button;
class Image;
}  // namespace engine

namespace clients::sandbox {

class SandboxHub;

class SandboxAdOverlay : public engine::Component {
public:
    // The overlay object of `hub`'s launch (made once; survives scene loads).
    static SandboxAdOverlay* Ensure(engine::World& world, std::weak_ptr<SandboxHub> hub);
    void update() override;
    // Brings the drawn objects in line with the ad screen now (also called by update).
    void sync();

private:
    struct Strip {
        engine::GameObject* root = nullptr;
        engine::Text* label = nullptr;
        engine::GameObject* collapse = nullptr;
    };
    void build();
    Strip& strip(const std::string& key);

    std::weak_ptr<SandboxHub> hub_;
    bool built_ = false;
    engine::GameObject* banners_ = nullptr;  // the banner canvas's root
    engine::GameObject* fullScreen_ = nullptr;
    engine::Image* card_ = nullptr;
    engine::Text* network_ = nullptr;
    engine::Text* format_ = nullptr;
    engine::Text* countdown_ = nullptr;
    engine::Text* reward_ = nullptr;
    engine::Text* closeLabel_ = nullptr;
    engine::Button* close_ = nullptr;
    std::map<std::string, Strip> strips_;
};

}  // namespace clients::sandbox
