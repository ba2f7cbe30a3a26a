#pragma once
// The world's ground floor: its objects and their lifecycle, the clock, routines and delayed
// calls, the trace, random numbers, game suspension and application focus, and the directory of
// services the rooms above provide. World (engine/world/world.hpp) builds on it, owns the
// services and runs the frame; code in the rooms below the world reaches the current world
// through worldCore() and a service through service<T>(), so it includes nothing above itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/fwd.hpp"
#include "engine/core/object.hpp"
#include "engine/core/time.hpp"

namespace engine {

struct WorldOptions {
    // Folder holding scenes/, prefabs/, Resources/, build.json. Empty: $SPOTLESS_ASSETS, else the
    // "assets" folder found next to the executable or above the working directory. The world
    // stores the resolved folder here (options().assetsRoot).
    std::string assetsRoot;
    // Folder for the persistent store. Empty: resolveDataDir() (paths.hpp).
    std::string dataDir;
    // A throw-away store (tests, scenario runs): never synced to disk, its progress not kept. In
    // a fresh temporary folder, or in `dataDir` when given (its maker removes it).
    bool temporaryStore = false;
    uint64_t seed = 1;
    // Nothing is drawn (headless runs): sprites decode only the alpha that hit tests and erase
    // coverage read.
    bool coverageOnlySprites = false;
};

class WorldCore {
public:
    WorldCore(const WorldCore&) = delete;
    WorldCore& operator=(const WorldCore&) = delete;

    // The current world; safe from any thread (lines logged on client threads find it).
    static WorldCore* current();
    const WorldOptions& options() const { return options_; }
    // The World this is the ground floor of.
    World& world() const { return world_; }

    // ---- objects -----------------------------------------------------------------------------
    // A new, active root object (or child of `parent`). Components added to it awake at once.
    GameObject* createObject(std::string name, Transform* parent = nullptr);
    // Deferred to the end of the frame (or `delay` seconds of game time later).
    void destroy(GameObject* obj, float delay = 0);
    void destroy(Component* c);
    GameObject* resolve(ObjectRef ref) const;
    // Scene id lookup among live objects, active or not.
    GameObject* findById(std::string_view id) const;
    // First active object with that name.
    GameObject* find(std::string_view name) const;
    std::vector<GameObject*> findWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType() const {
        for (auto* o : order_)
            if (o && o->activeInHierarchy())
                if (auto* c = o->getComponent<T>()) return c;
        return nullptr;
    }
    // Live objects in creation order.
    std::vector<GameObject*> objects() const;
    size_t objectCount() const { return liveObjects_; }

    // While loading, objects stay dormant (no awake/onEnable) until endLoadBatch activates every
    // object created in the batch, in creation order.
    void beginLoadBatch();
    void endLoadBatch();
    // Destroys, at once, every object that does not survive scene loads.
    void unloadSceneObjects();
    // Immediate destruction (end-of-frame processing and unloading use it).
    void destroyImmediate(GameObject* obj);

    // ---- clock ---------------------------------------------------------------------------------
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    // The frame count and scaled time as of the last completed clock advance; safe from any
    // thread (trace stamps of lines logged on other threads use it).
    std::pair<int64_t, double> clockStamp() const;

    // ---- application focus and pause --------------------------------------------------------
    void setApplicationPaused(bool paused);
    void setApplicationFocus(bool focused);
    bool applicationPaused() const { return paused_; }
    bool applicationFocused() const { return focused_; }

    // ---- game suspension ----------------------------------------------------------------------
    // While anything holds a suspension (a full-screen ad, the consent form: what covers the app
    // on a phone), the game stands still as it does while the window is minimised: the scaled
    // clock, physics, routines, delayed calls, tweens, Start/Update/onGui and pointer routing run
    // only for objects marked with GameObject::setRunsWhileGameSuspended; game audio is paused.
    // The unscaled clock, the frame-start hooks, destroys and scene switches go on. A press the
    // game held when it began is ended on the first frame after the last suspension lifts.
    // Each reason counts once; resuming a reason that does not hold changes nothing.
    void suspendGame(std::string_view reason);
    void resumeGame(std::string_view reason);
    bool gameSuspended() const { return !suspensions_.empty(); }
    const std::vector<std::string>& suspensionReasons() const { return suspensions_; }

    // ---- ground-floor services ----------------------------------------------------------------
    Scheduler& scheduler() { return *scheduler_; }
    Trace& trace() { return *trace_; }
    Random& random() { return *random_; }

    // The service of type T the world provides (physics, input, the camera, the asset library...);
    // every world provides the same set before any object exists.
    template <class T>
    T& service() const {
        return *static_cast<T*>(findService(typeid(T)));
    }
    // The same, or null when this world provides none.
    template <class T>
    T* findService() const {
        return static_cast<T*>(findService(typeid(T)));
    }

    // ---- internal, for components and services -----------------------------------------------
    void onComponentAttached(Component& c);
    void onComponentEnabledChanged(Component& c);
    void setActive(GameObject& o, bool active);
    void reparented(GameObject& o);
    bool inLoadBatch() const { return loadBatch_ > 0; }
    // Components of live objects, in creation order (entries may be null after destruction).
    const std::vector<Component*>& allComponents() const { return components_; }

protected:
    // Made current at once; `world` is the World being built on this floor.
    WorldCore(World& world, WorldOptions options);
    virtual ~WorldCore();

    // Makes this world the current one again (each frame does, in case another was made since).
    void makeCurrent();
    // No world is current any more (a world's services leave after it is no longer current).
    void releaseCurrent();
    // Lists a service for service<T>() (the world's constructor, before any object exists).
    template <class T>
    void provide(T& service) {
        services_.push_back({&typeid(T), &service});
    }
    // Destroys every object, then the routines and delayed calls (the world's destructor, while
    // its services still stand).
    void destroyAllObjects();

    // Phases of the frame the world runs.
    void publishClock();
    void runStartAndUpdate();
    void processDestroys();
    void compact();

    // What the rooms above hear: a component joined or left the world; the game was suspended
    // (true) or resumed (false) by its first or last reason.
    virtual void componentAttached(Component& c) {}
    virtual void componentDestroyed(Component& c) {}
    virtual void gameSuspensionChanged(bool suspended) {}

    Time time_;

private:
    void* findService(const std::type_info& type) const;
    void refreshActive(GameObject& o, bool parentActive);
    void activateComponents(GameObject& o);
    void deactivateComponents(GameObject& o);
    void destroyComponentNow(Component& c);
    void broadcast(const std::function<void(Component&)>& f);

    struct Slot {
        std::unique_ptr<GameObject> object;
        uint32_t generation = 1;
    };
    struct TimedDestroy {
        ObjectRef ref;
        double due;
    };
    struct ServiceEntry {
        const std::type_info* type;
        void* service;
    };

    World& world_;
    WorldOptions options_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<GameObject*> order_;
    std::vector<Component*> components_;
    std::vector<Component*> startQueue_;
    std::vector<ObjectRef> pendingDestroy_;
    std::vector<Component*> pendingComponentDestroy_;
    std::vector<TimedDestroy> timedDestroys_;
    std::vector<GameObject*> batch_;
    size_t liveObjects_ = 0;
    bool orderDirty_ = false;
    int loadBatch_ = 0;
    bool paused_ = false;
    bool focused_ = true;
    std::vector<std::string> suspensions_;
    bool resumedFirstFrame_ = false;  // the next update pass is the first after a suspension

    mutable std::mutex stampMutex_;
    std::pair<int64_t, double> stamp_{0, 0.0};
    std::vector<ServiceEntry> services_;

    std::unique_ptr<Trace> trace_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Scheduler> scheduler_;
};

// The current world's ground floor.
inline WorldCore& worldCore() { return *WorldCore::current(); }

}  // namespace engine
