/*
 * Makes the two Bedroom level classes known to the type registry, tying string names to their
 * fields and methods. Those strings are what by-name users such as invoke look up, so they have to
 * stay in step with their users even when a C++ member is renamed.
 */
#include "game/levels/Bedroom/bedroom_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/erase_task_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Bedroom/bed_setup.hpp"
#include "game/levels/Bedroom/bedroom_setup.hpp"
#include "game/levels/level_kit.hpp"

void registerBedroomTypes() {
    // A function-local static is initialised once, so repeated calls to this function do not
    // register the types again.
    static const bool done = [] {
        // Their fields hold engine components and the session controller; the scenes also place
        // the drag tools, the press relays and the erase layers' Cleaners.
        kit::registerLevelFoundations();
        auto& r = engine::TypeRegistry::instance();
        using B = BedSetup;
        // LastLayerClean and the coroutines WoodDrop and MakeBed have no entry because BedSetup
        // reaches them from C++, by member pointer or by direct call. The guard making_ is left
        // out too, as it belongs to the running level and not to its setup.
        r.add<B>("BedSetup")
            .field("bedSetPos", &B::bedSetPos)
            .field("bedSet", &B::bedSet)
            .field("woodPiece", &B::woodPiece)
            .field("bedSetSP", &B::bedSetSP)
            .field("bucket", &B::bucket)
            .field("endAnim", &B::endAnim)
            .field("gridCol", &B::gridCol)
            .field("woodAud", &B::woodAud)
            .field("clickAud", &B::clickAud)
            .field("swipAud", &B::swipAud)
            .field("bedNo", &B::bedNo, {0, 1000})
            .field("dirts", &B::dirts)
            .field("tool", &B::tool)
            .field("sceneControl", &B::sceneControl)
            .field("cardManager", &B::cardManager)
            .field("stepNo", &B::stepNo, {0, 1000})
            .method("RemoveSet", &B::RemoveSet)
            .method("RemoveGrid", &B::RemoveGrid)
            .method("Tool", &B::Tool)
            .method("Cleaning", &B::Cleaning)
            .method("LevelComplete", &B::LevelComplete);
        using R = BedroomSetup;
        // Placed has to stay registered under exactly this name: RoomSetup schedules it with
        // invoke("Placed", kFlySeconds). Without that call flying_ would stay true and each later
        // tap would be ignored.
        r.add<R>("BedroomSetup")
            .field("gameObjects", &R::gameObjects)
            .field("positions", &R::positions)
            .field("scales", &R::scales)
            .field("boxHand", &R::boxHand)
            .field("itemNo", &R::itemNo, {0, 1000})
            .field("OnAllSet", &R::OnAllSet)
            .method("RoomSetup", &R::RoomSetup)
            .method("Placed", &R::Placed);
        // The value carries no meaning; it only gives the static something to hold.
        return true;
    }();
    (void)done;
}
