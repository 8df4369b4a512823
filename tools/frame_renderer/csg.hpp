#pragma once

#include <array>
#include <memory>

#include "vec3.hpp"

// Exact ray intersection with solids built by constructive solid geometry. Every solid reports
// the whole list of parameter intervals where the ray is inside it, so unions, intersections
// and differences are exact and a cut leaves a real face that can carry its own material.

struct Ray {
    Vec3 origin;
    Vec3 dir;  // unit length, so t is a distance
};

// Where a ray crosses a solid's surface: distance along the ray, the solid's outward unit
// normal there (world space) and the material of that face.
struct Boundary {
    double t = 0.0;
    Vec3 normal;
    int material = 0;
};

struct Span {
    Boundary enter;
    Boundary exit;
};

// Sorted, disjoint spans along one ray. The capacity covers the deepest solid in the scene;
// spans beyond it are dropped (and flagged by an assertion in debug builds).
class SpanList {
public:
    static constexpr int kCapacity = 12;

    void clear() { count_ = 0; }
    void push(const Span& span);  // appends; spans must arrive in ascending order
    int size() const { return count_; }
    const Span& operator[](int i) const { return spans_[static_cast<std::size_t>(i)]; }

private:
    std::array<Span, kCapacity> spans_{};
    int count_ = 0;
};

// Placement of a primitive: world = rotation * local + origin. Rigid only, so distances hold.
struct Pose {
    Mat3 rotation;
    Vec3 origin;
};

class Solid {
public:
    virtual ~Solid() = default;
    // Replaces `out` with the spans where `ray` is inside this solid, in ascending order.
    virtual void intersect(const Ray& ray, SpanList& out) const = 0;
};

using SolidPtr = std::unique_ptr<Solid>;

// Capped cylinder about the local y axis, radius `radius`, from local y = y0 to y1 (y0 < y1).
SolidPtr makeCylinder(const Pose& pose, double radius, double y0, double y1, int material);

// Solid cone about the local y axis opening downwards from its apex at local y = apexY: the
// points below the apex within radius slope * (apexY - y). Intersected with a cylinder it
// bevels the cylinder's top edge.
SolidPtr makeCone(const Pose& pose, double apexY, double slope, int material);

// Axis-aligned box in local coordinates, corners `lo` and `hi`.
SolidPtr makeBox(const Pose& pose, Vec3 lo, Vec3 hi, int material);

// Half-space of world points p with dot(normal, p) > offset; `normal` must be unit length.
SolidPtr makeHalfSpace(Vec3 normal, double offset, int material);

// Cam lobe: the convex hull of a base circle of `baseRadius` at the local origin and a nose
// circle of `noseRadius` centred `noseDistance` along local +x, extruded from local z = z0 to z1.
SolidPtr makeCamLobe(const Pose& pose, double baseRadius, double noseRadius, double noseDistance,
                     double z0, double z1, int material);

SolidPtr makeUnion(SolidPtr a, SolidPtr b);
SolidPtr makeIntersection(SolidPtr a, SolidPtr b);

// a minus b. Faces that b leaves on a take `cutMaterial`, or keep b's own material when it is
// negative (grooves painted like the tool that made them).
SolidPtr makeDifference(SolidPtr a, SolidPtr b, int cutMaterial);

// `child` unchanged, but rays that miss the bounding sphere are rejected without testing it.
SolidPtr makeBounded(Vec3 centre, double radius, SolidPtr child);
