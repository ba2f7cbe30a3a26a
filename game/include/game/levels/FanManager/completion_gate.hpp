#pragma once
// Ends a scene's task once all of its parts are done, in any order: each part reports once (a
// second report of the same call counts again, so each part's wiring must report once, e.g.
// from a StartCall on an object it shows), and when `needed` reports are in the level is halted
// and OnAllDone is raised `delay` seconds later, once.
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"

class CompletionGate : public engine::Component {
public:
    int needed = 2;
    float delay = 1;
    engine::Event OnAllDone;
    int reported = 0;

    void Report();

private:
    friend void registerFanTypes();
    void AllDone();
    bool done_ = false;
};
