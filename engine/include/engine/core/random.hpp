#pragma once
#include <cstdint>
#include <random>

namespace engine {

// Seeded generator owned by the world so headless runs are reproducible.
class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    // [min, max] for floats.
    float range(float min, float max) { return std::uniform_real_distribution<float>(min, max)(gen_); }
    // [min, max) for integers, as games expect from an integer range.
    int range(int min, int max) {
        if (max <= min) return min;
        return std::uniform_int_distribution<int>(min, max - 1)(gen_);
    }
    float value() { return range(0.0f, 1.0f); }
    std::mt19937_64& generator() { return gen_; }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
