#pragma once

#include <cmath>

// Small fixed-size vector maths for the ray tracer; world units are lifter radii.
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(double s, Vec3 a) { return a * s; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalize(Vec3 a) { return a * (1.0 / length(a)); }

// Rotation matrix stored by columns: the local x, y and z axes expressed in world space.
struct Mat3 {
    Vec3 cx{1, 0, 0};
    Vec3 cy{0, 1, 0};
    Vec3 cz{0, 0, 1};
};

// Local to world.
inline Vec3 apply(const Mat3& m, Vec3 v) { return m.cx * v.x + m.cy * v.y + m.cz * v.z; }
// World to local (the transpose, since the matrix is a rotation).
inline Vec3 applyInverse(const Mat3& m, Vec3 v) {
    return {dot(m.cx, v), dot(m.cy, v), dot(m.cz, v)};
}

// Rotation by `radians` about the world y axis (counter-clockwise seen from +y).
inline Mat3 rotationY(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
}

// Rotation by `radians` about the world z axis (counter-clockwise seen from +z).
inline Mat3 rotationZ(double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
}

inline constexpr double kPi = 3.14159265358979323846;
inline double degrees(double d) { return d * kPi / 180.0; }
