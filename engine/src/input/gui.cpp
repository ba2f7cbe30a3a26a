#include "engine/input/gui.hpp"

#include <algorithm>
#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/core/world_core.hpp"
#include "engine/input/input.hpp"

namespace engine {

bool Gui::button(ScreenRect rect, const std::string& label) {
    const int id = controlIndex_++;
    items_.push_back({rect, label, color_});
    Input& in = world_.service<Input>();
    const bool over = rect.contains(in.pointerPosition());
    if (in.pointerDown() && over) pressedControl_ = id;
    if (in.pointerUp() && pressedControl_ == id) {
        pressedControl_ = -1;
        return over;
    }
    return false;
}

void Gui::componentAttached(Component& c) {
    c.guiIndex_ = listed_.size();
    listed_.push_back(&c);
}

void Gui::componentDestroyed(Component& c) {
    if (c.guiIndex_ < listed_.size() && listed_[c.guiIndex_] == &c) {
        listed_[c.guiIndex_] = nullptr;
        holes_ = true;
    }
    c.guiIndex_ = SIZE_MAX;
}

void Gui::pass() {
    items_.clear();
    controlIndex_ = 0;
    color_ = {};
    const bool suspended = world_.gameSuspended();
    // Components attached during the pass take part from the next one; onGui may attach or
    // destroy components, so the list is read afresh at each step.
    const size_t n = listed_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = listed_[i];
        if (!c || !c->isActiveAndEnabled() || c->isDestroyed() ||
            (suspended && !c->gameObject().runsWhileGameSuspended()))
            continue;
        c->onGui();
        // The base onGui marks its component (and destroys nothing): it draws nothing, ever.
        if (listed_[i] == c && c->noGui_) {
            listed_[i] = nullptr;
            c->guiIndex_ = SIZE_MAX;
            holes_ = true;
        }
    }
    if (holes_) {
        std::erase(listed_, nullptr);
        for (size_t i = 0; i < listed_.size(); ++i) listed_[i]->guiIndex_ = i;
        holes_ = false;
    }
    if (world_.service<Input>().pointerUp()) pressedControl_ = -1;
}

}  // namespace engine
