#include "game/flow/vib_loop.hpp"

#include "game/flow/vibration.hpp"

void VibLoop::onEnable() { LoopVibration(); }

void VibLoop::LoopVibration() {
    StopVibrate = false;
    startRoutine(Buzz());
}

void VibLoop::stopVibration() { StopVibrate = true; }

engine::Routine VibLoop::Buzz() {
    // One buzz per frame: each link vibrates, waits a frame and hands over to a fresh link.
    if (StopVibrate) co_return;
    Vibration::Vibrate(Vibration::kLoopStepMs);
    co_await engine::WaitForSeconds(0.00025f);
    startRoutine(Buzz());
}
