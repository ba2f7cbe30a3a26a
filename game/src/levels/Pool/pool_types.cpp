/*
 * Pairs name strings with the fields and methods of PoolManager in the engine's type registry, so
 * that they can be reached by name. One function does this: it registers the engine and flow types
 * first, then describes the level type in a single chain of calls. A local static holds the
 * result, so later calls find the work done and add nothing twice.
 */
#include "game/levels/Pool/pool_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/motion/particles.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Pool/pool_manager.hpp"

// May be called repeatedly: the lambda runs on the first call only, while the static is being
// initialised. Nothing it calls may call back into this function, because re-entering a static's
// initialisation is undefined behaviour.
void registerPoolTypes() {
    static const bool done = [] {
        // Its fields hold engine components and the session controller.
        engine::registerEngineTypes();
        registerFlowTypes();
        using M = PoolManager;
        // A string is not tied to its member pointer by the compiler: renaming a member breaks the
        // build here, but a mistyped string only shows when something looks the name up.
        engine::TypeRegistry::instance()
            .add<M>("PoolManager")
            .field("fungus", &M::fungus)
            .field("net", &M::net)
            .field("netCaught", &M::netCaught)
            .field("fungPickAud", &M::fungPickAud)
            .field("fungusNo", &M::fungusNo, {0, 1000})
            .field("grabage", &M::grabage)
            .field("grabageHand", &M::grabageHand)
            .field("trashSwip1", &M::trashSwip1)
            .field("trashNo", &M::trashNo, {0, 1000})
            .field("insect", &M::insect)
            .field("spray", &M::spray)
            .field("shineScratch", &M::shineScratch)
            .field("shineScratch1", &M::shineScratch1)
            .field("mop", &M::mop)
            .field("DirtBody", &M::DirtBody)
            .field("dirtScratch", &M::dirtScratch)
            .field("dirtScratch1", &M::dirtScratch1)
            .field("lidPosition", &M::lidPosition)
            .field("lid", &M::lid)
            .field("lidHand", &M::lidHand)
            .field("tape", &M::tape)
            .field("tapeHand", &M::tapeHand)
            .field("waterFlow", &M::waterFlow)
            .field("waterSp", &M::waterSp)
            .field("waterFlowAud", &M::waterFlowAud)
            .field("toyPos", &M::toyPos)
            .field("toy", &M::toy)
            .field("toyHand", &M::toyHand)
            .field("toyAud", &M::toyAud)
            .field("toyNo", &M::toyNo, {0, 1000})
            .field("sceneControl", &M::sceneControl)
            .field("star", &M::star)
            .field("particleAud", &M::particleAud)
            .method("Fungus", &M::Fungus)
            .method("CleanTrash", &M::CleanTrash)
            .method("Spray", &M::Spray)
            .method("RustClean", &M::RustClean)
            .method("Mop", &M::Mop)
            .method("MudClean", &M::MudClean)
            .method("KillInsect", &M::KillInsect)
            .method("FixLid", &M::FixLid)
            .method("FillWater", &M::FillWater)
            .method("PlaceToy", &M::PlaceToy)
            // Reached only by the level's own delayed call by name.
            .method("LevelComplete", &M::LevelComplete);
        // The value carries no information; the static merely needs something to be initialised
        // with.
        return true;
    }();
    (void)done;
}
