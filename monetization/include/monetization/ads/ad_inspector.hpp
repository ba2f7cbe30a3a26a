#pragma once
// The ad inspector: an overlay for the developer listing each network (started or not), each
// unit (identifier, state, retries), the pacing timers, the banner order and the last revenue.
// The Inspect key (F9 in the window) or the scenario step {"do": "adInspector", "open": true}
// opens it; each opening records the same listing in the trace ("ad_inspector"). Closing it
// leaves the game as it was.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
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

    // One row of text on the overlay, in canvas units from its top-left corner (y down).
    struct Row {
        std::string text;
        float fontSize = 0;
        float x = 0, y = 0;  // the row's top-left corner
        float width = 0, height = 0;
    };
    // The lines laid out top to bottom: each wrapped at spaces to the overlay's width (a word
    // wider than a row is cut), its later rows indented, and the next line below its last row.
    // The overlay wraps its lines itself so that each row's height is known: the front ends'
    // text wrapping would grow a label past its row into the next.
    static std::vector<Row> Layout(const std::vector<std::string>& lines);
    // A text's width in canvas units at `fontSize`, by the advances of the front ends' font
    // (DejaVu Sans; a character outside its ASCII range counts as a full em).
    static float TextWidth(std::string_view text, float fontSize);

    void update() override;
    void setOpen(bool open);
    bool isOpen() const { return open_; }

private:
    void build();
    void refresh();
    engine::Text* row(size_t i);
    bool open_ = false;
    engine::GameObject* panel_ = nullptr;
    std::vector<engine::Text*> rows_;
};

}  // namespace Monetization::Runtime::Ads
