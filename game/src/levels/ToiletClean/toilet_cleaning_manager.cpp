/*
 * Leads the toilet level through its tools: liquid, brush, shower, gel, long brush and flush. The
 * UperClean spots find the manager through the static instance and report contacts to it. Counters
 * and one-time flags turn those contacts into single steps, and the slower steps follow through
 * invoke, by method name.
 */
#include "game/levels/ToiletClean/toilet_cleaning_manager.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/motion/tween.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"
#include "game/flow/scene_control.hpp"
#include "game/levels/level_kit.hpp"

namespace {

constexpr float kBrushWaitSeconds = 3;   // last brush contact -> the shower
constexpr float kScrubSeconds = 3;       // long brush contact -> BrushEnd
constexpr float kFlushSeconds = 3;       // flush -> FlushEnd
constexpr float kCompleteDelay = 1;      // FlushEnd -> SceneControl.LevelComplete
constexpr float kShrinkSeconds = 0.01f;  // the long brush's vanishing scale

}  // namespace

using kit::hide;
using kit::play;
using kit::setSprite;
using kit::show;
using kit::stop;

// If two managers start, the later one receives the contacts.
void ToiletCleaningManager::start() { instance = this; }

void ToiletCleaningManager::onDestroy() {
    // Spots of a later scene must not reach a level script that is gone.
    if (instance.get() == this) instance = nullptr;
}

// With cleanerNo at 2, the first contact leaves 1 and the second reaches 0 and brings out the
// brush. Testing for exactly 0 keeps a further contact from repeating the switch.
void ToiletCleaningManager::CleanerCheck() {
    --cleanerNo;
    play(liquidAud);
    if (cleanerNo == 0) {
        engine::logInfo("Cleaner complete");
        hide(liquid);
        show(brush);
        show(brushPar);
        show(foam);
    }
}

// The test uses the count before the decrement, so only the contact that finds 1 schedules
// BrushWait.
void ToiletCleaningManager::BrushCheck() {
    const int before = brushNo--;
    if (before == 1) {
        stop(brushAud);
        invoke("BrushWait", kBrushWaitSeconds);
    } else {
        kit::playIfIdle(brushAud);
    }
}

void ToiletCleaningManager::BrushWait() {
    hide(brushPar);
    show(shower);
    hide(brush);
    CleanOff();
    show(dirt);
    setSprite(comode, cleanComode);
}

void ToiletCleaningManager::CleanOff() {
    for (engine::GameObject* o : cleaner) hide(o);
}

void ToiletCleaningManager::ShowerCheck() {
    hide(shower);
    show(harpic);
    show(harpicLayer);
    hide(cleanerPar);
}

// More than one spot can report a full gel; the flag lets just the first one change tools.
void ToiletCleaningManager::HarpicCheck() {
    if (gelDone_) return;
    gelDone_ = true;
    hide(harpic);
    show(longBrush);
    show(brushWash);
}

// The flag keeps repeated contacts from queuing BrushEnd again.
void ToiletCleaningManager::Cleaning() {
    if (scrubbing_) return;
    scrubbing_ = true;
    play(brushAud);
    if (longBrush) setSprite(longBrush->getComponent<engine::SpriteRenderer>(), brushSp);
    invoke("BrushEnd", kScrubSeconds);
}

void ToiletCleaningManager::BrushEnd() {
    hide(longBrush);
    show(cleanerSp);
    hide(brushWash);
    hide(harpicLayer);
    if (longBrush) world().tweens().scale(longBrush->transform(), 0.0f, kShrinkSeconds);
}

void ToiletCleaningManager::Flush() {
    // The flush is the player's last action: the water running and the drain are the level's.
    kit::finishPlay();
    show(flush);
    // Ends the scrubbing sound, which Cleaning started and BrushEnd leaves running.
    stop(brushAud);
    setSprite(flushBtn, flushOn);
    hide(longBrush);
    invoke("FlushEnd", kFlushSeconds);
}

void ToiletCleaningManager::FlushEnd() {
    hide(cleanerSp);
    hide(flush);
    hide(longBrush);
    setSprite(flushBtn, flushOff);
    if (innerDirt) innerDirt->gameObject().setActive(false);
    setSprite(drain, cleanDrain);
    kit::completeLevel(sceneControl, kCompleteDelay, "ToiletCleaningManager");
}
