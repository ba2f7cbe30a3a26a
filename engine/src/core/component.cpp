#include "engine/core/component.hpp"

#include "engine/core/reflection.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/world/world.hpp"

namespace engine {

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (owner_) owner_->world().onComponentEnabledChanged(*this);
}

void Component::onGui() { noGui_ = true; }

std::string_view Component::typeName() const {
    return type_ ? std::string_view(type_->name) : std::string_view("Component");
}

RoutineId Component::startRoutine(Routine routine) { return world().scheduler().start(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { world().scheduler().stop(id); }
void Component::stopAllRoutines() { world().scheduler().stopAll(*this); }

void Component::invoke(std::string_view method, float delay) { world().scheduler().invoke(*this, method, delay); }
void Component::invokeRepeating(std::string_view method, float delay, float rate) {
    world().scheduler().invoke(*this, method, delay, rate);
}
void Component::cancelInvoke() { world().scheduler().cancelInvoke(*this, ""); }
void Component::cancelInvoke(std::string_view method) { world().scheduler().cancelInvoke(*this, method); }
bool Component::isInvoking(std::string_view method) const {
    return owner_->world().scheduler().isInvoking(*this, method);
}
bool Component::isInvoking() const { return owner_->world().scheduler().isInvoking(*this, ""); }

}  // namespace engine
