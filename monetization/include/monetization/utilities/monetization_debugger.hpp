#pragma once
// The hidden log switch: an invisible "Use Logs" button over the bottom-right corner of the
// screen. Five presses within its 10 s of life turn the runtime's logs on for good. The
// privacy-policy panel creates it.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/input/gui.hpp"

namespace Monetization::Runtime::Utilities {

class MonetizationDebugger : public engine::Component {
public:
    static constexpr int kPressesToEnable = 5;
    static constexpr float kLifetimeSeconds = 10;

    // Computes bottomRight from the running app's screen size (1080x1920 when none runs).
    MonetizationDebugger();

    void start() override;
    void onGui() override;

    int logsCount = 0;
    float width = 0.2f;
    float height = 0.25f;
    engine::ScreenRect bottomRight;
    engine::Color transparent{1, 1, 1, 0};
};

}  // namespace Monetization::Runtime::Utilities
