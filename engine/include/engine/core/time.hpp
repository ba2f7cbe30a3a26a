#pragma once
#include <cstdint>

namespace engine {

// The clock of one app instance. `time` is scaled game time since start; `unscaledTime` is real
// time. Both advance in phase 1 of the frame.
struct Time {
    float deltaTime = 0;          // scaled delta of this frame
    float unscaledDeltaTime = 0;  // real delta of this frame
    double time = 0;              // scaled time since start
    double unscaledTime = 0;      // real time since start
    float timeScale = 1;
    int64_t frameCount = 0;

    // Waits compare against accumulated float steps; this slack makes "1.2 s at 1/60 s steps"
    // land on frame 72 rather than 73.
    static constexpr double kEpsilon = 1e-6;
};

}  // namespace engine
