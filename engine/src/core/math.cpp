/*
 * Builds, combines, applies and inverts affine transforms. A matrix is three rows of four floats
 * stored row by row: the 3x3 part carries rotation and scale, and m[3], m[7] and m[11] carry the
 * translation. The bottom row 0 0 0 1 is implied, and the products below rely on it.
 */
#include "engine/core/math.hpp"

namespace engine {

// Angles are in degrees. A vector is turned about z first, then x, then y: with only y = 90 the
// result is about {0,0,1, 0,1,0, -1,0,0}, which takes +z to +x.
std::array<float, 9> eulerToMatrix(Vec3 e) {
    const float cx = std::cos(e.x * kDegToRad), sx = std::sin(e.x * kDegToRad);
    const float cy = std::cos(e.y * kDegToRad), sy = std::sin(e.y * kDegToRad);
    const float cz = std::cos(e.z * kDegToRad), sz = std::sin(e.z * kDegToRad);
    // R = Ry * Rx * Rz
    return {cy * cz + sy * sx * sz,  -cy * sz + sy * sx * cz, sy * cx, cx * sz, cx * cz, -sx,
            -sy * cz + cy * sx * sz, sy * sz + cy * sx * cz,  cy * cx};
}

Affine Affine::trs(Vec3 t, Vec3 e, Vec3 s) {
    Affine a;
    // Without rotation the matrix is just scale and translation, so the six trigonometric calls
    // are skipped.
    if (e.x == 0 && e.y == 0 && e.z == 0) {
        a.m = {s.x, 0, 0, t.x, 0, s.y, 0, t.y, 0, 0, s.z, t.z};
        return a;
    }
    auto r = eulerToMatrix(e);
    // Scale multiplies the columns of the rotation, so a point is scaled along its own axes before
    // it is turned.
    a.m = {r[0] * s.x, r[1] * s.y, r[2] * s.z, t.x,        r[3] * s.x, r[4] * s.y,
           r[5] * s.z, t.y,        r[6] * s.x, r[7] * s.y, r[8] * s.z, t.z};
    return a;
}

Affine Affine::operator*(const Affine& o) const {
    Affine r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            float v = m[i * 4 + 0] * o.m[0 * 4 + j] + m[i * 4 + 1] * o.m[1 * 4 + j] + m[i * 4 + 2] * o.m[2 * 4 + j];
            // The implied bottom row of o is 0 0 0 1, so this matrix's translation enters the last
            // column only.
            if (j == 3) v += m[i * 4 + 3];
            r.m[i * 4 + j] = v;
        }
    }
    return r;
}

Vec3 Affine::apply(Vec3 p) const {
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

Vec3 Affine::applyVector(Vec3 v) const {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

Affine Affine::inverse() const {
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    // For a matrix from trs() this is the product of the three scales: a uniform 0.001 gives about
    // 1e-9 and is inverted, 0.00001 gives about 1e-15 and takes the fallback.
    float det = a * A + b * B + c * C;
    Affine r;
    if (std::fabs(det) < 1e-12f) {
        // A zero scale collapses space; answer the translation-only inverse rather than NaNs.
        r.m = {1, 0, 0, -m[3], 0, 1, 0, -m[7], 0, 0, 1, -m[11]};
        return r;
    }
    const float inv = 1.0f / det;
    float r00 = A * inv, r01 = -(b * i - c * h) * inv, r02 = (b * f - c * e) * inv;
    float r10 = B * inv, r11 = (a * i - c * g) * inv, r12 = -(a * f - c * d) * inv;
    float r20 = C * inv, r21 = -(a * h - b * g) * inv, r22 = (a * e - b * d) * inv;
    const float tx = m[3], ty = m[7], tz = m[11];
    r.m = {r00, r01, r02, -(r00 * tx + r01 * ty + r02 * tz), r10, r11, r12, -(r10 * tx + r11 * ty + r12 * tz),
           r20, r21, r22, -(r20 * tx + r21 * ty + r22 * tz)};
    return r;
}

}  // namespace engine
