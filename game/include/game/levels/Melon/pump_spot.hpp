#pragma once
// A place on the face where the foundation bottle's nozzle (a collider with tag `TagName`) pumps
// one dot: the first touch hides the place's mark, switches the trigger off and raises OnPump, so
// each place pumps once.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"

class PumpSpot : public engine::Component {
public:
    std::string TagName;
    engine::GameObject* mark = nullptr;  // the prompt drawn where the dot goes
    engine::Event OnPump;
    bool _pumped = false;

    void onTriggerEnter(engine::Collider& other) override;
};
