#include "engine/physics/physics.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/world_core.hpp"
#include "engine/render/render.hpp"

namespace engine {

namespace {

// Serials only need to be unique and increasing; they carry no state a new launch must forget.
std::atomic<uint64_t> g_nextColliderSerial{1};

// A version no transform reaches: a new collider's first look always refreshes it.
constexpr uint64_t kNoVersion = ~0ull;

float absDot(Vec2 a, Vec2 b) { return std::fabs(a.dot(b)); }

// Half the box's extent along a unit axis.
float projectedRadius(const OrientedBox& box, Vec2 axis) {
    // Both box axes add their share. Half extents (2, 1) on an unrotated box, seen along the
    // diagonal (0.707, 0.707), give 1.414 + 0.707 = 2.121.
    return box.halfExtents.x * absDot(box.axisX, axis) + box.halfExtents.y * absDot(box.axisY, axis);
}

bool separatedAlong(const OrientedBox& a, const OrientedBox& b, Vec2 axis) {
    const float dist = absDot(b.center - a.center, axis);
    // Strictly greater, so boxes that just touch are not separated and count as overlapping.
    return dist > projectedRadius(a, axis) + projectedRadius(b, axis);
}

}  // namespace

// ---- shapes ---------------------------------------------------------------------------------

bool OrientedBox::contains(Vec2 p) const {
    // Slack for points exactly on an edge after float round-off.
    constexpr float eps = 1e-5f;
    const Vec2 d = p - center;
    return std::fabs(d.dot(axisX)) <= halfExtents.x + eps && std::fabs(d.dot(axisY)) <= halfExtents.y + eps;
}

// Smallest upright rectangle around the rotated box. Half extents (1, 1) turned by 45 degrees give
// ex = ey = 1.414. findContacts uses it as a cheap test ahead of boxesOverlap.
void OrientedBox::bounds(Vec2& min, Vec2& max) const {
    const float ex = std::fabs(axisX.x) * halfExtents.x + std::fabs(axisY.x) * halfExtents.y;
    const float ey = std::fabs(axisX.y) * halfExtents.x + std::fabs(axisY.y) * halfExtents.y;
    min = {center.x - ex, center.y - ey};
    max = {center.x + ex, center.y + ey};
}

// Starts at the corner negative on both axes and walks round the outline, so neighbouring entries
// share an edge.
void OrientedBox::corners(Vec2 out[4]) const {
    const Vec2 hx = axisX * halfExtents.x, hy = axisY * halfExtents.y;
    out[0] = center - hx - hy;
    out[1] = center + hx - hy;
    out[2] = center + hx + hy;
    out[3] = center - hx + hy;
}

// Separating axis test: two rectangles are apart exactly when one of their four edge directions
// shows a gap. The && chain stops at the first gap found.
bool boxesOverlap(const OrientedBox& a, const OrientedBox& b) {
    return !separatedAlong(a, b, a.axisX) && !separatedAlong(a, b, a.axisY) && !separatedAlong(a, b, b.axisX) &&
           !separatedAlong(a, b, b.axisY);
}

// ---- components -----------------------------------------------------------------------------

Collider::Collider() : serial_(g_nextColliderSerial.fetch_add(1, std::memory_order_relaxed)) {}

void Collider::onEnable() { worldCore().service<Physics>().addCollider(*this); }
void Collider::onDisable() { worldCore().service<Physics>().removeCollider(*this); }

// Nearest usable body on this object or an ancestor; the first match wins, so a child's own body
// hides its parent's. It reads the live components, whereas a step goes through indexedBody, which
// sees the bodies registered when the entries were gathered.
RigidBody* Collider::attachedRigidBody() const {
    for (const GameObject* o = &gameObject(); o;
         o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
        for (const auto& c : o->components()) {
            auto* b = dynamic_cast<RigidBody*>(c.get());
            if (b && b->isActiveAndEnabled() && !b->isDestroyed()) return b;
        }
    }
    return nullptr;
}

OrientedBox BoxCollider::worldBox() const {
    const Transform& t = transform();
    // The cached box depends on the transform's version, offset and size. Any new input to
    // computeWorldBox has to join this test, or stale boxes would be returned.
    if (boxValid_ && boxVersion_ == t.version() && boxOffset_ == offset && boxSize_ == size) return box_;
    box_ = computeWorldBox();  // reads the world matrix, which is current from here on
    boxVersion_ = t.version();
    boxOffset_ = offset;
    boxSize_ = size;
    boxValid_ = true;
    return box_;
}

OrientedBox BoxCollider::computeWorldBox() const {
    // The object's local axes through the whole parent chain; their lengths are the lossy scale.
    const Affine m = transform().localToWorld();
    // The matrix is laid out in rows of four, so elements 0 and 4 are the x and y parts of its
    // first column.
    const Vec2 colX{m.m[0], m.m[4]};
    const Vec2 colY{m.m[1], m.m[5]};
    const float lenX = colX.length();
    const float lenY = colY.length();
    OrientedBox box;
    box.center = m.apply({offset.x, offset.y, 0}).xy();
    // A scale of zero leaves no direction to normalise. The y column then supplies the
    // orientation, and if both columns collapse the box keeps its default axes.
    if (lenX > 1e-12f) {
        box.axisX = colX / lenX;
        box.axisY = {-box.axisX.y, box.axisX.x};
    } else if (lenY > 1e-12f) {
        box.axisY = colY / lenY;
        box.axisX = {box.axisY.y, -box.axisY.x};
    }
    // Under a non-uniformly scaled, rotated parent the axes shear; the box keeps the x axis and
    // takes the height of the sheared rectangle.
    const float heightScale = absDot(colY, box.axisY);
    // The absolute values keep extents non-negative for a negative size, which the overlap tests
    // rely on.
    box.halfExtents = {std::fabs(size.x) * lenX * 0.5f, std::fabs(size.y) * heightScale * 0.5f};
    return box;
}

void RigidBody::onEnable() { worldCore().service<Physics>().addBody(*this); }
void RigidBody::onDisable() { worldCore().service<Physics>().removeBody(*this); }

// ---- registration ---------------------------------------------------------------------------

Physics::Physics(WorldCore& world) : world_(world) {
    // Typical scenes stay within these, so the first frames do not grow the scratch storage.
    entries_.reserve(256);
    watches_.reserve(256);
    for (auto* v : {&found_, &contacts_, &merged_, &exits_, &enters_, &stays_}) v->reserve(64);
}
Physics::~Physics() = default;

void Physics::addCollider(Collider& c) {
    if (c.physicsIndex_ >= 0) return;
    c.physicsIndex_ = static_cast<int>(colliders_.size());
    colliders_.push_back(&c);
    int slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<int>(entries_.size());
        entries_.emplace_back();
        watches_.emplace_back();
    }
    entries_[slot].collider = &c;
    Watch& w = watches_[slot];
    w.transform = &c.transform();
    w.offset = &c.offset;
    const auto* box = dynamic_cast<const BoxCollider*>(&c);
    w.size = box ? &box->size : nullptr;
    w.version = kNoVersion;
    c.entrySlot_ = slot;
}

void Physics::removeCollider(Collider& c) {
    if (c.physicsIndex_ < 0) return;
    const size_t i = static_cast<size_t>(c.physicsIndex_);
    colliders_[i] = colliders_.back();
    colliders_[i]->physicsIndex_ = static_cast<int>(i);
    colliders_.pop_back();
    c.physicsIndex_ = -1;
    {
        Entry& e = entries_[c.entrySlot_];
        if (e.place == Place::Grid) ++gridHoles_;
        if (e.place == Place::Body) bodyListDirty_ = true;
        // loose_ may still name the slot; it drops the slot when it meets it unless it is loose again.
        const bool listed = e.listedLoose;
        e = Entry{};
        e.listedLoose = listed;
        watches_[c.entrySlot_] = Watch{};
        freeSlots_.push_back(c.entrySlot_);
        c.entrySlot_ = -1;
    }

    // End its contacts now: take them out first so callbacks see a consistent set, then tell both
    // sides. Only trigger pairs whose enter went out get an exit.
    std::vector<Pair> ended;
    const uint64_t s = c.serial();
    for (const Pair& p : contacts_)
        if ((p.lo == s || p.hi == s) && p.trigger && (p.enteredA || p.enteredB)) ended.push_back(p);
    std::erase_if(contacts_, [s](const Pair& p) { return p.lo == s || p.hi == s; });
    for (const Pair& p : ended) deliver(EventKind::Exit, p);
}

void Physics::addBody(RigidBody& b) {
    if (std::find(bodies_.begin(), bodies_.end(), &b) != bodies_.end()) return;
    bodies_.push_back(&b);
    ++bodyEpoch_;
}

void Physics::removeBody(RigidBody& b) {
    if (std::erase(bodies_, &b) > 0) ++bodyEpoch_;
}

// ---- step -----------------------------------------------------------------------------------

void Physics::step() {
    integrate(world_.time().deltaTime);
    found_.clear();
    // Without a body nothing can touch; what is kept of the colliders catches up when one comes.
    if (!bodies_.empty()) {
        refreshEntries();
        findContacts();
    }
    mergeContacts();
    dispatch();
}

void Physics::integrate(float dt) {
    // With no time passing nothing moves, yet the rest of the step still runs and can report
    // contacts made by moving transforms directly.
    if (dt <= 0) return;
    for (RigidBody* b : bodies_) {
        if (b->bodyType == BodyType::Static) continue;
        // Velocity changes before position, so gravity acts within the same step: from rest with
        // gravity -10, scale 1 and dt 0.1, velocity becomes -1 and the body moves -0.1. Bodies
        // that are neither Static nor Dynamic move by velocity alone.
        if (b->bodyType == BodyType::Dynamic) b->velocity += gravity * (b->gravityScale * dt);
        if (b->velocity.x == 0 && b->velocity.y == 0) continue;
        Transform& t = b->transform();
        const Vec3 p = t.position();
        t.setPosition({p.x + b->velocity.x * dt, p.y + b->velocity.y * dt, p.z});
    }
}

// Finds the nearest registered body at or above o by searching bodyIndex_ at each level of the
// parent chain. Valid only once gatherEntries has sorted the index.
RigidBody* Physics::indexedBody(const GameObject& o) const {
    for (const GameObject* g = &o; g;) {
        auto it = std::lower_bound(bodyIndex_.begin(), bodyIndex_.end(), g,
                                   [](const BodyKey& k, const GameObject* obj) { return k.object < obj; });
        if (it != bodyIndex_.end() && it->object == g) return it->body;
        const Transform* parent = g->transform().parent();
        g = parent ? &parent->gameObject() : nullptr;
    }
    return nullptr;
}

namespace {

// Cells a grid collider may cover; larger ones are tested one by one.
constexpr int kMaxCellsPerEntry = 64;

uint64_t bitsOf(Vec2 v) {
    uint64_t bits;
    static_assert(sizeof(v) == sizeof(bits));
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

bool finiteBounds(Vec2 min, Vec2 max) {
    return std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(max.x) && std::isfinite(max.y);
}

}  // namespace

void Physics::refreshEntries() {
    ++stepCount_;
    const bool bodiesChanged = indexedEpoch_ != bodyEpoch_;
    if (bodiesChanged) {
        bodyIndex_.clear();
        for (uint32_t i = 0; i < bodies_.size(); ++i) bodyIndex_.push_back({&bodies_[i]->gameObject(), i, bodies_[i]});
        std::sort(bodyIndex_.begin(), bodyIndex_.end(), [](const BodyKey& x, const BodyKey& y) {
            return x.object != y.object ? std::less<const GameObject*>()(x.object, y.object) : x.order < y.order;
        });
        indexedEpoch_ = bodyEpoch_;
    }
    const size_t n = watches_.size();
    for (size_t slot = 0; slot < n; ++slot) {
        const Watch& w = watches_[slot];
        if (!w.transform) continue;
        if (!bodiesChanged && w.size && w.transform->version() == w.version && bitsOf(*w.offset) == w.offsetBits &&
            bitsOf(*w.size) == w.sizeBits)
            continue;
        refreshEntry(slot, bodiesChanged);
    }
    // Drop what left the loose list; count the loose colliders that held still this step.
    int stillLoose = 0;
    size_t kept = 0;
    for (int slot : loose_) {
        Entry& e = entries_[slot];
        if (e.place != Place::Loose && e.place != Place::Wide) {
            e.listedLoose = false;
            continue;
        }
        loose_[kept++] = slot;
        if (e.place == Place::Loose && e.finite && e.movedStep != stepCount_) ++stillLoose;
    }
    loose_.resize(kept);
    // Rebuilding costs about a pass over the resting colliders: worth it once enough of them
    // are tested one by one or stand stale in the grid.
    if (gridHoles_ + stillLoose > std::max(8, gridCount_ / 16)) rebuildGrid();
    if (bodyListDirty_) rebuildBodyList();
}

void Physics::refreshEntry(size_t slot, bool bodiesChanged) {
    Entry& e = entries_[slot];
    Watch& w = watches_[slot];
    const Collider* c = e.collider;
    const OrientedBox box = c->worldBox();  // makes the matrix current: read the version after it
    const uint64_t version = w.transform->version();
    w.offsetBits = bitsOf(c->offset);
    if (w.size) w.sizeBits = bitsOf(*w.size);
    const bool sameBox = !e.fresh && box == e.box;
    // The body depends on the parent chain (covered by the version) and on the set of bodies.
    if (e.fresh || bodiesChanged || version != w.version)
        e.body = bodyIndex_.empty() ? nullptr : indexedBody(c->gameObject());
    w.version = version;
    if (!sameBox) {
        e.box = box;
        e.box.bounds(e.min, e.max);
        e.finite = finiteBounds(e.min, e.max);
        if (!e.fresh) e.movedStep = stepCount_;
    }
    e.fresh = false;
    const Place was = e.place;
    Place now = Place::Loose;
    if (e.body)
        now = Place::Body;
    else if (sameBox && (was == Place::Grid || was == Place::Wide))
        now = was;
    if (was == Place::Grid && now != Place::Grid) ++gridHoles_;
    if ((was == Place::Body) != (now == Place::Body)) bodyListDirty_ = true;
    if (now == Place::Loose && !e.listedLoose) {
        loose_.push_back(static_cast<int>(slot));
        e.listedLoose = true;
    }
    e.place = now;
}

void Physics::rebuildBodyList() {
    bodyEntries_.clear();
    for (size_t slot = 0; slot < entries_.size(); ++slot)
        if (entries_[slot].place == Place::Body) bodyEntries_.push_back(static_cast<int>(slot));
    bodyListDirty_ = false;
}

int Physics::cellX(float x) const {
    const float f = std::clamp((x - gridMin_.x) * gridInvCell_, 0.0f, static_cast<float>(gridW_ - 1));
    return static_cast<int>(f);
}

int Physics::cellY(float y) const {
    const float f = std::clamp((y - gridMin_.y) * gridInvCell_, 0.0f, static_cast<float>(gridH_ - 1));
    return static_cast<int>(f);
}

void Physics::rebuildGrid() {
    // Every resting collider that held still this step and is finite; the others stay loose.
    scratch_.clear();
    Vec2 lo{0, 0}, hi{0, 0};
    double extentSum = 0;
    for (size_t slot = 0; slot < entries_.size(); ++slot) {
        Entry& e = entries_[slot];
        if (e.place != Place::Grid && e.place != Place::Loose && e.place != Place::Wide) continue;
        if (!e.finite) {
            e.place = Place::Wide;
            continue;
        }
        if (e.place == Place::Loose && e.movedStep == stepCount_) continue;
        if (scratch_.empty()) {
            lo = e.min;
            hi = e.max;
        } else {
            lo = {std::min(lo.x, e.min.x), std::min(lo.y, e.min.y)};
            hi = {std::max(hi.x, e.max.x), std::max(hi.y, e.max.y)};
        }
        extentSum += std::max(e.max.x - e.min.x, e.max.y - e.min.y);
        scratch_.push_back(static_cast<int>(slot));
    }
    const int count = static_cast<int>(scratch_.size());
    gridMin_ = lo;
    gridMax_ = hi;
    gridCount_ = 0;
    gridHoles_ = 0;
    if (count == 0) {
        gridW_ = gridH_ = 0;
    } else {
        // Cells about as large as the colliders, and about as many cells as colliders.
        const double w = std::max<double>(hi.x - lo.x, 1e-6), h = std::max<double>(hi.y - lo.y, 1e-6);
        double cell = std::max({std::sqrt(w * h / count), extentSum / count, 1e-6});
        const double maxCells = 2.0 * count + 64;
        const double cells = std::ceil(w / cell) * std::ceil(h / cell);
        if (cells > maxCells) cell *= std::sqrt(cells / maxCells) * 1.01;
        gridW_ = std::max(1, static_cast<int>(std::ceil(w / cell)));
        gridH_ = std::max(1, static_cast<int>(std::ceil(h / cell)));
        gridInvCell_ = static_cast<float>(1.0 / cell);
    }
    const int cellCount = gridW_ * gridH_;
    cellStart_.assign(static_cast<size_t>(cellCount) + 1, 0);
    // Count, then place: cellStart_[c + 1] counts cell c, and after the prefix sums holds where
    // cell c + 1 starts.
    for (int& slot : scratch_) {
        Entry& e = entries_[slot];
        const int x0 = cellX(e.min.x), x1 = cellX(e.max.x), y0 = cellY(e.min.y), y1 = cellY(e.max.y);
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerEntry) {
            e.place = Place::Wide;
            slot = -1;
            continue;
        }
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) ++cellStart_[static_cast<size_t>(y) * gridW_ + x + 1];
    }
    for (int c = 0; c < cellCount; ++c) cellStart_[c + 1] += cellStart_[c];
    cellItems_.resize(cellCount > 0 ? static_cast<size_t>(cellStart_[cellCount]) : 0);
    for (int slot : scratch_) {
        if (slot < 0) continue;
        Entry& e = entries_[slot];
        const int x0 = cellX(e.min.x), x1 = cellX(e.max.x), y0 = cellY(e.min.y), y1 = cellY(e.max.y);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) cellItems_[cellStart_[static_cast<size_t>(y) * gridW_ + x]++] = slot;
        e.place = Place::Grid;
        ++gridCount_;
    }
    // The placing pass moved every start one cell on.
    for (int c = cellCount; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
    if (cellCount > 0) cellStart_[0] = 0;
    // The loose list keeps only what stayed out.
    size_t kept = 0;
    for (int slot : loose_) {
        Entry& e = entries_[slot];
        if (e.place == Place::Loose || e.place == Place::Wide)
            loose_[kept++] = slot;
        else
            e.listedLoose = false;
    }
    loose_.resize(kept);
    for (size_t slot = 0; slot < entries_.size(); ++slot) {
        Entry& e = entries_[slot];
        if (e.place == Place::Wide && !e.listedLoose) {
            loose_.push_back(static_cast<int>(slot));
            e.listedLoose = true;
        }
    }
}

void Physics::testPair(const Entry& a, const Entry& b) {
    if (a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y) return;
    if (!boxesOverlap(a.box, b.box)) return;
    Pair p;
    Collider* x = a.collider;
    Collider* y = b.collider;
    if (y->serial() < x->serial()) std::swap(x, y);
    p.lo = x->serial();
    p.hi = y->serial();
    p.a = x;
    p.b = y;
    p.refA = x->gameObject().ref();
    p.refB = y->gameObject().ref();
    p.trigger = x->isTrigger || y->isTrigger;
    found_.push_back(p);
}

void Physics::queryGrid(const Entry& a) {
    if (gridCount_ == 0) return;
    if (a.max.x < gridMin_.x || a.min.x > gridMax_.x || a.max.y < gridMin_.y || a.min.y > gridMax_.y) return;
    const int x0 = cellX(a.min.x), x1 = cellX(a.max.x), y0 = cellY(a.min.y), y1 = cellY(a.max.y);
    for (int cy = y0; cy <= y1; ++cy) {
        for (int cx = x0; cx <= x1; ++cx) {
            const size_t cell = static_cast<size_t>(cy) * gridW_ + cx;
            for (int k = cellStart_[cell], end = cellStart_[cell + 1]; k < end; ++k) {
                const Entry& b = entries_[cellItems_[k]];
                // Moved, gone or taken by a body since the build: found elsewhere, if at all.
                if (b.place != Place::Grid) continue;
                if (a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y) continue;
                // A collider spanning several cells is met once: in the cell holding the low
                // corner of the two bounds' overlap.
                if (cellX(std::max(a.min.x, b.min.x)) != cx || cellY(std::max(a.min.y, b.min.y)) != cy) continue;
                testPair(a, b);
            }
        }
    }
}

void Physics::findContacts() {
    // Bodies sorted by their left edge, so each pair of bodies is tested once and only when
    // their bounds meet along x; a body with a box that is not finite is tested against all.
    scratch_.clear();
    oddBodies_.clear();
    for (int slot : bodyEntries_) (entries_[slot].finite ? scratch_ : oddBodies_).push_back(slot);
    std::sort(scratch_.begin(), scratch_.end(), [this](int x, int y) {
        const float ax = entries_[x].min.x, bx = entries_[y].min.x;
        return ax != bx ? ax < bx : x < y;
    });
    const size_t nb = scratch_.size();
    for (size_t i = 0; i < nb; ++i) {
        const Entry& a = entries_[scratch_[i]];
        queryGrid(a);
        for (int slot : loose_) testPair(a, entries_[slot]);
        for (size_t j = i + 1; j < nb; ++j) {
            const Entry& b = entries_[scratch_[j]];
            if (b.min.x > a.max.x) break;
            if (b.body != a.body) testPair(a, b);
        }
    }
    for (size_t i = 0; i < oddBodies_.size(); ++i) {
        const Entry& a = entries_[oddBodies_[i]];
        for (size_t slot = 0; slot < entries_.size(); ++slot) {
            const Entry& b = entries_[slot];
            if (!b.collider || b.body == a.body) continue;
            // Two such bodies: tested once, from the first.
            if (b.place == Place::Body && !b.finite &&
                std::find(oddBodies_.begin(), oddBodies_.begin() + static_cast<long>(i), static_cast<int>(slot)) !=
                    oddBodies_.begin() + static_cast<long>(i))
                continue;
            testPair(a, b);
        }
    }
}

void Physics::mergeContacts() {
    std::sort(found_.begin(), found_.end(), [](const Pair& x, const Pair& y) { return pairLess(x, y); });
    merged_.clear();
    exits_.clear();
    enters_.clear();
    stays_.clear();
    size_t i = 0, j = 0;
    const size_t oldN = contacts_.size(), newN = found_.size();
    while (i < oldN || j < newN) {
        if (j >= newN || (i < oldN && pairLess(contacts_[i], found_[j]))) {
            const Pair& old = contacts_[i++];
            if (old.trigger && (old.enteredA || old.enteredB)) exits_.push_back(old);
        } else if (i >= oldN || pairLess(found_[j], contacts_[i])) {
            merged_.push_back(found_[j++]);
            enters_.push_back(merged_.back());
        } else {
            const Pair& old = contacts_[i++];
            const Pair& now = found_[j++];
            if (old.trigger != now.trigger) {
                // A collider switched between trigger and solid: the old kind of contact ends.
                if (old.trigger && (old.enteredA || old.enteredB)) exits_.push_back(old);
                merged_.push_back(now);
                enters_.push_back(now);
            } else {
                merged_.push_back(old);
                if (!old.enteredA)
                    enters_.push_back(old);
                else if (old.trigger)
                    stays_.push_back(old);
            }
        }
    }
    contacts_.swap(merged_);
}

// Returns an index into contacts_, or -1 when absent. The index is good only until the next
// callback, which may remove contacts and shift the rest.
long Physics::findContact(uint64_t lo, uint64_t hi) const {
    Pair key;
    key.lo = lo;
    key.hi = hi;
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key, pairLess);
    if (it == contacts_.end() || it->lo != lo || it->hi != hi) return -1;
    return static_cast<long>(it - contacts_.begin());
}

void Physics::dispatch() {
    // Callbacks may disable, destroy or move anything; every event re-checks its pair against the
    // live contact set, and delivery re-resolves both objects before each call.
    for (size_t k = 0; k < exits_.size(); ++k) deliver(EventKind::Exit, exits_[k]);
    for (size_t k = 0; k < enters_.size(); ++k) {
        // Side by side: when a's callbacks end the contact, b never hears of it.
        const Pair p = enters_[k];
        long idx = findContact(p.lo, p.hi);
        if (idx < 0 || contacts_[idx].enteredA) continue;
        // Marked before the call: if the callback disables a collider, removeCollider sees the
        // flag and sends the matching trigger exit to a alone, since b was not told.
        contacts_[idx].enteredA = true;
        sendTo(EventKind::Enter, p.trigger, p.refA, p.refB, *p.b);
        idx = findContact(p.lo, p.hi);
        if (idx < 0) continue;
        contacts_[idx].enteredB = true;
        sendTo(EventKind::Enter, p.trigger, p.refB, p.refA, *p.a);
    }
    for (size_t k = 0; k < stays_.size(); ++k) {
        const Pair p = stays_[k];
        if (findContact(p.lo, p.hi) < 0) continue;
        deliver(EventKind::Stay, p);
    }
}

// Tells side a, then side b. For an exit, a side that was not told of the enter is skipped, so
// enters and exits stay paired.
void Physics::deliver(EventKind kind, const Pair& p) {
    // The other collider is only touched while its object is still alive (sendTo re-checks).
    if (kind != EventKind::Exit || p.enteredA) sendTo(kind, p.trigger, p.refA, p.refB, *p.b);
    if (kind != EventKind::Exit || p.enteredB) sendTo(kind, p.trigger, p.refB, p.refA, *p.a);
}

void Physics::sendTo(EventKind kind, bool trigger, ObjectRef selfRef, ObjectRef otherRef, Collider& other) {
    // Solid contacts have no stay or exit callback; their only event is the enter.
    if (!trigger && kind != EventKind::Enter) return;
    // Everything is fetched again on each pass because the previous callback may have destroyed
    // either object or changed the component list. The receiver must be active, while the other
    // object only has to exist.
    for (size_t i = 0;; ++i) {
        GameObject* self = world_.resolve(selfRef);
        if (!self || !self->activeInHierarchy() || !world_.resolve(otherRef)) return;
        const auto& comps = self->components();
        if (i >= comps.size()) return;
        Component* c = comps[i].get();
        if (c->isDestroyed()) continue;
        if (!trigger) {
            c->onCollisionEnter(other);
            continue;
        }
        switch (kind) {
            case EventKind::Enter:
                c->onTriggerEnter(other);
                break;
            case EventKind::Stay:
                c->onTriggerStay(other);
                break;
            case EventKind::Exit:
                c->onTriggerExit(other);
                break;
        }
    }
}

// ---- queries --------------------------------------------------------------------------------

bool Physics::isTouching(const Collider& a, const Collider& b) const {
    // Answers from the contacts of the latest step, not from current positions, so a collider
    // moved since then is not noticed.
    const uint64_t x = a.serial(), y = b.serial();
    return findContact(std::min(x, y), std::max(x, y)) >= 0;
}

void Physics::overlapPointAll(Vec2 p, std::vector<Collider*>& out) const {
    out.clear();
    for (Collider* c : colliders_)
        if (c->overlapPoint(p)) out.push_back(c);
    sortFrontMost(out);
}

std::vector<Collider*> Physics::overlapPointAll(Vec2 p) const {
    std::vector<Collider*> out;
    overlapPointAll(p, out);
    return out;
}

Collider* Physics::overlapPoint(Vec2 p) const {
    Collider* best = nullptr;
    // One hit needs no ordering; several go through the full front-most order.
    std::vector<Collider*> hits;
    // The vector stays unallocated until a second hit appears, at which point the first is added
    // too.
    for (Collider* c : colliders_) {
        if (!c->overlapPoint(p)) continue;
        if (!best) {
            best = c;
            continue;
        }
        if (hits.empty()) hits.push_back(best);
        hits.push_back(c);
    }
    if (hits.empty()) return best;
    sortFrontMost(hits);
    return hits.front();
}

void Physics::sortFrontMost(std::vector<Collider*>& hits) const {
    if (hits.size() < 2) return;
    struct Key {
        Collider* c;
        int order;
        float z;
        size_t created;
    };
    // Sort values are gathered once per hit, so the comparison does no component or object
    // lookups. An object without a SpriteRenderer counts as sorting order 0.
    std::vector<Key> keys;
    keys.reserve(hits.size());
    for (Collider* c : hits) {
        const auto* sr = c->gameObject().getComponent<SpriteRenderer>();
        keys.push_back({c, sr ? sr->sortingOrder : 0, c->transform().position().z, 0});
    }
    // Creation rank of each hit's object, from the world's creation-ordered object list.
    const auto objs = world_.objects();
    for (Key& k : keys) {
        const GameObject* o = &k.c->gameObject();
        k.created = static_cast<size_t>(std::find(objs.begin(), objs.end(), o) - objs.begin());
    }
    // Higher sorting order comes first, then smaller z, then the later created object, then the
    // later collider. Two order 0 objects at the same z therefore put the newer one in front.
    // Serials are unique, so no tie is left.
    std::sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
        if (x.order != y.order) return x.order > y.order;
        if (x.z != y.z) return x.z < y.z;
        if (x.created != y.created) return x.created > y.created;
        return x.c->serial() > y.c->serial();
    });
    for (size_t i = 0; i < keys.size(); ++i) hits[i] = keys[i].c;
}

// The strings are separate from the C++ member names, so renaming a member leaves the registered
// name as it was.
void registerPhysicsTypes(TypeRegistry& r) {
    r.add<Collider>("Collider").field("isTrigger", &Collider::isTrigger).field("offset", &Collider::offset);
    r.add<BoxCollider, Collider>("BoxCollider").field("size", &BoxCollider::size);
    r.add<RigidBody>("RigidBody")
        .field("bodyType", &RigidBody::bodyType)
        .field("gravityScale", &RigidBody::gravityScale)
        .field("velocity", &RigidBody::velocity);
}

}  // namespace engine
