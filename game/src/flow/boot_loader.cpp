/*
 * Loads the scene at buildIndex as soon as the component starts.
 */
#include "game/flow/boot_loader.hpp"

#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"

void BootLoader::start() { world().scenes().loadScene(buildIndex); }
