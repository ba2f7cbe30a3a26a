#pragma once
// What the layout tests of the levels share: rectangles in world and canvas units, what the player
// can press and where a press takes it, the buttons' rectangles, and the build's scenes.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/components/click_action.hpp"
#include "game/components/drag_control.hpp"
#include "game/components/event_check.hpp"
#include "game/components/items.hpp"
#include "game/components/tool_check.hpp"
#include "game/levels/Vegetable/hint_press.hpp"
#include "level_run.hpp"

namespace screen_areas {

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return !(x1 > x0) || !(y1 > y0); }
    // Interiors meet: a tool resting right on an edge is clear of it.
    bool overlaps(const Box& o) const {
        return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    Box joined(const Box& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    Box intersected(const Box& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    float area() const { return empty() ? 0 : (x1 - x0) * (y1 - y0); }
    engine::Vec2 centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "x " << b.x0 << ".." << b.x1 << ", y " << b.y0 << ".." << b.y1;
}

inline Box fromBounds(engine::Vec2 lo, engine::Vec2 hi) { return {lo.x, lo.y, hi.x, hi.y}; }

// ---- what can be pressed ------------------------------------------------------------------------------

// Objects the player presses in the world: a tool, a sorting item, a tap target.
inline bool pressable(const engine::GameObject& o) {
    return o.getComponent<DragControl>() || o.getComponent<Items>() || o.getComponent<ToolCheck>() ||
           o.getComponent<ClickAction>() || o.getComponent<EventCheck>() || o.getComponent<HintPress>();
}

// Pressable now: active, with its own collider on (a press lands on the object it hits), and for
// a tool with its drag on.
inline bool pressableNow(const engine::GameObject& o) {
    if (!o.activeInHierarchy() || !pressable(o)) return false;
    if (auto* d = o.getComponent<DragControl>(); d && !d->enabled()) return false;
    for (auto* c : o.getComponents<engine::BoxCollider>())
        if (c->enabled()) return true;
    return false;
}

// The picture's bounds in the world; empty when it has none.
inline Box pictureBox(const engine::GameObject& o) {
    Box b;
    if (auto* sp = o.getComponent<engine::SpriteRenderer>()) {
        engine::Vec2 c[4];
        sp->worldCorners(c);
        for (const auto& p : c) b = b.joined({p.x, p.y, p.x + 1e-4f, p.y + 1e-4f});
    }
    return b;
}

// Where a press takes the object: its own colliders, or its picture when it has none.
inline Box grabBox(const engine::GameObject& o) {
    Box b;
    for (auto* c : o.getComponents<engine::BoxCollider>()) {
        engine::Vec2 lo, hi;
        c->worldBox().bounds(lo, hi);
        b = b.joined(fromBounds(lo, hi));
    }
    return b.empty() ? pictureBox(o) : b;
}

// ---- the user interface ----------------------------------------------------------------------------

inline Box canvasBox(const engine::RectTransform& rt) {
    const engine::Rect r = rt.canvasRect();
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

// The pictures and captions below a button (not those of a button inside it): a caption under
// an icon is read, and tapped, as part of the button.
inline Box partsBelow(const engine::GameObject& o) {
    Box b;
    for (const engine::GameObject* c : o.transform().children()) {
        if (!c->activeSelf() || c->getComponent<engine::Button>()) continue;
        const bool drawn = c->getComponent<engine::Image>() || c->getComponent<engine::Text>();
        if (auto* rt = c->getComponent<engine::RectTransform>(); rt && drawn) b = b.joined(canvasBox(*rt));
        b = b.joined(partsBelow(*c));
    }
    return b;
}

// A button (or a label) with everything drawn below it, in canvas units.
inline Box buttonBox(const engine::GameObject& o) {
    const auto* rt = o.getComponent<engine::RectTransform>();
    return (rt ? canvasBox(*rt) : Box{}).joined(partsBelow(o));
}

// The rectangles a button (or a label) covers: its own and those of the pictures and captions
// drawn on it (a badge may stand out over its edge), in canvas units.
inline std::vector<Box> drawnParts(const engine::GameObject& o) {
    std::vector<Box> parts;
    if (const auto* rt = o.getComponent<engine::RectTransform>()) parts.push_back(canvasBox(*rt));
    for (const engine::GameObject* c : o.transform().children()) {
        if (!c->activeSelf() || c->getComponent<engine::Button>()) continue;
        const bool drawn = c->getComponent<engine::Image>() || c->getComponent<engine::Text>();
        if (drawn)
            for (const Box& b : drawnParts(*c)) parts.push_back(b);
    }
    return parts;
}

// A canvas rectangle in world units of the running scene's camera, on its screen.
inline Box canvasToWorld(engine::World& w, const Box& canvas) {
    const engine::Camera& cam = w.camera();
    const engine::Vec2 screen = cam.screenSize();
    const engine::Vec3 a = cam.screenToWorld(w.ui().canvasToScreen({canvas.x0, canvas.y0}, screen), 0);
    const engine::Vec3 b = cam.screenToWorld(w.ui().canvasToScreen({canvas.x1, canvas.y1}, screen), 0);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// ---- the build ---------------------------------------------------------------------------------------

// The build's scenes a player meets: all but the engine's worked example, which no menu opens.
inline std::vector<std::string> playerScenes() {
    std::vector<std::string> scenes;
    for (const std::string& s : level_test::shippedBuild())
        if (s != "Sample") scenes.push_back(s);
    return scenes;
}

inline std::vector<std::string> levelScenes() { return level_test::shippedLevels(); }

inline std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& e : v) s += "\n  " + e;
    return s;
}

}  // namespace screen_areas
