/*
 * Treats a tool as the right one while objChild is active, and answers a press with the yes or no
 * sound. On release a wrong tool slides back in half a second to the x and y saved at start, with
 * z set to 0; a right one is left where it is.
 */
#include "game/components/tool_check.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/motion/tween.hpp"
#include "engine/world/world.hpp"

namespace {
constexpr float kHomeSeconds = 0.5f;
}

void ToolCheck::start() {
    toolPos = &gameObject();
    const engine::Vec3 p = transform().position();
    fillVect = {p.x, p.y};
}

bool ToolCheck::rightTool() const { return objChild && objChild->activeInHierarchy(); }

void ToolCheck::onPointerDown() {
    if (rightTool()) {
        if (yes) yes->play();
    } else {
        if (no) no->play();
        engine::logInfo("Nooooo");
    }
}

void ToolCheck::onPointerUp() {
    if (rightTool()) return;
    engine::GameObject* tool = toolPos ? toolPos : &gameObject();
    world().tweens().move(tool->transform(), engine::Vec3{fillVect.x, fillVect.y, 0}, kHomeSeconds);
}
