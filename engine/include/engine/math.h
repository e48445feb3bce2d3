// Small value types for positions, rotations and colours. Plain structs with
// inline operations: they sit in hot per-frame loops, so nothing here allocates.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

// The bits of a float, so NaNs and the two zeros compare as what they are.
// (memcpy rather than std::bit_cast: the browser build's libc++ lacks it.)
inline std::uint32_t floatBits(float f) {
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }

    constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vec3 operator*(float s, Vec3 a) { return a * s; }
    friend constexpr Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    friend constexpr bool operator==(Vec3, Vec3) = default;
};

constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline float distance(Vec3 a, Vec3 b) { return length(a - b); }
inline Vec3 normalize(Vec3 a) {
    float l = length(a);
    return l > 1e-12f ? a / l : Vec3{};
}
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// Unit quaternion; the identity is the default.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quat identity() { return {}; }
    static Quat axisAngle(Vec3 axis, float radians) {
        Vec3 n = normalize(axis);
        float s = std::sin(radians * 0.5f);
        return {n.x * s, n.y * s, n.z * s, std::cos(radians * 0.5f)};
    }
    // Euler angles in degrees, applied Z, then X, then Y (yaw last), the usual order
    // for characters and cameras that turn about the vertical axis.
    static Quat euler(Vec3 degrees) {
        Quat qx = axisAngle({1, 0, 0}, degrees.x * kDegToRad);
        Quat qy = axisAngle({0, 1, 0}, degrees.y * kDegToRad);
        Quat qz = axisAngle({0, 0, 1}, degrees.z * kDegToRad);
        return qy * qx * qz;
    }
    Vec3 eulerDegrees() const;

    friend constexpr Quat operator*(Quat a, Quat b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
    constexpr Vec3 rotate(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    friend constexpr bool operator==(Quat, Quat) = default;
};

inline Vec3 Quat::eulerDegrees() const {
    // Inverse of euler(): yaw (Y), pitch (X), roll (Z).
    float sinPitch = 2.0f * (w * x - y * z);
    sinPitch = sinPitch > 1.0f ? 1.0f : (sinPitch < -1.0f ? -1.0f : sinPitch);
    float pitch = std::asin(sinPitch);
    float yaw = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    float roll = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
    return {pitch * kRadToDeg, yaw * kRadToDeg, roll * kRadToDeg};
}

// Column-major 4x4 matrix (m[column][row]), as GL expects it.
struct alignas(16) Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Mat4 trs(Vec3 t, Quat r, Vec3 s) {
        Mat4 out;
        float xx = r.x * r.x, yy = r.y * r.y, zz = r.z * r.z;
        float xy = r.x * r.y, xz = r.x * r.z, yz = r.y * r.z;
        float wx = r.w * r.x, wy = r.w * r.y, wz = r.w * r.z;
        out.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
        out.m[0][1] = (2 * (xy + wz)) * s.x;
        out.m[0][2] = (2 * (xz - wy)) * s.x;
        out.m[0][3] = 0;
        out.m[1][0] = (2 * (xy - wz)) * s.y;
        out.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
        out.m[1][2] = (2 * (yz + wx)) * s.y;
        out.m[1][3] = 0;
        out.m[2][0] = (2 * (xz + wy)) * s.z;
        out.m[2][1] = (2 * (yz - wx)) * s.z;
        out.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
        out.m[2][3] = 0;
        out.m[3][0] = t.x;
        out.m[3][1] = t.y;
        out.m[3][2] = t.z;
        out.m[3][3] = 1;
        return out;
    }

    // Product of two affine transforms (bottom rows 0 0 0 1), as world matrices
    // are: a third of the work of the general product.
    // Product of two affine transforms (bottom rows 0 0 0 1), as world matrices
    // are: column by column, four lanes at a time.
    static Mat4 affineProduct(const Mat4& a, const Mat4& b) {
        Mat4 out;
        for (int c = 0; c < 4; ++c) {
            const float w = c == 3 ? 1.0f : 0.0f;
            for (int r = 0; r < 4; ++r)
                out.m[c][r] = a.m[0][r] * b.m[c][0] + a.m[1][r] * b.m[c][1] + a.m[2][r] * b.m[c][2] + a.m[3][r] * w;
        }
        return out;
    }

    friend Mat4 operator*(const Mat4& a, const Mat4& b) {
        Mat4 out;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                out.m[c][r] = a.m[0][r] * b.m[c][0] + a.m[1][r] * b.m[c][1] +
                              a.m[2][r] * b.m[c][2] + a.m[3][r] * b.m[c][3];
        return out;
    }

    Vec3 transformPoint(Vec3 p) const {
        return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
                m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
                m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
    }
    Vec3 transformVector(Vec3 v) const {
        return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
                m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
                m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
    }
    Vec3 translation() const { return {m[3][0], m[3][1], m[3][2]}; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend constexpr bool operator==(Color, Color) = default;
};

}  // namespace engine
