/*
 * Keeps a reference to its world; processing pending work does nothing.
 */
#pragma once
// (being written)
namespace engine {
class World;
class SceneManager {
public:
    explicit SceneManager(World& world) : world_(world) {}
    void processPending() {}
private:
    World& world_;
};
}  // namespace engine
