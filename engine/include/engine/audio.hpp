/*
 * Holds the given world by reference, so that world must outlive it.
 */
#pragma once
// (being written)
namespace engine {
class World;
class AudioSystem {
public:
    explicit AudioSystem(World& world) : world_(world) {}
    void update(double realDelta) {}
private:
    World& world_;
};
}  // namespace engine
