#pragma once
// The ad inspector: an overlay for the developer listing each network (started or not), each
// unit (identifier, state, retries), the pacing timers, the banner order and the last revenue.
// The Inspect key (F9 in the window) or the scenario step {"do": "adInspector", "open": true}
// opens it; each opening records the same listing in the trace ("ad_inspector"). Closing it
// leaves the game as it was.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace Monetization::Runtime::Ads {

class AdInspector : public engine::Component {
public:
    // The inspector of the running app instance (made once; survives scene loads).
    static AdInspector* Ensure(engine::World& world);
    // What the overlay lists, as data.
    static nlohmann::json Snapshot();
    // The listing as the overlay's lines.
    static std::vector<std::string> Lines(const nlohmann::json& snapshot);

    void update() override;
    void setOpen(bool open);
    bool isOpen() const { return open_; }

private:
    void build();
    void refresh();
    bool open_ = false;
    engine::GameObject* panel_ = nullptr;
    std::vector<engine::Text*> lines_;
};

}  // namespace Monetization::Runtime::Ads
