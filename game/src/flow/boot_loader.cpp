#include "game/flow/boot_loader.hpp"

#include "engine/scene.hpp"
#include "engine/world.hpp"

void BootLoader::start() { world().scenes().loadScene(buildIndex); }
