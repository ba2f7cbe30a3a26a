/*
 * Keeps one SoundManager alive across scene loads and plays the shared button click through it.
 * The first awake claims the static instance and marks its object to survive; a later copy
 * destroys itself, and onDestroy gives up the claim only if it holds it. Ensure creates the object
 * from a prefab when no live one exists.
 */
#include "game/flow/sound_manager.hpp"

#include "engine/core/log.hpp"
#include "engine/core/trace.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/world/world.hpp"

void SoundManager::awake() {
    SoundManager* current = instance.get();
    if (current && current != this && !current->isDestroyed()) {
        // A later copy (the splash loaded again) would start a second background music.
        engine::logInfo("SoundManager: an instance exists already; removing the copy on " + gameObject().name());
        world().destroy(&gameObject());
        return;
    }
    instance = this;
    gameObject().dontDestroyOnLoad();
}

void SoundManager::start() {
    // A copy that awake turned away must not reset "scroll".
    if (instance.get() == this) world().store().setInt("scroll", 0);
}

SoundManager* SoundManager::Ensure(engine::World& world) {
    if (SoundManager* current = instance.get(); current && !current->isDestroyed()) return current;
    try {
        engine::SceneLoader::instantiatePrefab(world, kPrefab);
    } catch (const std::exception& e) {
        engine::logError(std::string("SoundManager: cannot make the shared sounds: ") + e.what());
        return nullptr;
    }
    // The instance is set in awake, so the new object is returned only if awake ran during the
    // instantiation.
    return instance.get();
}

void SoundManager::onDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void SoundManager::Click() {
    SoundManager* sm = instance.get();
    auto* w = engine::World::current();
    // The click is recorded even when it cannot sound; "played" is true only with a manager, a
    // btnCk and a clip.
    if (w) w->trace().record("click", {{"played", sm && sm->btnCk && sm->btnCk->clip != nullptr}});
    if (sm && sm->btnCk) sm->btnCk->play();
}
