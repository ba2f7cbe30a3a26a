/*
 * Makes the toilet level's manager and its cleaning spots known to the type registry by name. The
 * engine, flow and tool types go in first, then ToiletCleaningManager and UperClean, all inside
 * one static initialiser that runs a single time.
 */
#include "game/levels/ToiletClean/toilet_clean_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/ToiletClean/toilet_cleaning_manager.hpp"
#include "game/levels/ToiletClean/uper_clean.hpp"

// Callable more than once, but not from within its own lambda, as the static would still be
// initialising.
void registerToiletCleanTypes() {
    static const bool done = [] {
        // Their fields hold engine components and the session controller; the scene also wires
        // the drag tools, the rinse layer and the flush button's press.
        engine::registerEngineTypes();
        registerFlowTypes();
        registerToolTypes();
        auto& r = engine::TypeRegistry::instance();
        using M = ToiletCleaningManager;
        // cleanerNo and brushNo must start at 1 or higher. CleanerCheck subtracts first and then
        // tests for 0, so a start of 1 finishes on the first contact, whereas 0 would become -1
        // and miss the test. The names BrushWait, BrushEnd and FlushEnd must match the strings the
        // manager passes to invoke.
        r.add<M>("ToiletCleaningManager")
            .field("sceneControl", &M::sceneControl)
            .field("liquid", &M::liquid)
            .field("brush", &M::brush)
            .field("shower", &M::shower)
            .field("harpic", &M::harpic)
            .field("longBrush", &M::longBrush)
            .field("cleanerPar", &M::cleanerPar)
            .field("foam", &M::foam)
            .field("harpicLayer", &M::harpicLayer)
            .field("brushWash", &M::brushWash)
            .field("flush", &M::flush)
            .field("cleanerSp", &M::cleanerSp)
            .field("dirt", &M::dirt)
            .field("brushPar", &M::brushPar)
            .field("cleanerAud", &M::cleanerAud)
            .field("liquidAud", &M::liquidAud)
            .field("brushAud", &M::brushAud)
            .field("showerAud", &M::showerAud)
            .field("comode", &M::comode)
            .field("cleanComode", &M::cleanComode)
            .field("brushSp", &M::brushSp)
            .field("flushOn", &M::flushOn)
            .field("flushOff", &M::flushOff)
            .field("cleanDrain", &M::cleanDrain)
            .field("uperDirt", &M::uperDirt)
            .field("innerDirt", &M::innerDirt)
            .field("flushBtn", &M::flushBtn)
            .field("drain", &M::drain)
            .field("cleaner", &M::cleaner)
            .field("cleanerNo", &M::cleanerNo, {1, 1000})
            .field("brushNo", &M::brushNo, {1, 1000})
            .method("CleanerCheck", &M::CleanerCheck)
            .method("BrushCheck", &M::BrushCheck)
            .method("ShowerCheck", &M::ShowerCheck)
            .method("HarpicCheck", &M::HarpicCheck)
            .method("Cleaning", &M::Cleaning)
            .method("Flush", &M::Flush)
            // Reached only by the level's own delayed calls by name.
            .method("BrushWait", &M::BrushWait)
            .method("BrushEnd", &M::BrushEnd)
            .method("FlushEnd", &M::FlushEnd);
        // An empty toolTag lets the spot react to whichever tool touches it; otherwise the tool's
        // tag must match. GelFull has no entry because the fade's callback calls it directly.
        r.add<UperClean>("UperClean")
            .field("gel", &UperClean::gel)
            .field("spCol", &UperClean::spCol)
            .field("toolTag", &UperClean::toolTag);
        return true;
    }();
    (void)done;
}
