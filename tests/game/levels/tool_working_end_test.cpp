// A tool that erases or paints works where it is drawn to work: the razor cuts under its blade,
// the pen writes under its nib, a sponge wipes under its face, wherever on the tool the finger
// holds it, and a bare finger rubs nothing off a layer that asks for a tool. Checked on every
// shipped level: each tool dragged by the far end of its grip across its layer, a finger alone
// across the same layer, every layer's tools able to reach all of it within their drag bounds,
// and every working end lying on the tool's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/erase/erase_mask.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/draw_list.hpp"
#include "game/components/drag_control.hpp"
#include "level_run.hpp"

using engine::CoverageMask;
using engine::EraseLayer;
using engine::EraseMode;
using engine::EraseSurface;
using engine::EraseTool;
using engine::Vec2;
using level_test::LevelRun;
using nlohmann::json;

namespace {

// The world point drawn at the centre of mask cell (x, y), through the draw list's corners, so
// the checks do not reuse the layer's own mapping.
Vec2 cellWorld(const EraseLayer& layer, int x, int y) {
    const auto* renderer = layer.gameObject().getComponent<engine::SpriteRenderer>();
    engine::DrawItem item;
    renderer->worldCorners(item.corners);
    const CoverageMask& m = layer.mask();
    float u = (x + 0.5f) / m.width();
    float v = 1.0f - (y + 0.5f) / m.height();
    if (renderer->flipX) u = 1 - u;
    if (renderer->flipY) v = 1 - v;
    const Vec2 bl = item.corners[0], br = item.corners[1], tl = item.corners[3];
    return bl + (br - bl) * u + (tl - bl) * v;
}

// World size of one cell (its longer side).
float cellSize(const EraseLayer& layer) {
    return std::max(engine::distance(cellWorld(layer, 0, 0), cellWorld(layer, 1, 0)),
                    engine::distance(cellWorld(layer, 0, 0), cellWorld(layer, 0, 1)));
}

// A cell has been worked when a stroke of the surface's mode has taken it past the half.
bool worked(EraseMode mode, uint8_t cell) {
    return mode == EraseMode::Erase ? cell >= CoverageMask::kHalf : cell < CoverageMask::kHalf;
}

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = ab.dot(ab);
    const float t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
    return engine::distance(p, a + ab * t);
}

json at(Vec2 p) { return json::array({p.x, p.y}); }

std::vector<uint8_t> cells(const EraseLayer& layer) {
    const CoverageMask& m = layer.mask();
    return {m.cells(), m.cells() + static_cast<size_t>(m.width()) * m.height()};
}

// The counted cells not yet worked, as world points, and their centre.
struct Unworked {
    std::vector<Vec2> points;
    Vec2 centre{};
};
Unworked unworked(const EraseSurface& surface) {
    const CoverageMask& m = surface.layer->mask();
    Unworked u;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (m.counted(x, y) && !worked(surface.mode, m.at(x, y))) {
                u.points.push_back(cellWorld(*surface.layer, x, y));
                u.centre = u.centre + u.points.back();
            }
    if (!u.points.empty()) u.centre = u.centre * (1.0f / u.points.size());
    return u;
}

struct ToolCase {
    const char* name;
    const char* scene;
    const char* marker;   // the walkthrough is played up to this step, where the tool is out
    const char* prelude;  // then these steps (JSON), to bring the tool in
    const char* surface;
    const char* tool;
};

std::ostream& operator<<(std::ostream& os, const ToolCase& c) { return os << c.name; }

const ToolCase kTools[] = {
    {"BedVacuum", "BedSetup", "Step 3", "[]", "dustLayer", "vacuum"},
    {"BedSpray", "BedSetup", "Step 4", "[]", "stainLayer", "spray"},
    {"BedLintRoller", "BedSetup", "Step 5", "[]", "lintLayer", "roller"},
    {"CarpetShower", "CarpetClean", "Step 3", "[]", "foamLayer", "shower"},
    {"FaceRoller", "FaceSpa", "Step 6", "[]", "creamMask", "roller"},
    {"LegRazor", "LegSpa", "Step 2", "[]", "hair", "razor"},
    {"LegMitt", "LegSpa", "Step 3", "[]", "roughSkin", "mitt"},
    {"LegRoller", "LegSpa", "Step 5", "[]", "oilBeads", "roller"},
    {"LetterPen", "Letter", "Step 1", "[]", "ink", "pen"},
    {"LipScrubBrush", "LipSpa", "Step 2", "[]", "peelLayer", "scrubBrush"},
    {"LipSponge", "LipSpa", "Step 6", "[]", "faceMask", "sponge"},
    {"LipGlossWand", "LipSpa", "Step 7", "[]", "glossLayer", "glossWand"},
    {"LivingMop", "LivingRoom", "Step 3", R"([{"do": "wait", "seconds": 0.6}])", "floorDirt", "mop"},
    {"MakeOverSpray", "MakeOver", "Step 2", "[]", "dirt", "spray"},
    {"MakeOverSponge", "MakeOver", "Step 3", "[]", "foam", "sponge"},
    {"MakeOverBlender", "MakeOver", "Step 5", "[]", "skinBare", "blender"},
    {"MakeOverLiner", "MakeOver", "Step 6", "[]", "liner", "pencil"},
    {"MakeOverShadow", "MakeOver", "Step 7", "[]", "shade", "shadowWand"},
    {"MakeOverBlush", "MakeOver", "Step 9", "[]", "blush", "blushBrush"},
    {"MakeOverGloss", "MakeOver", "Step 10", "[]", "lips", "glossWand"},
    {"PoolSpray", "PoolClean", "Step 3", R"([{"do": "wait", "seconds": 1.1}])", "stainLayer", "spray"},
    {"PoolMop", "PoolClean", "Step 4",
     R"([{"do": "waitUntil", "inactive": "@dirtBody", "timeout": 3}, {"do": "wait", "seconds": 1.6}])", "mudLayer",
     "mop"},
    {"SushiPeelerCarrot", "Sushi", "Step 4", R"([{"do": "tap", "at": "@plateCarrot"}, {"do": "wait", "seconds": 0.6}])",
     "carrotPeel", "peeler"},
};

// Brings the level to where the case's tool is out, and opens its layer whatever opens it in
// play (the step, a press, a contact), so that only where the strokes land is left to check.
struct ToolRun {
    LevelRun run;
    EraseSurface* surface = nullptr;
    EraseTool* tool = nullptr;
    DragControl* drag = nullptr;

    explicit ToolRun(const ToolCase& c) : run(c.scene) {
        run.playUntil(c.marker);
        run.play(json::parse(c.prelude));
        surface = &run.component<EraseSurface>(c.surface);
        tool = &run.component<EraseTool>(c.tool);
        drag = &run.component<DragControl>(c.tool);
        surface->SetInputEnabled(true);
        surface->layer->SetInputEnabled(true);
    }
};

struct ToolWorkingEnd : ::testing::TestWithParam<ToolCase> {
    void SetUp() override { level_test::registerAll(); }
};

// The tool is held by the far end of its grip (as far from its working end as its collider
// allows) and carried so that its working end crosses what is left on the layer. Every cell that
// stroke changed lies under the working end's path, every cell on that path changed, and under the
// finger's path nothing changed.
TEST_P(ToolWorkingEnd, TheStrokeFollowsTheWorkingEndNotTheFinger) {
    ToolRun t(GetParam());
    ASSERT_TRUE(t.drag->isActiveAndEnabled()) << "the tool cannot be dragged yet";
    EraseLayer& layer = *t.surface->layer;

    // The grip: of the points well inside the collider, the farthest from the working end.
    const auto* box = t.tool->gameObject().getComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    const engine::OrientedBox b = box->worldBox();
    Vec2 grip = b.center;
    for (float sx : {-0.85f, 0.0f, 0.85f})
        for (float sy : {-0.85f, 0.0f, 0.85f}) {
            const Vec2 p = b.center + b.axisX * (sx * b.halfExtents.x) + b.axisY * (sy * b.halfExtents.y);
            if (engine::distance(p, t.tool->workingEndWorld()) > engine::distance(grip, t.tool->workingEndWorld()))
                grip = p;
        }
    t.run.play(json::array({{{"do", "press"}, {"at", at(grip)}}}));
    t.run.frames(12);  // it straightens and grows
    ASSERT_TRUE(t.drag->held()) << "the press at " << grip.x << "," << grip.y << " did not take the tool";
    const Vec2 reach = t.tool->workingEndWorld() - grip;  // finger to working end, from now on
    const Vec2 hold = t.tool->transform().position().xy() - grip;
    const float brush = t.surface->brushRadius;
    // A tool held only where it works (a mop by its head) has no finger path of its own to check.
    const bool apart = reach.length() > brush + 0.1f;

    // A short line across what is left on the layer (short, so the task does not finish under
    // it), with the tool's position kept inside its drag bounds: of lines through a sample of the
    // cells left, the one whose working-end path covers most of them.
    const Unworked left = unworked(*t.surface);
    ASSERT_GT(left.points.size(), 100u);
    const Vec2 dir = apart ? Vec2{-reach.y, reach.x} * (1.0f / reach.length()) : Vec2{1, 0};
    auto inBounds = [&](Vec2 end) {
        const Vec2 p = end - reach + hold;  // the tool's position with its working end there
        return p.x >= t.drag->minX && p.x <= t.drag->maxX && p.y >= t.drag->minY && p.y <= t.drag->maxY;
    };
    constexpr float kHalfLine = 0.35f;
    Vec2 from{}, to{};
    size_t best = 0;
    for (size_t k = 0; k < left.points.size(); k += left.points.size() / 40 + 1) {
        const Vec2 mid = left.points[k];
        if (!inBounds(mid)) continue;
        float lo = 0, hi = 0;
        while (lo > -kHalfLine && inBounds(mid + dir * (lo - 0.05f))) lo -= 0.05f;
        while (hi < kHalfLine && inBounds(mid + dir * (hi + 0.05f))) hi += 0.05f;
        if (hi - lo < kHalfLine) continue;
        const Vec2 a = mid + dir * lo, b = mid + dir * hi;
        const size_t covered = static_cast<size_t>(std::count_if(
            left.points.begin(), left.points.end(), [&](Vec2 p) { return distanceToSegment(p, a, b) < brush * 0.5f; }));
        if (covered > best) best = covered, from = a, to = b;
    }
    ASSERT_GT(best, 10u) << "no line across the layer within the tool's bounds";

    // The approach strokes nothing (the layer is shut for it), so the task cannot finish before
    // the line; the line starts a fresh stroke within the same hold.
    t.surface->SetInputEnabled(false);
    json approach = json::array();
    for (int i = 1; i <= 20; ++i)
        approach.push_back({{"do", "move"}, {"at", at(grip + (from - reach - grip) * (i / 20.0f))}});
    t.run.play(approach);
    t.surface->SetInputEnabled(true);
    t.surface->layer->SetInputEnabled(true);
    t.run.frames(2);
    const std::vector<uint8_t> before = cells(layer);
    const Vec2 endFrom = t.tool->workingEndWorld();
    json line = json::array();
    for (int i = 1; i <= 30; ++i)
        line.push_back({{"do", "move"}, {"at", at(from + (to - from) * (i / 30.0f) - reach)}});
    t.run.play(line);
    const Vec2 endTo = t.tool->workingEndWorld();
    t.run.play(json::array({{{"do", "release"}, {"at", at(to - reach)}}}));
    const std::vector<uint8_t> after = cells(layer);
    EXPECT_LT(engine::distance(endFrom, from), 0.05f);
    EXPECT_LT(engine::distance(endTo, to), 0.05f);
    ASSERT_TRUE(t.surface->canErase()) << "the task finished under the test's stroke";
    const Vec2 fingerFrom = from - reach, fingerTo = to - reach;

    const CoverageMask& m = layer.mask();
    const float slack = brush + 2 * cellSize(layer);
    int changed = 0, underEnd = 0, underEndWorked = 0;
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x) {
            const size_t i = static_cast<size_t>(y) * m.width() + x;
            if (!m.counted(x, y) || worked(t.surface->mode, before[i])) continue;
            const Vec2 p = cellWorld(layer, x, y);
            const bool nowWorked = worked(t.surface->mode, after[i]);
            const float toEnd = distanceToSegment(p, endFrom, endTo);
            if (nowWorked) {
                ++changed;
                EXPECT_LE(toEnd, slack) << "cell " << x << "," << y << " worked away from the working end";
            }
            if (toEnd < brush * 0.5f) {
                ++underEnd;
                underEndWorked += nowWorked;
            }
            if (apart && distanceToSegment(p, fingerFrom, fingerTo) < brush * 0.5f && toEnd > slack) {
                EXPECT_FALSE(nowWorked) << "cell " << x << "," << y << " worked under the finger";
            }
        }
    EXPECT_GT(underEnd, 10) << "the line missed the layer";
    EXPECT_EQ(underEndWorked, underEnd) << "the working end left cells on its path";
    EXPECT_GT(changed, 0);
}

// A bare finger rubbed across the middle of the open layer changes nothing on it.
TEST_P(ToolWorkingEnd, ABareFingerRubsNothing) {
    ToolRun t(GetParam());
    const Unworked left = unworked(*t.surface);
    ASSERT_GT(left.points.size(), 100u);
    const Vec2 c = left.centre;
    const std::vector<uint8_t> before = cells(*t.surface->layer);
    float progress = -1;
    t.surface->addProgressListener([&progress](float p) { progress = p; });
    t.run.play(json::array({{{"do", "drag"},
                             {"from", at(c + Vec2{-1.5f, 0.3f})},
                             {"via", json::array({at(c + Vec2{1.5f, 0.3f}), at(c + Vec2{1.5f, -0.3f})})},
                             {"to", at(c + Vec2{-1.5f, -0.3f})},
                             {"seconds", 0.6}}}));
    EXPECT_EQ(cells(*t.surface->layer), before);
    EXPECT_EQ(progress, -1.0f) << "a progress report went out";
}

// Once a finger rubs nothing, a tool let go mid-task must come up again: pressed where it lies,
// it is held and works.
TEST_P(ToolWorkingEnd, AToolLetGoMidTaskCanBeTakenUpAgain) {
    ToolRun t(GetParam());
    const auto* box = t.tool->gameObject().getComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    const Vec2 grip = box->worldBox().center;
    t.run.play(json::array({{{"do", "drag"}, {"from", at(grip)}, {"to", at(grip + Vec2{0, 1})}, {"seconds", 0.3}},
                            {{"do", "wait"}, {"seconds", 0.5}}}));
    ASSERT_FALSE(t.drag->held());
    ASSERT_TRUE(t.tool->gameObject().activeInHierarchy());
    // Pressed where it lies now, on any of its colliders that takes a press.
    Vec2 at2 = grip;
    for (const auto* c : t.tool->gameObject().getComponents<engine::BoxCollider>())
        if (c->enabled()) at2 = c->worldBox().center;
    t.run.play(json::array({{{"do", "press"}, {"at", at(at2)}}}));
    t.run.frames(2);
    EXPECT_TRUE(t.drag->held()) << "the tool cannot be taken up again";
    EXPECT_TRUE(t.tool->working());
    t.run.play(json::array({{{"do", "release"}, {"at", at(at2)}}}));
}

INSTANTIATE_TEST_SUITE_P(EveryTool, ToolWorkingEnd, ::testing::ValuesIn(kTools),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the scene data, over every level of the build --------------------------------------------

struct LevelData : ::testing::TestWithParam<std::string> {
    void SetUp() override { level_test::registerAll(); }
};

// Every counted cell of a layer worked with tools lies within the brush of where one of its tools
// can bring its working end (the tool upright and grown as it is while dragged, its position in
// its drag bounds), so nothing the player must clean is out of reach.
TEST_P(LevelData, EveryToolWorkedLayerCanBeReachedWhole) {
    LevelRun run(GetParam());
    int surfaces = 0;
    for (engine::GameObject* o : run.world().objects()) {
        const auto* surface = o->getComponent<EraseSurface>();
        if (!surface || surface->tools.empty()) continue;
        // A surface hidden at load has not looked for its layer yet.
        const EraseLayer* card = surface->layer ? surface->layer : o->getComponentInChildren<EraseLayer>(true);
        ASSERT_NE(card, nullptr) << o->id();
        ++surfaces;
        struct Reach {
            Vec2 lo, hi;
        };
        std::vector<Reach> reaches;
        for (const EraseTool* tool : surface->tools) {
            ASSERT_NE(tool, nullptr) << o->id();
            const auto* drag = tool->gameObject().getComponent<DragControl>();
            ASSERT_NE(drag, nullptr) << tool->gameObject().id() << " works " << o->id() << " but cannot be dragged";
            const engine::Transform& tr = tool->transform();
            const float s = drag->layerCh ? drag->objScale : tr.localScale().x;
            const engine::Transform* parent = tr.parent();
            const engine::Vec3 local{tool->workingEnd.x * s, tool->workingEnd.y * s, 0};
            const engine::Vec3 off = parent ? parent->localToWorld().applyVector(local) : local;
            reaches.push_back({{drag->minX + off.x, drag->minY + off.y}, {drag->maxX + off.x, drag->maxY + off.y}});
        }
        const EraseLayer& layer = *card;
        const CoverageMask& m = layer.mask();
        const float r = surface->brushRadius - cellSize(layer);
        int out = 0, total = 0;
        Vec2 worst{};
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x) {
                if (!m.counted(x, y)) continue;
                ++total;
                const Vec2 p = cellWorld(layer, x, y);
                bool reached = false;
                for (const Reach& q : reaches) {
                    const Vec2 near{std::clamp(p.x, q.lo.x, q.hi.x), std::clamp(p.y, q.lo.y, q.hi.y)};
                    reached = reached || engine::distance(p, near) <= r;
                }
                if (!reached) {
                    ++out;
                    worst = p;
                }
            }
        EXPECT_EQ(out, 0) << o->id() << ": " << out << " of " << total
                          << " counted cells lie beyond the reach of its tools, e.g. at " << worst.x << "," << worst.y;
    }
    // Every layer the tool table drives was looked at.
    const int listed = static_cast<int>(
        std::count_if(std::begin(kTools), std::end(kTools), [&](const ToolCase& c) { return GetParam() == c.scene; }));
    EXPECT_GE(surfaces, listed);
}

// The working end lies on the tool's picture (its own sprite, or one it shows while working such
// as a water jet or a mist): where the art draws a blade, a nib, bristles or a spray.
TEST_P(LevelData, EveryWorkingEndIsOnTheToolsPicture) {
    LevelRun run(GetParam());
    for (engine::GameObject* o : run.world().objects()) {
        const auto* tool = o->getComponent<EraseTool>();
        if (!tool) continue;
        const Vec2 p = tool->workingEndWorld();
        bool drawn = false;
        std::vector<const engine::Transform*> pending{&tool->transform()};
        while (!pending.empty() && !drawn) {
            const engine::Transform* t = pending.back();
            pending.pop_back();
            for (int i = 0; i < t->childCount(); ++i) pending.push_back(t->child(i));
            const auto* r = t->gameObject().getComponent<engine::SpriteRenderer>();
            if (!r || !r->sprite || !r->sprite->hasPixels()) continue;
            const engine::Vec3 l = t->worldToLocal().apply({p.x, p.y, t->position().z});
            const Vec2 size = r->size(), pivot = r->pivot();
            const float u = l.x / size.x + pivot.x, v = l.y / size.y + pivot.y;
            const int px = static_cast<int>(std::floor(u * r->sprite->width));
            const int py = static_cast<int>(std::floor((1 - v) * r->sprite->height));
            drawn = r->sprite->alphaAt(px, py) >= 64;
        }
        EXPECT_TRUE(drawn) << o->id() << ": the working end " << tool->workingEnd.x << "," << tool->workingEnd.y
                           << " is on nothing drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelData, ::testing::ValuesIn(level_test::shippedLevels()),
                         [](const auto& info) { return info.param; });

}  // namespace
