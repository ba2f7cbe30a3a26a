#include "game/components/trigger_action.hpp"

#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/world.hpp"

void TriggerAction::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag(tagName)) return;
    // One fade per layer: contacts while it runs, or after it is done, start nothing.
    if (started_ || !layer) return;
    started_ = true;
    fade_ = world().tweens().fade(layer, 1, kFadeSeconds).onComplete([this] { Completed(); });
    OnGoalMet.invoke();
}

void TriggerAction::Completed() {
    if (layer)
        if (auto* col = layer->gameObject().getComponent<engine::BoxCollider>()) col->setEnabled(false);
    OnComplete.invoke();
}

void TriggerAction::onDestroy() {
    // The fade belongs to the layer, which may outlive this script; its completion calls back here.
    fade_.kill();
}
