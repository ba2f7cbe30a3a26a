#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace engine {

class Collider;
struct TypeInfo;

// Base of everything attached to a GameObject. Lifecycle (see docs/architecture.md):
//   awake        once, when the object is first active in the hierarchy
//   onEnable     each time the component becomes enabled on an active object
//   start        once, before its first update (on the next update pass)
//   update       every frame while enabled on an active object
//   onDisable    when disabled, deactivated or destroyed after onEnable
//   onDestroy    once, when destroyed (end of frame), if it had awoken
class Component {
public:
    virtual ~Component() = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const { return owner_->transform(); }
    World& world() const { return owner_->world(); }
    WorldCore& worldCore() const { return owner_->worldCore(); }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }
    bool isDestroyed() const { return destroyRequested_; }

    const TypeInfo* typeInfo() const { return type_; }
    std::string_view typeName() const;

    // Lifecycle hooks.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Contacts (phase 3). Sent to every component of both objects while their object is active.
    virtual void onTriggerEnter(Collider& other) {}
    virtual void onTriggerStay(Collider& other) {}
    virtual void onTriggerExit(Collider& other) {}
    virtual void onCollisionEnter(Collider& other) {}

    // Pointer on this object's collider (phase 4): down, drag each held frame, up on release;
    // upAsButton when released over the same object.
    virtual void onPointerDown() {}
    virtual void onPointerDrag() {}
    virtual void onPointerUp() {}
    virtual void onPointerUpAsButton() {}

    // The interface pass, for immediate-mode controls (gui.hpp). The pass calls it only on
    // components that override it: this base version marks the component as having none (an
    // override does not call it).
    virtual void onGui();

    // Application focus and pause.
    virtual void onApplicationPause(bool paused) {}
    virtual void onApplicationFocus(bool focused) {}

    // Routines run while the object is active; they end when it is deactivated or destroyed.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Calls one of this component's reflected methods by name after a scaled delay (0 = next
    // frame). Fires while the component exists, whatever its enabled state.
    void invoke(std::string_view method, float delaySeconds);
    void invokeRepeating(std::string_view method, float delaySeconds, float repeatRate);
    void cancelInvoke();
    void cancelInvoke(std::string_view method);
    bool isInvoking(std::string_view method) const;
    bool isInvoking() const;

private:
    friend class GameObject;
    friend class WorldCore;
    friend class TypeRegistry;
    friend class Gui;
    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    size_t worldIndex_ = SIZE_MAX;  // position in the world's component list
    size_t guiIndex_ = SIZE_MAX;    // position in the interface pass's list, while listed
    bool noGui_ = false;            // its onGui is the base one
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
    bool destroyRequested_ = false;
    bool destroyed_ = false;
};

}  // namespace engine
