#pragma once
// A particle system: a short visual burst. Particles live in world space (they stay where they
// were emitted when the object moves), advance with the scaled delta and take their directions
// from the world's seeded generator, so headless runs repeat exactly. The draw list shows them
// as small squares of `sprite` (the built-in "circle" when none) in the world pass, or after the
// canvases when `aboveInterface` is set.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace engine {

class Sprite;

struct Particle {
    Vec3 position;
    Vec2 velocity;
    double age = 0;  // double: long-lived particles sum many frame steps
    float lifetime = 1;
    float size = 0.2f;
    Color color{};
};

class ParticleSystem : public Component {
public:
    float duration = 1;       // seconds of emission per pass
    bool loop = false;        // emits a new pass every `duration` until stop()
    bool playOnAwake = true;  // plays each time the system becomes enabled
    int burstCount = 10;      // particles emitted at the start of each pass
    float rateOverTime = 0;   // particles per second during a pass
    int maxParticles = 200;
    float lifetime = 1;      // seconds each particle lives
    float startSpeed = 2;    // world units per second
    float startSize = 0.2f;  // world units
    Color color{};
    float emitAngle = 90;  // direction, degrees counter-clockwise from +x
    float spread = 360;    // emission cone width, degrees (360: all around)
    float gravity = 0;     // world units per second squared, downward
    bool fadeOut = true;   // alpha falls to 0 over each particle's life
    int sortingOrder = 0;  // among sprite renderers in the world pass
    // Drawn after every canvas, above the interface (a celebration over an end panel's dimming),
    // instead of in the world pass; still in world units.
    bool aboveInterface = false;
    Sprite* sprite = nullptr;

    // Starts a pass from time 0 (restarting if playing; live particles stay).
    void play();
    // Stops emitting; isPlaying turns false at once and the live particles play out.
    void stop();
    // Removes every live particle.
    void clear();
    // True from play() until the pass has run its duration and the last particle died (for a
    // looping system, until stop()).
    bool isPlaying() const { return playing_; }
    // Playing or any particle still alive.
    bool isAlive() const { return playing_ || !particles_.empty(); }
    float time() const { return static_cast<float>(time_); }
    const std::vector<Particle>& particles() const { return particles_; }

    // Advances the simulation by dt seconds (update() does it with the frame's scaled delta).
    void simulate(float dt);

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    void emit(int count);

    std::vector<Particle> particles_;
    double time_ = 0;
    float rateDebt_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    bool burstDue_ = false;
};

class TypeRegistry;
void registerParticleTypes(TypeRegistry& r);  // called by registerAnimationTypes

}  // namespace engine
