/*
 * Runs coroutines and delayed method calls for components, against the world's clock. start()
 * takes over a coroutine and runs it to its first wait at once; update() then resumes those whose
 * wait is over and after that makes the calls that are due. Code run from here may start or stop
 * others, so meanwhile the lists are only appended to or marked, and update() erases dead entries
 * after each pass. Owners are raw pointers, so forget() must run before a component is freed.
 */
#include "engine/core/scheduler.hpp"

#include <algorithm>

#include "engine/core/component.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/world_core.hpp"

namespace engine {

Scheduler::~Scheduler() {
    for (auto& e : routines_)
        if (e->handle) e->handle.destroy();
}

// Returns 0 when nothing is left to wait for: the routine is empty, its object is inactive, or it
// finished, threw or was stopped before its first wait.
RoutineId Scheduler::start(Component& owner, Routine routine) {
    if (!routine.valid()) return 0;
    if (!owner.gameObject().activeInHierarchy()) {
        logWarning("Routine not started: object '" + owner.gameObject().name() + "' is inactive");
        return 0;
    }
    // Held by pointer so that the reference stays valid when the routine starts others and
    // routines_ reallocates during resume().
    auto entry = std::make_unique<RoutineEntry>();
    RoutineEntry& e = *entry;
    e.id = nextId_++;
    e.owner = &owner;
    e.object = owner.gameObject().ref();
    e.handle = routine.release();
    routines_.push_back(std::move(entry));
    const bool alive = resume(e);
    if (!alive || !e.owner) {
        kill(e);
        return 0;
    }
    return e.id;
}

bool Scheduler::resume(RoutineEntry& e) {
    e.running = true;
    e.wait = {};
    e.handle.resume();
    e.running = false;
    auto& p = e.handle.promise();
    // Rethrown just to get at its text. An exception ends this routine and does not leave the
    // scheduler.
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& ex) {
            logError(std::string("Routine threw: ") + ex.what());
        } catch (...) {
            logError("Routine threw an unknown exception");
        }
        return false;
    }
    if (e.handle.done()) return false;
    e.wait = std::move(p.wait);
    p.wait = {};
    const Time& t = world_.time();
    // Times count from the moment of suspension: a scaled wait of 2 seconds begun at time 10 is
    // due at 12.
    e.startFrame = t.frameCount;
    if (e.wait.kind == WaitKind::Scaled) e.due = t.time + e.wait.seconds;
    if (e.wait.kind == WaitKind::Realtime) e.due = t.unscaledTime + e.wait.seconds;
    return true;
}

bool Scheduler::waitOver(const RoutineEntry& e) const {
    const Time& t = world_.time();
    if (t.frameCount <= e.startFrame) return false;  // never resume on the frame that waited
    switch (e.wait.kind) {
        case WaitKind::None:
        case WaitKind::NextFrame:
            return true;
        case WaitKind::Scaled:
            // Summed frame times can land a hair below the due time; the epsilon keeps that from
            // costing another frame.
            return t.time + Time::kEpsilon >= e.due;
        case WaitKind::Realtime:
            return t.unscaledTime + Time::kEpsilon >= e.due;
        case WaitKind::Until:
            return !e.wait.predicate || e.wait.predicate();
        case WaitKind::Routine:
            // An id no longer in the list counts as not running, so waiting for a routine that has
            // already ended takes until the next frame.
            return !isRunning(e.wait.routine);
    }
    return true;
}

void Scheduler::kill(RoutineEntry& e) {
    e.dead = true;
    e.owner = nullptr;
    if (!e.running && e.handle) {
        e.handle.destroy();
        // Cleared so that the destructor does not destroy the frame twice, and because update()
        // erases only dead entries without a handle.
        e.handle = {};
    }
}

// A routine that is executing cannot be destroyed under its own feet: it is only marked (owner
// cleared) and ends when it next suspends.
static void requestStop(auto& e, auto&& killFn) {
    if (e.dead) return;
    if (e.running)
        e.owner = nullptr;
    else
        killFn(e);
}

void Scheduler::stop(RoutineId id) {
    for (auto& e : routines_)
        if (e->id == id) requestStop(*e, [this](RoutineEntry& r) { kill(r); });
}

void Scheduler::stopAll(const Component& owner) {
    for (auto& e : routines_)
        if (e->owner == &owner) requestStop(*e, [this](RoutineEntry& r) { kill(r); });
}

void Scheduler::stopAllOn(ObjectRef obj) {
    for (auto& e : routines_)
        if (e->object == obj && e->owner) requestStop(*e, [this](RoutineEntry& r) { kill(r); });
}

bool Scheduler::isRunning(RoutineId id) const {
    // A routine stopped while it executes has lost its owner and already counts as ended here.
    for (auto& e : routines_)
        if (e->id == id) return !e->dead && e->owner != nullptr;
    return false;
}

size_t Scheduler::runningCount() const {
    return std::count_if(routines_.begin(), routines_.end(), [](const auto& e) { return !e->dead && e->owner; });
}

void Scheduler::invoke(Component& owner, std::string_view method, double delay, double repeatRate) {
    const TypeInfo* t = owner.typeInfo();
    if (!t || !t->findMethod(method)) {
        logError("Invoke: " + std::string(owner.typeName()) + " has no method '" + std::string(method) + "'");
        return;
    }
    DelayedCall c;
    c.owner = &owner;
    c.method = std::string(method);
    // A negative delay counts as 0, and the frame stored below still holds the call back until a
    // later frame.
    c.due = world_.time().time + std::max(0.0, delay);
    c.repeat = repeatRate;
    c.frame = world_.time().frameCount;
    calls_.push_back(std::move(c));
}

void Scheduler::cancelInvoke(const Component& owner, std::string_view method) {
    // Only marked, since this may be called from a method that update() is running. An empty
    // method name matches whatever calls the owner has.
    for (auto& c : calls_)
        if (c.owner == &owner && (method.empty() || c.method == method)) c.dead = true;
}

bool Scheduler::isInvoking(const Component& owner, std::string_view method) const {
    for (auto& c : calls_)
        if (!c.dead && c.owner == &owner && (method.empty() || c.method == method)) return true;
    return false;
}

void Scheduler::forget(const Component& owner) {
    stopAll(owner);
    cancelInvoke(owner, "");
}

void Scheduler::update() {
    const bool suspended = world_.gameSuspended();
    // The count is fixed before the loop: routines started during it have already run up to their
    // first wait.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.dead) continue;
        if (!e.owner) {
            kill(e);
            continue;
        }
        if (suspended && !e.owner->gameObject().runsWhileGameSuspended()) {
            // A real-time wait stands still with the game, so it ends as long after the
            // suspension as it had left before it.
            if (e.wait.kind == WaitKind::Realtime) e.due += world_.time().unscaledDeltaTime;
            continue;
        }
        if (!waitOver(e)) continue;
        const bool alive = resume(e);
        if (!alive || !e.owner) kill(e);
    }
    std::erase_if(routines_, [](const auto& e) { return e->dead && !e->handle; });

    const Time& t = world_.time();
    const size_t m = calls_.size();
    for (size_t i = 0; i < m; ++i) {
        if (calls_[i].dead) continue;
        if (t.frameCount <= calls_[i].frame || t.time + Time::kEpsilon < calls_[i].due) continue;
        Component* owner = calls_[i].owner;
        if (suspended && !owner->gameObject().runsWhileGameSuspended()) continue;
        // Copied because the called method may add to calls_, and a reallocation would leave a
        // view of the stored name dangling.
        std::string method = calls_[i].method;
        // Settled before the call, so a cancelInvoke() from inside the method is not undone. The
        // next time counts from the due time, not from now: due at 1.0 with a repeat of 0.5 and
        // made at 1.1, it is next due at 1.5.
        if (calls_[i].repeat > 0)
            calls_[i].due += calls_[i].repeat;
        else
            calls_[i].dead = true;
        invokeMethod(*owner, method);  // may push_back into calls_; indices stay valid
    }
    std::erase_if(calls_, [](const DelayedCall& c) { return c.dead; });
}

}  // namespace engine
