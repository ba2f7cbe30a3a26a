#pragma once
// Names of the physics room's types, for headers that only pass them around.

namespace engine {

class BoxCollider;
class Collider;
class Physics;
class RigidBody;

}  // namespace engine
