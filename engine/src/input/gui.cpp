#include "engine/input/gui.hpp"

#include "engine/core/world.hpp"
#include "engine/input/input.hpp"

namespace engine {

bool Gui::button(ScreenRect rect, const std::string& label) {
    const int id = controlIndex_++;
    items_.push_back({rect, label, color_});
    Input& in = world_.input();
    const bool over = rect.contains(in.pointerPosition());
    if (in.pointerDown() && over) pressedControl_ = id;
    if (in.pointerUp() && pressedControl_ == id) {
        pressedControl_ = -1;
        return over;
    }
    return false;
}

void Gui::pass() {
    items_.clear();
    controlIndex_ = 0;
    color_ = {};
    const auto& comps = world_.allComponents();
    const size_t n = comps.size();
    const bool suspended = world_.gameSuspended();
    for (size_t i = 0; i < n; ++i) {
        Component* c = world_.allComponents()[i];
        if (c && c->isActiveAndEnabled() && !c->isDestroyed() &&
            (!suspended || c->gameObject().runsWhileGameSuspended()))
            c->onGui();
    }
    if (world_.input().pointerUp()) pressedControl_ = -1;
}

}  // namespace engine
