/*
 * Ties a physics object to one World, held by reference and never owned, beside a member-less
 * collider component.
 */
#pragma once
// (being written)
#include "engine/component.hpp"
namespace engine {
class World;
class Collider : public Component {};
class Physics {
public:
    explicit Physics(World& world) : world_(world) {}
    void step() {}
private:
    World& world_;
};
}  // namespace engine
