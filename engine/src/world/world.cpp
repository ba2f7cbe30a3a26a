#include "engine/world/world.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/process.hpp"
#include "engine/core/random.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/gui.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/paths.hpp"
#include "engine/platform/store.hpp"
#include "engine/render/camera.hpp"
#include "engine/scene/assets.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/engine_types.hpp"

namespace engine {
namespace {
int g_logSink = 0;

WorldOptions withAssetsRoot(WorldOptions options) {
    options.assetsRoot = resolveAssetsRoot(options.assetsRoot);
    return options;
}
}  // namespace

// Every current world is a World: WorldCore is only ever its ground floor.
World* World::current() { return static_cast<World*>(WorldCore::current()); }

World::World(WorldOptions options) : WorldCore(*this, withAssetsRoot(std::move(options))) {
    // Scenes and prefabs name the components of every room.
    registerEngineTypes();
    if (!g_logSink)
        g_logSink = addLogSink([](LogLevel level, std::string_view message) {
            World* w = World::current();
            if (!w) return;
            w->trace().record("log", {{"level", logLevelName(level)}, {"message", std::string(message)}});
            if (w->hostReady())
                w->host().appendLogFile(level == LogLevel::Error     ? 'E'
                                        : level == LogLevel::Warning ? 'W'
                                                                     : 'I',
                                        message);
        });
    // Each service is listed as soon as it stands: the next one's constructor may look for it.
    physics_ = std::make_unique<Physics>(*this);
    provide(*physics_);
    camera_ = std::make_unique<Camera>();
    provide(*camera_);
    input_ = std::make_unique<Input>(*this);
    provide(*input_);
    tweens_ = std::make_unique<TweenManager>(*this);
    provide(*tweens_);
    auto stores = openStores(this->options(), trace());
    store_ = std::move(stores.prefs);
    sharedPrefs_ = std::move(stores.shared);
    provide(*store_);
    resources_ = std::make_unique<Resources>(*this);
    provide(*resources_);
    host_ = std::make_unique<HostPlatform>(*this, *store_, *sharedPrefs_);
    provide(*host_);
    audio_ = std::make_unique<AudioSystem>(*this);
    provide(*audio_);
    assets_ = std::make_unique<AssetLibrary>(*this);
    provide(*assets_);
    provide<AnimationClipSource>(*assets_);
    ui_ = std::make_unique<UiSystem>(*this);
    provide(*ui_);
    gui_ = std::make_unique<Gui>(*this);
    provide(*gui_);
    scenes_ = std::make_unique<SceneManager>(*this);
    provide(*scenes_);
}

World::~World() {
    // Objects go first (their components may still talk to services), then the services.
    destroyAllObjects();
    tweens_.reset();
    scenes_.reset();
    releaseCurrent();
}

// ---- frame ----------------------------------------------------------------------------------

int World::addFrameStartHook(std::function<void(World&)> hook) {
    const int id = nextFrameStartHook_++;
    frameStartHooks_.emplace_back(id, std::move(hook));
    return id;
}

void World::removeFrameStartHook(int id) {
    std::erase_if(frameStartHooks_, [id](const auto& h) { return h.first == id; });
}

void World::step(double realDelta) {
    makeCurrent();
    // 1. time (and the audio clock, which runs on real time)
    bool suspended = gameSuspended();
    time_.unscaledDeltaTime = static_cast<float>(realDelta);
    // The game clock stands still while the game is suspended, as it does on a phone under an ad.
    time_.deltaTime = suspended ? 0.0f : static_cast<float>(realDelta * time_.timeScale);
    time_.time += time_.deltaTime;
    time_.unscaledTime += realDelta;
    ++time_.frameCount;
    publishClock();
    audio_->update(realDelta);
    // The hand-over point of outside services' callbacks.
    if (!frameStartHooks_.empty()) {
        auto hooks = frameStartHooks_;
        for (auto& [id, hook] : hooks) hook(*this);
    }
    if (!suspended && gameSuspended()) {
        // A hook covered the game (an ad came up): this frame already belongs to the suspension.
        time_.time -= time_.deltaTime;
        time_.deltaTime = 0;
        publishClock();
    }
    suspended = gameSuspended();
    // 2. input
    input_->beginFrame();
    // 3. physics
    if (!suspended) physics_->step();
    // 4. pointer routing (the interface of what runs while suspended only)
    input_->route();
    // 5. start, update
    runStartAndUpdate();
    // 6. routines, delayed calls
    scheduler().update();
    // 7. tweens
    tweens_->update();
    // 8. destroys, scene switch
    processDestroys();
    scenes_->processPending();
    compact();
    // 9. interface pass (immediate-mode controls), then render
    gui_->pass();
    // 10. what this frame wrote reaches the store file in one transaction; the player hears once
    // when it cannot (the writes are kept and tried again next frame), and what the store found
    // on opening (a damaged file mended, one it can only read).
    commitStores();
    if (renderHook) renderHook(*this);
}

void World::commitStores() {
    store_->commit();
    sharedPrefs_->commit();
    if (std::string notice = store_->takeSaveTrouble(); !notice.empty()) host_->showToast(notice, true);
}

void World::componentAttached(Component& c) { gui_->componentAttached(c); }

void World::componentDestroyed(Component& c) { gui_->componentDestroyed(c); }

void World::gameSuspensionChanged(bool suspended) {
    if (suspended)
        input_->suspendGame();
    else
        input_->resumeGame();
    audio_->setSuspended(suspended);
}

}  // namespace engine
