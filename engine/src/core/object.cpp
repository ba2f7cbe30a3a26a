/*
 * Keeps the tree of objects with a lazily cached world matrix per transform, and owns the
 * components attached to each object. A change of local position, angles or scale marks the matrix
 * stale down the subtree, and the next localToWorld() rebuilds it from the nearest valid ancestor.
 * Parent and child links are raw pointers, which setParent() changes on both sides together before
 * it tells the world core.
 */
#include "engine/core/object.hpp"

#include <algorithm>

#include "engine/core/component.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/world_core.hpp"

namespace engine {

// ---- Transform -----------------------------------------------------------------------------

Affine Transform::localToWorld() const {
    if (worldValid_) return world_;
    const Affine local = Affine::trs(localPosition_, localEuler_, localScale_);
    // The parent's matrix is brought up to date first, so a valid matrix implies valid ancestors.
    // moved() relies on this when it stops at a stale transform.
    world_ = parent_ ? parent_->transform_.localToWorld() * local : local;
    worldValid_ = true;
    return world_;
}

void Transform::moved() {
    // A stale matrix was not read since it went stale, so nothing derived from it can be
    // current either: its version moved on then, and its descendants are stale already.
    if (!worldValid_) return;
    worldValid_ = false;
    // Counts steps from valid to stale, not setter calls: two moves with no matrix read between
    // them raise it by one.
    ++version_;
    for (GameObject* c : children_) c->transform_.moved();
}

Vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    return parent_->transform_.localToWorld().apply(localPosition_);
}

void Transform::setPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->transform_.worldToLocal().apply(p) : p;
    moved();
}

Vec3 Transform::eulerAngles() const {
    Vec3 e = localEuler_;
    // Angles are added per axis up the chain, not composed as rotations. setEulerAngles()
    // subtracts the same sum: under a parent at z 30, setting z 90 stores a local 60, which reads
    // back as 90.
    for (GameObject* p = parent_; p; p = p->transform_.parent_) e += p->transform_.localEuler_;
    return e;
}

void Transform::setEulerAngles(Vec3 e) {
    Vec3 parentEuler = parent_ ? parent_->transform_.eulerAngles() : Vec3{};
    localEuler_ = e - parentEuler;
    moved();
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (GameObject* p = parent_; p; p = p->transform_.parent_) {
        const Vec3 ps = p->transform_.localScale_;
        s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
    }
    return s;
}

Transform* Transform::parent() const { return parent_ ? &parent_->transform_ : nullptr; }

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    GameObject* np = newParent ? &newParent->owner_ : nullptr;
    if (np == parent_) return;
    // The walk starts at the new parent itself, so parenting an object to itself is refused too. A
    // cycle would keep the loops that climb parent_ from ending.
    for (GameObject* a = np; a; a = a->transform_.parent_) {
        if (a == &owner_) {
            logError("setParent: '" + owner_.name() + "' cannot become a child of its own descendant");
            return;
        }
    }
    // World values depend on the old parent, so they are read before the links change.
    const Vec3 wp = position();
    const Vec3 we = eulerAngles();
    const Vec3 ws = lossyScale();
    if (parent_) std::erase(parent_->transform_.children_, &owner_);
    parent_ = np;
    if (parent_) parent_->transform_.children_.push_back(&owner_);
    // Needed even when the local values stay as they are, since under another parent they give
    // another world matrix.
    moved();
    if (worldPositionStays) {
        setPosition(wp);
        setEulerAngles(we);
        const Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3{1, 1, 1};
        // A world scale of 6 under a parent scale of 2 gives a local 3. With a parent scale of 0
        // no local value could restore it, so the world value is kept as the local one.
        auto div = [](float a, float b) { return b == 0 ? a : a / b; };
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        moved();
    }
    owner_.worldCore().reparented(owner_);
}

Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &children_[index]->transform_;
}

Transform* Transform::find(std::string_view n) const {
    for (auto* c : children_)
        if (c->name() == n) return &c->transform_;
    return nullptr;
}

int Transform::siblingIndex() const {
    if (!parent_) {
        // Roots are ordered by creation among the world's roots.
        int i = 0;
        for (auto* o : owner_.worldCore().objects()) {
            if (o == &owner_) return i;
            if (!o->transform_.parent_) ++i;
        }
        return 0;
    }
    auto& sib = parent_->transform_.children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), &owner_) - sib.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->transform_.children_;
    std::erase(sib, &owner_);
    // Clamped after the removal: of 4 children 3 are left, so 3 is the last place. This is how the
    // huge index from setAsLastSibling() lands at the end.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, &owner_);
}

void Transform::setAsLastSibling() { setSiblingIndex(1 << 30); }
void Transform::setAsFirstSibling() { setSiblingIndex(0); }

// Also true for the transform itself, as the walk begins with its own object.
bool Transform::isChildOf(const Transform& other) const {
    for (const GameObject* p = &owner_; p; p = p->transform_.parent_)
        if (&p->transform_ == &other) return true;
    return false;
}

Transform& Transform::root() {
    GameObject* o = &owner_;
    while (o->transform_.parent_) o = o->transform_.parent_;
    return o->transform_;
}

// ---- GameObject ------------------------------------------------------------------------------

GameObject::GameObject(WorldCore& core, std::string name) : core_(core), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

World& GameObject::world() const { return core_.world(); }

void GameObject::setActive(bool active) { core_.setActive(*this, active); }

// The flag on an ancestor covers its whole subtree.
bool GameObject::runsWhileGameSuspended() const {
    for (const GameObject* o = this; o; o = o->transform_.parent_)
        if (o->runsSuspended_) return true;
    return false;
}

void GameObject::dontDestroyOnLoad() {
    // The mark goes on the root, whichever object of the tree the call was made on.
    GameObject* root = &transform_.root().gameObject();
    root->persistent_ = true;
}

Component* GameObject::addComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Taken from the object, not the pointer, so it names the concrete class. The component must
    // not be null.
    const std::type_info& t = typeid(*raw);
    attach(std::move(c), t);
    return raw;
}

void GameObject::attach(std::unique_ptr<Component> c, const std::type_info& type) {
    c->owner_ = this;
    // A component made by TypeRegistry::create() has its type already. For an unregistered class
    // this stays null, and getComponent() by name then passes it over.
    if (!c->type_) c->type_ = TypeRegistry::instance().find(type);
    Component* raw = c.get();
    components_.push_back(std::move(c));
    // Told last, when owner, type and list entry are in place.
    core_.onComponentAttached(*raw);
}

bool GameObject::isComponentDead(const Component* c) { return c->destroyed_; }

Component* GameObject::getComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (!c->destroyed_ && c->type_ && c->type_->isA(typeName)) return c.get();
    return nullptr;
}

}  // namespace engine
