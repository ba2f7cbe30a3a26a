#include <nlohmann/json.hpp>

#include "app.hpp"
#include "engine/core/object.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/ui.hpp"
#include "engine/render/camera.hpp"
#include "engine/world/world.hpp"

namespace app {

// {"do": "locate", "at": target}: writes where a target is into the trace (kind "locate": "at",
// "world" [x, y] and "canvas" [x, y]), so a tool driving the window from outside can find it on
// screen through the letterbox. A user-interface object's canvas point is the centre of its
// rectangle; any other target's is its world point seen through the world's camera as it is at
// that moment, so a camera that moved or zoomed is accounted for.
void registerLocateStep() {
    engine::ScenarioRunner::registerStep(
        "locate",
        [](const engine::StepArgs& a) -> engine::StepFunction {
            a.allowOnly({"at"});
            const engine::ScenarioTarget at = a.target("at");
            return [at](engine::StepContext& ctx) {
                engine::World& w = ctx.world();
                const engine::Vec2 p = ctx.runner().resolveWorld(at);
                engine::RectTransform* rt = nullptr;
                if (!at.id.empty())
                    if (engine::GameObject* o = w.findById(at.id)) rt = o->getComponent<engine::RectTransform>();
                const engine::Vec2 canvas =
                    rt ? rt->canvasRect().center()
                       : w.ui().screenToCanvas(w.camera().worldToScreen({p.x, p.y, 0}), w.camera().screenSize());
                w.trace().record("locate",
                                 {{"at", at.describe()}, {"world", {p.x, p.y}}, {"canvas", {canvas.x, canvas.y}}});
                return engine::StepStatus::Done;
            };
        },
        {.looksThroughCovers = true});  // it finds an ad's close button while the ad is up
}

}  // namespace app
