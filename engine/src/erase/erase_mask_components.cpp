// The erase layer (card) and erase surface (manager) components, and their registration.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/world_core.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render.hpp"

namespace engine {

namespace {
constexpr int kMinResolution = 256;
constexpr int kMaxResolution = 512;

std::string describeObject(const GameObject& o) { return o.id().empty() ? o.name() : o.id(); }
}  // namespace

// ---- layer -----------------------------------------------------------------------------------

void EraseLayer::awake() { build(); }

void EraseLayer::build() const {
    if (built_) return;
    built_ = true;
    const GameObject& owner = gameObject();
    renderer_ = owner.getComponent<SpriteRenderer>();
    const Sprite* sprite = renderer_ ? renderer_->sprite : nullptr;
    const Vec2 size = renderer_ ? renderer_->size() : Vec2{1, 1};

    int resolution = maskResolution;
    if (resolution < kMinResolution || resolution > kMaxResolution) {
        resolution = std::clamp(resolution, kMinResolution, kMaxResolution);
        logWarning("EraseLayer '" + describeObject(owner) + "': maskResolution " + std::to_string(maskResolution) +
                   " is outside " + std::to_string(kMinResolution) + ".." + std::to_string(kMaxResolution) +
                   ", using " + std::to_string(resolution));
    }
    // The long side gets `resolution` cells, the short side as many as keep the cells square.
    int w = resolution, h = resolution;
    if (size.x > 0 && size.y > 0) {
        if (size.x >= size.y)
            h = std::max(1, static_cast<int>(std::lround(resolution * size.y / size.x)));
        else
            w = std::max(1, static_cast<int>(std::lround(resolution * size.x / size.y)));
    }
    mask_.reset(w, h);

    if (!renderer_)
        logWarning("EraseLayer '" + describeObject(owner) + "' has no SpriteRenderer; masking a 1x1 square");
    const float a = std::clamp(opaqueAlpha, 0.0f, 1.0f);
    const uint8_t minAlpha = static_cast<uint8_t>(std::max(1L, std::lround(a * 255.0f)));
    if (!mask_.countOpaque(sprite, minAlpha))
        logWarning("EraseLayer '" + describeObject(owner) + "': the sprite has no opaque pixels; every cell counts");
    if (startErased) mask_.fill();
}

CoverageMask& EraseLayer::maskMut() const {
    build();
    return mask_;
}

const CoverageMask& EraseLayer::mask() const { return maskMut(); }

void EraseLayer::FillInstantly() { maskMut().fill(); }
void EraseLayer::ClearInstantly() { maskMut().clear(); }

Vec2 EraseLayer::Mapping::toCell(Vec2 world) const {
    const Vec3 l = worldToLocal.apply({world.x, world.y, worldZ});
    return {(l.x - left) * cellsPerX, (top - l.y) * cellsPerY};
}

EraseLayer::Mapping EraseLayer::mapping() const {
    const CoverageMask& m = mask();
    Mapping out;
    const Vec2 size = renderer_ ? renderer_->size() : Vec2{1, 1};
    const Vec2 pivot = renderer_ ? renderer_->pivot() : Vec2{0.5f, 0.5f};
    const bool flipX = renderer_ && renderer_->flipX;
    const bool flipY = renderer_ && renderer_->flipY;
    if (!(size.x > 0) || !(size.y > 0)) return out;
    const float x0 = -size.x * pivot.x, x1 = size.x * (1 - pivot.x);
    const float y0 = -size.y * pivot.y, y1 = size.y * (1 - pivot.y);
    // Cells follow the picture, so a flipped renderer mirrors the mapping.
    out.left = flipX ? x1 : x0;
    out.cellsPerX = (flipX ? -1.0f : 1.0f) * m.width() / size.x;
    out.top = flipY ? y0 : y1;
    out.cellsPerY = (flipY ? -1.0f : 1.0f) * m.height() / size.y;

    const Affine toWorld = transform().localToWorld();
    // World length of one local unit along each axis. The brush becomes an axis-aligned ellipse
    // in the picture, exact for any rotation with uniform scale and for unrotated stretching.
    const float sx = std::hypot(toWorld.m[0], toWorld.m[4]);
    const float sy = std::hypot(toWorld.m[1], toWorld.m[5]);
    if (!(sx > 1e-6f) || !(sy > 1e-6f) || !std::isfinite(sx) || !std::isfinite(sy)) return out;
    out.worldToLocal = toWorld.inverse();
    out.worldZ = toWorld.m[11];
    out.radiusX = std::fabs(out.cellsPerX) / sx;
    out.radiusY = std::fabs(out.cellsPerY) / sy;
    out.valid = true;
    return out;
}

bool EraseLayer::stampWorld(const Mapping& m, Vec2 worldPoint, float worldRadius, EraseMode mode) {
    if (!m.valid || !(worldRadius > 0)) return false;
    const Vec2 c = m.toCell(worldPoint);
    return maskMut().stamp(c.x, c.y, worldRadius * m.radiusX, worldRadius * m.radiusY, mode);
}

EraseLayer::Publication EraseLayer::publish(int64_t frame) const {
    CoverageMask& m = maskMut();
    if (frame != publishedFrame_) {
        publishedFrame_ = frame;
        const MaskRect changed = m.takeDirty();
        if (!changed.empty()) {
            published_ = changed;
            ++publishedRevision_;
        }
    }
    return {m.cells(), m.width(), m.height(), published_, publishedRevision_, m.allErased()};
}

// ---- tool ------------------------------------------------------------------------------------

bool EraseTool::working() const { return held_ && isActiveAndEnabled() && !isDestroyed(); }

Vec2 EraseTool::workingEndWorld() const {
    const Vec3 p = transform().transformPoint({workingEnd.x, workingEnd.y, 0});
    return {p.x, p.y};
}

// ---- surface ---------------------------------------------------------------------------------

void EraseSurface::awake() {
    if (!layer) layer = gameObject().getComponentInChildren<EraseLayer>(true);
    if (!layer) {
        logWarning("EraseSurface '" + describeObject(gameObject()) + "' has no EraseLayer to drive");
        return;
    }
    // The state the layer starts in is not a change the player made.
    reportedRevision_ = layer->mask().revision();
}

namespace {
std::function<bool()>& playerInputGate() {
    static std::function<bool()> gate;
    return gate;
}
}  // namespace

void EraseSurface::setPlayerInputGate(std::function<bool()> gate) { playerInputGate() = std::move(gate); }

bool EraseSurface::playerInputOpen() {
    const auto& gate = playerInputGate();
    return !gate || gate();
}

bool EraseSurface::canErase() const {
    return inputEnabled && layer && layer->inputEnabled && layer->isActiveAndEnabled() && !layer->isDestroyed();
}

void EraseSurface::update() {
    const bool open = canErase() && playerInputOpen();
    if (!tools.empty()) {
        strokeFromTools(open);
    } else {
        Input& in = worldCore().service<Input>();
        const bool pressed = in.pointerDown() || in.pointerHeld() || in.pointerUp();
        // A press the user interface took is not a stroke on the layer under it.
        if (open && pressed && !in.pressConsumedByUi()) {
            strokeTo(in.pointerWorldPosition());
            if (in.pointerUp()) endStroke();
        } else {
            stroking_ = false;
        }
    }
    report();
}

const EraseTool* EraseSurface::heldTool() const {
    const WorldCore& w = worldCore();
    for (size_t i = 0; i < tools.size() && i < toolRefs_.size(); ++i) {
        // Only through its object's handle: a tool whose object is gone is never touched.
        const GameObject* o = w.resolve(toolRefs_[i]);
        if (!o) continue;
        const EraseTool* t = o->getComponent<EraseTool>();
        if (t != tools[i]) {
            // A second tool component on the same object (rare): look among all of them.
            const auto all = o->getComponents<EraseTool>();
            t = std::find(all.begin(), all.end(), tools[i]) != all.end() ? tools[i] : nullptr;
        }
        if (t && t->working()) return t;
    }
    return nullptr;
}

void EraseSurface::strokeFromTools(bool open) {
    if (toolsSeen_ != tools) {
        // The list was (re)set: remember each tool's object while the pointers are fresh.
        toolsSeen_ = tools;
        toolRefs_.clear();
        for (const EraseTool* t : tools) toolRefs_.push_back(t ? t->gameObject().ref() : ObjectRef{});
    }
    const EraseTool* tool = open ? heldTool() : nullptr;
    const ObjectRef ref = tool ? tool->gameObject().ref() : ObjectRef{};
    if (stroking_ && !(ref == strokeTool_)) {
        // The tool was let go (or another took over): the stroke reaches where it was lifted,
        // unless the layer or the player was stopped meanwhile.
        if (open) endStroke();
        stroking_ = false;
    }
    if (!tool) return;
    strokeTool_ = ref;
    strokeTo(tool->workingEndWorld());
}

void EraseSurface::onDisable() { stroking_ = false; }

void EraseSurface::endStroke() {
    if (stroking_ && carried_ > 0 && layer && brushRadius > 0)
        layer->stampWorld(layer->mapping(), last_, brushRadius, mode);
    stroking_ = false;
}

void EraseSurface::strokeTo(Vec2 p) {
    if (!layer || !(brushRadius > 0)) return;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        // No place to stroke to; the next real point starts afresh.
        stroking_ = false;
        return;
    }
    const EraseLayer::Mapping m = layer->mapping();
    if (!stroking_) {
        stroking_ = true;
        last_ = p;
        carried_ = 0;
        layer->stampWorld(m, p, brushRadius, mode);
        return;
    }
    // Stamps every quarter of the diameter along the path; the remainder carries over, so the
    // spacing holds across frames however fast the pointer moves. Stamps are counted by an
    // integer index in double precision: a float position stops advancing once the spacing drops
    // below half its step (a tiny brush, a far point). Only the part of the path that reaches the
    // mask is walked, and no move stamps more than kMaxStampsPerMove times.
    const double spacing = brushRadius * 0.5;
    const double dx = static_cast<double>(p.x) - last_.x, dy = static_cast<double>(p.y) - last_.y;
    const double dist = std::hypot(dx, dy);
    const double first = std::max(0.0, spacing - carried_);
    if (dist > 0 && first <= dist) {
        const double last = std::floor((dist - first) / spacing);  // index of the last stamp
        carried_ = static_cast<float>(dist - (first + last * spacing));
        double lo = 0, hi = last;
        if (clipToMask(m, last_, p, dist, lo, hi, first, spacing)) {
            double step = 1;
            if (hi - lo + 1 > kMaxStampsPerMove) step = (hi - lo) / (kMaxStampsPerMove - 1);
            const int count = static_cast<int>(std::min<double>(kMaxStampsPerMove, std::floor((hi - lo) / step) + 1));
            for (int k = 0; k < count; ++k) {
                const double at = first + (lo + k * step) * spacing;
                const Vec2 q{static_cast<float>(last_.x + dx / dist * at),
                             static_cast<float>(last_.y + dy / dist * at)};
                layer->stampWorld(m, q, brushRadius, mode);
            }
        }
    } else if (dist > 0) {
        carried_ += static_cast<float>(dist);
    }
    last_ = p;
}

// Narrows the stamp indexes [lo, hi] of the path a -> b to those whose brush can touch the mask
// (the mask's rectangle grown by the brush, in cells; the mapping is affine, so the segment's
// parameter carries over). Answers false when none can.
bool EraseSurface::clipToMask(const EraseLayer::Mapping& m, Vec2 a, Vec2 b, double dist, double& lo, double& hi,
                              double first, double spacing) const {
    if (!m.valid) return false;
    const CoverageMask& mask = layer->mask();
    const Vec2 ca = m.toCell(a), cb = m.toCell(b);
    const double rx = std::fabs(brushRadius * m.radiusX) + 1, ry = std::fabs(brushRadius * m.radiusY) + 1;
    double t0 = 0, t1 = 1;
    auto clip = [&](double from, double delta, double min, double max) {
        if (delta == 0) return from >= min && from <= max;
        double e = (min - from) / delta, x = (max - from) / delta;
        if (e > x) std::swap(e, x);
        t0 = std::max(t0, e);
        t1 = std::min(t1, x);
        return t0 <= t1;
    };
    if (!clip(ca.x, static_cast<double>(cb.x) - ca.x, -rx, mask.width() + rx) ||
        !clip(ca.y, static_cast<double>(cb.y) - ca.y, -ry, mask.height() + ry))
        return false;
    lo = std::max(lo, std::ceil((t0 * dist - first) / spacing));
    hi = std::min(hi, std::floor((t1 * dist - first) / spacing));
    return lo <= hi;
}

int EraseSurface::addProgressListener(std::function<void(float)> f) {
    const int id = nextId_++;
    if (!f) return id;
    (reporting_ ? added_ : listeners_).push_back({id, std::move(f)});
    return id;
}

void EraseSurface::removeProgressListener(int id) {
    if (id <= 0) return;
    std::erase_if(added_, [id](const Listener& l) { return l.id == id; });
    if (reporting_) {
        // The list is being walked (maybe inside this very listener): mark the entry, drop it
        // after the report.
        for (auto& l : listeners_)
            if (l.id == id) l.id = 0;
        removedDuringReport_ = true;
    } else {
        std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
    }
}

void EraseSurface::report() {
    if (!layer || reporting_) return;
    const CoverageMask& m = layer->mask();
    if (m.revision() == reportedRevision_) return;
    reportedRevision_ = m.revision();
    const float p = m.progress();
    reporting_ = true;
    struct Done {
        EraseSurface& s;
        ~Done() { s.reporting_ = false; }
    } done{*this};
    // Indexes, not iterators: listeners added meanwhile wait in added_, removed ones keep their
    // slot (id 0) until the walk is over, so nothing moves under a running listener.
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i].id != 0) listeners_[i].f(p);
    if (removedDuringReport_) {
        std::erase_if(listeners_, [](const Listener& l) { return l.id == 0; });
        removedDuringReport_ = false;
    }
    for (auto& l : added_) listeners_.push_back(std::move(l));
    added_.clear();
}

void EraseSurface::FillInstantly() {
    if (layer) layer->FillInstantly();
}

void EraseSurface::ClearInstantly() {
    if (layer) layer->ClearInstantly();
}

// ---- registration ----------------------------------------------------------------------------

void registerEraseTypes(TypeRegistry& r) {
    r.add<EraseTool>("EraseTool").field("workingEnd", &EraseTool::workingEnd);
    r.add<EraseLayer>("EraseLayer")
        .field("inputEnabled", &EraseLayer::inputEnabled)
        .field("maskResolution", &EraseLayer::maskResolution, {1, 4096})
        .field("opaqueAlpha", &EraseLayer::opaqueAlpha, {0, 1})
        .field("startErased", &EraseLayer::startErased)
        .method("FillInstantly", &EraseLayer::FillInstantly)
        .method("ClearInstantly", &EraseLayer::ClearInstantly)
        .method("SetInputEnabled", &EraseLayer::SetInputEnabled);
    r.add<EraseSurface>("EraseSurface")
        .field("layer", &EraseSurface::layer)
        .field("tools", &EraseSurface::tools)
        .field("inputEnabled", &EraseSurface::inputEnabled)
        .field("mode", &EraseSurface::mode)
        .field("brushRadius", &EraseSurface::brushRadius, {0.01, 10})
        .method("FillInstantly", &EraseSurface::FillInstantly)
        .method("ClearInstantly", &EraseSurface::ClearInstantly)
        .method("SetInputEnabled", &EraseSurface::SetInputEnabled);
}

}  // namespace engine
