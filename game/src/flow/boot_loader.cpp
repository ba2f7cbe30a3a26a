/*
 * Leaves the current scene on start by loading the one at buildIndex.
 */
#include "game/flow/boot_loader.hpp"

#include "engine/core/world.hpp"
#include "engine/scene/scene.hpp"

void BootLoader::start() { world().scenes().loadScene(buildIndex); }
