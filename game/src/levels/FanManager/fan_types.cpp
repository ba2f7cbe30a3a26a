#include "game/levels/FanManager/fan_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/levels/FanManager/completion_gate.hpp"
#include "game/levels/FanManager/fan_manager.hpp"

void registerFanTypes() {
    static const bool done = [] {
        // Its fields hold engine components; the scene also places the drag tools, the layers'
        // TriggerActions, the blades' presses and the StartCalls that report to the gate.
        engine::registerEngineTypes();
        registerFlowTypes();
        registerToolTypes();
        auto& r = engine::TypeRegistry::instance();
        using M = FanManager;
        r.add<M>("FanManager")
            .field("fan", &M::fan)
            .field("wings", &M::wings)
            .field("frame", &M::frame)
            .field("wingSp", &M::wingSp)
            .field("cleanSp", &M::cleanSp)
            .field("wingAud", &M::wingAud)
            .field("fanWing", &M::fanWing)
            .field("wingHand", &M::wingHand)
            .field("dirts", &M::dirts)
            .field("tool", &M::tool)
            .field("stepNo", &M::stepNo, {0, 1000})
            .field("wingNo", &M::wingNo, {0, 1000})
            .method("WingDrop", &M::WingDrop)
            .method("Cleaning", &M::Cleaning)
            .method("WingFix", &M::WingFix);
        using G = CompletionGate;
        r.add<G>("CompletionGate")
            .field("needed", &G::needed, {1, 1000})
            .field("delay", &G::delay, {0, 3600})
            .field("OnAllDone", &G::OnAllDone)
            .field("reported", &G::reported, {0, 1000})
            .method("Report", &G::Report)
            // Reached only by its own delayed call by name.
            .method("AllDone", &G::AllDone);
        return true;
    }();
    (void)done;
}
