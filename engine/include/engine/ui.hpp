#pragma once
// (being written)
namespace engine {
class World;
class UiSystem {
public:
    explicit UiSystem(World& world) : world_(world) {}

private:
    World& world_;
};
}  // namespace engine
