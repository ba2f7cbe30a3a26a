#include "game/flow/scene_control.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/input.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/animation.hpp"
#include "engine/motion/particles.hpp"
#include "engine/motion/tween.hpp"
#include "engine/platform/host.hpp"
#include "engine/platform/store.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "game/flow/data_handler.hpp"
#include "game/flow/main_menu.hpp"
#include "game/flow/progress_keys.hpp"
#include "game/flow/setting_manager.hpp"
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
    // The session's own line for whoever reads the trace (the run's report): the clock as it is.
    world().trace().record(
        "level",
        {{"scene", sceneKey()}, {"event", action}, {"levelNo", lvlNo}, {"timeLeft", std::max(0.0f, timeToDisplay)}});
    Analytics::SendEvent(Analytics::AnalyticsType::GameData,
                         {"New", "Level" + std::to_string(lvlNo), sceneKey(), action});
}

void SceneControl::click() const { SoundManager::Click(); }

std::function<void()> SceneControl::rewardAction(void (SceneControl::*grant)()) {
    // The reward may land after this session is gone: a Replay of the same scene or the next
    // launch can put a new SceneControl where this one was (even the same world address and
    // object slot), so only this session's own life token says it is still here.
    return [life = std::weak_ptr<SceneControl*>(life_), grant] {
        const std::shared_ptr<SceneControl*> alive = life.lock();
        if (!alive) return;
        SceneControl* control = *alive;
        if (!control->isDestroyed()) (control->*grant)();
    };
}

void SceneControl::requestRewarded(const char* placement, void (SceneControl::*grant)()) {
    Ads::ShowRewarded(rewardAction(grant), placement);
}

bool SceneControl::hintOpen() const { return hintPanel && hintPanel->activeSelf(); }

bool SceneControl::pauseOpen() const {
    const SettingManager* settings = gameObject().getComponent<SettingManager>();
    if (!settings) settings = world().findObjectOfType<SettingManager>();
    return settings && settings->pausePanel && settings->pausePanel->activeSelf();
}

bool SceneControl::levelClosing() const {
    // Level scripts halt the level only when their last step is done, before their own delayed
    // completion; every other halt comes with a panel of the session or the pause panel.
    if (!gameStatus || ended()) return false;
    return closing_ || !(reviewRunning() || hintOpen() || pauseOpen());
}

bool SceneControl::outcomeDecided() const { return ended() || isInvoking("LevelComplete") || levelClosing(); }

std::string SceneControl::decidedWhy() const {
    switch (outcome_) {
        case Outcome::Completed:
            return "after the session completed";
        case Outcome::Failed:
            return "after the session failed";
        case Outcome::Skipped:
            return "after the session skipped";
        case Outcome::None:
            break;
    }
    return outcomeDecided() ? "while the level is completing" : "";
}

bool SceneControl::holdsHalt() const {
    return ended() || reviewRunning() || hintOpen() || isInvoking("LevelComplete") || closing_;
}

void SceneControl::stopReview() {
    if (!reviewRunning()) return;
    stopRoutine(countdown_);
    countdown_ = 0;
    setActive(timeReview, false);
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
    if (gameStatus) {
        // Remembered, so that closing a pause opened in the level's closing seconds keeps it
        // halted rather than running the clock over a finished level.
        if (!closing_ && levelClosing()) closing_ = true;
        return;
    }
    closing_ = false;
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
    if (ended() || isInvoking("LevelComplete")) return;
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
    if (ended() || isInvoking("LevelComplete")) co_return;
    outcome_ = Outcome::Failed;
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

void SceneControl::TimeReview() {
    // Only the running review has time to extend; an ad watched for anything else pays nothing.
    if (!reviewRunning()) {
        engine::logInfo("SceneControl: extra time asked with no time-out review running; ignored");
        return;
    }
    if (outcomeDecided()) {
        engine::logInfo("SceneControl: extra time asked " + decidedWhy() + "; ignored");
        return;
    }
    requestRewarded("TimeReview", &SceneControl::GrantExtraTime);
}

void SceneControl::GrantExtraTime() {
    // A reward that lands after the countdown has already failed the level would start the clock
    // again behind the failed panel; the failure stands.
    if (!reviewRunning()) {
        engine::logWarning("SceneControl: extra time arrived after the time-out review ended; ignored");
        return;
    }
    if (outcomeDecided()) {
        engine::logWarning("SceneControl: extra time arrived " + decidedWhy() + "; ignored");
        return;
    }
    stopReview();
    gameStatus = false;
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
    // A hint over a finished level would open a panel whose closing runs the clock again.
    if (const std::string why = decidedWhy(); !why.empty()) {
        engine::logInfo("SceneControl: Hint " + why + "; ignored");
        click();
        return;
    }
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
    if (const std::string why = decidedWhy(); !why.empty()) {
        engine::logWarning("SceneControl: hint reward arrived " + why + "; ignored");
        return;
    }
    if (reviewRunning()) {
        // The time ran out under the hint ad: the hint is paid (the button opens it free from
        // now on) but its panel does not open under the time-out review.
        stopPulse(hintScl);
        setActive(hintAd, false);
        sendLevelEvent("Hint");
        return;
    }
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

void SceneControl::SkipLevel() {
    // Pressing Skip on a level that has finished must not skip it.
    if (const std::string why = decidedWhy(); !why.empty()) {
        engine::logInfo("SceneControl: Skip " + why + "; ignored");
        return;
    }
    requestRewarded("Skip", &SceneControl::GrantSkip);
}

void SceneControl::GrantSkip() {
    // First come, first served: a completion that is in (or on its way) keeps the level.
    if (const std::string why = decidedWhy(); !why.empty()) {
        engine::logWarning("SceneControl: Skip reward arrived " + why + "; ignored");
        return;
    }
    outcome_ = Outcome::Skipped;
    // The level stands still until the next one is in; a completion landing meanwhile is dropped.
    gameStatus = true;
    stopReview();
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
    // A skip granted first counts as this session's outcome too.
    if (ended()) {
        engine::logWarning("SceneControl: LevelComplete " + decidedWhy() + "; ignored");
        return;
    }
    outcome_ = Outcome::Completed;
    // Finished in the last seconds: the completion ends the time-out review.
    stopReview();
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
