/*
 * Shared helpers for level managers. The small ones switch objects, sounds, sprites and renderers
 * and accept null, so a reference missing from a scene is skipped instead of crashing. Others step
 * through parallel dirt and tool arrays, log wiring gaps, and connect a level's last task and its
 * completion to SceneControl. The checks report and return; they never stop the level.
 */
#include "game/levels/level_kit.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/world/engine_types.hpp"
#include "game/components/cleaner.hpp"
#include "game/components/drag_control.hpp"
#include "game/components/erase_task_types.hpp"
#include "game/components/restoring.hpp"
#include "game/components/tool_types.hpp"
#include "game/components/trigger_action.hpp"
#include "game/flow/flow_types.hpp"
#include "game/flow/scene_control.hpp"

namespace kit {

void show(engine::GameObject* o) {
    if (o) o->setActive(true);
}
void hide(engine::GameObject* o) {
    if (o) o->setActive(false);
}
void setShown(engine::GameObject* o, bool on) {
    if (o) o->setActive(on);
}
void play(engine::AudioSource* a) {
    if (a) a->play();
}
// Leaves a sound that is already playing alone, so it can be called repeatedly while an action
// lasts.
void playIfIdle(engine::AudioSource* a) {
    if (a && !a->isPlaying()) a->play();
}
void stop(engine::AudioSource* a) {
    if (a) a->stop();
}
// Only the renderer is checked: a null sprite is assigned as it is and replaces the current one.
void setSprite(engine::SpriteRenderer* r, engine::Sprite* s) {
    if (r) r->sprite = s;
}
// Switches the renderer component alone; the object's own active state does not change.
void setRendererOn(engine::SpriteRenderer* r, bool on) {
    if (r) r->setEnabled(on);
}
void enableCollider(engine::GameObject* o, bool on) { enableOn<engine::BoxCollider>(o, on); }
void enableDrag(engine::GameObject* o, bool on) { enableOn<DragControl>(o, on); }

// With size 3, indices 0 to 2 pass; -1 and 3 are logged with the operation and array name and give
// false.
bool inRangeOf(size_t size, int i, const std::string& op, const char* array) {
    if (i >= 0 && static_cast<size_t>(i) < size) return true;
    engine::logError(op + ": index " + std::to_string(i) + " is outside " + array + " (" + std::to_string(size) + ")");
    return false;
}

// Touches every entry, so it also repairs a mixed state. A step outside the array, such as -1,
// hides them all.
void showStep(const std::vector<engine::GameObject*>& objects, int step) {
    for (size_t k = 0; k < objects.size(); ++k) setShown(objects[k], static_cast<int>(k) == step);
}

// Moves to the next pair and returns true, or returns false at the end with step and the last pair
// untouched. With three dirts, step goes 0, 1, 2 and the third call returns false; an empty list
// returns false from step 0. The length of dirts alone decides the end.
bool advanceChain(const std::vector<engine::GameObject*>& dirts, const std::vector<engine::GameObject*>& tools,
                  int& step) {
    if (step >= static_cast<int>(dirts.size()) - 1) return false;
    setShown(at(dirts, step), false);
    setShown(at(tools, step), false);
    ++step;
    setShown(at(dirts, step), true);
    setShown(at(tools, step), true);
    return true;
}

// The array name is appended directly to who, so who must bring its own separator, such as a
// trailing ": ". completeLevel and requireRefs add theirs.
void requireChainLength(const std::string& who, const char* array, size_t entries, size_t steps) {
    if (entries < steps)
        engine::logError(who + array + " has " + std::to_string(entries) + " entries for " + std::to_string(steps) +
                         " steps");
}

void completeLevel(SceneControl* sceneControl, float delay, const std::string& who) {
    if (sceneControl)
        sceneControl->invoke("LevelComplete", delay);
    else
        engine::logError(who + ": no sceneControl set; the level cannot report its completion");
}

void finishPlay() { SceneControl::gameStatus = true; }

// Attaches f to the first task found, trying Cleaner, then Restoring, then TriggerAction. Each
// branch returns at once because f has been moved away, so a layer holding several kinds reports
// through one only. False means f was dropped and will never run.
bool onGoalMet(engine::GameObject* task, std::function<void()> f, const std::string& who) {
    if (task) {
        // The task sits on the layer itself or, for a layer faded in over it, on a child.
        if (auto* cleaner = task->getComponentInChildren<Cleaner>(true)) {
            cleaner->OnGoalMet.addListener(std::move(f));
            return true;
        }
        if (auto* restoring = task->getComponentInChildren<Restoring>(true)) {
            restoring->OnGoalMet.addListener(std::move(f));
            return true;
        }
        if (auto* action = task->getComponentInChildren<TriggerAction>(true)) {
            action->OnGoalMet.addListener(std::move(f));
            return true;
        }
    }
    engine::logError(who + ": " + (task ? "'" + task->name() + "' holds" : "no last task set, so it holds") +
                     " no erase or fade task; the clock stops only when the level reports its end");
    return false;
}

// Taking const void* lets pointers of unrelated types share one list; each null entry gets its own
// log line.
void requireRefs(const std::string& who, std::initializer_list<std::pair<const char*, const void*>> refs) {
    for (const auto& [name, ref] : refs)
        if (!ref) engine::logError(who + ": no " + name + " set");
}

// Groups the registrations that level types build on, including the erase tasks that onGoalMet
// looks for.
void registerLevelFoundations() {
    engine::registerEngineTypes();
    registerFlowTypes();
    registerToolTypes();
    registerEraseTaskTypes();
}

}  // namespace kit
