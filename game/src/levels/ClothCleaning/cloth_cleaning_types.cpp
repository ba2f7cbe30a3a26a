/*
 * Registers ClothManager's fields and methods under string names, after the engine, flow and tool
 * types it is used with. The strings are lookup keys, so spellings such as SeprationComp and
 * bicketDirt have to match their users letter for letter.
 */
#include "game/levels/ClothCleaning/cloth_cleaning_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/motion/animation.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/ClothCleaning/cloth_manager.hpp"

void registerClothCleaningTypes() {
    // Initialising the static runs the whole registration on the first call; later calls find it
    // done and return.
    static const bool done = [] {
        // The scene also places the laundry's sorting board and the taps (EventCheck).
        engine::registerEngineTypes();
        // ClothManager has a sceneControl field, so the flow types are registered before the class
        // itself, as the engine types are for its component fields.
        registerFlowTypes();
        registerToolTypes();
        using M = ClothManager;
        // The flags doorCheck, deteCheck and cleanCheck are registered like the object references,
        // so their starting values can be set by name as well. Pouring and completing_ are absent:
        // AddPowder starts the coroutine directly, and completing_ is only the guard inside
        // LevelComp. EndWash needs its entry even though no tap leads to it, since without it the
        // wash would not end and the door collider would stay off.
        engine::TypeRegistry::instance()
            .add<M>("ClothManager")
            .field("machine", &M::machine)
            .field("bucket", &M::bucket)
            .field("door", &M::door)
            .field("openDoor", &M::openDoor)
            .field("closeDoor", &M::closeDoor)
            .field("statusCol", &M::statusCol)
            .field("doorCol", &M::doorCol)
            .field("washingCloth", &M::washingCloth)
            .field("doorAud", &M::doorAud)
            .field("bicketDirt", &M::bicketDirt)
            .field("bucketClean", &M::bucketClean)
            .field("powder", &M::powder)
            .field("detBoxCol", &M::detBoxCol)
            .field("powderBox", &M::powderBox)
            .field("openBox", &M::openBox)
            .field("closeBox", &M::closeBox)
            .field("powderCol", &M::powderCol)
            .field("detAnim", &M::detAnim)
            .field("detergentAud", &M::detergentAud)
            .field("powderAud", &M::powderAud)
            .field("whiteBuc", &M::whiteBuc)
            .field("colorBuc", &M::colorBuc)
            .field("mach1", &M::mach1)
            .field("mach2", &M::mach2)
            .field("sceneControl", &M::sceneControl)
            .field("doorCheck", &M::doorCheck)
            .field("deteCheck", &M::deteCheck)
            .field("cleanCheck", &M::cleanCheck)
            .method("SeprationComp", &M::SeprationComp)
            .method("SwipBucket", &M::SwipBucket)
            .method("OpenDoor", &M::OpenDoor)
            .method("PlaceCloth", &M::PlaceCloth)
            .method("Detergent", &M::Detergent)
            .method("AddPowder", &M::AddPowder)
            .method("TurnOn", &M::TurnOn)
            .method("LevelComp", &M::LevelComp)
            // Reached only by TurnOn's delayed call by name.
            .method("EndWash", &M::EndWash);
        // Returned only because the static needs a value.
        return true;
    }();
    (void)done;
}
