/*
 * Passes a pointer press on to the OnClick event.
 */
#include "game/components/event_check.hpp"

void EventCheck::onPointerDown() { OnClick.invoke(); }
