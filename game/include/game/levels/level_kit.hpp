#pragma once
// What every level script needs and would otherwise copy: null-safe scene operations (a scene
// that leaves a reference out loses that effect, not the level), checked array access for the
// step chains, and the level's hand-over to its session.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/world/world.hpp"

namespace engine {
class AudioSource;
class Sprite;
class SpriteRenderer;
}  // namespace engine

class SceneControl;

namespace kit {

void show(engine::GameObject* o);
void hide(engine::GameObject* o);
void setShown(engine::GameObject* o, bool on);
void play(engine::AudioSource* a);
// Starts the clip unless it is already playing (a looping scrub held over several contacts).
void playIfIdle(engine::AudioSource* a);
void stop(engine::AudioSource* a);
void setSprite(engine::SpriteRenderer* r, engine::Sprite* s);
void setRendererOn(engine::SpriteRenderer* r, bool on);

// Enables or disables the component of type T on the object, if both exist.
template <class T>
void enableOn(engine::GameObject* o, bool on) {
    if (!o) return;
    if (T* c = o->getComponent<T>()) c->setEnabled(on);
}
void enableCollider(engine::GameObject* o, bool on);
void enableDrag(engine::GameObject* o, bool on);

// The entry at `i`, or null when `i` is outside the array (the chain skips it).
template <class T>
T* at(const std::vector<T*>& v, int i) {
    return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : nullptr;
}
// True when `i` indexes `v`; otherwise one error line names the operation and the array.
template <class T>
bool inRange(const std::vector<T>& v, int i, const std::string& op, const char* array);
bool inRangeOf(size_t size, int i, const std::string& op, const char* array);
template <class T>
bool inRange(const std::vector<T>& v, int i, const std::string& op, const char* array) {
    return inRangeOf(v.size(), i, op, array);
}

// Shows the entry of `objects` at `step` and hides every other one: the step chain's tools,
// dirt layers and hint hands.
void showStep(const std::vector<engine::GameObject*>& objects, int step);

// The step chain: parallel arrays of dirt layers and tools indexed by the step. While a step
// follows, hides the current step's entries, moves `step` on and shows the next one's, and
// answers true; at the last step changes nothing and answers false (the level's own ending).
bool advanceChain(const std::vector<engine::GameObject*>& dirts, const std::vector<engine::GameObject*>& tools,
                  int& step);
// One error line when `entries` is shorter than the chain's `steps` (named by `who` and `array`).
void requireChainLength(const std::string& who, const char* array, size_t entries, size_t steps);

// Ends the level through its session after `delay` seconds of game time (0: next frame). A
// missing session is named once in the log instead of leaving the level silently unfinished.
void completeLevel(SceneControl* sceneControl, float delay, const std::string& who);

// The player's part of the level is over: call it the moment the last needed action lands. The
// session clock stops there, so the flights, celebrations and delays that play before the level
// completes can never run it out into the time-out review over a finished level.
void finishPlay();

// Runs `f` the moment the task on the layer `task` (its Cleaner, Restoring or TriggerAction, on it
// or a child) meets its goal: the layer rubbed or painted far enough, or touched by the right
// tool, ahead of the fill-in or fade after which the task reports. False (and one error line
// naming `who`) when the layer holds no such task.
bool onGoalMet(engine::GameObject* task, std::function<void()> f, const std::string& who);
// The same, calling `method` of the level script `self` unless it is gone by then.
template <class T>
bool onGoalMet(engine::GameObject* task, T& self, void (T::*method)(), const std::string& who) {
    engine::World* w = &self.world();
    const engine::ObjectRef ref = self.gameObject().ref();
    return onGoalMet(
        task,
        [w, ref, method] {
            engine::GameObject* o = w->resolve(ref);
            if (!o || o->isDestroyed()) return;
            if (T* script = o->getComponent<T>()) (script->*method)();
        },
        who);
}

// One error line for each required scene reference that is missing, so a broken scene says what
// it lacks when it starts instead of stalling at the step that needs it.
void requireRefs(const std::string& who, std::initializer_list<std::pair<const char*, const void*>> refs);

// Registers the types every level scene places besides its own (the engine's, the session's,
// the drag tools and relays, the erase tasks), so a level's registration can run first.
void registerLevelFoundations();

}  // namespace kit
