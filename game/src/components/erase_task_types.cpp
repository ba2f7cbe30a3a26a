/*
 * Makes the two erase tasks, Cleaner and Restoring, known to the type registry, so that scene data
 * can set their fields and call their methods by name. It also holds the check Cleaner uses before
 * touching a surface that may already be destroyed.
 */
#include "game/components/erase_task_types.hpp"

#include "engine/core/reflection.hpp"
#include "engine/world/engine_types.hpp"
#include "engine/world/world.hpp"
#include "game/components/cleaner.hpp"
#include "game/components/restoring.hpp"

void registerEraseTaskTypes() {
    // The initializer of a function-local static runs once, so later calls register nothing again.
    static const bool done = [] {
        // The surfaces they hold are engine types; make sure those are known first.
        engine::registerEngineTypes();
        auto& r = engine::TypeRegistry::instance();
        r.add<Cleaner>("Cleaner")
            .field("scratchCardManager", &Cleaner::scratchCardManager)
            .field("taskPerform", &Cleaner::taskPerform, {0, 1})
            .field("OnTaskComp", &Cleaner::OnTaskComp)
            .field("OnGoalMet", &Cleaner::OnGoalMet)
            .field("_isDone", &Cleaner::_isDone)
            .method("StartFill", &Cleaner::StartFill)
            .method("CheckProgress", &Cleaner::CheckProgress)
            .method("Restart", &Cleaner::Restart)
            .method("BackToSelection", &Cleaner::BackToSelection);
        r.add<Restoring>("Restoring")
            .field("scratchCardManager", &Restoring::scratchCardManager)
            .field("cleanArea", &Restoring::cleanArea, {0, 1})
            .field("_isStart", &Restoring::_isStart)
            .field("_isDone", &Restoring::_isDone)
            .field("OnTaskComp", &Restoring::OnTaskComp)
            .field("OnGoalMet", &Restoring::OnGoalMet)
            .method("StartFill", &Restoring::StartFill)
            .method("CheckProgress", &Restoring::CheckProgress);
        return true;
    }();
    (void)done;
}

// Tells whether a stored surface pointer may still be used. The ref is resolved first, and false
// comes back for a null surface, no current world or an object that is gone.
bool surfaceAlive(const engine::EraseSurface* surface, engine::ObjectRef ref) {
    if (!surface || !engine::World::current()) return false;
    const engine::GameObject* o = engine::World::current()->resolve(ref);
    if (!o) return false;
    // Compares addresses only: `surface` is dereferenced for isDestroyed just after it is found
    // among the live object's components, so a dangling pointer is never read.
    for (const auto& c : o->components())
        if (c.get() == surface) return !surface->isDestroyed();
    return false;
}
