#include "game/levels/Letter/letter_types.hpp"

#include "engine/core/reflection.hpp"
#include "engine/motion/animation.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/erase_task_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Letter/letter_manager.hpp"
#include "game/levels/level_kit.hpp"

void registerLetterTypes() {
    static const bool done = [] {
        // Its fields hold engine components and the session controller; the scene builds the
        // writing and folding before the stamp from the drag tool, press relays, animations and
        // a paint-in layer.
        kit::registerLevelFoundations();
        using M = LetterManager;
        engine::TypeRegistry::instance()
            .add<M>("LetterManager")
            .field("stampHolder", &M::stampHolder)
            .field("stampHand", &M::stampHand)
            .field("stampAnim", &M::stampAnim)
            .field("sceneControl", &M::sceneControl)
            .method("StampSetup", &M::StampSetup)
            .method("Stamp", &M::Stamp)
            // Reached only by the level's own delayed call by name.
            .method("LevelComplete", &M::LevelComplete);
        return true;
    }();
    (void)done;
}
