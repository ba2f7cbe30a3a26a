/*
 * Registers two components, VegetableManager and HintPress, with the engine's type registry, so
 * their fields and methods can be reached by string name. The engine, flow and tool types go in
 * ahead of them.
 */
#include "game/levels/Vegetable/vegetable_types.hpp"

#include "engine/core/reflection.hpp"
#include "engine/motion/animation.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/tool_types.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/Vegetable/hint_press.hpp"
#include "game/levels/Vegetable/vegetable_manager.hpp"

void registerVegetableTypes() {
    // The lambda runs as the initializer of a function-local static, so the first call does the
    // work and later calls fall straight through.
    static const bool done = [] {
        engine::registerEngineTypes();
        registerFlowTypes();
        registerToolTypes();
        auto& r = engine::TypeRegistry::instance();
        {
            using M = VegetableManager;
            // The strings are separate from the member identifiers: renaming a member in C++
            // leaves its registered name as it was, odd spellings included.
            r.add<M>("VegetableManager")
                .field("sceneControl", &M::sceneControl)
                .field("vegetable", &M::vegetable)
                .field("chopedVeg", &M::chopedVeg)
                .field("cleanVeg", &M::cleanVeg)
                .field("tapehand", &M::tapehand)
                .field("vegHand", &M::vegHand)
                .field("knifeHand", &M::knifeHand)
                .field("tapeAnim", &M::tapeAnim)
                .field("vegAnim", &M::vegAnim)
                .field("knifeAnim", &M::knifeAnim)
                .field("vegeNo", &M::vegeNo, {0, 1000})
                .method("OpenTape", &M::OpenTape)
                .method("Washing", &M::Washing)
                .method("ChopVege", &M::ChopVege)
                .method("TapeComp", &M::TapeComp)
                .method("LevelComplete", &M::LevelComplete);
        }
        {
            using H = HintPress;
            // OnPress is registered through field, like the data members, whereas the manager's
            // callable entries go through method.
            r.add<H>("HintPress")
                .field("hand", &H::hand)
                .field("uses", &H::uses, {0, 1000})
                .field("used", &H::used, {0, 1000})
                .field("OnPress", &H::OnPress);
        }
        // The value only gives the static something to hold.
        return true;
    }();
    (void)done;
}
