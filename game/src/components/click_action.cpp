/*
 * Forwards pointer presses and animation callbacks to configurable events, and plays toolAud on
 * request if one is set.
 */
#include "game/components/click_action.hpp"

#include "engine/audio/audio.hpp"

void ClickAction::onPointerDown() { onClick.invoke(); }

void ClickAction::AnimationEvent() { aniEvent.invoke(); }

void ClickAction::AnimatoinEnd() { aniEndEvent.invoke(); }

void ClickAction::AudioPlay() {
    if (toolAud) toolAud->play();
}
