/*
 * Emits particles from an object's position and ages, moves and fades them step by step. The step
 * is driven by update, which passes the frame's delta time to simulate; simulate first handles the
 * live particles, then emits new ones through emit, so a new particle stays at its origin with age
 * zero until the following step. Ageing does not depend on the playing state: after stop, the
 * particles already out live on until their lifetime ends or clear removes them.
 */
#include "engine/motion/particles.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/random.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world_core.hpp"
#include "engine/render/render.hpp"

namespace engine {

void ParticleSystem::play() {
    time_ = 0;
    rateDebt_ = 0;
    playing_ = true;
    emitting_ = true;
    // The first pass's burst goes out on the next simulation step, from wherever the object is
    // by then (scripts often place the object right after calling play()).
    burstDue_ = true;
    // A negative maxParticles is raised to 0 before the cast, since as a size_t it would become a
    // huge capacity request.
    if (particles_.capacity() < static_cast<size_t>(std::max(0, maxParticles)))
        particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
}

void ParticleSystem::stop() {
    playing_ = false;
    emitting_ = false;
    burstDue_ = false;
}

void ParticleSystem::clear() { particles_.clear(); }

void ParticleSystem::onEnable() {
    if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
    stop();
    clear();
}

void ParticleSystem::update() { simulate(worldCore().time().deltaTime); }

void ParticleSystem::emit(int count) {
    Random& rng = worldCore().random();
    const Vec3 origin = transform().position();
    // Room is what maxParticles leaves over the live count, so a burst that does not fit is cut
    // short. With a limit of 100 and 95 alive, a burst of 20 emits 5.
    const int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
    count = std::min(count, room);
    for (int i = 0; i < count; ++i) {
        // The spread is centred on emitAngle: 90 with a spread of 30 gives angles from 75 to 105
        // degrees.
        const float half = std::clamp(spread, 0.0f, 360.0f) / 2;
        const float angle = (emitAngle + (half > 0 ? rng.range(-half, half) : 0.0f)) * kDegToRad;
        Particle p;
        p.position = origin;
        p.velocity = {std::cos(angle) * startSpeed, std::sin(angle) * startSpeed};
        p.lifetime = lifetime;
        p.size = startSize;
        p.color = color;
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (!(dt > 0)) dt = 0;
    // Age and move the live particles; a particle dies once it has lived its lifetime.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age + Time::kEpsilon >= p.lifetime) {
            // The last particle fills the gap, which makes removal cheap but changes the order.
            // The index stays put because the slot now holds a particle this pass has not visited.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        // Alpha is worked out from the system's current color.a, not from the particle's last
        // alpha, so the fade is linear and does not compound.
        if (fadeOut && p.lifetime > 0) p.color.a = color.a * static_cast<float>(1 - p.age / p.lifetime);
        ++i;
    }
    if (!playing_) return;
    if (burstDue_) {
        burstDue_ = false;
        emit(burstCount);
    }
    if (emitting_) {
        time_ += dt;
        if (rateOverTime > 0) {
            // Fractions of a particle carry over between steps. At a rate of 25 and steps of 0.1 s
            // the debt is 2.5, so 2 go out and 0.5 stays; the next step reaches 3 and emits 3.
            rateDebt_ += rateOverTime * dt;
            const int n = static_cast<int>(rateDebt_);
            rateDebt_ -= static_cast<float>(n);
            emit(n);
        }
        if (time_ + Time::kEpsilon >= duration) {
            if (loop && duration > 0) {
                // A new pass starts: its burst goes out now.
                while (time_ + Time::kEpsilon >= duration) time_ -= duration;
                // The epsilon can let a pass end slightly early, which leaves a tiny negative time
                // after the subtraction.
                time_ = std::max(0.0, time_);
                emit(burstCount);
            } else {
                emitting_ = false;
                time_ = std::max(time_, static_cast<double>(duration));
            }
        }
    }
    // The system counts as playing until its last particle has died, even when emission ended
    // earlier.
    if (!emitting_ && particles_.empty()) playing_ = false;
}

void registerParticleTypes(TypeRegistry& r) {
    // The lower-case and capitalised method names are bound to the same three functions.
    r.add<ParticleSystem>("ParticleSystem")
        .field("duration", &ParticleSystem::duration, {0.01, 3600})
        .field("loop", &ParticleSystem::loop)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("burstCount", &ParticleSystem::burstCount, {0, 10000})
        .field("rateOverTime", &ParticleSystem::rateOverTime, {0, 10000})
        .field("maxParticles", &ParticleSystem::maxParticles, {0, 10000})
        .field("lifetime", &ParticleSystem::lifetime, {0, 3600})
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startSize", &ParticleSystem::startSize, {0, 1000})
        .field("color", &ParticleSystem::color, {0, 1})
        .field("emitAngle", &ParticleSystem::emitAngle)
        .field("spread", &ParticleSystem::spread, {0, 360})
        .field("gravity", &ParticleSystem::gravity)
        .field("fadeOut", &ParticleSystem::fadeOut)
        .field("sortingOrder", &ParticleSystem::sortingOrder, {-32768, 32767})
        .field("aboveInterface", &ParticleSystem::aboveInterface)
        .field("sprite", &ParticleSystem::sprite)
        .method("play", &ParticleSystem::play)
        .method("stop", &ParticleSystem::stop)
        .method("clear", &ParticleSystem::clear)
        .method("Play", &ParticleSystem::play)
        .method("Stop", &ParticleSystem::stop)
        .method("Clear", &ParticleSystem::clear);
}

}  // namespace engine
