/*
 * Holds the contact handlers, which read the other collider's object name through the physics
 * header, and the function that makes Counting known to the engine's type registry.
 */
#include "testing/counting_component.hpp"

#include "engine/physics/physics.hpp"

void Counting::onTriggerEnter(engine::Collider& other) {
    log.push_back("triggerEnter");
    lastOther = other.gameObject().name();
}
void Counting::onTriggerStay(engine::Collider& other) {
    log.push_back("triggerStay");
    lastOther = other.gameObject().name();
}
void Counting::onTriggerExit(engine::Collider& other) {
    log.push_back("triggerExit");
    lastOther = other.gameObject().name();
}
void Counting::onCollisionEnter(engine::Collider& other) {
    log.push_back("collisionEnter");
    lastOther = other.gameObject().name();
}

// Only bumps, Bump and BumpBy are registered by name; log, lastArg and lastOther are reached from
// C++ alone.
void registerCountingComponent() {
    engine::TypeRegistry::instance()
        .add<Counting>("Counting")
        .field("bumps", &Counting::bumps)
        .method("Bump", &Counting::Bump)
        .method("BumpBy", &Counting::BumpBy);
}
