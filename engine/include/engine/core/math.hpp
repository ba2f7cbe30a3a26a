/*
 * Supplies the float arithmetic for positions, scales and colours. Vec2 and Vec3 are plain values:
 * their arithmetic operators return new vectors, except the compound assignments, which change the
 * left side. A Vec2 converts to a Vec3 implicitly with z = 0, while going back takes xy(), which
 * drops z. Affine combines translation, Euler angles in degrees and scale into one matrix, with
 * separate calls for points and directions.
 */
#pragma once
// Small value types for the 2D world: vectors, colours and the affine matrix that turns a
// transform's position / Euler rotation (degrees) / scale into world space.
#include <array>
#include <cmath>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
// Multiply degrees by this before sin or cos, which take radians: 180 becomes kPi.
constexpr float kDegToRad = kPi / 180.0f;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Compares components exactly, so values that differ only by rounding are unequal; approxEqual
    // allows a tolerance.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // An index other than 0 or 1 yields z, with no range check.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
};

inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
inline float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
// t is not clamped: from 2 to 4, 0.5 gives 3 and 1.5 gives 5, past the end.
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
// The tolerance is absolute and inclusive, whatever the size of a and b; a NaN on either side
// gives false.
inline bool approxEqual(float a, float b, float eps = 1e-4f) { return std::fabs(a - b) <= eps; }
inline bool approxEqual(Vec3 a, Vec3 b, float eps = 1e-4f) {
    return approxEqual(a.x, b.x, eps) && approxEqual(a.y, b.y, eps) && approxEqual(a.z, b.z, eps);
}

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

// Row-major 3x4 affine matrix: rotation/scale in the 3x3 part, translation in the last column.
struct Affine {
    // Starts as the identity, with ones at 0, 5 and 10. An element sits at row * 4 + column, which
    // puts the translation at 3, 7 and 11.
    std::array<float, 12> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

    static Affine trs(Vec3 t, Vec3 eulerDeg, Vec3 s);
    Affine operator*(const Affine& o) const;
    Vec3 apply(Vec3 p) const;        // point
    Vec3 applyVector(Vec3 v) const;  // direction, no translation
    Affine inverse() const;
    Vec3 translation() const { return {m[3], m[7], m[11]}; }
};

// Rotation matrix for Euler angles applied Z, then X, then Y (the usual game-engine order).
std::array<float, 9> eulerToMatrix(Vec3 eulerDeg);

}  // namespace engine
