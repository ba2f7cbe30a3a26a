#pragma once
// Names of the world room's types, for headers that only pass them around.

namespace engine {

class World;
struct WorldOptions;

}  // namespace engine
