/*
 * Finds where a ray runs inside solids built from simple shapes, as a list of spans in the ray
 * parameter t. A primitive moves the ray into its local space, narrows the whole line to at most
 * one interval, and turns the end normals back to world space. Combinations ask their two children
 * for spans and merge the boundaries in order of t, so solids nest as a tree in which each node
 * owns its children. Primitive spans may begin at negative t, behind the ray's origin, and picking
 * the visible boundary is left to the caller.
 */
#include "csg.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace {

// Stands in for infinity but stays finite, so it can pass through the slab arithmetic, as the
// cone's open lower end does.
constexpr double kFar = 1e30;

// Parameter interval with the normals (local space) of the faces at both ends.
struct Interval {
    // A new interval is the whole line, so each clip can only shorten it. An end still at kFar has
    // met no face, and its normal means nothing.
    double t0 = -kFar;
    double t1 = kFar;
    Vec3 n0;
    Vec3 n1;
};

// Narrows `iv` to [ta, tb], taking the normals of the ends that move; false when it becomes empty.
bool narrow(Interval& iv, double ta, Vec3 na, double tb, Vec3 nb) {
    // Narrowing [1, 5] to [2, 9] gives [2, 5] with the new entry normal and the old exit normal.
    // On a tie the earlier face keeps its normal.
    if (ta > iv.t0) {
        iv.t0 = ta;
        iv.n0 = na;
    }
    if (tb < iv.t1) {
        iv.t1 = tb;
        iv.n1 = nb;
    }
    // Touching at a single point counts as empty.
    return iv.t0 < iv.t1;
}

// Narrows `iv` to the slab lo < p[axis] < hi along the ray; false when it becomes empty.
bool clipSlab(double origin, double dir, double lo, double hi, Vec3 axis, Interval& iv) {
    // A ray parallel to the faces never crosses them, so it is inside for its whole length or not
    // at all, and dividing by `dir` would be meaningless.
    if (std::abs(dir) < 1e-15) {
        return origin > lo && origin < hi;
    }
    double ta = (lo - origin) / dir;
    double tb = (hi - origin) / dir;
    Vec3 na = -axis;
    Vec3 nb = axis;
    // A ray running against the axis meets the `hi` face first. From origin 5 with direction -1,
    // the slab 0 to 2 gives 5 and 3, which swap to enter at 3 through `hi` and leave at 5 through
    // `lo`.
    if (ta > tb) {
        std::swap(ta, tb);
        std::swap(na, nb);
    }
    return narrow(iv, ta, na, tb, nb);
}

// Interval of a 2-D ray (origin o, direction d, both in the xy plane) inside a circle.
bool clipCircle(Vec3 o, Vec3 d, Vec3 centre, double radius, Interval& iv) {
    const double ox = o.x - centre.x;
    const double oy = o.y - centre.y;
    // The direction is a projection and need not have length 1, so `a` stays in the formula; that
    // keeps t equal to the parameter of the full 3-D ray.
    const double a = d.x * d.x + d.y * d.y;
    // The ray runs at right angles to the circle's plane and stays at one point of it.
    if (a < 1e-18) {
        return ox * ox + oy * oy < radius * radius;
    }
    // This is half the usual linear coefficient, which removes the factors 2 and 4. From (-3, 0)
    // along +x with radius 1: a = 1, b = -3, c = 8, disc = 1, so t runs from 2 to 4.
    const double b = ox * d.x + oy * d.y;
    const double c = ox * ox + oy * oy - radius * radius;
    const double disc = b * b - a * c;
    if (disc <= 0.0) {
        return false;
    }
    const double root = std::sqrt(disc);
    const double ta = (-b - root) / a;
    const double tb = (-b + root) / a;
    // A hit point taken relative to the centre and divided by the radius is the unit outward
    // normal.
    return narrow(iv, ta, Vec3{ox + ta * d.x, oy + ta * d.y, 0.0} * (1.0 / radius), tb,
                  Vec3{ox + tb * d.x, oy + tb * d.y, 0.0} * (1.0 / radius));
}

// Narrows `iv` to the half-plane dot(n, p) < c of the xy plane.
bool clipHalfPlane(Vec3 o, Vec3 d, Vec3 n, double c, Interval& iv) {
    const double dn = n.x * d.x + n.y * d.y;
    const double on = n.x * o.x + n.y * o.y;
    if (std::abs(dn) < 1e-15) {
        return on < c;
    }
    const double t = (c - on) / dn;
    // Moving along `n` means leaving the half-plane, so t bounds the exit; moving against it, t
    // bounds the entry.
    if (dn > 0.0) {
        if (t < iv.t1) {
            iv.t1 = t;
            iv.n1 = n;
        }
    } else if (t > iv.t0) {
        iv.t0 = t;
        iv.n0 = n;
    }
    return iv.t0 < iv.t1;
}

// Solids whose local inside is one interval: transform the ray, clip, transform normals back.
class ConvexPrimitive : public Solid {
public:
    ConvexPrimitive(const Pose& pose, int material) : pose_(pose), material_(material) {}

    void intersect(const Ray& ray, SpanList& out) const override {
        out.clear();
        const Vec3 o = applyInverse(pose_.rotation, ray.origin - pose_.origin);
        // The direction is rotated but not shifted or rescaled, so a t found in local space holds
        // on the world ray, and only the normals need turning back.
        const Vec3 d = applyInverse(pose_.rotation, ray.dir);
        Interval iv;
        if (!clipLocal(o, d, iv)) {
            return;
        }
        out.push({{iv.t0, apply(pose_.rotation, iv.n0), material_},
                  {iv.t1, apply(pose_.rotation, iv.n1), material_}});
    }

protected:
    // Receives the whole line in `iv` and narrows it to the part inside the shape, with outward
    // normals in local space. Returning false means the ray misses and `iv` is ignored.
    virtual bool clipLocal(Vec3 o, Vec3 d, Interval& iv) const = 0;

private:
    Pose pose_;
    int material_;
};

// The axis is local y, with flat caps at y0 and y1.
class Cylinder final : public ConvexPrimitive {
public:
    Cylinder(const Pose& pose, double radius, double y0, double y1, int material)
        : ConvexPrimitive(pose, material), radius_(radius), y0_(y0), y1_(y1) {}

protected:
    bool clipLocal(Vec3 o, Vec3 d, Interval& iv) const override {
        if (!clipSlab(o.y, d.y, y0_, y1_, {0, 1, 0}, iv)) {
            return false;
        }
        // The circle test runs in the xz plane: swap y and z so clipCircle's xy applies.
        Interval round;
        // The circle gets its own interval because its normals come back in swapped coordinates;
        // they must be mapped to xz before they are joined with the cap normals.
        if (!clipCircle({o.x, o.z, 0}, {d.x, d.z, 0}, {}, radius_, round)) {
            return false;
        }
        round.n0 = {round.n0.x, 0.0, round.n0.y};
        round.n1 = {round.n1.x, 0.0, round.n1.y};
        return narrow(iv, round.t0, round.n0, round.t1, round.n1);
    }

private:
    double radius_;
    double y0_;
    double y1_;
};

class Box final : public ConvexPrimitive {
public:
    Box(const Pose& pose, Vec3 lo, Vec3 hi, int material)
        : ConvexPrimitive(pose, material), lo_(lo), hi_(hi) {}

protected:
    bool clipLocal(Vec3 o, Vec3 d, Interval& iv) const override {
        return clipSlab(o.x, d.x, lo_.x, hi_.x, {1, 0, 0}, iv) &&
               clipSlab(o.y, d.y, lo_.y, hi_.y, {0, 1, 0}, iv) &&
               clipSlab(o.z, d.z, lo_.z, hi_.z, {0, 0, 1}, iv);
    }

private:
    Vec3 lo_;
    Vec3 hi_;
};

// A solid cone with its apex at apexY on the local y axis, widening downwards by `slope` in radius
// per unit of height. It has no base, so a finite cone needs a further cut.
class Cone final : public ConvexPrimitive {
public:
    Cone(const Pose& pose, double apexY, double slope, int material)
        : ConvexPrimitive(pose, material), apexY_(apexY), slope2_(slope * slope) {}

protected:
    bool clipLocal(Vec3 o, Vec3 d, Interval& iv) const override {
        if (!clipSlab(o.y, d.y, -kFar, apexY_, {0, 1, 0}, iv)) {
            return false;
        }
        // Inside the double cone where f(t) = r(t)^2 - slope^2 (apexY - y(t))^2 < 0; the slab
        // above keeps the lower nappe, which is convex, so one interval remains.
        const double h = apexY_ - o.y;
        // These are the coefficients of f(t) = a t^2 + 2 b t + c, with `b` halved as in
        // clipCircle.
        const double a = d.x * d.x + d.z * d.z - slope2_ * d.y * d.y;
        const double b = o.x * d.x + o.z * d.z + slope2_ * h * d.y;
        const double c = o.x * o.x + o.z * o.z - slope2_ * h * h;
        double lo = -kFar;
        double hi = kFar;
        // The ray runs parallel to the cone's side, so f is linear and has one crossing: it is an
        // exit when f rises and an entry when it falls.
        if (std::abs(a) < 1e-12) {
            if (std::abs(b) < 1e-15) {
                return c < 0.0 && iv.t0 < iv.t1;
            }
            (b > 0.0 ? hi : lo) = -c / (2.0 * b);
        } else {
            const double disc = b * b - a * c;
            // Here f does not change sign: the ray stays inside the double cone when `a` is
            // negative and outside it when positive.
            if (disc <= 0.0) {
                return a < 0.0 && iv.t0 < iv.t1;
            }
            const double root = std::sqrt(disc);
            double t1 = (-b - root) / a;
            double t2 = (-b + root) / a;
            // Dividing by a negative `a` reverses the roots.
            if (t1 > t2) {
                std::swap(t1, t2);
            }
            // With `a` positive the inside lies between the roots; otherwise it lies beyond them,
            // one piece in each nappe, and the slab tells which is the lower. For apexY 0, slope 1
            // and a ray from (1, -3, 0) straight up, the roots are 2 and 4 and the slab ends at 3,
            // so the piece ends at t = 2, where y = -1 and the radius is 1.
            if (a > 0.0) {
                lo = t1;
                hi = t2;
            } else if (t1 > iv.t0) {
                hi = t1;  // the piece before t1 is the lower nappe
            } else {
                lo = t2;
            }
        }
        auto normalAt = [&](double t) {
            const Vec3 p = o + d * t;
            // Half the gradient of f's surface function, which points outwards.
            return normalize(Vec3{p.x, slope2_ * (apexY_ - p.y), p.z});
        };
        // Only an end that the cone moves gets a new normal, so normalAt is not evaluated at the
        // kFar placeholders.
        if (lo > iv.t0) {
            iv.t0 = lo;
            iv.n0 = normalAt(lo);
        }
        if (hi < iv.t1) {
            iv.t1 = hi;
            iv.n1 = normalAt(hi);
        }
        return iv.t0 < iv.t1;
    }

private:
    double apexY_;
    double slope2_;
};

// Inside is where dot(normal, p) > offset, so `normal` points into the solid and the outward
// normal is its negative. The default pose leaves the ray in world space.
class HalfSpace final : public ConvexPrimitive {
public:
    HalfSpace(Vec3 normal, double offset, int material)
        : ConvexPrimitive(Pose{}, material), normal_(normal), offset_(offset) {}

protected:
    bool clipLocal(Vec3 o, Vec3 d, Interval& iv) const override {
        const double dn = dot(normal_, d);
        const double on = dot(normal_, o);
        if (std::abs(dn) < 1e-15) {
            return on > offset_;
        }
        const double t = (offset_ - on) / dn;
        // This is the sole clip on a fresh interval, so the end is set directly and the opposite
        // one stays at kFar.
        if (dn > 0.0) {
            iv.t0 = t;
            iv.n0 = -normal_;
        } else {
            iv.t1 = t;
            iv.n1 = -normal_;
        }
        return true;
    }

private:
    Vec3 normal_;
    double offset_;
};

// A cam outline extruded from z0 to z1: a base circle at the local origin and a nose circle on the
// +x axis, joined by their common tangents. The two radii must not differ by more than
// noseDistance, or the square root in the constructor has a negative argument.
class CamLobe final : public ConvexPrimitive {
public:
    CamLobe(const Pose& pose, double baseRadius, double noseRadius, double noseDistance, double z0,
            double z1, int material)
        : ConvexPrimitive(pose, material),
          baseRadius_(baseRadius),
          noseRadius_(noseRadius),
          noseDistance_(noseDistance),
          z0_(z0),
          z1_(z1) {
        // The flanks touch both circles where the radius makes angle psi with the +x axis.
        const double cosPsi = (baseRadius - noseRadius) / noseDistance;
        const double sinPsi = std::sqrt(1.0 - cosPsi * cosPsi);
        // One line dot(upper, p) = baseRadius touches both circles. With radii 5 and 2 at distance
        // 5, cosPsi is 0.6 and sinPsi 0.8, and the nose reaches 0.6 * 5 + 2 = 5 along the same
        // normal.
        upper_ = {cosPsi, sinPsi, 0};
        lower_ = {cosPsi, -sinPsi, 0};
    }

protected:
    bool clipLocal(Vec3 o, Vec3 d, Interval& iv) const override {
        if (!clipSlab(o.z, d.z, z0_, z1_, {0, 0, 1}, iv)) {
            return false;
        }
        // The hull is the union of both circles and the quadrilateral of the four tangent points;
        // the union is convex, so the ray is inside it from the earliest entry to the latest exit.
        Interval hull{kFar, -kFar, {}, {}};
        // The hull starts inverted, entry at kFar and exit at -kFar, so the first part found sets
        // both ends.
        auto widen = [&hull](const Interval& part) {
            if (part.t0 < hull.t0) {
                hull.t0 = part.t0;
                hull.n0 = part.n0;
            }
            if (part.t1 > hull.t1) {
                hull.t1 = part.t1;
                hull.n1 = part.n1;
            }
        };
        Interval base;
        if (clipCircle(o, d, {}, baseRadius_, base)) {
            widen(base);
        }
        Interval nose;
        if (clipCircle(o, d, {noseDistance_, 0, 0}, noseRadius_, nose)) {
            widen(nose);
        }
        Interval flank;
        // Two tangent lines and two x limits enclose the quadrilateral; for radii 5 and 2 at
        // distance 5, x runs from 3 to 6.2. The x limits are chords through the circles, whose own
        // intervals reach past them, so those flat normals do not surface on the hull.
        if (clipHalfPlane(o, d, upper_, baseRadius_, flank) &&
            clipHalfPlane(o, d, lower_, baseRadius_, flank) &&
            clipHalfPlane(o, d, {-1, 0, 0}, -baseRadius_ * upper_.x, flank) &&
            clipHalfPlane(o, d, {1, 0, 0}, noseDistance_ + noseRadius_ * upper_.x, flank)) {
            widen(flank);
        }
        // Still inverted when the ray met none of the three parts.
        if (hull.t0 >= hull.t1) {
            return false;
        }
        return narrow(iv, hull.t0, hull.n0, hull.t1, hull.n1);
    }

private:
    double baseRadius_;
    double noseRadius_;
    double noseDistance_;
    double z0_;
    double z1_;
    Vec3 upper_;
    Vec3 lower_;
};

enum class Op { kUnion, kIntersection, kDifference };

// Joins two owned solids by one set operation. In a difference, `cutMaterial` colours the faces
// that `b` leaves behind, and a negative value keeps b's own material.
class Combination final : public Solid {
public:
    Combination(Op op, SolidPtr a, SolidPtr b, int cutMaterial)
        : op_(op), a_(std::move(a)), b_(std::move(b)), cutMaterial_(cutMaterial) {}

    void intersect(const Ray& ray, SpanList& out) const override {
        SpanList sa;
        SpanList sb;
        a_->intersect(ray, sa);
        out.clear();
        // Without `a`, an intersection or difference is empty, so `b` need not be traced.
        if (sa.size() == 0 && op_ != Op::kUnion) {
            return;
        }
        b_->intersect(ray, sb);
        // A union or difference with nothing from `b` is just `a`. An intersection goes on to
        // merge, which then finds no stretch inside both.
        if (sb.size() == 0 && op_ != Op::kIntersection) {
            copy(sa, out);
            return;
        }
        if (sa.size() == 0) {
            copy(sb, out);
            return;
        }
        merge(sa, sb, out);
    }

private:
    static void copy(const SpanList& from, SpanList& to) {
        for (int i = 0; i < from.size(); ++i) {
            to.push(from[i]);
        }
    }

    bool inside(bool inA, bool inB) const {
        switch (op_) {
            case Op::kUnion:
                return inA || inB;
            case Op::kIntersection:
                return inA && inB;
            case Op::kDifference:
                return inA && !inB;
        }
        return false;
    }

    // Walks the boundaries of both lists in order of t and keeps the stretches where the
    // combined solid is inside; each kept boundary is the one that caused the change.
    void merge(const SpanList& sa, const SpanList& sb, SpanList& out) const {
        // `ia` and `ib` count boundaries, not spans: even numbers are entries and odd ones exits,
        // so 3 is the exit of span 1. Both lists must already be sorted by t.
        int ia = 0;
        int ib = 0;
        bool inA = false;
        bool inB = false;
        bool inOut = false;
        Boundary start;
        while (ia < 2 * sa.size() || ib < 2 * sb.size()) {
            const bool aLeft = ia < 2 * sa.size();
            const bool bLeft = ib < 2 * sb.size();
            const Boundary* ea =
                aLeft ? (ia % 2 == 0 ? &sa[ia / 2].enter : &sa[ia / 2].exit) : nullptr;
            const Boundary* eb =
                bLeft ? (ib % 2 == 0 ? &sb[ib / 2].enter : &sb[ib / 2].exit) : nullptr;
            Boundary event;
            // On equal t the boundary of `a` goes first. If both solids of a difference start at
            // the same t, this opens a stretch that `b` closes at once, and the length test below
            // drops it.
            if (ea != nullptr && (eb == nullptr || ea->t <= eb->t)) {
                event = *ea;
                inA = (ia % 2 == 0);
                ++ia;
            } else {
                event = *eb;
                inB = (ib % 2 == 0);
                ++ib;
                // The outward normal of `b` points into what remains of `a`, so it is flipped to
                // face the cavity. Cutting [3, 5] out of [1, 9] leaves [1, 3] and [5, 9], both new
                // ends lying on b's surface.
                if (op_ == Op::kDifference) {
                    event.normal = -event.normal;
                    if (cutMaterial_ >= 0) {
                        event.material = cutMaterial_;
                    }
                }
            }
            const bool now = inside(inA, inB);
            // Boundaries that leave the combined state unchanged disappear: the union of [1, 5]
            // and [3, 8] is the single span [1, 8].
            if (now && !inOut) {
                start = event;
            } else if (!now && inOut) {
                if (event.t > start.t) {
                    out.push({start, event});
                }
            }
            inOut = now;
        }
    }

    Op op_;
    SolidPtr a_;
    SolidPtr b_;
    int cutMaterial_;
};

// Skips the child when the ray cannot meet a sphere around it. The sphere must enclose the whole
// child, or parts outside it go missing.
class Bounded final : public Solid {
public:
    Bounded(Vec3 centre, double radius, SolidPtr child)
        : centre_(centre), radius_(radius), child_(std::move(child)) {}

    void intersect(const Ray& ray, SpanList& out) const override {
        const Vec3 oc = ray.origin - centre_;
        // The test leaves out the quadratic's leading coefficient, so ray.dir must have length 1.
        const double b = dot(oc, ray.dir);
        const double c = dot(oc, oc) - radius_ * radius_;
        // Rejects a ray starting outside the sphere that heads away from it or passes it by. With
        // radius 1, oc = (-5, 2, 0) and direction +x, b = -5 and c = 28, so b * b - c = -3 is a
        // miss. A sphere wholly behind the origin gives no spans, even at negative t.
        if (c > 0.0 && (b > 0.0 || b * b - c <= 0.0)) {
            out.clear();
            return;
        }
        child_->intersect(ray, out);
    }

private:
    Vec3 centre_;
    double radius_;
    SolidPtr child_;
};

}  // namespace

// Spans are stored in the order pushed, which merge relies on being ascending in t. With asserts
// disabled, a span beyond kCapacity is dropped.
void SpanList::push(const Span& span) {
    assert(count_ < kCapacity);
    if (count_ < kCapacity) {
        spans_[static_cast<std::size_t>(count_++)] = span;
    }
}

SolidPtr makeCylinder(const Pose& pose, double radius, double y0, double y1, int material) {
    return std::make_unique<Cylinder>(pose, radius, y0, y1, material);
}

SolidPtr makeCone(const Pose& pose, double apexY, double slope, int material) {
    return std::make_unique<Cone>(pose, apexY, slope, material);
}

SolidPtr makeBox(const Pose& pose, Vec3 lo, Vec3 hi, int material) {
    return std::make_unique<Box>(pose, lo, hi, material);
}

SolidPtr makeHalfSpace(Vec3 normal, double offset, int material) {
    return std::make_unique<HalfSpace>(normal, offset, material);
}

SolidPtr makeCamLobe(const Pose& pose, double baseRadius, double noseRadius, double noseDistance,
                     double z0, double z1, int material) {
    return std::make_unique<CamLobe>(pose, baseRadius, noseRadius, noseDistance, z0, z1, material);
}

SolidPtr makeUnion(SolidPtr a, SolidPtr b) {
    // The -1 is a filler, as only a difference reads the cut material.
    return std::make_unique<Combination>(Op::kUnion, std::move(a), std::move(b), -1);
}

SolidPtr makeIntersection(SolidPtr a, SolidPtr b) {
    return std::make_unique<Combination>(Op::kIntersection, std::move(a), std::move(b), -1);
}

SolidPtr makeDifference(SolidPtr a, SolidPtr b, int cutMaterial) {
    return std::make_unique<Combination>(Op::kDifference, std::move(a), std::move(b), cutMaterial);
}

SolidPtr makeBounded(Vec3 centre, double radius, SolidPtr child) {
    return std::make_unique<Bounded>(centre, radius, std::move(child));
}
