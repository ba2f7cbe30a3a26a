/*
 * Registers the kitchen level's manager and its washable layers with the engine's type registry,
 * so their members can be found by name. The engine, flow and tool types come first, and a local
 * static keeps the whole registration to a single run.
 */
#include "game/levels/Kitchen/kitchen_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/levels/Kitchen/kitchen_manager.hpp"
#include "game/levels/Kitchen/washing.hpp"

void registerKitchenTypes() {
    static const bool done = [] {
        // The scene also places the drag tools, the rinse layers' TriggerActions and the sorting
        // board, all registered with the tool types.
        engine::registerEngineTypes();
        registerFlowTypes();
        registerToolTypes();
        auto& r = engine::TypeRegistry::instance();
        using M = KitchenManager;
        // liqNo and brushNo set the counts for the first dish only, as WashComplete refills them
        // from constants for the following ones. They start at 1 or more because the reports act
        // on an old value of exactly 1. washNo is an index, so it may be 0.
        r.add<M>("KitchenManager")
            .field("washing", &M::washing)
            .field("sorting", &M::sorting)
            .field("washObj", &M::washObj)
            .field("soapObj", &M::soapObj)
            .field("cleaner", &M::cleaner)
            .field("spoange", &M::spoange)
            .field("shower", &M::shower)
            .field("cleanerAud", &M::cleanerAud)
            .field("spoangeAud", &M::spoangeAud)
            .field("showerAud", &M::showerAud)
            .field("waherPos", &M::waherPos)
            .field("spongePos", &M::spongePos)
            .field("showerPos", &M::showerPos)
            .field("panel", &M::panel)
            .field("hint", &M::hint)
            .field("liqNo", &M::liqNo, {1, 1000})
            .field("brushNo", &M::brushNo, {1, 1000})
            .field("washNo", &M::washNo, {0, 1000})
            .method("LiquidComplete", &M::LiquidComplete)
            .method("BrushComplete", &M::BrushComplete)
            .method("WashComplete", &M::WashComplete);
        // Only the sprite is set here; the layer finds the manager through its instance, and takes
        // the liquid and brush sounds from there.
        r.add<Washing>("Washing").field("objSp", &Washing::objSp);
        return true;
    }();
    (void)done;
}
