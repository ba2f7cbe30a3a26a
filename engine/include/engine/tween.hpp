#pragma once
// (being written)
namespace engine {
class World;
class TweenManager {
public:
    explicit TweenManager(World& world) : world_(world) {}
    void update() {}
private:
    World& world_;
};
}  // namespace engine
