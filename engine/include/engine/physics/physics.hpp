#pragma once
// 2D physics: oriented box colliders, rigid bodies and contact callbacks.
//
// Contacts (phase 3 of the frame) only involve two enabled colliders on active objects of which at
// least one belongs to a rigid body, and never two colliders of the same body. So scene props
// without a body (dirty spots, resting items) never touch each other and a step costs
// bodies x colliders. A collider belongs to the RigidBody on its own object or on its nearest
// ancestor; only active-and-enabled bodies count (a disabled body is as if absent).
//
// Each step: dynamic bodies integrate gravity and velocity, kinematic ones their velocity; then
// the new contact set is computed and, in this order, exits go out for pairs that ended, enters
// for new pairs and stays for trigger pairs that continue. A pair where either collider is a
// trigger sends onTriggerEnter / onTriggerStay / onTriggerExit; two solid colliders send
// onCollisionEnter once when they start touching (no penetration solving). Callbacks go to every
// component of both colliders' objects whatever the component's own enabled flag, as long as the
// object is active. Disabling a collider, deactivating its object or destroying it ends its
// contacts at once, with exit callbacks.
#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/enum_names.hpp"
#include "engine/core/fwd.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"

namespace engine {

class WorldCore;
class RigidBody;

// A rectangle in world space: centre, unit axes and half extents along them.
struct OrientedBox {
    Vec2 center{};
    Vec2 axisX{1, 0};
    Vec2 axisY{0, 1};
    Vec2 halfExtents{0.5f, 0.5f};

    bool operator==(const OrientedBox&) const = default;
    bool contains(Vec2 p) const;
    // Axis-aligned bounds.
    void bounds(Vec2& min, Vec2& max) const;
    void corners(Vec2 out[4]) const;  // bottom-left, bottom-right, top-right, top-left
};

// Separating-axis test; touching edges count as overlapping.
bool boxesOverlap(const OrientedBox& a, const OrientedBox& b);

class Collider : public Component {
public:
    Collider();
    Collider(const Collider&) = delete;
    Collider& operator=(const Collider&) = delete;

    bool isTrigger = false;
    Vec2 offset{};  // centre of the shape in the object's local space

    // The shape in world space, through the object's transform.
    virtual OrientedBox worldBox() const = 0;
    bool overlapPoint(Vec2 worldPoint) const { return worldBox().contains(worldPoint); }
    // The active-and-enabled rigid body on this object or its nearest ancestor, or null.
    RigidBody* attachedRigidBody() const;
    // Unique for the life of the process; orders contact dispatch deterministically.
    uint64_t serial() const { return serial_; }

    // Registration with the world's physics; subclasses overriding these must call them.
    void onEnable() override;
    void onDisable() override;

private:
    friend class Physics;
    uint64_t serial_;
    int physicsIndex_ = -1;  // slot in Physics::colliders_ while registered
    int entrySlot_ = -1;     // slot in Physics::entries_ while registered
};

class BoxCollider : public Collider {
public:
    Vec2 size{1, 1};  // local size before the transform's scale
    // Worked out again only when the transform, offset or size changed since the last call.
    OrientedBox worldBox() const override;

private:
    OrientedBox computeWorldBox() const;
    mutable OrientedBox box_{};
    mutable uint64_t boxVersion_ = 0;
    mutable Vec2 boxOffset_{}, boxSize_{};
    mutable bool boxValid_ = false;
};

// Dynamic bodies fall under gravity and move by their velocity; kinematic bodies move only by
// their velocity (or by whoever sets their transform: drags, tweens); static bodies never move.
enum class BodyType { Dynamic, Kinematic, Static };
template <>
struct EnumNames<BodyType> {
    static constexpr const char* names[] = {"Dynamic", "Kinematic", "Static"};
};

class RigidBody : public Component {
public:
    BodyType bodyType = BodyType::Dynamic;
    float gravityScale = 1;
    Vec2 velocity{};

    void onEnable() override;
    void onDisable() override;
};

class Physics {
public:
    explicit Physics(WorldCore& world);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // World units per second squared, before each body's gravityScale.
    Vec2 gravity{0, -9.81f};

    // Phase 3: integrate bodies, recompute contacts, dispatch callbacks.
    void step();

    // Every enabled collider on an active object under the point, body or not, front-most first:
    // higher sorting order of the SpriteRenderer on the collider's object (0 without one), then
    // nearer (smaller world z), then the later-created object.
    std::vector<Collider*> overlapPointAll(Vec2 worldPoint) const;
    // The same into caller-owned storage (cleared first), for callers that query every frame.
    void overlapPointAll(Vec2 worldPoint, std::vector<Collider*>& out) const;
    // The front-most collider under the point, or null.
    Collider* overlapPoint(Vec2 worldPoint) const;

    // True while the two colliders are in contact (as of the last step or since).
    bool isTouching(const Collider& a, const Collider& b) const;
    // Number of current contact pairs.
    size_t contactCount() const { return contacts_.size(); }
    // Active-and-enabled colliders (in no particular order) and bodies (in registration order).
    const std::vector<Collider*>& colliders() const { return colliders_; }
    const std::vector<RigidBody*>& bodies() const { return bodies_; }

    // ---- internal, for Collider and RigidBody ---------------------------------------------------
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);

private:
    struct Pair {
        uint64_t lo = 0, hi = 0;  // serials, lo < hi
        Collider* a = nullptr;    // the collider with serial lo
        Collider* b = nullptr;
        ObjectRef refA, refB;
        bool trigger = false;
        // Enter went out to a's / b's object. An exit goes only to a side that had the enter.
        bool enteredA = false, enteredB = false;
    };
    enum class EventKind : uint8_t { Exit, Enter, Stay };
    struct BodyKey {
        const GameObject* object;
        uint32_t order;
        RigidBody* body;
    };
    // What the step keeps of each registered collider, refreshed only when its box, its body or
    // the set of bodies changed. Colliders without a body (the many resting props) sit in a
    // uniform grid built from their boxes, so a body only tests the props near it.
    enum class Place : uint8_t {
        Free,   // an unused slot
        Body,   // belongs to a body: tested against the grid, the loose list and other bodies
        Grid,   // no body, box unchanged since the grid was built
        Loose,  // no body, not in the grid (new or moved since the build): tested one by one
        Wide,   // no body, too large for the grid or not finite: tested one by one
    };
    struct Entry {
        Collider* collider = nullptr;
        RigidBody* body = nullptr;
        OrientedBox box;
        Vec2 min, max;
        uint64_t movedStep = 0;  // the step in which its box last changed
        Place place = Place::Free;
        bool fresh = true;         // not refreshed since it was registered
        bool listedLoose = false;  // in loose_
        bool finite = true;        // min and max are finite
    };
    // What each step reads to see that a collider did not change, apart from the rest so the
    // pass over many resting colliders touches little memory: a transform's version moves on
    // with any move or re-parenting of it or an ancestor since its matrix was last read, and the
    // offset and size are compared bit for bit.
    struct Watch {
        const Transform* transform = nullptr;  // null for a free slot
        const Vec2* offset = nullptr;
        const Vec2* size = nullptr;  // null for shapes other than a box, asked for their box each step
        uint64_t version = 0;
        uint64_t offsetBits = 0, sizeBits = 0;
    };

    void refreshEntry(size_t slot, bool bodiesChanged);
    void refreshEntries();
    void rebuildGrid();
    void rebuildBodyList();
    void testPair(const Entry& a, const Entry& b);
    void queryGrid(const Entry& a);
    int cellX(float x) const;
    int cellY(float y) const;
    void integrate(float dt);
    void findContacts();
    void mergeContacts();
    void dispatch();
    void deliver(EventKind kind, const Pair& p);
    // The body a collider on `o` belongs to, through bodyIndex_ (valid during a step).
    RigidBody* indexedBody(const GameObject& o) const;
    void sendTo(EventKind kind, bool trigger, ObjectRef selfRef, ObjectRef otherRef, Collider& other);
    static bool pairLess(const Pair& x, const Pair& y) { return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi; }
    // Index of the pair with these serials in contacts_, or -1.
    long findContact(uint64_t lo, uint64_t hi) const;
    // Front-most first (see overlapPointAll).
    void sortFrontMost(std::vector<Collider*>& hits) const;

    WorldCore& world_;
    std::vector<Collider*> colliders_;
    std::vector<RigidBody*> bodies_;
    // Step scratch, kept to reuse its storage.
    std::vector<BodyKey> bodyIndex_;  // sorted by (object, order), rebuilt when bodies_ changes
    uint64_t bodyEpoch_ = 1;          // bumped whenever bodies_ changes
    uint64_t indexedEpoch_ = 0;       // bodyEpoch_ that bodyIndex_ was built for
    uint64_t stepCount_ = 0;
    std::vector<Entry> entries_;
    std::vector<Watch> watches_;  // by slot, as entries_
    std::vector<int> freeSlots_;
    std::vector<int> bodyEntries_;  // Place::Body slots; finite ones sorted by min.x each step
    std::vector<int> oddBodies_;    // Place::Body slots whose box is not finite
    bool bodyListDirty_ = true;
    std::vector<int> loose_;  // Loose and Wide slots (stale ones dropped as met)
    // The grid: cells of gridCell_ units from gridMin_, each listing the slots whose bounds
    // overlap it (cellStart_ indexes cellItems_, one past per cell).
    Vec2 gridMin_{}, gridMax_{};
    float gridInvCell_ = 1;
    int gridW_ = 0, gridH_ = 0;
    int gridCount_ = 0;  // slots placed in the grid at its build
    int gridHoles_ = 0;  // of them, slots that left Place::Grid since
    std::vector<int> cellStart_;
    std::vector<int> cellItems_;
    std::vector<int> scratch_;
    std::vector<Pair> found_;
    std::vector<Pair> contacts_;  // sorted by (lo, hi)
    std::vector<Pair> merged_;
    std::vector<Pair> exits_, enters_, stays_;
};

// Colliders and bodies for scenes and prefabs (the world registers every room's types).
void registerPhysicsTypes(TypeRegistry& r);

}  // namespace engine
