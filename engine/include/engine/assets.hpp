#pragma once
// (being written)
namespace engine {
class World;
class AssetLibrary {
public:
    explicit AssetLibrary(World& world) : world_(world) {}

private:
    World& world_;
};
}  // namespace engine
