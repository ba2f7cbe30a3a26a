#include "game/components/keep_clear.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/input/ui.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"
#include "game/flow/scene_control.hpp"
#include "services/monetization_services.hpp"

namespace tools {

namespace {

constexpr float kProbe = 0.05f;         // step of the slide's search, world units
constexpr float kSlideSeconds = 0.15f;  // the slide into the open
// Out of the banner strip with this gap to spare, so all of it can be grabbed again.
constexpr float kBannerGap = 0.1f;
// A drawn element larger than this share of the canvas is a panel's backdrop, not a button: while
// one is up there is nothing to keep clear of.
constexpr float kBackdropShare = 0.25f;

WorldBox canvasToWorld(engine::World& w, const engine::Rect& r) {
    const engine::Camera& cam = w.camera();
    const engine::Vec2 screen = cam.screenSize();
    const engine::Vec3 a = cam.screenToWorld(w.ui().canvasToScreen({r.x, r.y}, screen), 0);
    const engine::Vec3 b = cam.screenToWorld(w.ui().canvasToScreen({r.x + r.w, r.y + r.h}, screen), 0);
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

bool drawn(const engine::GameObject& o) {
    for (const auto& c : o.components()) {
        if (c->isDestroyed() || !c->enabled()) continue;
        if (dynamic_cast<const engine::Image*>(c.get()) || dynamic_cast<const engine::Text*>(c.get())) return true;
    }
    return false;
}

void collect(engine::World& w, const engine::GameObject& o, std::vector<WorldBox>& out) {
    if (!o.activeInHierarchy() || o.isDestroyed()) return;
    if (const auto* rt = o.getComponent<engine::RectTransform>(); rt && drawn(o)) {
        const engine::Rect r = rt->canvasRect();
        const float canvasArea = engine::Canvas::kReferenceWidth * engine::Canvas::kReferenceHeight;
        if (r.w * r.h <= kBackdropShare * canvasArea) out.push_back(canvasToWorld(w, r));
    }
    for (const engine::GameObject* c : o.transform().children()) collect(w, *c, out);
}

// What the user interface draws over the world now: its buttons, badges and labels.
std::vector<WorldBox> interfaceBoxes(engine::World& w) {
    std::vector<WorldBox> boxes;
    for (const engine::Canvas* canvas : w.ui().activeCanvases()) collect(w, canvas->gameObject(), boxes);
    return boxes;
}

bool blocked(const std::vector<WorldBox>& covers, const WorldBox& b) {
    return std::any_of(covers.begin(), covers.end(), [&b](const WorldBox& c) { return c.overlaps(b); });
}

float clampValue(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// How far `b` must move up (or down, for a banner at the top) to leave the strip a banner can take;
// 0 when it lies clear of it.
float bannerClearance(engine::World& w, const WorldBox& b) {
    const MonetizationServices::Ads::Area strip = MonetizationServices::Ads::BannerSafeArea().bannerWorld;
    if (strip.empty()) return 0;  // the banner lies in the screen's bar, off the picture
    const WorldBox s{{strip.x, strip.y}, {strip.x + strip.width, strip.y + strip.height}};
    if (!s.overlaps(b)) return 0;
    // Out through the strip's inner edge: up from a bottom banner, down from a top one.
    const float stripMiddle = strip.y + strip.height / 2;
    return stripMiddle < w.camera().position.y ? s.max.y + kBannerGap - b.min.y : s.min.y - kBannerGap - b.max.y;
}

}  // namespace

WorldBox restGrabBounds(const engine::GameObject& o, float scale, float turnDegrees) {
    const engine::Vec2 pivot = o.transform().position().xy();
    const float turn = turnDegrees * engine::kDegToRad;
    const float c = std::cos(turn), sn = std::sin(turn);
    const auto rotate = [c, sn](engine::Vec2 v) { return engine::Vec2{c * v.x - sn * v.y, sn * v.x + c * v.y}; };
    WorldBox out;
    bool any = false;
    for (const auto* box : o.getComponents<engine::BoxCollider>()) {
        if (!box->enabled()) continue;
        engine::OrientedBox b = box->worldBox();
        b.center = pivot + rotate((b.center - pivot) * scale);
        b.axisX = rotate(b.axisX);
        b.axisY = rotate(b.axisY);
        b.halfExtents = b.halfExtents * scale;
        engine::Vec2 lo, hi;
        b.bounds(lo, hi);
        out.min = any ? engine::Vec2{std::min(out.min.x, lo.x), std::min(out.min.y, lo.y)} : lo;
        out.max = any ? engine::Vec2{std::max(out.max.x, hi.x), std::max(out.max.y, hi.y)} : hi;
        any = true;
    }
    return out;
}

engine::Vec3 clearRestPosition(engine::World& w, engine::Vec3 position, const WorldBox& grab, const PlayArea& area) {
    if (SceneControl::gameStatus) return position;
    const WorldBox at = grab.empty() ? WorldBox{position.xy(), position.xy() + engine::Vec2{1e-3f, 1e-3f}} : grab;
    const auto placed = [&](float x, float y) {
        return engine::Vec3{clampValue(x, area.minX, area.maxX), clampValue(y, area.minY, area.maxY), position.z};
    };
    const auto boxAt = [&](const engine::Vec3& p) { return at.moved(p.xy() - position.xy()); };

    const engine::Vec3 out = placed(position.x, position.y + bannerClearance(w, at));
    const std::vector<WorldBox> covers = interfaceBoxes(w);
    if (!blocked(covers, boxAt(out))) return out;

    // Towards the middle: across from the side it lies on, and up or down from the edge it is at.
    const engine::Camera& cam = w.camera();
    const engine::Vec2 centre = (at.min + at.max) * 0.5f;
    const float across = centre.x > cam.position.x ? -1.0f : 1.0f;
    const float upDown = centre.y > cam.position.y ? -1.0f : 1.0f;
    const float reach = 2 * std::max(cam.halfWidth(), cam.orthographicSize);
    for (float d = kProbe; d <= reach; d += kProbe) {
        const engine::Vec3 sideways = placed(out.x + across * d, out.y);
        if (!blocked(covers, boxAt(sideways))) return sideways;
        const engine::Vec3 vertical = placed(out.x, out.y + upDown * d);
        if (bannerClearance(w, boxAt(vertical)) == 0 && !blocked(covers, boxAt(vertical))) return vertical;
    }
    return out;
}

bool slideClear(engine::World& w, engine::GameObject& o, const WorldBox& grab, const PlayArea& area) {
    const engine::Vec3 p = o.transform().position();
    const engine::Vec3 to = clearRestPosition(w, p, grab, area);
    if (to == p) return false;
    w.tweens().move(o.transform(), to, kSlideSeconds);
    return true;
}

}  // namespace tools
