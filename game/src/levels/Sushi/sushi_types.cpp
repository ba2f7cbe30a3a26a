/*
 * Adds the sushi level's three script types, SushiVegi, SushiRoll and ReadyHint, to the engine's
 * type registry under string names. The shared level types are registered first, then the three
 * are added to the same registry object. A single static guards the whole sequence, so either all
 * of it has run or none of it has.
 */
#include "game/levels/Sushi/sushi_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/animation.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/erase_task_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Sushi/ready_hint.hpp"
#include "game/levels/Sushi/sushi_roll.hpp"
#include "game/levels/Sushi/sushi_vegi.hpp"
#include "game/levels/level_kit.hpp"

// The first call does the registration and later calls return at once. Code run from the lambda
// must not call this function again, since the static is still being initialised at that point.
void registerSushiTypes() {
    static const bool done = [] {
        // One call covers what the level scripts share, and it runs before the types whose fields
        // build on it.
        kit::registerLevelFoundations();
        // Bound by reference so that the additions below reach the one shared registry rather than
        // a copy.
        auto& r = engine::TypeRegistry::instance();
        {
            using M = SushiVegi;
            // The braces limit the alias M, so the next block can reuse it for another type.
            // WashWait, BoilWait and the cutting routines have no entry because the class starts
            // them directly and not by name. The script's start() leaves cutNo alone, so its
            // initial value decides which ingredient comes first.
            r.add<M>("SushiVegi")
                .field("riceBowl", &M::riceBowl)
                .field("sink", &M::sink)
                .field("water", &M::water)
                .field("waterSp", &M::waterSp)
                .field("bowlAud", &M::bowlAud)
                .field("boiler", &M::boiler)
                .field("boilerCover", &M::boilerCover)
                .field("coverAud", &M::coverAud)
                .field("vegetable", &M::vegetable)
                .field("cutter", &M::cutter)
                .field("plates", &M::plates)
                .field("vegeScratch", &M::vegeScratch)
                .field("vegeScratch1", &M::vegeScratch1)
                .field("chopper", &M::chopper)
                .field("peeler", &M::peeler)
                .field("knife", &M::knife)
                .field("tabAud", &M::tabAud)
                .field("swipAud", &M::swipAud)
                .field("cutNo", &M::cutNo, {0, 1000})
                .field("carrot", &M::carrot)
                .field("cucumber", &M::cucumber)
                .field("fish", &M::fish)
                .field("carrotCut", &M::carrotCut)
                .field("cucumberCut", &M::cucumberCut)
                .field("fishCut", &M::fishCut)
                .field("bg", &M::bg)
                .field("newBg", &M::newBg)
                .field("sushi", &M::sushi)
                .method("Rice", &M::Rice)
                .method("Wash", &M::Wash)
                .method("Boiler", &M::Boiler)
                .method("ChooseVege", &M::ChooseVege)
                .method("Peel", &M::Peel)
                .method("PeelComp", &M::PeelComp)
                .method("KnifeCarrot", &M::KnifeCarrot)
                .method("KnifeCucmb", &M::KnifeCucmb)
                .method("KnifeFish", &M::KnifeFish);
        }
        {
            using M = SushiRoll;
            // The sushi field here is the sprite put on the roller, while the one in SushiVegi is
            // an object to show. Entry i of vegePos is the target of entry i of vege; a piece
            // without an entry keeps its own position. Rice, Ketchup, Mayo and SetRoll are not
            // listed because the class calls them itself.
            r.add<M>("SushiRoll")
                .field("hintObj", &M::hintObj)
                .field("bg", &M::bg)
                .field("hint", &M::hint)
                .field("newBg", &M::newBg)
                .field("hintBg", &M::hintBg)
                .field("sauses", &M::sauses)
                .field("ingredient", &M::ingredient)
                .field("blackSheet", &M::blackSheet)
                .field("roller", &M::roller)
                .field("sushiComp", &M::sushiComp)
                .field("sushi", &M::sushi)
                .field("rollAud", &M::rollAud)
                .field("rice", &M::rice)
                .field("ketchup", &M::ketchup)
                .field("mayo", &M::mayo)
                .field("riceScratch", &M::riceScratch)
                .field("riceScratch1", &M::riceScratch1)
                .field("ketchupScratch", &M::ketchupScratch)
                .field("ketchupScratch1", &M::ketchupScratch1)
                .field("mayoScratch", &M::mayoScratch)
                .field("mayoScratch1", &M::mayoScratch1)
                .field("vege", &M::vege)
                .field("vegePos", &M::vegePos)
                .field("swipAud", &M::swipAud)
                .field("vegNo", &M::vegNo, {0, 1000})
                .field("ingNo", &M::ingNo, {0, 1000})
                .field("sceneControl", &M::sceneControl)
                .method("AddBlack", &M::AddBlack)
                .method("RiceComp", &M::RiceComp)
                .method("KetchupComp", &M::KetchupComp)
                .method("MayoComp", &M::MayoComp)
                .method("AddVege", &M::AddVege)
                .method("RollBack", &M::RollBack);
        }
        // Only its hand field is exposed; no method of it can be reached by name through this
        // entry.
        r.add<ReadyHint>("ReadyHint").field("hand", &ReadyHint::hand);
        return true;
    }();
    (void)done;
}
