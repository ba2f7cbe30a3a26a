#pragma once
// (being written)
namespace engine {
class World;
class HostPlatform {
public:
    explicit HostPlatform(World& world) : world_(world) {}

private:
    World& world_;
};
}  // namespace engine
