/*
 * Binds the drag, tool, box and trigger components to string names in the engine's type registry,
 * so that their fields and methods can be reached by name. The whole table is filled in one pass,
 * on the first call, after the engine's own types are in place. A separate helper tells whether an
 * object is going away together with its parents.
 */
#include "game/components/tool_types.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/box_container.hpp"
#include "game/components/box_manager.hpp"
#include "game/components/click_action.hpp"
#include "game/components/drag_control.hpp"
#include "game/components/draggable.hpp"
#include "game/components/event_check.hpp"
#include "game/components/items.hpp"
#include "game/components/scaling.hpp"
#include "game/components/test.hpp"
#include "game/components/tool_check.hpp"
#include "game/components/trigger_action.hpp"
#include "game/components/trigger_check.hpp"
#include "game/flow/scene_control.hpp"

namespace tools {

// Climbs from the object to the root, so a child counts as tearing down when a parent is destroyed
// even if its own flag is not set. With A above B above C and only A destroyed, a call for C looks
// at C, B and A and returns true.
bool tearingDown(const engine::GameObject& o) {
    for (const engine::Transform* t = &o.transform(); t; t = t->parent())
        if (t->gameObject().isDestroyed()) return true;
    return false;
}

}  // namespace tools

void registerToolTypes() {
    // The static's initialiser runs the lambda on the first call, and the language makes
    // concurrent callers wait for it to end. Later calls find it initialised and add nothing. If
    // the lambda throws, the static stays uninitialised and the next call starts again from the
    // top.
    static const bool done = [] {
        // Their fields hold engine components (sprites, audio sources, colliders).
        engine::registerEngineTypes();
        auto& r = engine::TypeRegistry::instance();
        // The strings are the lookup keys and are independent of the C++ identifiers: a member can
        // be renamed with its key kept, but changing a string cuts off whatever still asks for the
        // old one.
        r.add<DragControl>("DragControl")
            .field("thisSp", &DragControl::thisSp)
            .field("water", &DragControl::water)
            .field("toolAud", &DragControl::toolAud)
            .field("screenPoint", &DragControl::screenPoint)
            .field("offset", &DragControl::offset)
            .field("objScale", &DragControl::objScale)
            .field("restSize", &DragControl::restSize)
            .field("layerCh", &DragControl::layerCh)
            .field("minX", &DragControl::minX)
            .field("maxX", &DragControl::maxX)
            .field("minY", &DragControl::minY)
            .field("maxY", &DragControl::maxY)
            .field("originalRotation", &DragControl::originalRotation);
        // ToolCheck::start overwrites fillVect and toolPos with the object's own position and
        // address, so values given through these two keys last only until then.
        r.add<ToolCheck>("ToolCheck")
            .field("objChild", &ToolCheck::objChild)
            .field("yes", &ToolCheck::yes)
            .field("no", &ToolCheck::no)
            .field("fillVect", &ToolCheck::fillVect)
            .field("toolPos", &ToolCheck::toolPos);
        // The keys follow the members letter for letter, AnimatoinEnd included, so a lookup by
        // name has to use that same spelling.
        r.add<ClickAction>("ClickAction")
            .field("toolAud", &ClickAction::toolAud)
            .field("aniEvent", &ClickAction::aniEvent)
            .field("aniEndEvent", &ClickAction::aniEndEvent)
            .field("onClick", &ClickAction::onClick)
            .method("AnimationEvent", &ClickAction::AnimationEvent)
            .method("AnimatoinEnd", &ClickAction::AnimatoinEnd)
            .method("AudioPlay", &ClickAction::AudioPlay);
        r.add<EventCheck>("EventCheck").field("OnClick", &EventCheck::OnClick);
        // Scaling reads both fields once, in its start, so they must be set before that; a later
        // change does not reach the running pulse.
        r.add<Scaling>("Scaling").field("spriteSp", &Scaling::spriteSp).field("scaleRange", &Scaling::scaleRange);
        // Four keys lead to two behaviours, but each is a separate name that a caller may hold, so
        // none can be dropped just because its twin does the same.
        r.add<Test>("Test")
            .method("Shake", &Test::Shake)
            .method("Shake1", &Test::Shake1)
            .method("Shake2", &Test::Shake2)
            .method("Shake3", &Test::Shake3);

        // The pair given with spLayer and sortLy spans a signed 16-bit integer, from -32768 to
        // 32767; the other fields here are registered without limits.
        r.add<Items>("Items")
            .field("_placed", &Items::_placed)
            .field("_inBox", &Items::_inBox)
            .field("_drag", &Items::_drag)
            .field("originalRotation", &Items::originalRotation)
            .field("setScale", &Items::setScale)
            .field("spLayer", &Items::spLayer, {-32768, 32767})
            .field("sortLy", &Items::sortLy, {-32768, 32767})
            .field("minX", &Items::minX)
            .field("maxX", &Items::maxX)
            .field("minY", &Items::minY)
            .field("maxY", &Items::maxY)
            .method("PlacesObj", &Items::PlacesObj);
        r.add<Draggable>("Draggable")
            .field("offset", &Draggable::offset)
            .field("isDragging", &Draggable::isDragging)
            .field("draggedObject", &Draggable::draggedObject)
            .field("objectRenderer", &Draggable::objectRenderer)
            .field("originalRotation", &Draggable::originalRotation)
            .field("scaleSiz", &Draggable::scaleSiz)
            .field("minX", &Draggable::minX)
            .field("maxX", &Draggable::maxX)
            .field("minY", &Draggable::minY)
            .field("maxY", &Draggable::maxY)
            .method("StartDrag", &Draggable::StartDrag)
            .method("EndDrag", &Draggable::EndDrag);
        r.add<BoxManager>("BoxManager")
            .field("boxCol", &BoxManager::boxCol)
            .field("slots", &BoxManager::slots)
            .field("placedObj", &BoxManager::placedObj)
            .field("_sot", &BoxManager::_sot)
            .field("layerCh", &BoxManager::layerCh)
            .method("SetDisplacedPosition", &BoxManager::SetDisplacedPosition)
            .method("CheckStatus", &BoxManager::CheckStatus);
        // The lower bounds differ: boxCount starts at 1, so a count of zero is outside its range,
        // while fixedBox may be 0.
        r.add<BoxContainer>("BoxContainer")
            .field("sceneControl", &BoxContainer::sceneControl)
            .field("right", &BoxContainer::right)
            .field("wrong", &BoxContainer::wrong)
            .field("swip", &BoxContainer::swip)
            .field("_finish", &BoxContainer::_finish)
            .field("boxCount", &BoxContainer::boxCount, {1, 1000})
            .field("fixedBox", &BoxContainer::fixedBox, {0, 1000})
            .field("OnComp", &BoxContainer::OnComp)
            .method("FinalStatus", &BoxContainer::FinalStatus)
            .method("WaterComplete", &BoxContainer::WaterComplete)
            .method("LevelComplete", &BoxContainer::LevelComplete);

        r.add<TriggerCheck>("TriggerCheck")
            .field("TagName", &TriggerCheck::TagName)
            .field("onTrigger", &TriggerCheck::onTrigger);
        // OnGoalMet is invoked as the fade of layer begins and OnComplete when it ends, so
        // listeners that depend on the fade being over belong on the second. With no layer set, a
        // contact invokes neither.
        r.add<TriggerAction>("TriggerAction")
            .field("layer", &TriggerAction::layer)
            .field("tagName", &TriggerAction::tagName)
            .field("OnComplete", &TriggerAction::OnComplete)
            .field("OnGoalMet", &TriggerAction::OnGoalMet);
        return true;
    }();
    (void)done;
}
