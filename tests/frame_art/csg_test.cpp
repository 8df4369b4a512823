// The renderer's solid geometry: where rays enter and leave, with which normal and material.
// A mistake here shows as a wrong silhouette or a wrongly coloured face in every 3-D frame.

#include "csg.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

constexpr double kEps = 1e-9;

struct ExpectedSpan {
    double enter;
    double exit;
};

void expectSpans(const Solid& solid, const Ray& ray, std::initializer_list<ExpectedSpan> want) {
    SpanList spans;
    solid.intersect(ray, spans);
    ASSERT_EQ(spans.size(), static_cast<int>(want.size()));
    int i = 0;
    for (const ExpectedSpan& w : want) {
        EXPECT_NEAR(spans[i].enter.t, w.enter, 1e-6) << "span " << i;
        EXPECT_NEAR(spans[i].exit.t, w.exit, 1e-6) << "span " << i;
        ++i;
    }
}

void expectNormal(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-6);
    EXPECT_NEAR(got.y, want.y, 1e-6);
    EXPECT_NEAR(got.z, want.z, 1e-6);
}

const Ray kAlongX{{-10, 0, 0}, {1, 0, 0}};

TEST(Primitives, RaysEnterAndLeaveWhereTheSurfacesAre) {
    struct Case {
        const char* name;
        SolidPtr solid;
        Ray ray;
        ExpectedSpan span;
    };
    const double d = std::sqrt(0.5);
    std::array<Case, 7> cases = {{
        {"cylinder across", makeCylinder({}, 2.0, -1, 1, 0), kAlongX, {8, 12}},
        {"cylinder along axis", makeCylinder({}, 2.0, -1, 3, 0), {{0, -10, 0}, {0, 1, 0}}, {9, 13}},
        {"moved cylinder", makeCylinder({{}, {5, 0, 0}}, 1.0, -1, 1, 0), kAlongX, {14, 16}},
        {"box", makeBox({}, {-1, -2, -3}, {4, 2, 3}, 0), kAlongX, {9, 14}},
        {"box turned 45 degrees",
         makeBox({rotationY(std::atan(1.0)), {}}, {-1, -1, -1}, {1, 1, 1}, 0),
         kAlongX,
         {10 - 1 / d * 1.0, 10 + 1 / d * 1.0}},
        // Radius at height 0 is 1 * (2 - 0) = 2.
        {"cone below its apex", makeCone({}, 2.0, 1.0, 0), kAlongX, {8, 12}},
        {"cone, slope 0.5", makeCone({}, 2.0, 0.5, 0), kAlongX, {9, 11}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSpans(*c.solid, c.ray, {c.span});
    }
}

TEST(Primitives, MissesGiveNoSpan) {
    SpanList spans;
    makeCylinder({}, 1.0, -1, 1, 0)->intersect({{-10, 1.5, 0}, {1, 0, 0}}, spans);
    EXPECT_EQ(spans.size(), 0);
    makeCone({}, 2.0, 1.0, 0)->intersect({{-10, 2.5, 0}, {1, 0, 0}}, spans);  // above the apex
    EXPECT_EQ(spans.size(), 0);
    makeBox({}, {-1, -1, -1}, {1, 1, 1}, 0)->intersect({{-10, 0, 0}, {-1, 0, 0}}, spans);
    ASSERT_EQ(spans.size(), 1);
    EXPECT_LT(spans[0].exit.t, 0.0);  // behind the origin: the caller skips it
}

TEST(Primitives, ConeAlongItsAxisReachesFromFarBelowToTheApex) {
    SpanList spans;
    makeCone({}, 2.0, 1.0, 0)->intersect({{0, -10, 0}, {0, 1, 0}}, spans);
    ASSERT_EQ(spans.size(), 1);
    EXPECT_NEAR(spans[0].exit.t, 12.0, kEps);
    EXPECT_LT(spans[0].enter.t, -1e20);
}

TEST(Primitives, ConeNormalLeansOutAndUp) {
    SpanList spans;
    makeCone({}, 2.0, 1.0, 0)->intersect(kAlongX, spans);
    ASSERT_EQ(spans.size(), 1);
    const double d = std::sqrt(0.5);
    expectNormal(spans[0].enter.normal, {-d, d, 0});
    expectNormal(spans[0].exit.normal, {d, d, 0});
}

TEST(Primitives, CamLobeIsTheHullOfBaseAndNoseCircles) {
    // Base circle radius 1 at the origin, nose radius 0.5 at x = 2: the tip is at x = 2.5.
    const SolidPtr lobe = makeCamLobe({}, 1.0, 0.5, 2.0, -1, 1, 0);
    expectSpans(*lobe, kAlongX, {{9, 12.5}});
    // Straight down past the tangent points, through the nose circle alone: half-height 0.4.
    expectSpans(*lobe, {{2.3, 10, 0}, {0, -1, 0}}, {{9.6, 10.4}});
    // The flank: the tangent line touches the base circle at angle psi with cos psi = 0.25;
    // at x = 1 its height is (1 - 0.25 * 1) / sin psi.
    const double sinPsi = std::sqrt(1.0 - 0.0625);
    const double flankY = 0.75 / sinPsi;
    expectSpans(*lobe, {{1, 10, 0}, {0, -1, 0}}, {{10 - flankY, 10 + flankY}});
    // Before the tangent points the base circle alone bounds it, not the tangent lines' extension.
    const double baseY = std::sqrt(1.0 - 0.01);
    expectSpans(*lobe, {{0.1, 10, 0}, {0, -1, 0}}, {{10 - baseY, 10 + baseY}});
    // Outside the extrusion's thickness nothing is hit.
    SpanList spans;
    lobe->intersect({{0, 0, 5}, {1, 0, 0}}, spans);
    EXPECT_EQ(spans.size(), 0);
}

TEST(Combinations, UnionIntersectionAndDifferenceOfTwoBoxes) {
    auto left = [] { return makeBox({}, {-3, -1, -1}, {1, 1, 1}, 1); };
    auto right = [] { return makeBox({}, {-1, -1, -1}, {3, 1, 1}, 2); };
    auto apart = [] { return makeBox({}, {5, -1, -1}, {6, 1, 1}, 2); };
    expectSpans(*makeUnion(left(), right()), kAlongX, {{7, 13}});
    expectSpans(*makeUnion(left(), apart()), kAlongX, {{7, 11}, {15, 16}});
    expectSpans(*makeIntersection(left(), right()), kAlongX, {{9, 11}});
    expectSpans(*makeDifference(left(), right(), 3), kAlongX, {{7, 9}});
    expectSpans(*makeDifference(right(), makeBox({}, {-0.5, -2, -2}, {0.5, 2, 2}, 4), 3), kAlongX,
                {{9, 9.5}, {10.5, 13}});
}

TEST(Combinations, CutFacesTakeTheCutMaterialAndFaceOutOfTheRemainder) {
    const SolidPtr cut = makeDifference(makeBox({}, {-1, -1, -1}, {1, 1, 1}, 1),
                                        makeHalfSpace({1, 0, 0}, 0.25, 9), 7);
    SpanList spans;
    cut->intersect(kAlongX, spans);
    ASSERT_EQ(spans.size(), 1);
    EXPECT_EQ(spans[0].enter.material, 1);
    EXPECT_EQ(spans[0].exit.material, 7);
    EXPECT_NEAR(spans[0].exit.t, 10.25, kEps);
    expectNormal(spans[0].exit.normal, {1, 0, 0});

    // Seen from the other side the cut face is the entry.
    cut->intersect({{10, 0, 0}, {-1, 0, 0}}, spans);
    ASSERT_EQ(spans.size(), 1);
    EXPECT_EQ(spans[0].enter.material, 7);
    expectNormal(spans[0].enter.normal, {1, 0, 0});

    // A negative cut material keeps the tool's own: a groove is painted like its cutter.
    const SolidPtr groove = makeDifference(makeBox({}, {-1, -1, -1}, {1, 1, 1}, 1),
                                           makeBox({}, {0.5, -2, -2}, {2, 2, 2}, 4), -1);
    groove->intersect(kAlongX, spans);
    ASSERT_EQ(spans.size(), 1);
    EXPECT_EQ(spans[0].exit.material, 4);
}

TEST(Combinations, BoundingSphereOnlyRejectsRaysThatMissIt) {
    const SolidPtr bounded = makeBounded({0, 0, 0}, 2.0, makeBox({}, {-1, -1, -1}, {1, 1, 1}, 0));
    expectSpans(*bounded, kAlongX, {{9, 11}});
    SpanList spans;
    bounded->intersect({{-10, 2.5, 0}, {1, 0, 0}}, spans);
    EXPECT_EQ(spans.size(), 0);
    // From inside the sphere the child is always asked.
    expectSpans(*bounded, {{0, 0, 0}, {1, 0, 0}}, {{-1, 1}});
}

}  // namespace
