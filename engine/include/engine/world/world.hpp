#pragma once
// The World is one running app instance: its objects, clock and every engine service. Exactly one
// world is current at a time (World::current()); creating a world resets all process state
// (static fields and managers registered with ProcessRegistry), which is how a test starts "the
// next launch" on the same store.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/time.hpp"

namespace engine {

class Physics;
class Input;
struct Camera;
class TweenManager;
class Scheduler;
class KeyValueStore;
class Resources;
class HostPlatform;
class AudioSystem;
class SceneManager;
class AssetLibrary;
class Trace;
class Random;
class UiSystem;
class Gui;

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

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* current();
    const WorldOptions& options() const { return options_; }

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

    // ---- frame ---------------------------------------------------------------------------------
    // One frame of `realDelta` seconds through the nine phases (docs/architecture.md).
    void step(double realDelta);
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    // Phase 9, set by the drawing backend.
    std::function<void(World&)> renderHook;
    // Run in registration order at one fixed point of every frame, right after the clock has
    // advanced (phase 1): outside services hand their due callbacks over here, so what they do
    // lands on the same frame on every run. Main thread only.
    int addFrameStartHook(std::function<void(World&)> hook);
    void removeFrameStartHook(int id);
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

    // ---- services -----------------------------------------------------------------------------
    // Readers (drawing, inspectors) take the const forms.
    Physics& physics() { return *physics_; }
    const Physics& physics() const { return *physics_; }
    Input& input() { return *input_; }
    const Input& input() const { return *input_; }
    Camera& camera() { return *camera_; }
    const Camera& camera() const { return *camera_; }
    TweenManager& tweens() { return *tweens_; }
    Scheduler& scheduler() { return *scheduler_; }
    // Writes what the stores staged (each frame does at its end; also for start-up code).
    void commitStores();
    KeyValueStore& store() { return *store_; }
    // The device's default shared preferences: a second namespace of the same store.
    KeyValueStore& sharedPreferences() { return *sharedPrefs_; }
    Resources& resources() { return *resources_; }
    const Resources& resources() const { return *resources_; }
    HostPlatform& host() { return *host_; }
    bool hostReady() const { return static_cast<bool>(host_); }
    AudioSystem& audio() { return *audio_; }
    SceneManager& scenes() { return *scenes_; }
    const SceneManager& scenes() const { return *scenes_; }
    AssetLibrary& assets() { return *assets_; }
    const AssetLibrary& assets() const { return *assets_; }
    Trace& trace() { return *trace_; }
    Random& random() { return *random_; }
    UiSystem& ui() { return *ui_; }
    Gui& gui() { return *gui_; }
    const Gui& gui() const { return *gui_; }

    // ---- internal, for components and services -----------------------------------------------
    void onComponentAttached(Component& c);
    void onComponentEnabledChanged(Component& c);
    void setActive(GameObject& o, bool active);
    void reparented(GameObject& o);
    bool inLoadBatch() const { return loadBatch_ > 0; }
    // Components of live objects, in creation order (entries may be null after destruction).
    const std::vector<Component*>& allComponents() const { return components_; }

private:
    void refreshActive(GameObject& o, bool parentActive);
    void activateComponents(GameObject& o);
    void deactivateComponents(GameObject& o);
    void runStartAndUpdate();
    void processDestroys();
    void destroyComponentNow(Component& c);
    void compact();
    void broadcast(const std::function<void(Component&)>& f);

    struct Slot {
        std::unique_ptr<GameObject> object;
        uint32_t generation = 1;
    };
    struct TimedDestroy {
        ObjectRef ref;
        double due;
    };

    WorldOptions options_;
    Time time_;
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

    std::vector<std::pair<int, std::function<void(World&)>>> frameStartHooks_;
    int nextFrameStartHook_ = 1;
    mutable std::mutex stampMutex_;
    std::pair<int64_t, double> stamp_{0, 0.0};

    std::unique_ptr<Trace> trace_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Camera> camera_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<KeyValueStore> sharedPrefs_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<HostPlatform> host_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<AssetLibrary> assets_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<Gui> gui_;
    std::unique_ptr<SceneManager> scenes_;
};

// The current world (the app instance that is running). Scripts written in the static style
// reach services through it.
inline World& world() { return *World::current(); }

}  // namespace engine
