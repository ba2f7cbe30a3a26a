#pragma once
// The World is one running app instance: its objects, clock and every engine service. Exactly one
// world is current at a time (World::current()); creating a world resets all process state
// (static fields and managers registered with ProcessRegistry), which is how a test starts "the
// next launch" on the same store.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/audio/fwd.hpp"
#include "engine/core/world_core.hpp"
#include "engine/input/fwd.hpp"
#include "engine/motion/fwd.hpp"
#include "engine/physics/fwd.hpp"
#include "engine/platform/fwd.hpp"
#include "engine/render/fwd.hpp"
#include "engine/scene/fwd.hpp"

namespace engine {

// The ground floor (objects, clock, routines, trace, random, suspension) is WorldCore; the World
// adds the services of every room and runs the frame through them.
class World : public WorldCore {
public:
    explicit World(WorldOptions options = {});
    ~World() override;

    static World* current();

    // ---- frame ---------------------------------------------------------------------------------
    // One frame of `realDelta` seconds through the nine phases (docs/architecture.md).
    void step(double realDelta);
    // Phase 9, set by the drawing backend.
    std::function<void(World&)> renderHook;
    // Run in registration order at one fixed point of every frame, right after the clock has
    // advanced (phase 1): outside services hand their due callbacks over here, so what they do
    // lands on the same frame on every run. Main thread only.
    int addFrameStartHook(std::function<void(World&)> hook);
    void removeFrameStartHook(int id);

    // ---- services -----------------------------------------------------------------------------
    // Readers (drawing, inspectors) take the const forms.
    Physics& physics() { return *physics_; }
    const Physics& physics() const { return *physics_; }
    Input& input() { return *input_; }
    const Input& input() const { return *input_; }
    Camera& camera() { return *camera_; }
    const Camera& camera() const { return *camera_; }
    TweenManager& tweens() { return *tweens_; }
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
    UiSystem& ui() { return *ui_; }
    Gui& gui() { return *gui_; }
    const Gui& gui() const { return *gui_; }

private:
    void componentAttached(Component& c) override;
    void componentDestroyed(Component& c) override;
    void gameSuspensionChanged(bool suspended) override;

    std::vector<std::pair<int, std::function<void(World&)>>> frameStartHooks_;
    int nextFrameStartHook_ = 1;

    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Camera> camera_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<TweenManager> tweens_;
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
