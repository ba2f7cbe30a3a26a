/*
 * Registers the leg level's manager and its oil spots with the engine's type registry, once, after
 * the foundation types their fields need.
 */
#include "game/levels/LegSpa/leg_spa_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/erase_task_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/LegSpa/leg_oil.hpp"
#include "game/levels/LegSpa/leg_spa_manager.hpp"
#include "game/levels/level_kit.hpp"

void registerLegSpaTypes() {
    static const bool done = [] {
        // Its fields hold engine components and the session controller; the scene also wires
        // the drag tools, the socks' press and the erase tasks.
        kit::registerLevelFoundations();
        auto& r = engine::TypeRegistry::instance();
        using M = LegSpaManager;
        // oilNo starts at 1 or more because OilApply decrements first and acts at exactly 0: from
        // 1 the first spot completes the step, while from 0 the count would go to -1 and never
        // match. Oiled and LastLayerDone have no names here, since C++ callbacks reach them.
        r.add<M>("LegSpaManager")
            .field("tools", &M::tools)
            .field("dirts", &M::dirts)
            .field("cardManager", &M::cardManager)
            .field("socks", &M::socks)
            .field("legSp", &M::legSp)
            .field("sceneControl", &M::sceneControl)
            .field("oilAud", &M::oilAud)
            .field("sockAud", &M::sockAud)
            .field("oilNo", &M::oilNo, {1, 1000})
            .field("stepNo", &M::stepNo, {0, 1000})
            .method("RemoveSock", &M::RemoveSock)
            .method("Cleaning", &M::Cleaning)
            .method("OilApply", &M::OilApply);
        // Has no fields or methods to list; the entry makes the type itself known by name.
        r.add<LegOil>("LegOil");
        return true;
    }();
    (void)done;
}
