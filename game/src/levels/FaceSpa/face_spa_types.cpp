/*
 * Registers the FaceSpa level's manager and its two part types with the engine's type registry,
 * which ties string names to member pointers. The foundation types are registered first, since the
 * fields here refer to them. The whole body sits in the initialiser of a local static, so calling
 * the function again changes nothing.
 */
#include "game/levels/FaceSpa/face_spa_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/ui.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/erase_task_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/FaceSpa/face_spa.hpp"
#include "game/levels/FaceSpa/face_spa_lips.hpp"
#include "game/levels/FaceSpa/face_spa_manager.hpp"
#include "game/levels/level_kit.hpp"

void registerFaceSpaTypes() {
    // A local static is initialised on the first call only, so the lambda cannot add the same
    // types twice.
    static const bool done = [] {
        // Their fields hold engine components and the session controller; the scene also places
        // the drag tools, the roller's paint-in layer and its relay.
        kit::registerLevelFoundations();
        auto& r = engine::TypeRegistry::instance();
        using M = FaceSpaManager;
        // The spot counters start at 1 or more because their methods act when the old value is
        // exactly 1; a start at 0 would go to -1 and never match. taskNo is an index into tools,
        // so 0 is valid there. The strings are the lookup keys: renaming a member in C++ leaves
        // them as they are, while changing a string breaks whatever uses the old name.
        r.add<M>("FaceSpaManager")
            .field("tools", &M::tools)
            .field("acneCol", &M::acneCol)
            .field("eyeCol", &M::eyeCol)
            .field("maskCol", &M::maskCol)
            .field("creamPar", &M::creamPar)
            .field("eyeDirtPar", &M::eyeDirtPar)
            .field("acnePar", &M::acnePar)
            .field("dirtPar", &M::dirtPar)
            .field("maskPar", &M::maskPar)
            .field("creamMask", &M::creamMask)
            .field("sceneControl", &M::sceneControl)
            .field("dirtAud", &M::dirtAud)
            .field("acneAud", &M::acneAud)
            .field("creamAud", &M::creamAud)
            .field("creamNo", &M::creamNo, {1, 1000})
            .field("acneNo", &M::acneNo, {1, 1000})
            .field("dirtNo", &M::dirtNo, {1, 1000})
            .field("eyeNo", &M::eyeNo, {1, 1000})
            .field("taskNo", &M::taskNo, {0, 1000})
            .method("DirtComplete", &M::DirtComplete)
            .method("AcneComplete", &M::AcneComplete)
            .method("EyeDirtComplete", &M::EyeDirtComplete)
            .method("LipComplete", &M::LipComplete)
            .method("CreamComplete", &M::CreamComplete)
            .method("MaskComplete", &M::MaskComplete)
            .method("RemoveMask", &M::RemoveMask);
        r.add<FaceSpa>("FaceSpa")
            .field("objSp", &FaceSpa::objSp)
            .field("objCol", &FaceSpa::objCol)
            .field("pimple", &FaceSpa::pimple)
            .field("acne", &FaceSpa::acne);
        // No methods are listed: the treatment starts from the trigger callback and the routine is
        // started from C++, so neither needs a name.
        r.add<LipSpa>("LipSpa")
            .field("lipSp", &LipSpa::lipSp)
            .field("crack", &LipSpa::crack)
            .field("mask", &LipSpa::mask)
            .field("timer", &LipSpa::timer)
            .field("lipCol", &LipSpa::lipCol)
            .field("finalLip", &LipSpa::finalLip)
            .field("timerTxt", &LipSpa::timerTxt)
            .field("lipAud", &LipSpa::lipAud);
        return true;
    }();
    (void)done;
}
