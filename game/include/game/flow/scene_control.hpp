#pragma once
// The level session controller (being written). Tools and level scripts read the halted flag.
#include "engine/process.hpp"
#include "engine/reflection.hpp"

class SceneControl : public engine::Component {
public:
    // True while the level is halted (paused, a panel is up, or the level has ended).
    static inline engine::ProcessStatic<bool> gameStatus{"SceneControl.gameStatus", false};
};
