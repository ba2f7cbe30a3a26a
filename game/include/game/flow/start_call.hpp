#pragma once
// Runs a scene-wired event when its object starts, so a scene can ask for operations (a scroll
// animation, an unlock check) as it opens.
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"

class StartCall : public engine::Component {
public:
    engine::Event onStart;
    void start() override { onStart.invoke(); }
};
