/*
 * Accepts the per-frame calls but keeps no input state.
 */
#pragma once
// (being written)
namespace engine {
class World;
struct Camera {};
class Input {
public:
    explicit Input(World& world) : world_(world) {}
    void beginFrame() {}
    void route() {}
private:
    // Not owned; must outlive this object.
    World& world_;
};
}  // namespace engine
