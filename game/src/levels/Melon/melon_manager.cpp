/*
 * Steps a makeup level through its tools. Each completion method starts SwitchTask, which puts the
 * current tool away and shows the next after a wait; where the next task paints, its layer opens
 * without waiting for the tool. taskNo selects the tool, while switches_ counts the switches and
 * guards the end. Found and Lash count repeated actions and switch only on the last one.
 */
#include "game/levels/Melon/melon_manager.hpp"

#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/motion/tween.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/components/restoring.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

using kit::at;
using kit::hide;
using kit::show;

namespace {

void inputOn(engine::EraseSurface* surface, engine::EraseLayer* card) {
    if (surface) surface->inputEnabled = true;
    if (card) card->inputEnabled = true;
}

// A paint-in layer opens: input on, and its Restoring starts watching the progress.
void openPaint(engine::GameObject* layer, engine::EraseSurface* surface, engine::EraseLayer* card) {
    inputOn(surface, card);
    if (!layer) return;
    if (auto* r = layer->getComponent<Restoring>()) r->StartFill();
}

}  // namespace

void MelonManager::start() {
    const std::string who = "MelonManager";
    // These checks log and let the level start anyway, so the code further down still has to cope
    // with short arrays and null entries.
    if (tools.size() < static_cast<size_t>(kTasks))
        engine::logError(who + ": tools has " + std::to_string(tools.size()) + " entries for " +
                         std::to_string(kTasks) + " tasks");
    if (pumps.size() < static_cast<size_t>(kDots)) engine::logError(who + ": fewer than 4 foundation dots");
    // lashPos is measured against lashes itself, not kLashes: three lashes would need three
    // positions.
    if (lashes.size() < static_cast<size_t>(kLashes) || lashPos.size() < lashes.size())
        engine::logError(who + ": two lashes with a resting place each are needed");
    if (makeupFill.size() != makeup.size()) engine::logError(who + ": makeup and makeupFill differ in length");
    kit::requireRefs(who, {{"sceneControl", sceneControl},
                           {"faceBand", faceBand},
                           {"dirtScratch", dirtScratch},
                           {"spongeScratch", spongeScratch},
                           {"creamScratch", creamScratch}});
    kit::onGoalMet(lips, *this, &MelonManager::GlossMet, who);
}

void MelonManager::GlossMet() {
    // The gloss is the last task, so its goal counts only when one switch is left. With ten tasks
    // switches_ must be 9; a goal met earlier, or after GlossComp has switched, does nothing here.
    if (switches_ == kTasks - 1) kit::finishPlay();
}

engine::Routine MelonManager::SwitchTask(float wait) {
    // Ten switches end the level; one more (a task's completion arriving twice) must not end it
    // again.
    if (switches_ >= kTasks) co_return;
    // Both counters change before the wait, so a second switch started meanwhile already works
    // from the new tool index.
    ++switches_;
    hide(at(tools, taskNo));
    ++taskNo;
    co_await engine::WaitForSeconds(wait);
    // With ten tasks and taskNo starting at 0, the tenth switch raises it from 9 to 10: no tool is
    // left to show, and the level ends.
    if (taskNo >= kTasks) {
        kit::finishPlay();
        co_await engine::WaitForSeconds(kCompleteDelay);
        if (sceneControl)
            sceneControl->LevelComplete();
        else
            engine::logError("MelonManager: no sceneControl set; the level cannot report its completion");
        co_return;
    }
    engine::GameObject* next = at(tools, taskNo);
    show(next);
    engine::logInfo((next ? next->name() : std::string("(none)")) + " _Now Active" + std::to_string(taskNo));
}

void MelonManager::Spray() { inputOn(dirtScratch, dirtScratch1); }
void MelonManager::Sponge() { inputOn(spongeScratch, spongeScratch1); }
void MelonManager::Cream() { inputOn(creamScratch, creamScratch1); }
void MelonManager::Liner() { openPaint(liner, linerScratch, linerScratch1); }
void MelonManager::Shade() { openPaint(shade, shadeScratch, shadeScratch1); }
void MelonManager::Blush() { openPaint(blush, blushScratch, blushScratch1); }
void MelonManager::Lipstick() { openPaint(lips, glossScratch, glossScratch1); }

void MelonManager::BandFit() {
    hide(band);
    if (faceBand) {
        kit::setRendererOn(faceBand->getComponent<engine::SpriteRenderer>(), true);
        kit::enableCollider(faceBand, false);
        world().tweens().scale(faceBand->transform(), engine::Vec3{1, 0.98f, 0}, kBandSeconds);
    }
    startRoutine(SwitchTask(kFirstSwitch));
    Spray();
}

void MelonManager::SprayComplete() {
    hide(dirtSp);
    startRoutine(SwitchTask(kSwitch));
    Sponge();
}

void MelonManager::CleanComplete() {
    startRoutine(SwitchTask(kSwitch));
    SetMakeup();
}

// Each makeup sprite fades in while the erase layer at the same index is filled in one go. The
// loop follows the length of makeup, so surplus makeupFill entries are left alone.
void MelonManager::SetMakeup() {
    for (size_t i = 0; i < makeup.size(); ++i) {
        if (makeup[i]) world().tweens().fade(makeup[i], 1, kMakeupFadeSeconds);
        if (engine::EraseLayer* card = at(makeupFill, static_cast<int>(i))) card->FillInstantly();
    }
}

// creamNo counts calls, not distinct dots, so a caller must report each dot once; foundNo only
// picks the renderer to turn on. With four dots and a start at 0, the fourth call switches the
// tool, and the equality test keeps a fifth from switching again.
void MelonManager::Found(int foundNo) {
    kit::setRendererOn(at(pumps, foundNo), true);
    ++creamNo;
    kit::playIfIdle(creamAud);
    if (creamNo == kDots) {
        startRoutine(SwitchTask(kSwitch));
        engine::logInfo("Pumps are completed");
        hide(spongeSp1);
        startRoutine(KitShift());
        Cream();
    }
}

engine::Routine MelonManager::KitShift() {
    hide(at(toolKit, 0));
    co_await engine::WaitForSeconds(kKitSeconds);
    show(at(toolKit, 1));
    // The liner layer opens with its task (CreamComp): strokes follow the finger, and spreading
    // the cream over the eyes would otherwise draw the liner before its tool is out.
}

void MelonManager::CreamComp() {
    hide(pumpHolder);
    hide(spongeSp2);
    startRoutine(SwitchTask(kSwitch));
    Liner();
}

void MelonManager::LinerComp() {
    startRoutine(SwitchTask(kSwitch));
    Shade();
}

// No layer opens here because the next task is the lashes, which Lash moves into place instead of
// painting.
void MelonManager::ShadeComp() { startRoutine(SwitchTask(kSwitch)); }

// Places one lash per call in array order. With two lashes lashNo goes from 0 to 2: the second
// call switches the tool and opens the blush layer, and a third is refused at the top.
void MelonManager::Lash() {
    if (lashNo >= static_cast<int>(lashes.size())) {
        engine::logWarning("MelonManager: Lash with every lash already placed");
        return;
    }
    if (engine::GameObject* l = at(lashes, lashNo)) {
        world().tweens().scale(l->transform(), 1.0f, kLashScaleSeconds);
        if (lashNo < static_cast<int>(lashPos.size()))
            world().tweens().localMove(l->transform(), lashPos[static_cast<size_t>(lashNo)], kLashMoveSeconds);
    }
    ++lashNo;
    kit::play(lashAud);
    if (lashNo == kLashes) {
        startRoutine(SwitchTask(kSwitch));
        Blush();
    }
}

void MelonManager::BlushComp() {
    startRoutine(SwitchTask(kSwitch));
    Lipstick();
}

// After nine earlier switches this one is the tenth, so it takes the closing branch of SwitchTask
// and there is no layer to open.
void MelonManager::GlossComp() { startRoutine(SwitchTask(kSwitch)); }
