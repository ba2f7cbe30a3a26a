/*
 * Registers the hair level's manager and its strands with the engine's type registry, once, after
 * the engine, flow and tool types they rely on.
 */
#include "game/levels/HairClean/hair_clean_types.hpp"

#include "engine/core/reflection.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/HairClean/hair.hpp"
#include "game/levels/HairClean/hair_manager.hpp"

void registerHairCleanTypes() {
    static const bool done = [] {
        // Its fields hold scene objects and the session controller; the scene also places the two
        // drag tools.
        engine::registerEngineTypes();
        registerFlowTypes();
        registerToolTypes();
        auto& r = engine::TypeRegistry::instance();
        using M = HairManager;
        // HairCut is named here although strands call it directly through the manager's instance.
        r.add<M>("HairManager")
            .field("hairCount", &M::hairCount, {1, 10000})
            .field("tool", &M::tool)
            .field("sceneControl", &M::sceneControl)
            .method("HairCut", &M::HairCut);
        // The tag is set per strand, so different strands can answer to different tools.
        r.add<Hair>("Hair").field("tagName", &Hair::tagName);
        return true;
    }();
    (void)done;
}
