/*
 * Draws a tinted button near the right edge that, after kPressesToEnable presses, turns the
 * monetization logs on and sends the engine log to stderr; the object is destroyed after
 * kLifetimeSeconds.
 */
#include "monetization/utilities/monetization_debugger.hpp"

#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"
#include "monetization/utilities/monetization_constants.hpp"

namespace Monetization::Runtime::Utilities {

MonetizationDebugger::MonetizationDebugger() {
    engine::Vec2 screen{1080, 1920};
    if (engine::World* w = engine::World::current()) screen = w->camera().screenSize();
    // Computed once here, so a width or height set later does not resize the button.
    bottomRight = engine::ScreenRect{0.8f * screen.x, 0.75f * screen.y, width * screen.x, height * screen.y};
}

void MonetizationDebugger::start() { world().destroy(&gameObject(), kLifetimeSeconds); }

void MonetizationDebugger::onGui() {
    engine::Gui& gui = world().gui();
    gui.setColor(transparent);
    if (!gui.button(bottomRight, "Use Logs")) return;
    ++logsCount;
    // Equality makes later presses do nothing.
    if (logsCount == kPressesToEnable) {
        MonetizationConstants::EnableLogs();
        engine::setLogToStderr(true);
    }
}

}  // namespace Monetization::Runtime::Utilities
