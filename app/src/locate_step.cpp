#include <nlohmann/json.hpp>

#include "app.hpp"
#include "engine/core/object.hpp"
#include "engine/core/trace.hpp"
#include "engine/core/world.hpp"
#include "engine/input/ui.hpp"

namespace app {

// {"do": "locate", "at": "@id"}: writes where a target is into the trace (kind "locate": "at",
// "world" [x, y], and "canvas" [x, y] for an object with a RectTransform), so a tool driving the
// window from outside can find a button on screen through the letterbox.
void registerLocateStep() {
    engine::ScenarioRunner::registerStep("locate", [](const engine::StepArgs& a) -> engine::StepFunction {
        a.allowOnly({"at"});
        const engine::ScenarioTarget at = a.target("at");
        return [at](engine::StepContext& ctx) {
            engine::World& w = ctx.world();
            const engine::Vec2 p = ctx.runner().resolveWorld(at);
            nlohmann::json details = {{"at", at.describe()}, {"world", {p.x, p.y}}};
            if (!at.id.empty())
                if (engine::GameObject* o = w.findById(at.id))
                    if (auto* rt = o->getComponent<engine::RectTransform>()) {
                        const engine::Vec2 centre = rt->canvasRect().center();
                        details["canvas"] = {centre.x, centre.y};
                    }
            w.trace().record("locate", std::move(details));
            return engine::StepStatus::Done;
        };
    });
}

}  // namespace app
