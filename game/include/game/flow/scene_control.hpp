#pragma once
// The level session controller: one per level scene. It runs the countdown and its low-time
// warning, the time-out review with a rewarded extra minute, the hint panel, the rewarded skip,
// replay, home and the next-level action, the complete and failed panels with their star bars,
// the progress keys and the level analytics and ads. Level scripts only call LevelComplete and
// read gameStatus; the session's buttons call the rest.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/process.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class Animator;
class AudioSource;
class Image;
class Text;
}  // namespace engine

class SceneControl : public engine::Component {
public:
    // True while the level is halted (paused, a panel is up, or the level has ended).
    static inline engine::ProcessStatic<bool> gameStatus{"SceneControl.gameStatus", false};

    engine::GameObject* hintPanel = nullptr;
    engine::GameObject* hintAd = nullptr;      // while active, opening the hint costs a rewarded ad
    engine::GameObject* timeReview = nullptr;  // time-out panel offering extra time
    engine::GameObject* lvlComp = nullptr;
    engine::GameObject* lvlFail = nullptr;
    engine::GameObject* finalPar = nullptr;
    engine::GameObject* finalPar1 = nullptr;
    engine::Image* failStar = nullptr;
    engine::Image* compStar = nullptr;
    engine::Animator* hintScl = nullptr;
    engine::Animator* timeScl = nullptr;
    engine::AudioSource* panelAud = nullptr;
    engine::AudioSource* timeAud = nullptr;
    engine::Text* timeText = nullptr;
    engine::Text* reviewTimeTxt = nullptr;
    engine::Text* lvlNum = nullptr;
    // The key a skip marks as unlocked; replaced by the next scene's name by the next-level action.
    std::string sceName;
    // Seconds left; the scene value is the level's time limit.
    float timeToDisplay = 120;
    int starCount = 3;
    bool timer = false;  // the low-time warning has fired

    void awake() override;
    void start() override;
    void update() override;

    void LevelComplete();
    void LevelFail();
    void TimingCheck();
    void Party();
    void Hint();
    void HintContinue();
    void TimeReview();
    void SkipLevel();
    void Continue();
    void Replay();
    void BackToHome();
    void StarManager();
    void LevelHandler();

    // What the rewarded ads grant; run by the ads facade once the reward is earned.
    void GrantHint();
    void GrantExtraTime();
    void GrantSkip();

    // "mm:ss" as the countdown shows it ("{0:00}:{1:00}"); "00:00" once the time has run out.
    static std::string FormatTime(float seconds);
    // True while the time-out countdown is running.
    bool reviewRunning() const;

    // How the session ended; None while it is still open. It never changes once set.
    enum class Outcome { None, Completed, Failed, Skipped };
    Outcome outcome() const { return outcome_; }
    bool ended() const { return outcome_ != Outcome::None; }
    bool completedLevel() const { return outcome_ == Outcome::Completed; }
    // True once the session has its outcome or one is on the way: a delayed completion is due,
    // or the level script has halted the level for its closing seconds. Skip, hint and extra time
    // then neither ask for an ad nor act on a reward that lands late.
    bool outcomeDecided() const;
    // True while the session itself keeps the level halted: it has ended, its time-out review or
    // hint panel is up, or its completion is on the way. Closing the pause panel resumes only
    // when this is false.
    bool holdsHalt() const;

    // The action handed to the ads facade for a rewarded ad: runs `grant` on this session when
    // the reward lands, unless this session is gone by then (the scene was left or replayed, or
    // the app relaunched).
    std::function<void()> rewardAction(void (SceneControl::*grant)());

private:
    engine::Routine TimeOutCountdown();
    void showTime();
    void sendLevelEvent(const char* action) const;
    std::string sceneKey() const;
    void click() const;
    void requestRewarded(const char* placement, void (SceneControl::*grant)());
    // The level is halted and nothing but the level script holds it: its own closing seconds.
    bool levelClosing() const;
    bool pauseOpen() const;
    bool hintOpen() const;
    // Why a button or reward of the session no longer acts ("after the session completed"), or
    // empty while the session is open.
    std::string decidedWhy() const;
    void stopReview();

    engine::RoutineId countdown_ = 0;
    Outcome outcome_ = Outcome::None;
    bool closing_ = false;  // seen halted by the level script itself
    // Lives exactly as long as this session; reward actions hold it weakly.
    const std::shared_ptr<SceneControl*> life_ = std::make_shared<SceneControl*>(this);
};
