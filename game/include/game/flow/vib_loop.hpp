#pragma once
// A continuous buzz while its object is enabled: one short vibration every frame until
// stopVibration() or the object is disabled (its routines end with it).
#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"

class VibLoop : public engine::Component {
public:
    bool StopVibrate = false;

    void onEnable() override;
    // Starts (another) buzz chain; each call while one runs adds a chain.
    void LoopVibration();
    void stopVibration();

private:
    engine::Routine Buzz();
};
