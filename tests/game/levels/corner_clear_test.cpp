// Nothing the player needs lies under the level's corner buttons (hint, skip, pause and the level
// label) or where a banner can be. The rectangles come from the loaded scene's user interface
// through the camera. Checked for every level as it loads (tools waiting hidden included) and all
// through its walkthrough: every tool, item and tap target where it rests, every spot a tool must
// reach, every dirt or paint cell a task counts, every slot a sorting item snaps into, and
// everything that moves or appears and comes to rest for the player to watch (a cut piece landing
// in its bowl, a roll carried to its tray). A sorting item let go under a button or at the board's
// edge slides clear of it, as a tool does, and the next press picks it up.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/erase/erase_mask.hpp"
#include "engine/input/input.hpp"
#include "game/components/box_manager.hpp"
#include "game/components/draggable.hpp"
#include "game/flow/scene_control.hpp"
#include "level_run.hpp"
#include "screen_areas.hpp"
#include "services/monetization_services.hpp"

using level_test::LevelRun;

namespace {

using namespace screen_areas;

struct Area {
    std::string name;
    Box box;
};

// The level session's buttons and label, as the shared prefab lays them out on this screen, and
// the strip a banner can take.
std::vector<Area> keepOut(engine::World& w) {
    std::vector<Area> out;
    for (const char* id : {"hintButton", "skipButton", "pauseButton", "levelLabel"}) {
        engine::GameObject* o = w.findById(std::string("ui/") + id);
        if (!o) throw std::runtime_error(std::string("the level has no ui/") + id);
        for (const Box& part : drawnParts(*o)) out.push_back({id, canvasToWorld(w, part)});
    }
    const auto strip = MonetizationServices::Ads::BannerSafeArea(540, 960).bannerWorld;
    out.push_back({"banner", {strip.x, strip.y, strip.x + strip.width, strip.y + strip.height}});
    return out;
}

std::string coveringArea(const Box& b, const std::vector<Area>& areas) {
    std::string names;
    for (const Area& a : areas)
        if (b.overlaps(a.box) && names.find(a.name) == std::string::npos) names += (names.empty() ? "" : ", ") + a.name;
    return names;
}

bool isSurface(const engine::GameObject& o) { return o.getComponent<engine::EraseLayer>() != nullptr; }

// A spot the player must bring a tool to, or a box to drop items in: a collider of its own on
// an object that is not itself pressed or rubbed.
bool partOfPressable(const engine::GameObject& o) {
    for (const engine::Transform* t = &o.transform(); t; t = t->parent())
        if (pressable(t->gameObject())) return true;
    return false;
}

Box targetBox(const engine::GameObject& o, bool enabledOnly) {
    Box b;
    if (partOfPressable(o) || isSurface(o)) return b;
    for (auto* c : o.getComponents<engine::BoxCollider>()) {
        if (enabledOnly && !c->enabled()) continue;
        engine::Vec2 lo, hi;
        c->worldBox().bounds(lo, hi);
        b = b.joined(fromBounds(lo, hi));
    }
    return b;
}

// The bounds of what a picture draws (its pixels at least half opaque), in the world.
Box opaqueBox(const engine::SpriteRenderer& sp) {
    engine::Vec2 c[4];  // bottom-left, bottom-right, top-right, top-left
    sp.worldCorners(c);
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;  // of the picture, v from the bottom
    if (const engine::Sprite* s = sp.sprite; s && s->width > 0 && s->height > 0) {
        size_t stride = 0;
        if (const uint8_t* a = s->alphaPlane(stride)) {
            int x0 = s->width, y0 = s->height, x1 = -1, y1 = -1;
            for (int y = 0; y < s->height; ++y)
                for (int x = 0; x < s->width; ++x)
                    if (a[(static_cast<size_t>(y) * s->width + x) * stride] >= 128) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x);
                        y0 = std::min(y0, y), y1 = std::max(y1, y);
                    }
            if (x1 < 0) return {};
            u0 = static_cast<float>(x0) / s->width, u1 = static_cast<float>(x1 + 1) / s->width;
            v0 = 1 - static_cast<float>(y1 + 1) / s->height, v1 = 1 - static_cast<float>(y0) / s->height;
        }
    }
    if (sp.flipX) std::swap(u0, u1), u0 = 1 - u0, u1 = 1 - u1;
    if (sp.flipY) std::swap(v0, v1), v0 = 1 - v0, v1 = 1 - v1;
    const auto at = [&c](float u, float v) { return c[0] + (c[1] - c[0]) * u + (c[3] - c[0]) * v; };
    Box b;
    for (const engine::Vec2 p : {at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)})
        b = b.joined({p.x, p.y, p.x + 1e-4f, p.y + 1e-4f});
    return b;
}

// Drawn pixels (at least half opaque) of a picture that lie under one of `areas`, and all of them.
std::pair<int, int> pixelsUnder(const engine::SpriteRenderer& sp, const std::vector<Area>& areas) {
    const engine::Sprite* s = sp.sprite;
    if (!s || s->width <= 0 || s->height <= 0) return {0, 0};
    size_t stride = 0;
    const uint8_t* a = s->alphaPlane(stride);
    engine::Vec2 c[4];
    sp.worldCorners(c);
    int under = 0, all = 0;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
            if (a && a[(static_cast<size_t>(y) * s->width + x) * stride] < 128) continue;
            float u = (x + 0.5f) / s->width, v = 1 - (y + 0.5f) / s->height;
            if (sp.flipX) u = 1 - u;
            if (sp.flipY) v = 1 - v;
            const engine::Vec2 p = c[0] + (c[1] - c[0]) * u + (c[3] - c[0]) * v;
            ++all;
            for (const Area& ar : areas)
                if (p.x > ar.box.x0 && p.x < ar.box.x1 && p.y > ar.box.y0 && p.y < ar.box.y1) {
                    ++under;
                    break;
                }
        }
    return {under, all};
}

// Counted cells of a rub or paint layer that lie under one of `areas`.
int cellsUnder(const engine::EraseLayer& layer, const std::vector<Area>& areas) {
    const engine::CoverageMask& mask = layer.mask();
    const engine::EraseLayer::Mapping m = layer.mapping();
    if (!m.valid) return 0;
    std::set<int> under;
    constexpr float kStep = 0.01f;  // finer than a cell of any layer
    for (const Area& a : areas)
        for (float y = a.box.y0 + kStep / 2; y < a.box.y1; y += kStep)
            for (float x = a.box.x0 + kStep / 2; x < a.box.x1; x += kStep) {
                const engine::Vec2 c = m.toCell({x, y});
                const int cx = static_cast<int>(std::floor(c.x)), cy = static_cast<int>(std::floor(c.y));
                if (cx < 0 || cy < 0 || cx >= mask.width() || cy >= mask.height()) continue;
                if (mask.counted(cx, cy)) under.insert(cy * mask.width() + cx);
            }
    return static_cast<int>(under.size());
}

std::string describe(const engine::GameObject& o, const std::string& what, const Box& b, const std::string& areas) {
    std::ostringstream s;
    s << o.id() << " " << what << " (" << b << ") under " << areas;
    return s.str();
}

// The pictures a level's play happens on that neither move nor take a press: the player watches
// them while working on them, so they lie clear too.
const std::multimap<std::string, std::string>& watchedPictures() {
    static const std::multimap<std::string, std::string> pictures{
        {"LegSpa", "legs"},          // the legs, toes included, that are shaved and oiled
        {"Letter", "envelopeOpen"},  // the letter is folded into it
        {"Letter", "paper"},
    };
    return pictures;
}

// Pictures of the room itself that appear in play: the floor wet, then wiped, from wall to wall.
bool ground(const std::string& scene, const std::string& id) {
    return scene == "FloorClean" && (id == "wetFloor" || id == "wipeFloor");
}

bool heldOrPartOfHeld(const engine::GameObject& o, const engine::GameObject* held) {
    for (const engine::Transform* t = &o.transform(); t; t = t->parent()) {
        const engine::GameObject& g = t->gameObject();
        if (&g == held) return true;
        if (auto* d = g.getComponent<DragControl>(); d && d->held()) return true;
        if (auto* i = g.getComponent<Items>(); i && i->_drag) return true;
    }
    return false;
}

// ---- as loaded ----------------------------------------------------------------------------------------

// Everything of the scene that the player must touch or watch and that lies under a keep-out area.
std::vector<std::string> coveredAsLoaded(engine::World& w, const std::string& scene) {
    const std::vector<Area> areas = keepOut(w);
    std::vector<std::string> found;
    for (engine::GameObject* o : w.objects()) {
        if (o->id().empty() || o->getComponent<engine::RectTransform>()) continue;
        if (pressable(*o)) {
            const Box b = grabBox(*o);
            if (const std::string a = coveringArea(b, areas); !a.empty()) found.push_back(describe(*o, "rest", b, a));
        }
        if (const Box b = targetBox(*o, false); !b.empty())
            if (const std::string a = coveringArea(b, areas); !a.empty()) found.push_back(describe(*o, "target", b, a));
        if (pressable(*o) || !targetBox(*o, false).empty())
            if (auto* sp = o->getComponent<engine::SpriteRenderer>(); sp && sp->sprite && !isSurface(*o)) {
                auto [u, n] = pixelsUnder(*sp, areas);
                if (u > 0)
                    found.push_back(describe(*o, "picture " + std::to_string(u) + "/" + std::to_string(n) + " px",
                                             opaqueBox(*sp), coveringArea(opaqueBox(*sp), areas)));
            }
        if (auto* layer = o->getComponent<engine::EraseLayer>())
            if (const int n = cellsUnder(*layer, areas); n > 0)
                found.push_back(o->id() + ": " + std::to_string(n) + " counted cells under a button or the banner");
        if (auto* box = o->getComponent<BoxManager>())
            for (const BoxManager::Slot& slot : box->slots) {
                if (!slot.placePosition || !slot.assignedObject) continue;
                auto* sp = slot.assignedObject->getComponent<engine::SpriteRenderer>();
                if (!sp) continue;
                // The item as it will sit in its slot: moved and turned there, at rest size.
                engine::Transform& t = slot.assignedObject->transform();
                const engine::Vec3 pos = t.position(), rot = t.eulerAngles();
                t.setPosition(slot.placePosition->transform().position());
                t.setEulerAngles(slot.placePosition->transform().eulerAngles());
                const Box b = opaqueBox(*sp);
                t.setPosition(pos);
                t.setEulerAngles(rot);
                if (const std::string a = coveringArea(b, areas); !a.empty())
                    found.push_back(describe(*slot.assignedObject, "in its slot " + slot.placePosition->id(), b, a));
            }
    }
    for (auto [it, end] = watchedPictures().equal_range(scene); it != end; ++it) {
        engine::GameObject* o = w.findById(it->second);
        auto* sp = o ? o->getComponent<engine::SpriteRenderer>() : nullptr;
        if (!sp) {
            found.push_back(it->second + ": no such picture");
            continue;
        }
        const Box b = opaqueBox(*sp);
        auto [u, n] = pixelsUnder(*sp, areas);
        if (const std::string a = coveringArea(b, areas); !a.empty() && u > 0)
            found.push_back(describe(*o, "picture " + std::to_string(u) + "/" + std::to_string(n) + " px", b, a));
    }
    return found;
}

class CornerClearAsLoaded : public ::testing::TestWithParam<std::string> {};

TEST_P(CornerClearAsLoaded, NothingNeededLiesUnderTheButtonsOrTheBanner) {
    LevelRun run(GetParam());
    // The rectangles are on the picture: a layout that moved them away would check nothing.
    const engine::Camera& cam = run.world().camera();
    const Box view{-cam.halfWidth(), -cam.orthographicSize, cam.halfWidth(), cam.orthographicSize};
    for (const Area& a : keepOut(run.world())) EXPECT_TRUE(a.box.overlaps(view)) << a.name << " " << a.box;
    const std::vector<std::string> covered = coveredAsLoaded(run.world(), GetParam());
    EXPECT_TRUE(covered.empty()) << GetParam() << ":" << joined(covered);
}

INSTANTIATE_TEST_SUITE_P(Levels, CornerClearAsLoaded, ::testing::ValuesIn(levelScenes()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// ---- while playing --------------------------------------------------------------------------------

// Watches every frame: whatever the player must touch, and whatever moved or appeared for the
// player to watch, once it has lain still for half a second, is clear of the keep-out areas.
class StillUnderButtons {
public:
    static constexpr int kStillFrames = 30;
    // What the player watches has landed sooner: a piece dropped into its bowl as the level ends
    // lies there for less than half a second before the complete panel covers it.
    static constexpr int kLandedFrames = 15;

    explicit StillUnderButtons(std::string scene) : scene_(std::move(scene)) {}

    void watch(engine::World& w) {
        if (areas_.empty()) {
            areas_ = keepOut(w);
            for (const char* id : {"ui/hintPanel", "ui/timeReview", "ui/lvlComp", "ui/lvlFail", "ui/pausePanel"})
                if (engine::GameObject* p = w.findById(id)) panels_.push_back(p);
        }
        const bool halted = SceneControl::gameStatus;
        for (const engine::GameObject* p : panels_)
            if (p->activeInHierarchy()) {  // a panel covers the level: nothing there is watched
                seen_.clear();
                return;
            }
        const engine::GameObject* held = w.input().pressedObject();
        std::map<const engine::GameObject*, Seen> next;
        for (engine::GameObject* o : w.objects()) {
            if (o->id().empty() || !o->activeInHierarchy() || o->getComponent<engine::RectTransform>()) continue;
            if (heldOrPartOfHeld(*o, held)) continue;
            const engine::Vec3 p = o->transform().position();
            auto [start, isNew] = start_.emplace(o, Start{p, frame_ > 0});
            Seen s{p, 0};
            if (auto it = seen_.find(o); it != seen_.end() && it->second.at == p) s.frames = it->second.frames + 1;
            next[o] = s;
            if (s.frames == kLandedFrames) landed(w, *o, start->second);
            if (s.frames == kStillFrames) check(w, *o, halted);  // once per rest
        }
        seen_ = std::move(next);
        ++frame_;
    }

    std::vector<std::string> reported() const {
        std::vector<std::string> v;
        for (const auto& [key, m] : reported_) v.push_back(m);
        return v;
    }

private:
    struct Seen {
        engine::Vec3 at;
        int frames;
    };
    struct Start {
        engine::Vec3 at;  // where it was first seen
        bool appeared;    // it was not there as the level began
    };

    // Once per object and kind of fault, with what was found and when.
    void report(const engine::GameObject& o, const std::string& kind, const std::string& text, double time) {
        const std::string key = o.id() + " " + kind;
        if (reported_.count(key)) return;
        std::ostringstream m;
        m << text << " at " << time << " s";
        reported_[key] = m.str();
    }

    // What the player must touch now: a tool, item or tap target, a spot, a layer to rub.
    void check(engine::World& w, const engine::GameObject& o, bool halted) {
        if (halted) return;  // a panel is up, or the level is over: nothing can be touched
        const double t = w.time().time;
        if (pressableNow(o)) {
            const Box b = grabBox(o);
            if (const std::string a = coveringArea(b, areas_); !a.empty())
                report(o, "rest", describe(o, "rest", b, a), t);
            return;
        }
        if (const Box b = targetBox(o, true); !b.empty())
            if (const std::string a = coveringArea(b, areas_); !a.empty())
                report(o, "target", describe(o, "target", b, a), t);
        if (auto* layer = o.getComponent<engine::EraseLayer>(); layer && layer->inputEnabled)
            if (const int n = cellsUnder(*layer, areas_); n > 0)
                report(o, "cells", o.id() + ": " + std::to_string(n) + " counted cells under a button or the banner",
                       t);
    }

    // Something that moved or appeared and now lies still for the player to watch.
    void landed(engine::World& w, const engine::GameObject& o, const Start& start) {
        if (!start.appeared && start.at == o.transform().position()) return;
        if (pressableNow(o) || isSurface(o) || ground(scene_, o.id())) return;  // checked as touched
        auto* sp = o.getComponent<engine::SpriteRenderer>();
        if (!sp || !sp->enabled() || !sp->sprite || sp->color.a < 0.5f) return;
        const Box b = opaqueBox(*sp);
        const engine::Camera& cam = w.camera();
        const Box view{cam.position.x - cam.halfWidth(), cam.position.y - cam.orthographicSize,
                       cam.position.x + cam.halfWidth(), cam.position.y + cam.orthographicSize};
        if (b.intersected(view).area() < b.area() / 2) return;  // on its way off the screen
        if (const std::string a = coveringArea(b, areas_); !a.empty()) {
            auto [u, n] = pixelsUnder(*sp, areas_);
            if (u > 0)
                report(o, "landing",
                       describe(o, "landing, " + std::to_string(u) + " of " + std::to_string(n) + " pixels", b, a),
                       w.time().time);
        }
    }

    std::string scene_;
    std::vector<Area> areas_;
    std::vector<const engine::GameObject*> panels_;
    std::map<const engine::GameObject*, Seen> seen_;
    std::map<const engine::GameObject*, Start> start_;
    std::map<std::string, std::string> reported_;
    int frame_ = 0;
};

class CornerClearInPlay : public ::testing::TestWithParam<std::string> {};

TEST_P(CornerClearInPlay, NothingNeededComesToRestUnderTheButtonsOrTheBanner) {
    auto watcher = std::make_shared<StillUnderButtons>(GetParam());
    LevelRun run(GetParam(), [watcher](engine::World& w) {
        w.addFrameStartHook([watcher](engine::World& world) { watcher->watch(world); });
    });
    run.playWalkthrough();
    EXPECT_TRUE(run.completed()) << GetParam();
    const std::vector<std::string> covered = watcher->reported();
    EXPECT_TRUE(covered.empty()) << GetParam() << ":" << joined(covered);
}

INSTANTIATE_TEST_SUITE_P(Levels, CornerClearInPlay, ::testing::ValuesIn(levelScenes()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// ---- a tool or an item let go under a button ------------------------------------------------------

struct DropCase {
    const char* name;
    const char* scene;
    const char* upTo;   // the walkthrough's log marker of the step that uses it
    const char* thing;  // a tool or a sorting item
    float x, y;         // where the finger lets it go
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class LetGoInACorner : public ::testing::TestWithParam<DropCase> {};

TEST_P(LetGoInACorner, ItComesToRestClearOfEveryButtonAndTheNextPressPicksItUp) {
    const DropCase& c = GetParam();
    LevelRun run(c.scene);
    run.playUntil(c.upTo);
    for (int i = 0; i < 300 && !pressableNow(run.object(c.thing)); ++i) run.frames(1);
    ASSERT_TRUE(pressableNow(run.object(c.thing))) << c.thing << " never became usable";
    engine::GameObject& thing = run.object(c.thing);
    // Carried from where it rests to the corner, and let go there.
    run.play(nlohmann::json::array({{{"do", "drag"},
                                     {"from", std::string("@") + c.thing},
                                     {"to", nlohmann::json::array({c.x, c.y})},
                                     {"seconds", 0.4}},
                                    {{"do", "wait"}, {"seconds", 0.5}}}));
    const Box rest = grabBox(thing);
    const std::vector<Area> areas = keepOut(run.world());
    EXPECT_EQ(coveringArea(rest, areas), "") << rest;
    // It went no further than it had to: it still lies in the corner's row or column.
    const Box within{c.x - 2.6f, c.y - 2.6f, c.x + 2.6f, c.y + 2.6f};
    EXPECT_TRUE(within.overlaps(rest)) << rest;

    // Pressed at the middle of what it can be grabbed by, and carried a unit towards the middle of
    // the screen: it follows.
    const engine::Vec2 centre = rest.centre();
    const float dy = centre.y > 0 ? -1.0f : 1.0f;
    const engine::Vec3 before = thing.transform().position();
    run.play(nlohmann::json::array({{{"do", "press"}, {"at", nlohmann::json::array({centre.x, centre.y})}},
                                    {{"do", "move"}, {"at", nlohmann::json::array({centre.x, centre.y + dy})}}}));
    EXPECT_NEAR(thing.transform().position().y - before.y, dy, 1e-3f) << "the press picked it up";
    run.play(nlohmann::json::array({{{"do", "release"}, {"at", nlohmann::json::array({centre.x, centre.y + dy})}}}));
}

INSTANTIATE_TEST_SUITE_P(
    Things, LetGoInACorner,
    ::testing::Values(
        // The sorting board's items, flung to its edges.
        DropCase{"LivingRoomSockFlungToTheLeftEdgeUnderTheHint", "LivingRoom", "Step 2", "sock", -4.4f, -4.4f},
        DropCase{"LivingRoomBearUnderTheSkip", "LivingRoom", "Step 2", "bear", 3.5f, -4.3f},
        DropCase{"KitchenForkUnderTheSkip", "Kitchen", "Step 13", "itemFork", 3.4f, -4.2f},
        DropCase{"ClothWashShirtUnderTheHint", "ClothWash", "Step 1", "whiteShirt", -3.5f, -4.4f},
        DropCase{"FloorCleanTeddyUnderThePause", "FloorClean", "Step 1", "teddy", 4.0f, 7.2f},
        DropCase{"FloorCleanShoesUnderTheLevelLabel", "FloorClean", "Step 1", "shoes", -3.0f, 7.2f},
        // Tools.
        DropCase{"FloorCleanCleanerByTheHint", "FloorClean", "Step 4", "cleaner", -1.85f, -3.05f},
        DropCase{"LegSpaRazorUnderThePause", "LegSpa", "Step 2", "razor", 3.6f, 7.0f},
        DropCase{"CarpetVacuumUnderTheHint", "CarpetClean", "Step 1", "vacuum", -3.4f, -4.2f}),
    [](const ::testing::TestParamInfo<DropCase>& i) { return std::string(i.param.name); });

}  // namespace
