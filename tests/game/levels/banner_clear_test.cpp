// What the player must touch never lies where a banner can be: on a 9:16 screen (540x960, the
// one that leaves no bar for the banner) every tool, item and tap target of every scene in the
// build rests clear of the banner strip, and so does every button with its caption. The scenes
// are checked as they load (tools waiting off screen or hidden included) and, for the levels,
// all through their walkthroughs: whatever can be pressed and lies still for half a second is
// clear of the strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render.hpp"
#include "game/components/click_action.hpp"
#include "game/components/drag_control.hpp"
#include "game/components/event_check.hpp"
#include "game/components/items.hpp"
#include "game/components/tool_check.hpp"
#include "game/flow/drag_scroll.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Vegetable/hint_press.hpp"
#include "level_run.hpp"

using level_test::LevelRun;

namespace {

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return !(x1 > x0) || !(y1 > y0); }
    // Interiors meet: a tool resting right on the strip's edge is clear of it.
    bool overlaps(const Box& o) const {
        return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    Box joined(const Box& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "x " << b.x0 << ".." << b.x1 << ", y " << b.y0 << ".." << b.y1;
}

// The banner strip on a 540x960 screen: the bottom 150 of the canvas's 1920 units, 1.25 world
// units of the camera's 16.
Box bannerCanvas() { return {0, 0, engine::Canvas::kReferenceWidth, 150}; }
Box bannerWorld(const engine::Camera& cam) {
    const float h = cam.orthographicSize * 2 * bannerCanvas().y1 / engine::Canvas::kReferenceHeight;
    const float bottom = cam.position.y - cam.orthographicSize;
    return {cam.position.x - cam.halfWidth(), bottom, cam.position.x + cam.halfWidth(), bottom + h};
}

// ---- what can be pressed ------------------------------------------------------------------------------

// Objects the player presses in the world: a tool, a sorting item, a tap target.
bool pressable(const engine::GameObject& o) {
    return o.getComponent<DragControl>() || o.getComponent<Items>() || o.getComponent<ToolCheck>() ||
           o.getComponent<ClickAction>() || o.getComponent<EventCheck>() || o.getComponent<HintPress>();
}

// Pressable now: active, with its own collider on (a press lands on the object it hits), and for
// a tool with its drag on.
bool pressableNow(const engine::GameObject& o) {
    if (!o.activeInHierarchy() || !pressable(o)) return false;
    if (auto* d = o.getComponent<DragControl>(); d && !d->enabled()) return false;
    for (auto* c : o.getComponents<engine::BoxCollider>())
        if (c->enabled()) return true;
    return false;
}

// Where a press takes the object: its own colliders, or its picture when it has none.
Box grabBox(const engine::GameObject& o) {
    Box b;
    for (auto* c : o.getComponents<engine::BoxCollider>()) {
        engine::Vec2 lo, hi;
        c->worldBox().bounds(lo, hi);
        b = b.joined({lo.x, lo.y, hi.x, hi.y});
    }
    if (!b.empty()) return b;
    if (auto* sp = o.getComponent<engine::SpriteRenderer>()) {
        engine::Vec2 c[4];
        sp->worldCorners(c);
        for (const auto& p : c) b = b.joined({p.x, p.y, p.x + 1e-4f, p.y + 1e-4f});
    }
    return b;
}

Box canvasBox(const engine::RectTransform& rt) {
    const engine::Rect r = rt.canvasRect();
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

// The pictures and captions below a button (not those of a button inside it): a caption under
// an icon is read, and tapped, as part of the button.
Box partsBelow(const engine::GameObject& o) {
    Box b;
    for (const engine::GameObject* c : o.transform().children()) {
        if (!c->activeSelf() || c->getComponent<engine::Button>()) continue;
        const bool drawn = c->getComponent<engine::Image>() || c->getComponent<engine::Text>();
        if (auto* rt = c->getComponent<engine::RectTransform>(); rt && drawn) b = b.joined(canvasBox(*rt));
        b = b.joined(partsBelow(*c));
    }
    return b;
}

Box buttonBox(const engine::GameObject& o) {
    const auto* rt = o.getComponent<engine::RectTransform>();
    return (rt ? canvasBox(*rt) : Box{}).joined(partsBelow(o));
}

const DragScroll* scrollAbove(const engine::GameObject& o) {
    for (const engine::Transform* p = o.transform().parent(); p; p = p->parent())
        if (auto* s = p->gameObject().getComponent<DragScroll>()) return s;
    return nullptr;
}

// A button on a scrolled list may start below the screen; it is clear when some scroll
// position shows it whole between the banner and the top of the list.
bool reachableAboveBanner(const DragScroll& scroll, const Box& b) {
    const auto* viewport = scroll.gameObject().getComponent<engine::RectTransform>();
    const float top = canvasBox(*viewport).y1;
    const float from = std::max(0.0f, bannerCanvas().y1 - b.y0);
    const float to = std::min(scroll.maxScroll(), top - b.y1);
    return from <= to;
}

// Everything in the scene that a player must be able to press and that the banner covers.
std::vector<std::string> coveredAsLoaded(engine::World& w) {
    std::vector<std::string> found;
    const Box strip = bannerWorld(w.camera());
    for (engine::GameObject* o : w.objects()) {
        if (o->id().empty()) continue;  // made by code, not a scene's layout (the ads' own overlay)
        if (pressable(*o)) {
            const Box b = grabBox(*o);
            if (b.overlaps(strip)) {
                std::ostringstream s;
                s << o->id() << " (" << b << ")";
                found.push_back(s.str());
            }
        }
        if (o->getComponent<engine::Button>() && o->getComponent<engine::RectTransform>()) {
            const Box b = buttonBox(*o);
            if (!b.overlaps(bannerCanvas())) continue;
            if (const DragScroll* scroll = scrollAbove(*o); scroll && reachableAboveBanner(*scroll, b)) continue;
            std::ostringstream s;
            s << o->id() << " (canvas " << b << ")";
            found.push_back(s.str());
        }
    }
    return found;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& e : v) s += "\n  " + e;
    return s;
}

// The build's scenes a player meets: all but the engine's worked example, which no menu opens.
std::vector<std::string> playerScenes() {
    std::vector<std::string> scenes;
    for (const std::string& s : level_test::shippedBuild())
        if (s != "Sample") scenes.push_back(s);
    return scenes;
}

std::vector<std::string> levelScenes() {
    std::vector<std::string> levels;
    for (const std::string& s : playerScenes())
        if (s != "Splash" && s != "MainMenu" && s != "Selection") levels.push_back(s);
    return levels;
}

// ---- as loaded ----------------------------------------------------------------------------------------

class BannerClearAsLoaded : public ::testing::TestWithParam<std::string> {};

TEST_P(BannerClearAsLoaded, NothingToPressLiesUnderTheBanner) {
    LevelRun run(GetParam(), level_test::shippedBuild());
    const std::vector<std::string> covered = coveredAsLoaded(run.world());
    EXPECT_TRUE(covered.empty()) << GetParam() << ": under the banner:" << joined(covered);
}

INSTANTIATE_TEST_SUITE_P(Build, BannerClearAsLoaded, ::testing::ValuesIn(playerScenes()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// ---- while playing --------------------------------------------------------------------------------

// Watches every frame for things that can be pressed, lie still and overlap the strip.
class StillUnderBanner {
public:
    static constexpr int kStillFrames = 30;

    void watch(engine::World& w) {
        if (SceneControl::gameStatus) {  // halted: a panel is up and nothing can be pressed
            seen_.clear();
            return;
        }
        const Box strip = bannerWorld(w.camera());
        const engine::GameObject* held = w.input().pressedObject();
        std::map<const engine::GameObject*, Seen> next;
        for (engine::GameObject* o : w.objects()) {
            if (o == held || !pressableNow(*o)) continue;
            if (auto* d = o->getComponent<DragControl>(); d && d->held()) continue;
            if (auto* i = o->getComponent<Items>(); i && i->_drag) continue;
            const engine::Vec3 p = o->transform().position();
            Seen s{p, 0};
            if (auto it = seen_.find(o); it != seen_.end() && it->second.at == p) s.frames = it->second.frames + 1;
            next[o] = s;
            if (s.frames < kStillFrames) continue;
            const Box b = grabBox(*o);
            if (!b.overlaps(strip) || reported_.count(o->id())) continue;
            std::ostringstream m;
            m << o->id() << " (" << b << ") at " << w.time().time << " s";
            reported_[o->id()] = m.str();
        }
        seen_ = std::move(next);
    }

    std::vector<std::string> reported() const {
        std::vector<std::string> v;
        for (const auto& [id, m] : reported_) v.push_back(m);
        return v;
    }

private:
    struct Seen {
        engine::Vec3 at;
        int frames;
    };
    std::map<const engine::GameObject*, Seen> seen_;
    std::map<std::string, std::string> reported_;
};

class BannerClearInPlay : public ::testing::TestWithParam<std::string> {};

TEST_P(BannerClearInPlay, NothingToPressComesToRestUnderTheBanner) {
    StillUnderBanner watcher;
    LevelRun run(GetParam(), [&watcher](engine::World& w) {
        w.addFrameStartHook([&watcher](engine::World& world) { watcher.watch(world); });
    });
    run.playWalkthrough();
    EXPECT_TRUE(run.completed()) << GetParam();
    const std::vector<std::string> covered = watcher.reported();
    EXPECT_TRUE(covered.empty()) << GetParam() << ": at rest under the banner:" << joined(covered);
}

INSTANTIATE_TEST_SUITE_P(Levels, BannerClearInPlay, ::testing::ValuesIn(levelScenes()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
