/*
 * Registers WindowManager with the engine's type registry under string names, once per process,
 * after the types it relies on.
 */
#include "game/levels/Window/window_types.hpp"

#include "engine/core/reflection.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Window/window_manager.hpp"

void registerWindowTypes() {
    static const bool done = [] {
        // Its fields hold engine components and the session controller; the scene also places the
        // drag tools and the layers' TriggerActions.
        engine::registerEngineTypes();
        registerFlowTypes();
        registerToolTypes();
        using M = WindowManager;
        // Cleaning is the one method reachable by name. LastLayerTouched is attached in code by
        // WindowManager::start(), and the routines are started from Cleaning(), so none of them
        // needs an entry here.
        engine::TypeRegistry::instance()
            .add<M>("WindowManager")
            .field("windDust", &M::windDust)
            .field("tool", &M::tool)
            .field("cleanSp", &M::cleanSp)
            .field("sceneControl", &M::sceneControl)
            .field("window1", &M::window1)
            .field("window2", &M::window2)
            .field("bg", &M::bg)
            .field("compSce", &M::compSce)
            .field("secWindow", &M::secWindow)
            .field("stepNo", &M::stepNo, {0, 1000})
            .method("Cleaning", &M::Cleaning);
        // Reached once; later calls find the static already initialized and skip the whole chain.
        return true;
    }();
    (void)done;
}
