#pragma once
// Turns a press on the object into a scene-wired event.
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"

class EventCheck : public engine::Component {
public:
    engine::Event OnClick;

    void onPointerDown() override;
};
