#include "game/levels/FanManager/completion_gate.hpp"

#include "game/levels/level_kit.hpp"

void CompletionGate::Report() {
    ++reported;
    if (done_ || reported < needed) return;
    done_ = true;
    // Everything is done: the clock stops now, so the level cannot time out before the event.
    kit::finishPlay();
    if (delay > 0)
        invoke("AllDone", delay);
    else
        AllDone();
}

void CompletionGate::AllDone() { OnAllDone.invoke(); }
