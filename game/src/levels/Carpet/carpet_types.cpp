#include "game/levels/Carpet/carpet_types.hpp"

#include "engine/core/reflection.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/erase_task_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Carpet/carpet_manager.hpp"
#include "game/levels/level_kit.hpp"

void registerCarpetTypes() {
    static const bool done = [] {
        // Its fields hold the session controller and an erase surface; the scene also places the
        // drag tools, the layers' TriggerActions and the shower layer's Cleaner.
        kit::registerLevelFoundations();
        using M = CarpetManager;
        engine::TypeRegistry::instance()
            .add<M>("CarpetManager")
            .field("dirts", &M::dirts)
            .field("tool", &M::tool)
            .field("sceneControl", &M::sceneControl)
            .field("cardManager", &M::cardManager)
            .field("stepNo", &M::stepNo, {0, 1000})
            .method("StartShower", &M::StartShower)
            .method("Cleaning", &M::Cleaning);
        return true;
    }();
    (void)done;
}
