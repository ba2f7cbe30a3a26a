#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/math.hpp"

namespace engine {

class Component;
class GameObject;
class World;
class WorldCore;

// Position, Euler rotation (degrees) and scale relative to the parent, plus the parent/child tree.
// Lives inside its GameObject.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        moved();
    }
    Vec3 localEulerAngles() const { return localEuler_; }
    void setLocalEulerAngles(Vec3 e) {
        localEuler_ = e;
        moved();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        moved();
    }

    // World space, through the parents.
    Vec3 position() const;
    void setPosition(Vec3 p);
    // World rotation as the sum of the chain's Euler angles (exact for rotations about z, which is
    // all a 2D scene uses).
    Vec3 eulerAngles() const;
    void setEulerAngles(Vec3 e);
    Vec3 lossyScale() const;
    Affine localToWorld() const;
    Affine worldToLocal() const { return localToWorld().inverse(); }
    Vec3 transformPoint(Vec3 local) const { return localToWorld().apply(local); }
    Vec3 inverseTransformPoint(Vec3 world) const { return worldToLocal().apply(world); }

    Transform* parent() const;
    // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
    void setParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const;
    const std::vector<GameObject*>& children() const { return children_; }
    Transform* find(std::string_view childName) const;  // direct child by name
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();
    void setAsFirstSibling();
    bool isChildOf(const Transform& other) const;
    Transform& root();
    // Changes whenever this transform's world matrix may have changed since it was last read
    // (its own local values, an ancestor's, or its parent), so world data derived from
    // localToWorld() can be cached against it.
    uint64_t version() const { return version_; }

private:
    friend class GameObject;
    friend class WorldCore;
    // Marks this transform and its descendants' world matrices stale. A stale transform's
    // descendants are stale too, so the walk stops at one already marked.
    void moved();
    GameObject& owner_;
    mutable Affine world_{};
    mutable bool worldValid_ = false;
    uint64_t version_ = 0;
    Vec3 localPosition_{};
    Vec3 localEuler_{};
    Vec3 localScale_{1, 1, 1};
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
};

class GameObject {
public:
    GameObject(WorldCore& core, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const;
    WorldCore& worldCore() const { return core_; }
    ObjectRef ref() const { return ref_; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    // The id the object had in its scene file ("" for objects made in code).
    const std::string& id() const { return id_; }
    void setId(std::string id) { id_ = std::move(id); }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // Marks this object's root to live on across scene loads.
    void dontDestroyOnLoad();
    bool survivesSceneLoads() const { return persistent_; }
    bool isDestroyed() const { return destroyRequested_; }
    // Marks this object and its children as part of what stays live while the game is suspended
    // (World::suspendGame): the ad on screen, the consent form, the runtime's own ticking.
    void setRunsWhileGameSuspended(bool on) { runsSuspended_ = on; }
    // True when this object or one of its ancestors is marked.
    bool runsWhileGameSuspended() const;

    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c), typeid(T));
        return raw;
    }
    Component* addComponent(std::unique_ptr<Component> c);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !isComponentDead(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !isComponentDead(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            if (auto* t = getComponent<T>()) return t;
        for (auto* ch : transform_.children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->transform_.parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    // By registered type name; a type matches its own name and the names of its registered bases.
    Component* getComponent(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class WorldCore;
    friend class Transform;
    friend class Component;
    void attach(std::unique_ptr<Component> c, const std::type_info& type);
    static bool isComponentDead(const Component* c);

    WorldCore& core_;
    ObjectRef ref_;
    std::string name_;
    std::string tag_ = "Untagged";
    std::string id_;
    Transform transform_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool persistent_ = false;
    bool destroyRequested_ = false;
    bool runsSuspended_ = false;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
