/*
 * Takes the vegetable level from the tap through washing to chopping. Hints appear as each step
 * becomes available, and timed routines or calls by name lead from one step to the next. vegeNo
 * selects the current entry in the whole and chopped lists and advances at the end of a cut. When
 * it reaches the list's size, the level is reported complete.
 */
#include "game/levels/Vegetable/vegetable_manager.hpp"

#include <string>

#include "engine/core/log.hpp"
#include "engine/motion/animation.hpp"
#include "engine/motion/tween.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

namespace {

using kit::at;
using kit::hide;
using kit::show;

constexpr engine::Vec3 kBoard{-1.25f, 0.4f, 0};  // where a vegetable is chopped
constexpr float kWashSeconds = 3;                // washing -> the clean sprites
constexpr float kKnifeShowSeconds = 0.5f;        // clean sprites -> the knife
constexpr float kKnifeHintSeconds = 1;           // the knife -> its hint
constexpr float kKnifeSeconds = 2;               // the knife's cut

}  // namespace

void VegetableManager::start() {
    kit::requireRefs("VegetableManager", {{"sceneControl", sceneControl},
                                          {"tapehand", tapehand},
                                          {"vegHand", vegHand},
                                          {"knifeHand", knifeHand},
                                          {"knifeAnim", knifeAnim}});
    // The three lists run in parallel: entry i of cleanVeg and chopedVeg belongs to entry i of
    // vegetable. A shortage is only logged.
    if (chopedVeg.size() < vegetable.size() || cleanVeg.size() < vegetable.size())
        engine::logError("VegetableManager: chopedVeg and cleanVeg need one entry per vegetable (" +
                         std::to_string(vegetable.size()) + ")");
    startRoutine(StartHint());
}

engine::Routine VegetableManager::StartHint() {
    co_await engine::WaitForSeconds(kTapHintDelay);
    show(tapehand);
}

// The knife has no field of its own; it is the object carrying the animation, or null without one.
engine::GameObject* VegetableManager::knife() const { return knifeAnim ? &knifeAnim->gameObject() : nullptr; }

void VegetableManager::OpenTape() {
    if (tapeAnim) tapeAnim->play();
    // The method is found by its string, so renaming TapeComp means changing this text as well.
    invoke("TapeComp", kTapSeconds);
}

void VegetableManager::TapeComp() { show(vegHand); }

void VegetableManager::Washing() {
    if (vegAnim) vegAnim->play();
    startRoutine(WashComp());
}

// Clean sprites come at 3 s, the knife at 3.5 s and its hint at 4.5 s.
engine::Routine VegetableManager::WashComp() {
    co_await engine::WaitForSeconds(kWashSeconds);
    for (size_t i = 0; i < vegetable.size(); ++i)
        if (vegetable[i])
            kit::setSprite(vegetable[i]->getComponent<engine::SpriteRenderer>(), at(cleanVeg, static_cast<int>(i)));
    co_await engine::WaitForSeconds(kKnifeShowSeconds);
    show(knife());
    co_await engine::WaitForSeconds(kKnifeHintSeconds);
    show(knifeHand);
}

void VegetableManager::ChopVege() {
    // Every vegetable is chopped once; a call past the last one would chop nothing and end the
    // level a second time.
    if (!kit::inRange(vegetable, vegeNo, "VegetableManager.ChopVege", "vegetable")) return;
    // A HintPress ignores presses while its hand is inactive, so one tied to this hint stays
    // closed until Cutting shows it again.
    hide(knifeHand);
    // The last vegetable's tap is the player's last action; its cut and the flight to the plate
    // are the level's.
    if (vegeNo == static_cast<int>(vegetable.size()) - 1) kit::finishPlay();
    if (engine::GameObject* v = at(vegetable, vegeNo)) {
        world().tweens().move(v->transform(), kBoard, 0.5f);
        world().tweens().rotate(v->transform(), engine::Vec3{0, 0, 0}, 0.5f);
    }
    startRoutine(Cutting());
}

// The first wait equals the move to the board, so the knife starts on arrival. The chopped version
// replaces the vegetable at 2.5 s, flies at 3 s and the next turn opens at 4 s.
engine::Routine VegetableManager::Cutting() {
    co_await engine::WaitForSeconds(0.5);
    if (knifeAnim) knifeAnim->play();
    co_await engine::WaitForSeconds(kKnifeSeconds);
    hide(at(vegetable, vegeNo));
    engine::GameObject* chopped = at(chopedVeg, vegeNo);
    show(chopped);
    co_await engine::WaitForSeconds(0.5);
    // Local zero is the parent's origin, so the parent's place decides where the pieces land.
    if (chopped) world().tweens().localMove(chopped->transform(), engine::Vec3{0, 0, 0}, 0.7f);
    co_await engine::WaitForSeconds(1);

    // Advanced only now because the lookups above still need the old index. With three vegetables,
    // 2 becomes 3 and the ending follows.
    ++vegeNo;
    if (vegeNo < static_cast<int>(vegetable.size())) {
        show(knifeHand);
        co_return;
    }
    engine::logInfo("All object are set");
    hide(knifeHand);
    hide(knife());
    invoke("LevelComplete", kCompleteDelay);
}

void VegetableManager::LevelComplete() {
    if (sceneControl)
        sceneControl->LevelComplete();
    else
        engine::logError("VegetableManager: no sceneControl set; the level cannot report its completion");
}
