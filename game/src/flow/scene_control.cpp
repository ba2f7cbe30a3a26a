#include "game/flow/scene_control.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/animation.hpp"
#include "engine/motion/particles.hpp"
#include "engine/motion/tween.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "game/flow/data_handler.hpp"
#include "game/flow/main_menu.hpp"
#include "game/flow/progress_keys.hpp"
#include "game/flow/sound_manager.hpp"
#include "game/flow/vibration.hpp"
#include "services/monetization_services.hpp"

namespace {

using Ads = MonetizationServices::Ads;
using Analytics = MonetizationServices::Analytics;

constexpr float kTimeOutCheckDelay = 120;   // the one delayed LevelFail after the start
constexpr double kReviewStepSeconds = 1.2;  // each step of the "(5)" ... "(1)" countdown
constexpr float kExtraTimeSeconds = 60;
constexpr int64_t kButtonVibrationMs = 30;
constexpr int64_t kWarningVibrationMs = 50;
constexpr const char* kLevelMapScene = "Selection";

void setActive(engine::GameObject* o, bool on) {
    if (o) o->setActive(on);
}

// Stops an animation and leaves its object at the rest scale the panels expect.
void stopPulse(engine::Animator* a) {
    if (!a) return;
    a->setEnabled(false);
    a->transform().setLocalScale({1, 1, 0});
}

void playClip(engine::AudioSource* source, engine::AudioClip* clip) {
    if (!source || !clip) return;
    source->clip = clip;
    source->play();
}

std::string twoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

std::string SceneControl::FormatTime(float seconds) {
    // A timer set from a scene can be anything a float holds; the minutes must fit an int.
    constexpr float kLongest = 1e6f;
    seconds = std::isnan(seconds) ? 0.0f : std::clamp(seconds, -kLongest, kLongest);
    // On the frame the time runs out it is a little below zero; the label shows the clock at
    // zero rather than "-01:-01", which does not fit the timer either.
    if (!(seconds > 0)) return "00:00";
    const int minutes = static_cast<int>(std::floor(seconds / 60.0f));
    const int secs = static_cast<int>(std::floor(std::fmod(seconds, 60.0f)));
    return twoDigits(minutes) + ":" + twoDigits(secs);
}

std::string SceneControl::sceneKey() const { return world().scenes().activeSceneName(); }

void SceneControl::sendLevelEvent(const char* action) const {
    const int lvlNo = world().store().getInt(ProgressKeys::LvlNo);
    Analytics::SendEvent(Analytics::AnalyticsType::GameData,
                         {"New", "Level" + std::to_string(lvlNo), sceneKey(), action});
}

void SceneControl::click() const { SoundManager::Click(); }

void SceneControl::requestRewarded(const char* placement, void (SceneControl::*grant)()) {
    // The reward may arrive after the player has left the scene; the handle tells.
    const engine::ObjectRef self = gameObject().ref();
    engine::World* w = &world();
    Ads::ShowRewarded(
        [self, w, grant] {
            if (engine::World::current() != w) return;
            engine::GameObject* o = w->resolve(self);
            if (!o || o->isDestroyed()) return;
            if (auto* control = o->getComponent<SceneControl>()) (control->*grant)();
        },
        placement);
}

bool SceneControl::holdsHalt() const {
    return ended_ || reviewRunning() || (hintPanel && hintPanel->activeSelf()) || isInvoking("LevelComplete");
}

bool SceneControl::reviewRunning() const { return countdown_ != 0 && world().scheduler().isRunning(countdown_); }

// ---- session start and countdown -----------------------------------------------------------------

void SceneControl::awake() {
    // Before any level script starts, so a level opened directly has the shared sounds too.
    SoundManager::Ensure(world());
}

void SceneControl::start() {
    auto& store = world().store();
    world().input().setMultiTouchEnabled(false);
    gameStatus = false;
    invoke("LevelFail", kTimeOutCheckDelay);
    store.setInt(ProgressKeys::Level, store.getInt(ProgressKeys::Level) + 1);
    store.setInt(ProgressKeys::FirstAd, 1);
    if (!store.hasKey(ProgressKeys::LvlNo)) store.setInt(ProgressKeys::LvlNo, 1);
    if (lvlNum) lvlNum->text = "Level " + std::to_string(store.getInt(ProgressKeys::LvlNo));
    sendLevelEvent("Start");
    store.setInt(sceneKey(), 1);
    engine::logInfo("Stars of " + sceneKey() + ": " + std::to_string(store.getInt(ProgressKeys::starKey(sceneKey()))));
    Ads::DestroyMREC();
    Ads::ShowBanner();
}

void SceneControl::showTime() {
    if (timeText) timeText->text = FormatTime(timeToDisplay);
}

void SceneControl::update() {
    if (gameStatus) return;
    if (timeToDisplay < 0) {
        LevelFail();
        return;
    }
    timeToDisplay -= static_cast<float>(world().time().deltaTime);
    showTime();
    // Only the last ten seconds matter here; a huge timer must not overflow the int minutes.
    const float left = std::min(timeToDisplay, 3600.0f);
    const int minutes = static_cast<int>(std::floor(left / 60.0f));
    const int secs = static_cast<int>(std::floor(std::fmod(left, 60.0f)));
    if (minutes <= 0 && secs <= 9 && !timer) TimingCheck();
}

void SceneControl::TimingCheck() {
    if (timeAud) timeAud->play();
    Vibration::Vibrate(kWarningVibrationMs);
    if (hintScl) hintScl->setEnabled(true);
    if (timeScl) timeScl->setEnabled(true);
    timer = true;
}

// ---- time-out, extra time, failure --------------------------------------------------------------

void SceneControl::LevelFail() {
    if (gameStatus || !(timeToDisplay < 0)) return;
    // The level has finished and only its delayed completion is on the way: nothing to review.
    if (ended_ || isInvoking("LevelComplete")) return;
    gameStatus = true;
    setActive(timeReview, true);
    if (timeScl) timeScl->transform().setLocalScale({1, 1, 0});
    countdown_ = startRoutine(TimeOutCountdown());
    Ads::ShowMREC();
}

engine::Routine SceneControl::TimeOutCountdown() {
    for (int i = 5; i >= 1; --i) {
        if (reviewTimeTxt) reviewTimeTxt->text = "(" + std::to_string(i) + ")";
        co_await engine::WaitForSeconds(kReviewStepSeconds);
    }
    countdown_ = 0;
    if (!gameStatus) co_return;
    // A completion that is due (the level finished just before the time ran out) ends the review
    // when it lands; the session is not failed under it.
    if (ended_ || isInvoking("LevelComplete")) co_return;
    ended_ = true;
    if (timeAud) timeAud->stop();
    if (SoundManager* sound = SoundManager::instance) playClip(panelAud, sound->fail);
    setActive(timeReview, false);
    setActive(lvlFail, true);
    if (failStar) world().tweens().fillAmount(failStar, 0.5f, 2);
    auto& store = world().store();
    store.setInt(ProgressKeys::starKey(sceneKey()), 0);
    sendLevelEvent("Fail");
    store.setInt(ProgressKeys::LvlNo, store.getInt(ProgressKeys::LvlNo) + 1);
}

void SceneControl::TimeReview() { requestRewarded("TimeReview", &SceneControl::GrantExtraTime); }

void SceneControl::GrantExtraTime() {
    // A reward that lands after the countdown has already failed the level would start the clock
    // again behind the failed panel; the failure stands.
    if (!reviewRunning()) {
        engine::logWarning("SceneControl: extra time arrived after the time-out review ended; ignored");
        return;
    }
    stopRoutine(countdown_);
    countdown_ = 0;
    gameStatus = false;
    setActive(timeReview, false);
    timeToDisplay += kExtraTimeSeconds;
    showTime();
    timer = false;
    stopPulse(timeScl);
    if (timeAud) timeAud->stop();
    world().store().setInt(ProgressKeys::starKey(sceneKey()), 1);
    sendLevelEvent("ExtraTime");
    Ads::DestroyMREC();
}

// ---- hint -------------------------------------------------------------------------------------------

void SceneControl::Hint() {
    if (hintAd && hintAd->activeSelf()) {
        requestRewarded("Hint", &SceneControl::GrantHint);
    } else {
        Vibration::Vibrate(kButtonVibrationMs);
        gameStatus = true;
        setActive(hintPanel, true);
    }
    click();
}

void SceneControl::GrantHint() {
    stopPulse(hintScl);
    gameStatus = true;
    setActive(hintAd, false);
    setActive(hintPanel, true);
    sendLevelEvent("Hint");
}

void SceneControl::HintContinue() {
    Vibration::Vibrate(kButtonVibrationMs);
    click();
    gameStatus = false;
    setActive(hintPanel, false);
}

// ---- skip and the next level ----------------------------------------------------------------------

void SceneControl::SkipLevel() { requestRewarded("Skip", &SceneControl::GrantSkip); }

void SceneControl::GrantSkip() {
    auto& store = world().store();
    sendLevelEvent("Skip");
    store.setInt(ProgressKeys::LvlNo, store.getInt(ProgressKeys::LvlNo) + 1);
    store.setInt(sceName, 1);
    LevelHandler();
    Ads::ShowInterstitial("Skip");
}

void SceneControl::LevelHandler() {
    DataHandler* data = DataHandler::Instance;
    if (!data) {
        engine::logError("SceneControl: no DataHandler has started; the next level is unknown");
        return;
    }
    const std::string next = data->AdvanceNextLevel();
    if (next.empty()) {
        // The levels after this one are still to come: the map shows them as coming soon.
        engine::logInfo("SceneControl: no further level in this build; back to the level map");
        world().host().showToast(MainMenu::kComingSoonToast, false);
        world().scenes().loadSceneAsync(kLevelMapScene);
        return;
    }
    sceName = next;
    world().scenes().loadSceneAsync(next);
}

void SceneControl::Continue() {
    Vibration::Vibrate(kButtonVibrationMs);
    click();
    LevelHandler();
    Ads::DestroyMREC();
    Ads::ShowInterstitial("Next");
}

// ---- completion ---------------------------------------------------------------------------------------

void SceneControl::LevelComplete() {
    // One outcome per session: a second completion would count the level twice, and one after
    // the failure would report a success over a failure that has already been reported.
    if (ended_) {
        engine::logWarning(std::string("SceneControl: LevelComplete after the session ") +
                           (completed_ ? "completed" : "failed") + "; ignored");
        return;
    }
    ended_ = true;
    completed_ = true;
    if (reviewRunning()) {
        // Finished in the last seconds: the completion ends the time-out review.
        stopRoutine(countdown_);
        countdown_ = 0;
        setActive(timeReview, false);
    }
    gameStatus = true;
    if (SoundManager* sound = SoundManager::instance) playClip(panelAud, sound->comp);
    setActive(lvlComp, true);
    if (compStar) world().tweens().fillAmount(compStar, 1, 2);
    if (timeAud) timeAud->stop();
    invoke("Party", 0.5f);
    if (DataHandler* data = DataHandler::Instance)
        data->LevelComplete();
    else
        engine::logError("SceneControl: no DataHandler has started; the completion is not counted in LevelNo");
    auto& store = world().store();
    store.setInt(sceneKey(), 1);
    store.setInt(ProgressKeys::starKey(sceneKey()), 2);
    sendLevelEvent("Complete");
    store.setInt(ProgressKeys::LvlNo, store.getInt(ProgressKeys::LvlNo) + 1);
    Ads::ShowMREC();
}

void SceneControl::Party() {
    for (engine::GameObject* o : {finalPar, finalPar1}) {
        if (!o) continue;
        o->setActive(true);
        if (auto* ps = o->getComponent<engine::ParticleSystem>()) ps->play();
    }
}

// ---- replay, home, stars ---------------------------------------------------------------------------------

void SceneControl::Replay() {
    Vibration::Vibrate(kButtonVibrationMs);
    click();
    // The failure already counted this session in "LvlNo"; playing it again must not count twice.
    if (timeToDisplay < 0) {
        auto& store = world().store();
        store.setInt(ProgressKeys::LvlNo, store.getInt(ProgressKeys::LvlNo) - 1);
    }
    world().scenes().loadScene(sceneKey());
    Ads::ShowInterstitial("Replay");
}

void SceneControl::BackToHome() {
    auto& store = world().store();
    const std::string star = ProgressKeys::starKey(sceneKey());
    if (!store.hasKey(star)) store.setInt(star, 0);
    Vibration::Vibrate(kButtonVibrationMs);
    click();
    world().scenes().loadSceneAsync(kLevelMapScene);
    Ads::ShowInterstitial("Back");
}

void SceneControl::StarManager() { world().store().setInt(ProgressKeys::starKey(sceneKey()), starCount); }
