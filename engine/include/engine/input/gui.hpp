#pragma once
// Immediate-mode on-screen controls, drawn and hit-tested in screen pixels during the interface
// pass (after the frame's logic, before rendering). A component overrides onGui() and calls
//   if (worldCore().service<Gui>().button({x, y, w, h}, "Label")) { ... }
// A button answers true on the frame the pointer is released over it after being pressed over
// it. Controls take no part in pointer routing: a press may reach a collider as well.
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

class WorldCore;
class Component;

struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;  // top-left corner and size, screen pixels (y down)
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

struct GuiItem {
    ScreenRect rect;
    std::string label;
    Color color;
};

class Gui {
public:
    explicit Gui(WorldCore& world) : world_(world) {}

    // The drawing colour for the next controls (alpha 0 draws nothing but still reacts).
    void setColor(Color c) { color_ = c; }
    bool button(ScreenRect rect, const std::string& label);

    // The controls of the last interface pass, for backends to draw.
    const std::vector<GuiItem>& items() const { return items_; }

    // Runs onGui on every active, enabled component that overrides it, in creation order
    // (World::step, before rendering).
    void pass();

    // ---- internal, for World ------------------------------------------------------------------
    // Every component is listed when attached and dropped when destroyed, or once its onGui
    // turns out to be the base one: the pass then visits only what draws.
    void componentAttached(Component& c);
    void componentDestroyed(Component& c);

private:
    WorldCore& world_;
    Color color_{};
    std::vector<GuiItem> items_;
    int controlIndex_ = 0;
    int pressedControl_ = -1;         // the control that holds the current press
    std::vector<Component*> listed_;  // in creation order; null where one left
    bool holes_ = false;
};

}  // namespace engine
