/*
 * Makes LipSpaManager and LipAcne known to the engine's type registry under string names, along
 * with the fields and methods reachable by those names. Delayed calls depend on them:
 * LipSpaManager::LipCream starts ActiveLip through invoke with that very string.
 */
#include "game/levels/LipSpa/lip_spa_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/erase_task_types.hpp"
#include "game/components/tool_check.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/LipSpa/lip_acne.hpp"
#include "game/levels/LipSpa/lip_spa_manager.hpp"
#include "game/levels/level_kit.hpp"

void registerLipSpaTypes() {
    // The initializer of a function-local static runs on the first call only, so calling this
    // function again registers nothing twice.
    static const bool done = [] {
        // Its fields hold engine components, the session controller and a ToolCheck; the scene
        // also wires the drag tools and the erase tasks.
        kit::registerLevelFoundations();
        auto& r = engine::TypeRegistry::instance();
        using M = LipSpaManager;
        // The three countdowns have a lower bound of 1 because the manager acts when the value
        // before a decrement is 1. A start of 0 would go to -1 and miss that test for good.
        r.add<M>("LipSpaManager")
            .field("tools", &M::tools)
            .field("lipCreamCol", &M::lipCreamCol)
            .field("faceCreamCol", &M::faceCreamCol)
            .field("cardManager", &M::cardManager)
            .field("faceCream", &M::faceCream)
            .field("creamRev", &M::creamRev)
            .field("cleanFace", &M::cleanFace)
            .field("faceMask", &M::faceMask)
            .field("sceneControl", &M::sceneControl)
            .field("toolCh", &M::toolCh)
            .field("acneAud", &M::acneAud)
            .field("lipCreAud", &M::lipCreAud)
            .field("wipeAud", &M::wipeAud)
            .field("taskNo", &M::taskNo, {0, 1000})
            .field("acneNo", &M::acneNo, {1, 1000})
            .field("lipCreamNo", &M::lipCreamNo, {1, 1000})
            .field("faceCreamNo", &M::faceCreamNo, {1, 1000})
            .method("AcneComplete", &M::AcneComplete)
            .method("LipCream", &M::LipCream)
            .method("WipeLip", &M::WipeLip)
            .method("FaceCream", &M::FaceCream)
            .method("SwitchTask", &M::SwitchTask)
            .method("ActiveLip", &M::ActiveLip)
            .method("StartPeeling", &M::StartPeeling)
            .method("StartGloss", &M::StartGloss)
            .method("LevelComp", &M::LevelComp);
        // Either field may stay unset: colliderOff skips a null objCol, and fadeThen reports at
        // once without lipSp.
        r.add<LipAcne>("LipAcne").field("objCol", &LipAcne::objCol).field("lipSp", &LipAcne::lipSp);
        return true;
    }();
    (void)done;
}
