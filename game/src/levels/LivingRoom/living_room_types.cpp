#include "game/levels/LivingRoom/living_room_types.hpp"

#include "engine/core/reflection.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/physics/physics.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/box_container.hpp"
#include "game/components/erase_task_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/LivingRoom/living_room_manager.hpp"
#include "game/levels/level_kit.hpp"

void registerLivingRoomTypes() {
    static const bool done = [] {
        // Its fields hold the sorting boards, the erase layer and the session; the scene also
        // places the drag tool, the floor's Cleaner and the mop's contact relay.
        kit::registerLevelFoundations();
        using M = LivingRoomManager;
        engine::TypeRegistry::instance()
            .add<M>("LivingRoomManager")
            .field("basket", &M::basket)
            .field("objectHolder", &M::objectHolder)
            .field("basketBox", &M::basketBox)
            .field("mop", &M::mop)
            .field("dirtScratch", &M::dirtScratch)
            .field("dirtScratch1", &M::dirtScratch1)
            .field("itemControl", &M::itemControl)
            .field("itemBox", &M::itemBox)
            .field("sceneControl", &M::sceneControl)
            .method("BasketPlaced", &M::BasketPlaced)
            .method("ItemPlace", &M::ItemPlace)
            .method("Mop", &M::Mop)
            .method("MudClean", &M::MudClean)
            // Reached only by the level's own delayed call by name.
            .method("LevelComplete", &M::LevelComplete);
        return true;
    }();
    (void)done;
}
