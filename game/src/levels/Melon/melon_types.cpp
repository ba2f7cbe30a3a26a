/*
 * Registers MelonManager and PumpSpot with the engine's type registry, which ties string names to
 * their fields and methods. The first call does all the work inside the initializer of a
 * function-local static, and later calls return without adding anything. The level foundations are
 * registered before the two types.
 */
#include "game/levels/Melon/melon_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/erase_task_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Melon/melon_manager.hpp"
#include "game/levels/Melon/pump_spot.hpp"
#include "game/levels/level_kit.hpp"

void registerMelonTypes() {
    static const bool done = [] {
        // Its fields hold engine components, erase layers and the session controller; the scene
        // also places the drag tools, the layers' Cleaners and Restorings and the relays.
        kit::registerLevelFoundations();
        // This has to be a reference, so that both chains below add to the one shared registry and
        // not to a copy.
        auto& r = engine::TypeRegistry::instance();
        using M = MelonManager;
        // The string and the member pointer are separate, so a C++ member can be renamed while its
        // string stays as the scenes know it. SwitchTask, GlossMet and the layer openers such as
        // Spray have no entry, since MelonManager calls them itself. Layers come as two fields,
        // for example linerScratch and linerScratch1; each needs its own wiring, because inputOn
        // handles them one by one and passes over a null without a log line.
        r.add<M>("MelonManager")
            .field("band", &M::band)
            .field("faceBand", &M::faceBand)
            .field("dirtSp", &M::dirtSp)
            .field("dirtScratch", &M::dirtScratch)
            .field("dirtScratch1", &M::dirtScratch1)
            .field("spongeSp1", &M::spongeSp1)
            .field("spongeScratch", &M::spongeScratch)
            .field("spongeScratch1", &M::spongeScratch1)
            .field("pumps", &M::pumps)
            .field("pumpHolder", &M::pumpHolder)
            .field("creamAud", &M::creamAud)
            .field("creamNo", &M::creamNo, {0, 1000})
            .field("spongeSp2", &M::spongeSp2)
            .field("creamScratch", &M::creamScratch)
            .field("creamScratch1", &M::creamScratch1)
            .field("liner", &M::liner)
            .field("shade", &M::shade)
            .field("blush", &M::blush)
            .field("lips", &M::lips)
            .field("linerScratch", &M::linerScratch)
            .field("linerScratch1", &M::linerScratch1)
            .field("shadeScratch", &M::shadeScratch)
            .field("shadeScratch1", &M::shadeScratch1)
            .field("blushScratch", &M::blushScratch)
            .field("blushScratch1", &M::blushScratch1)
            .field("glossScratch", &M::glossScratch)
            .field("glossScratch1", &M::glossScratch1)
            .field("lashes", &M::lashes)
            .field("lashPos", &M::lashPos)
            .field("lashAud", &M::lashAud)
            .field("lashNo", &M::lashNo, {0, 1000})
            .field("makeup", &M::makeup)
            .field("makeupFill", &M::makeupFill)
            .field("toolKit", &M::toolKit)
            .field("tools", &M::tools)
            .field("sceneControl", &M::sceneControl)
            .field("taskNo", &M::taskNo, {0, 1000})
            .method("BandFit", &M::BandFit)
            .method("SprayComplete", &M::SprayComplete)
            .method("CleanComplete", &M::CleanComplete)
            .method("Found", &M::Found)
            .method("CreamComp", &M::CreamComp)
            .method("LinerComp", &M::LinerComp)
            .method("ShadeComp", &M::ShadeComp)
            .method("Lash", &M::Lash)
            .method("BlushComp", &M::BlushComp)
            .method("GlossComp", &M::GlossComp);
        // _pumped is registered beside the other fields, so its value can be set by name as well.
        r.add<PumpSpot>("PumpSpot")
            .field("TagName", &PumpSpot::TagName)
            .field("mark", &PumpSpot::mark)
            .field("OnPump", &PumpSpot::OnPump)
            .field("_pumped", &PumpSpot::_pumped);
        // The value carries no meaning: the static needs something to be initialized with, and the
        // cast to void below keeps the compiler from warning about an unused variable.
        return true;
    }();
    (void)done;
}
