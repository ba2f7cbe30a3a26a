/*
 * Registers the floor level's manager and its contact handler with the engine's type registry, so
 * their listed members can be found by name. Engine, flow and tool types go in first because the
 * fields and the scene depend on them. The work is done once, on the first call.
 */
#include "game/levels/FloorCleaning/floor_cleaning_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/FloorCleaning/chemicl_manager.hpp"
#include "game/levels/FloorCleaning/floor_cleaning_manager.hpp"

void registerFloorCleaningTypes() {
    // The lambda's result only gives the static something to hold; what matters is that its body
    // runs a single time.
    static const bool done = [] {
        // Their fields hold engine components and the session controller; the scene also places
        // the drag tools and the sorting board of the first phase.
        engine::registerEngineTypes();
        registerFlowTypes();
        registerToolTypes();
        auto& r = engine::TypeRegistry::instance();
        using M = FloorCleaningManager;
        // ChemiclManager calls the four Complete methods directly through the manager's instance,
        // so their names here serve callers that look methods up by string.
        r.add<M>("FloorCleaningManager")
            .field("sceneControl", &M::sceneControl)
            .field("placedItems", &M::placedItems)
            .field("garbCollect", &M::garbCollect)
            .field("liquid", &M::liquid)
            .field("wetFloor", &M::wetFloor)
            .field("wipeFloor", &M::wipeFloor)
            .field("mop", &M::mop)
            .field("sprayLiq", &M::sprayLiq)
            .field("cleaner", &M::cleaner)
            .field("wiper", &M::wiper)
            .field("mopAud", &M::mopAud)
            .field("panel", &M::panel)
            .field("hint", &M::hint)
            .field("garbNo", &M::garbNo, {1, 1000})
            .field("liqNo", &M::liqNo, {1, 1000})
            .method("StartCleaning", &M::StartCleaning)
            .method("MopeComplete", &M::MopeComplete)
            .method("SprayComplete", &M::SprayComplete)
            .method("LiquidComplete", &M::LiquidComplete)
            .method("WipeComplete", &M::WipeComplete);
        // Needs its two references but no named methods, as its work starts from the trigger
        // callback.
        r.add<ChemiclManager>("ChemiclManager")
            .field("liquid", &ChemiclManager::liquid)
            .field("liqCol", &ChemiclManager::liqCol);
        return true;
    }();
    (void)done;
}
