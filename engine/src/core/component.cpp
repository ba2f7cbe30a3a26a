/*
 * Gives components their enable switch and passes routine and delayed-call requests on to the
 * world's scheduler. Starts, invokes and bulk cancels hand over the component itself, which ties
 * the work to it; stopRoutine needs only the id.
 */
#include "engine/core/component.hpp"

#include "engine/core/reflection.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/world_core.hpp"

namespace engine {

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The flag is already set when the world is told. Without an owner the value is just stored.
    if (owner_) owner_->worldCore().onComponentEnabledChanged(*this);
}

// Runs only where a subclass has no onGui of its own or calls this one; it then marks the
// component through noGui_.
void Component::onGui() { noGui_ = true; }

std::string_view Component::typeName() const {
    return type_ ? std::string_view(type_->name) : std::string_view("Component");
}

RoutineId Component::startRoutine(Routine routine) { return worldCore().scheduler().start(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { worldCore().scheduler().stop(id); }
void Component::stopAllRoutines() { worldCore().scheduler().stopAll(*this); }

void Component::invoke(std::string_view method, float delay) { worldCore().scheduler().invoke(*this, method, delay); }
void Component::invokeRepeating(std::string_view method, float delay, float rate) {
    worldCore().scheduler().invoke(*this, method, delay, rate);
}
void Component::cancelInvoke() { worldCore().scheduler().cancelInvoke(*this, ""); }
void Component::cancelInvoke(std::string_view method) { worldCore().scheduler().cancelInvoke(*this, method); }
bool Component::isInvoking(std::string_view method) const {
    return owner_->worldCore().scheduler().isInvoking(*this, method);
}
bool Component::isInvoking() const { return owner_->worldCore().scheduler().isInvoking(*this, ""); }

}  // namespace engine
