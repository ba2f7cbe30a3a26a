#pragma once
// A small driver over ScenarioRunner for the menu suites: taps and drags on canvas objects, and
// the trace from a mark on.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene.hpp"
#include "engine/world/world.hpp"
#include "menu_fixture.hpp"

namespace menu_test {

class Driver {
public:
    explicit Driver(engine::ScenarioOptions o) : runner_(std::make_unique<engine::ScenarioRunner>(std::move(o))) {
        runner_->launch();
        runner_->stepFrames(1);  // starts run
    }
    engine::ScenarioRunner& runner() { return *runner_; }
    engine::World& world() { return runner_->world(); }
    void frames(int64_t n) { runner_->stepFrames(n); }

    engine::GameObject& obj(const std::string& id) {
        engine::GameObject* o = world().findById(id);
        if (!o) throw std::runtime_error("no object " + id);
        return *o;
    }
    template <class T>
    T& get(const std::string& id) {
        T* c = obj(id).getComponent<T>();
        if (!c) throw std::runtime_error(id + " lacks the component");
        return *c;
    }

    // Press and release at the centre of a canvas object (one frame each).
    void tap(const std::string& id) {
        const engine::Vec2 p = canvasToWorld(world(), canvasCentre(world(), id));
        runner_->pointerDownAt(p);
        frames(1);
        runner_->pointerUpAt(p);
        frames(1);
    }
    // Presses at the centre of `id`, moves the finger by `dy` canvas units (up is positive) over
    // `steps` frames and releases there.
    void drag(const std::string& id, float dy, int steps = 10) {
        const engine::Vec2 c = canvasCentre(world(), id);
        runner_->pointerDownAt(canvasToWorld(world(), c));
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            runner_->pointerMoveTo(canvasToWorld(world(), {c.x, c.y + dy * static_cast<float>(i) / steps}));
            frames(1);
        }
        runner_->pointerUpAt(canvasToWorld(world(), {c.x, c.y + dy}));
        frames(1);
    }
    // Steps until the active scene is `name` and its starts have run (false after `limit` frames).
    bool reach(const std::string& name, int limit = 10) {
        for (int i = 0; i < limit; ++i) {
            if (world().scenes().activeSceneName() == name) {
                frames(1);
                return true;
            }
            frames(1);
        }
        return false;
    }

    void mark() { mark_ = runner_->trace().size(); }
    std::vector<engine::TraceEntry> sinceMark() const {
        auto all = runner_->trace();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end()};
    }

private:
    std::unique_ptr<engine::ScenarioRunner> runner_;
    size_t mark_ = 0;
};

}  // namespace menu_test
