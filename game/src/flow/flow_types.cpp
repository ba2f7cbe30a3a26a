/*
 * Makes the session, level-order and level-control components reachable by string name through the
 * type registry, and ties rub-to-clean input to the level's running state. One call does it all in
 * sequence: sound types, input gate, then the three components with their fields and methods.
 */
#include "game/flow/flow_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/erase/erase_mask.hpp"
#include "engine/input/ui.hpp"
#include "engine/motion/animation.hpp"
#include "game/flow/data_handler.hpp"
#include "game/flow/level_order.hpp"
#include "game/flow/scene_control.hpp"
#include "game/flow/sound_types.hpp"

// The gate is a lambda, so gameStatus is read when the gate is asked and not at registration. The
// value is inverted: true means the level is halted, and the gate then answers false.
void registerFlowTypes() {
    // The session's prefab also places the pause panel's SettingManager.
    registerSoundTypes();
    // Rub-to-clean layers clean nothing while the level is halted (paused, a panel up, ended).
    engine::EraseSurface::setPlayerInputGate([] { return !SceneControl::gameStatus.get(); });
    auto& r = engine::TypeRegistry::instance();
    // A sceneName list supplied through this key takes priority: DataHandler::awake builds the
    // list from the level file only when it finds the field empty.
    r.add<DataHandler>("DataHandler")
        .field("sceneName", &DataHandler::sceneName)
        .method("NextLevelHandler", &DataHandler::NextLevelHandler)
        .method("LevelComplete", &DataHandler::LevelComplete);
    // The code and sequence given here are the starting order, and an accepted remote text
    // replaces both. remoteSequence and sendEvent are working state that GetSequence rewrites on
    // each call, so values supplied for them do not last.
    r.add<LevelOrder>("LevelOrder")
        .field("remoteKey", &LevelOrder::remoteKey)
        .field("code", &LevelOrder::code)
        .field("sequence", &LevelOrder::sequence)
        .field("remoteSequence", &LevelOrder::remoteSequence)
        .field("sendEvent", &LevelOrder::sendEvent)
        .method("GetSequence", &LevelOrder::GetSequence)
        .method("DebugData", &LevelOrder::DebugData);
    // Bounds are given for timeToDisplay, 0 to 86400, and starCount, 0 to 3; the other fields are
    // registered without a range.
    r.add<SceneControl>("SceneControl")
        .field("hintPanel", &SceneControl::hintPanel)
        .field("hintAd", &SceneControl::hintAd)
        .field("timeReview", &SceneControl::timeReview)
        .field("lvlComp", &SceneControl::lvlComp)
        .field("lvlFail", &SceneControl::lvlFail)
        .field("finalPar", &SceneControl::finalPar)
        .field("finalPar1", &SceneControl::finalPar1)
        .field("failStar", &SceneControl::failStar)
        .field("compStar", &SceneControl::compStar)
        .field("hintScl", &SceneControl::hintScl)
        .field("timeScl", &SceneControl::timeScl)
        .field("panelAud", &SceneControl::panelAud)
        .field("timeAud", &SceneControl::timeAud)
        .field("timeText", &SceneControl::timeText)
        .field("reviewTimeTxt", &SceneControl::reviewTimeTxt)
        .field("lvlNum", &SceneControl::lvlNum)
        .field("sceName", &SceneControl::sceName)
        .field("timeToDisplay", &SceneControl::timeToDisplay, {0, 86400})
        .field("starCount", &SceneControl::starCount, {0, 3})
        .field("timer", &SceneControl::timer)
        .method("LevelComplete", &SceneControl::LevelComplete)
        .method("LevelFail", &SceneControl::LevelFail)
        .method("TimingCheck", &SceneControl::TimingCheck)
        .method("Party", &SceneControl::Party)
        .method("Hint", &SceneControl::Hint)
        .method("HintContinue", &SceneControl::HintContinue)
        .method("TimeReview", &SceneControl::TimeReview)
        .method("SkipLevel", &SceneControl::SkipLevel)
        .method("Continue", &SceneControl::Continue)
        .method("Replay", &SceneControl::Replay)
        .method("BackToHome", &SceneControl::BackToHome)
        .method("StarManager", &SceneControl::StarManager)
        .method("LevelHandler", &SceneControl::LevelHandler);
}
