#include "engine/world/engine_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/animation.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"

namespace engine {

void registerEngineTypes() {
    // Registration happens once per process: the registry is process-wide and scene files of
    // every world name the same types.
    static const bool done = [] {
        TypeRegistry& r = TypeRegistry::instance();
        registerPhysicsTypes(r);
        registerRenderTypes(r);
        registerUiTypes(r);
        registerAudioTypes(r);
        registerAnimationTypes(r);
        registerEraseTypes(r);
        return true;
    }();
    (void)done;
}

}  // namespace engine
