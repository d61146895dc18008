// Tests of the physics geometry: bounds, closest points, overlaps, penetration contacts,
// ray casts and the sweep-and-prune broad phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/broadphase.hpp"
#include "engine/physics/geometry.hpp"

namespace engine::geom {
namespace {

// Cases in this file place shapes on both sides of contact at distances derived from these two
// constants. A cube of half extent 1 turned 45 degrees reaches sqrt 2 from its centre, and a unit
// diagonal has components of half sqrt 2.
constexpr float kSqrt2 = 1.41421356f;
constexpr float kHalfSqrt2 = 0.70710678f;

// The axis is normalised here, so callers may pass something like (1, 1, 0). It must not be zero,
// because normalising would then divide by zero and spread NaN through the quaternion.
Quat rotation(float degrees, Vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

// The sizes are half extents, so this box runs from -1 to 1 on each axis and its faces lie at
// distance 1 from the origin. The quaternion lists w first, which makes it the identity.
const Box kUnitBox{Vec3(0.0f), Vec3(1.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f)};

Box boxAt(Vec3 center, Vec3 half = Vec3(1.0f), Quat rot = Quat(1.0f, 0.0f, 0.0f, 0.0f)) { return {center, half, rot}; }

::testing::AssertionResult vecNear(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
    // The tolerance applies to the length of the difference, not to each component. A NaN in
    // either vector makes the comparison false, so an invalid result is reported as a failure and
    // cannot slip through.
    if (glm::length(actual - expected) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.x << ", " << actual.y << ", " << actual.z
                                         << "), expected (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
}

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Deterministic uniform numbers (mt19937 output is fixed by the standard; the distributions
// of <random> are not, so values are derived from raw output).
class Rng {
public:
    explicit Rng(uint32_t seed) : gen_(seed) {}
    // Dropping 8 bits leaves a 24-bit integer, which a float holds exactly, and the factor 2^-24
    // maps it to [0, 1). A raw value of 0x80000000 becomes 2^23 and then 0.5, so uniform(-1, 1)
    // returns 0. Rounding in the final addition can still produce hi itself.
    float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(gen_() >> 8) * 0x1.0p-24f; }
    // The braced list guarantees that x, y and z are drawn in that order. Constructor arguments in
    // parentheses would leave the order to the compiler and could give different vectors for one
    // seed.
    Vec3 vec(float lo, float hi) { return {uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)}; }
    // Draws points in a cube and keeps those inside the unit ball, since normalising points from
    // the cube's corners would favour diagonal directions. Lengths up to 0.1 are rejected as well,
    // so the division never magnifies the rounding of a tiny vector. About half of the draws are
    // accepted.
    Vec3 unit() {
        for (;;) {
            const Vec3 v = vec(-1.0f, 1.0f);
            const float l = glm::length(v);
            if (l > 0.1f && l <= 1.0f) return v / l;
        }
    }
    Quat rot() { return glm::angleAxis(uniform(0.0f, 6.2831853f), unit()); }
    // n must be positive, since a modulus of zero is undefined. The remainder is taken on unsigned
    // values because a raw 32-bit draw may not fit in an int.
    int below(int n) { return static_cast<int>(gen_() % static_cast<uint32_t>(n)); }

private:
    // Each draw advances this one state, so adding or removing a draw anywhere in a test changes
    // all random cases that come after it for the same seed.
    std::mt19937 gen_;
};

// ---------------------------------------------------------------------------------------------
// Aabb and bounds

TEST(GeomAabb, OverlapCountsTouchingAndIsSymmetric) {
    struct Case {
        const char* name;
        Aabb a, b;
        bool expected;
    };
    // Intervals are closed: the corner case shares only the point (1, 1, 1) and still counts. The
    // pair apart on z overlaps fully on x and y and has a gap of just 0.01 on z, so an
    // implementation that skipped the third axis would fail there.
    const Case cases[] = {
        {"apart on x", {Vec3(0), Vec3(1)}, {Vec3(1.5f, 0, 0), Vec3(2.5f, 1, 1)}, false},
        {"apart on z only", {Vec3(0), Vec3(1)}, {Vec3(0, 0, 1.01f), Vec3(1, 1, 2)}, false},
        {"touching faces", {Vec3(0), Vec3(1)}, {Vec3(1, 0, 0), Vec3(2, 1, 1)}, true},
        {"touching corners", {Vec3(0), Vec3(1)}, {Vec3(1), Vec3(2)}, true},
        {"contained", {Vec3(0), Vec3(4)}, {Vec3(1), Vec3(2)}, true},
        {"zero size inside", {Vec3(0), Vec3(1)}, {Vec3(0.5f), Vec3(0.5f)}, true},
        {"zero size apart", {Vec3(0), Vec3(1)}, {Vec3(1.5f), Vec3(1.5f)}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.overlaps(c.b), c.expected) << c.name;
        EXPECT_EQ(c.b.overlaps(c.a), c.expected) << c.name;
    }
}

TEST(GeomAabb, ExpandedAndMerged) {
    const Aabb a{Vec3(0, 1, 2), Vec3(1, 2, 3)};
    const Aabb e = a.expanded(0.5f);
    EXPECT_TRUE(vecNear(e.min, Vec3(-0.5f, 0.5f, 1.5f)));
    EXPECT_TRUE(vecNear(e.max, Vec3(1.5f, 2.5f, 3.5f)));
    // Each box supplies some of the extremes: the argument gives min x = -1 and max y = 4, while a
    // gives the other four values. Returning either box unchanged, or mixing up the components,
    // would therefore be noticed.
    const Aabb m = a.merged({Vec3(-1, 1.5f, 2.5f), Vec3(0.5f, 4, 2.8f)});
    EXPECT_TRUE(vecNear(m.min, Vec3(-1, 1, 2)));
    EXPECT_TRUE(vecNear(m.max, Vec3(1, 4, 3)));
}

TEST(GeomBounds, PrimitiveShapes) {
    const Aabb s = bounds(Sphere{Vec3(1, 2, 3), 0.5f});
    EXPECT_TRUE(vecNear(s.min, Vec3(0.5f, 1.5f, 2.5f)));
    EXPECT_TRUE(vecNear(s.max, Vec3(1.5f, 2.5f, 3.5f)));

    // Neither end holds all the extremes. The first end has the largest x and z, the second the
    // largest y, so the bounds need a minimum and maximum per component before the radius 0.5 is
    // added: min is (0, 0, -1) - 0.5.
    const Aabb c = bounds(Capsule{Vec3(2, 0, 0), Vec3(0, 3, -1), 0.5f});
    EXPECT_TRUE(vecNear(c.min, Vec3(-0.5f, -0.5f, -1.5f)));
    EXPECT_TRUE(vecNear(c.max, Vec3(2.5f, 3.5f, 0.5f)));

    // Half extents (1, 2, 3) turned 45 degrees about y: x and z reach (1 + 3) / sqrt 2.
    const Aabb b = bounds(boxAt(Vec3(0), Vec3(1, 2, 3), rotation(45.0f, kUp)));
    EXPECT_TRUE(vecNear(b.max, Vec3(4.0f * kHalfSqrt2, 2.0f, 4.0f * kHalfSqrt2)));
    EXPECT_TRUE(vecNear(b.min, -b.max));

    // With zero half extents the rotation has nothing to turn, so the bounds collapse to the
    // centre whatever the quaternion is.
    const Aabb point = bounds(boxAt(Vec3(1, 2, 3), Vec3(0), rotation(30.0f, Vec3(1, 1, 0))));
    EXPECT_TRUE(vecNear(point.min, Vec3(1, 2, 3)));
    EXPECT_TRUE(vecNear(point.max, Vec3(1, 2, 3)));
}

// The box frame must agree with rotating by q * v; the bounds are checked to be the tight
// hull of the corners rotated that way, also for a quaternion that is not unit length.
TEST(GeomBounds, BoxBoundsAreTightHullOfRotatedCorners) {
    Rng rng(7);
    for (int n = 0; n < 50; ++n) {
        const Quat q = rng.rot();
        const Box box = boxAt(rng.vec(-5, 5), rng.vec(0, 2), q);
        // Starts as an inverted box, with min at the largest float and max at the lowest, so the
        // first merge replaces both sides. Starting from a zero box would wrongly pull the origin
        // into the hull.
        Aabb hull{Vec3(std::numeric_limits<float>::max()), Vec3(-std::numeric_limits<float>::max())};
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of the index choose the signs. Corner 5 is binary 101 and gives (+1,
            // -1, +1), so the loop reaches each of the eight corners once.
            const Vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
            const Vec3 p = box.center + q * (sign * box.halfExtents);
            hull = hull.merged({p, p});
        }
        // The hull was built with the unit quaternion, so the second box, whose quaternion is
        // three times as long, has to produce the same bounds. If the length leaked into the
        // rotation, the box would come out scaled.
        for (const Box& b : {box, Box{box.center, box.halfExtents, q * 3.0f}}) {
            const Aabb got = bounds(b);
            EXPECT_TRUE(vecNear(got.min, hull.min));
            EXPECT_TRUE(vecNear(got.max, hull.max));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Closest points

TEST(GeomClosest, PointOnSegment) {
    struct Case {
        const char* name;
        Vec3 p, a, b, expected;
    };
    // The middle case projects to a quarter of the way along the segment of length 2, giving x =
    // 0.5. In the zero length case the projection parameter would be 0 / 0, so the function has to
    // return the shared end point without dividing.
    const Case cases[] = {
        {"before a", Vec3(-1, 1, 0), Vec3(0), Vec3(2, 0, 0), Vec3(0)},
        {"after b", Vec3(3, -1, 0), Vec3(0), Vec3(2, 0, 0), Vec3(2, 0, 0)},
        {"middle", Vec3(0.5f, 2, 3), Vec3(0), Vec3(2, 0, 0), Vec3(0.5f, 0, 0)},
        {"zero length", Vec3(5, 5, 5), Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1)},
    };
    for (const Case& c : cases) EXPECT_TRUE(vecNear(closestPointOnSegment(c.p, c.a, c.b), c.expected)) << c.name;
}

TEST(GeomClosest, SegmentSegment) {
    struct Case {
        const char* name;
        Vec3 a0, a1, b0, b1;
        float distance;
        std::optional<Vec3> pa, pb;  // only where the closest pair is unique
    };
    // The nearly parallel pair rises by only 0.001 over a length of 10, so the linear system for
    // the two parameters is almost singular. The true minimum is at the left ends. Sliding to the
    // right ends would give 1.001, an error ten times the tolerance used below.
    const Case cases[] = {
        {"skew crossing", Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(0, -1, 1), Vec3(0, 1, 1), 1.0f, Vec3(0), Vec3(0, 0, 1)},
        {"ends nearest", Vec3(0), Vec3(1, 0, 0), Vec3(2, 1, 0), Vec3(3, 2, 0), kSqrt2, Vec3(1, 0, 0), Vec3(2, 1, 0)},
        {"end to interior", Vec3(0), Vec3(1, 0, 0), Vec3(2, -1, 0), Vec3(2, 1, 0), 1.0f, Vec3(1, 0, 0), Vec3(2, 0, 0)},
        {"parallel overlapping", Vec3(0), Vec3(2, 0, 0), Vec3(1, 1, 0), Vec3(3, 1, 0), 1.0f, {}, {}},
        {"parallel opposite, disjoint", Vec3(0), Vec3(1, 0, 0), Vec3(3, 1, 0), Vec3(2, 1, 0), kSqrt2, Vec3(1, 0, 0),
         Vec3(2, 1, 0)},
        {"collinear overlapping", Vec3(0), Vec3(2, 0, 0), Vec3(1, 0, 0), Vec3(3, 0, 0), 0.0f, {}, {}},
        {"nearly parallel", Vec3(0), Vec3(10, 0, 0), Vec3(0, 1, 0), Vec3(10, 1.001f, 0), 1.0f, Vec3(0), Vec3(0, 1, 0)},
        {"first is a point", Vec3(0.5f, 1, 0), Vec3(0.5f, 1, 0), Vec3(0), Vec3(1, 0, 0), 1.0f, Vec3(0.5f, 1, 0),
         Vec3(0.5f, 0, 0)},
        {"second is a point", Vec3(0), Vec3(1, 0, 0), Vec3(2, 0, 1), Vec3(2, 0, 1), kSqrt2, Vec3(1, 0, 0),
         Vec3(2, 0, 1)},
        {"both points", Vec3(1, 2, 3), Vec3(1, 2, 3), Vec3(1, 2, 5), Vec3(1, 2, 5), 2.0f, Vec3(1, 2, 3), Vec3(1, 2, 5)},
    };
    for (const Case& c : cases) {
        // The outputs start as NaN so that a path which forgets to write one of them fails the
        // comparisons below. A zero start could pass by chance, because several expected points
        // are the origin.
        Vec3 pa(NAN);
        Vec3 pb(NAN);
        closestPointsSegmentSegment(c.a0, c.a1, c.b0, c.b1, pa, pb);
        EXPECT_NEAR(glm::distance(pa, pb), c.distance, 1e-4f) << c.name;
        // Projecting a point that already lies on a segment returns the same point, which makes
        // this a membership test. For the parallel and collinear overlaps, where many pairs are
        // equally close, this and the distance are all that can be required.
        EXPECT_TRUE(vecNear(closestPointOnSegment(pa, c.a0, c.a1), pa)) << c.name << ": pa off its segment";
        EXPECT_TRUE(vecNear(closestPointOnSegment(pb, c.b0, c.b1), pb)) << c.name << ": pb off its segment";
        if (c.pa) {
            EXPECT_TRUE(vecNear(pa, *c.pa)) << c.name;
        }
        if (c.pb) {
            EXPECT_TRUE(vecNear(pb, *c.pb)) << c.name;
        }
    }
}

// Random general, parallel, collinear and point segments against a dense sampling of the
// first segment: the result must be on both segments and never farther than sampling finds.
TEST(GeomClosest, SegmentSegmentMatchesSampling) {
    Rng rng(11);
    for (int n = 0; n < 400; ++n) {
        const Vec3 a0 = rng.vec(-3, 3);
        Vec3 a1 = rng.vec(-3, 3);
        Vec3 b0 = rng.vec(-3, 3);
        Vec3 b1 = rng.vec(-3, 3);
        if (n % 5 == 1) {  // parallel
            // The factor ranges over both signs, so b may run with or against the first segment
            // and be shorter or longer than it.
            b1 = b0 + (a1 - a0) * rng.uniform(-2, 2);
        } else if (n % 5 == 2) {  // collinear
            // Both ends are placed by a parameter on the line of the first segment, where 0 to 1
            // is the segment itself. Parameters 0.5 and 1.5 overlap it partly, while 1.2 and 1.9
            // leave a gap.
            b0 = a0 + (a1 - a0) * rng.uniform(-1, 2);
            b1 = a0 + (a1 - a0) * rng.uniform(-1, 2);
        } else if (n % 5 == 3) {  // a point
            a1 = a0;
        }
        Vec3 pa;
        Vec3 pb;
        closestPointsSegmentSegment(a0, a1, b0, b1, pa, pb);
        // Each sample pairs a point of the first segment with its closest point on the second, so
        // it is a distance that can really be reached. The smallest sample is therefore never
        // below the true minimum, apart from rounding.
        float sampled = std::numeric_limits<float>::max();
        for (int k = 0; k <= 1000; ++k) {
            const Vec3 p = a0 + (a1 - a0) * (static_cast<float>(k) / 1000.0f);
            sampled = std::min(sampled, glm::distance(p, closestPointOnSegment(p, b0, b1)));
        }
        // The comparison is one-sided because sampling can only overestimate the minimum. A result
        // that is too small is caught by the next two checks, since points closer than the true
        // minimum cannot both lie on their segments.
        ASSERT_LE(glm::distance(pa, pb), sampled + 1e-4f) << "case " << n;
        ASSERT_TRUE(vecNear(closestPointOnSegment(pa, a0, a1), pa)) << "case " << n;
        ASSERT_TRUE(vecNear(closestPointOnSegment(pb, b0, b1), pb)) << "case " << n;
    }
}

TEST(GeomClosest, PointOnBox) {
    struct Case {
        const char* name;
        Box box;
        Vec3 p, expected;
    };
    // For the rotated box, the point (5, 0, 0) has local x and z of size 3.54. Clamping each to 1
    // selects a vertical edge, which turns back to (sqrt 2, 0, 0) in the world. Clamping in world
    // axes would give x = 1 instead.
    const Case cases[] = {
        {"inside stays", kUnitBox, Vec3(0.2f, -0.3f, 0.9f), Vec3(0.2f, -0.3f, 0.9f)},
        {"outside a face", kUnitBox, Vec3(3, 0.5f, 0), Vec3(1, 0.5f, 0)},
        {"outside a corner", kUnitBox, Vec3(2, -3, 4), Vec3(1, -1, 1)},
        {"rotated box corner", boxAt(Vec3(0), Vec3(1), rotation(45.0f, kUp)), Vec3(5, 0, 0), Vec3(kSqrt2, 0, 0)},
        {"zero size box", boxAt(Vec3(1, 2, 3), Vec3(0)), Vec3(5, 5, 5), Vec3(1, 2, 3)},
    };
    for (const Case& c : cases) EXPECT_TRUE(vecNear(closestPointOnBox(c.box, c.p), c.expected)) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Overlap tests (each case checked in both argument orders)

TEST(GeomOverlap, RoundShapes) {
    struct SphereCase {
        const char* name;
        Sphere a, b;
        bool expected;
    };
    // The touching pair has a centre distance of 2 and radii 1 + 1, all exact in floating point,
    // so it checks that equality counts as overlap. Zero radii turn the same rule into a
    // comparison of two points.
    const SphereCase spheres[] = {
        {"apart", {Vec3(0), 1}, {Vec3(2.01f, 0, 0), 1}, false},
        {"touching", {Vec3(0), 1}, {Vec3(0, 2, 0), 1}, true},
        {"overlapping", {Vec3(0), 1}, {Vec3(1, 1, 0), 1}, true},
        {"zero radii, same point", {Vec3(1), 0}, {Vec3(1), 0}, true},
        {"zero radii, apart", {Vec3(1), 0}, {Vec3(1, 1, 1.01f), 0}, false},
    };
    for (const SphereCase& c : spheres) {
        EXPECT_EQ(overlap(c.a, c.b), c.expected) << c.name;
        EXPECT_EQ(overlap(c.b, c.a), c.expected) << c.name;
    }

    const Capsule upright{Vec3(0), Vec3(0, 2, 0), 0.5f};
    struct SphereCapsuleCase {
        const char* name;
        Sphere s;
        Capsule c;
        bool expected;
    };
    // The case beside the end has offsets of only 0.8 on x and y, but the distance to the end
    // point is 1.13, more than the radii's sum of 1. Treating the end as flat or testing bounding
    // boxes would report an overlap.
    const SphereCapsuleCase sphereCapsules[] = {
        {"touching the side", {Vec3(1, 1.5f, 0), 0.5f}, upright, true},
        {"apart from the side", {Vec3(1.01f, 1.5f, 0), 0.5f}, upright, false},
        {"below the end, overlapping", {Vec3(0, -0.9f, 0), 0.5f}, upright, true},
        {"beside the end, apart", {Vec3(0.8f, -0.8f, 0), 0.5f}, upright, false},
        {"capsule of zero length", {Vec3(0.9f, 0, 0), 0.5f}, {Vec3(0), Vec3(0), 0.4f}, true},
    };
    for (const SphereCapsuleCase& c : sphereCapsules) {
        EXPECT_EQ(overlap(c.s, c.c), c.expected) << c.name;
        EXPECT_EQ(overlap(c.c, c.s), c.expected) << c.name;
    }

    struct CapsuleCase {
        const char* name;
        Capsule a, b;
        bool expected;
    };
    // The skew pairs pass at distance 0.9. Radii 0.5 + 0.45 = 0.95 reach across and 0.5 + 0.35 =
    // 0.85 do not. The collinear pair leaves 1.01 between its end points against a radius sum of
    // 1.
    const CapsuleCase capsules[] = {
        {"parallel touching", upright, {Vec3(1, 1, 0), Vec3(1, 3, 0), 0.5f}, true},
        {"parallel apart", upright, {Vec3(1.01f, 1, 0), Vec3(1.01f, 3, 0), 0.5f}, false},
        {"skew, overlapping", upright, {Vec3(-2, 1, 0.9f), Vec3(2, 1, 0.9f), 0.45f}, true},
        {"skew, apart", upright, {Vec3(-2, 1, 0.9f), Vec3(2, 1, 0.9f), 0.35f}, false},
        {"collinear with a gap", upright, {Vec3(0, 3.01f, 0), Vec3(0, 5, 0), 0.5f}, false},
        {"both of zero length", {Vec3(0), Vec3(0), 0.5f}, {Vec3(0, 1, 0), Vec3(0, 1, 0), 0.5f}, true},
    };
    for (const CapsuleCase& c : capsules) {
        EXPECT_EQ(overlap(c.a, c.b), c.expected) << c.name;
        EXPECT_EQ(overlap(c.b, c.a), c.expected) << c.name;
    }
}

TEST(GeomOverlap, BoxSphereAndCapsule) {
    const Box turned = boxAt(Vec3(0), Vec3(1), rotation(45.0f, kUp));
    // A quaternion of length 2 must act like the unit one.
    const Box turnedScaledQuat = boxAt(Vec3(0), Vec3(1), rotation(45.0f, kUp) * 2.0f);
    const Box point = boxAt(Vec3(0), Vec3(0));
    struct SphereCase {
        const char* name;
        Box box;
        Sphere s;
        bool expected;
    };
    // The corner cases lie 0.5 * sqrt 3 = 0.866 from the corner, between the radii 0.8 and 0.9.
    // For the turned box the edge on the x axis is at 1.414, which leaves 0.186 to a centre at
    // 1.6, between the radii 0.15 and 0.2.
    const SphereCase spheres[] = {
        {"touching a face", kUnitBox, {Vec3(2, 0, 0), 1}, true},
        {"apart from a face", kUnitBox, {Vec3(2.01f, 0, 0), 1}, false},
        {"near a corner, apart", kUnitBox, {Vec3(1.5f), 0.8f}, false},
        {"near a corner, overlapping", kUnitBox, {Vec3(1.5f), 0.9f}, true},
        {"centre inside", kUnitBox, {Vec3(0.5f, 0, 0), 0.1f}, true},
        {"zero radius on a face", kUnitBox, {Vec3(1, 0.3f, 0), 0}, true},
        {"rotated box, apart from its edge", turned, {Vec3(1.6f, 0, 0), 0.15f}, false},
        {"rotated box, overlapping its edge", turned, {Vec3(1.6f, 0, 0), 0.2f}, true},
        {"non-unit quaternion, overlapping", turnedScaledQuat, {Vec3(1.6f, 0, 0), 0.2f}, true},
        {"non-unit quaternion, apart", turnedScaledQuat, {Vec3(1.6f, 0, 0), 0.15f}, false},
        {"zero size box, touching", point, {Vec3(0.5f, 0, 0), 0.5f}, true},
        {"zero size box, apart", point, {Vec3(0.5f, 0, 0), 0.49f}, false},
    };
    for (const SphereCase& c : spheres) {
        EXPECT_EQ(overlap(c.box, c.s), c.expected) << c.name;
        EXPECT_EQ(overlap(c.s, c.box), c.expected) << c.name;
    }

    struct CapsuleCase {
        const char* name;
        Box box;
        Capsule c;
        bool expected;
    };
    // The crossing capsule has both end points 4 units outside the box, so testing the ends alone
    // would miss it. The entirely inside case is the reverse: the segment never crosses a face, so
    // testing only for face crossings would miss that one.
    const CapsuleCase capsules[] = {
        {"crossing with both ends outside", kUnitBox, {Vec3(-5, 0, 0), Vec3(5, 0, 0), 0.1f}, true},
        {"entirely inside", kUnitBox, {Vec3(-0.5f, 0, 0), Vec3(0.5f, 0, 0), 0.1f}, true},
        {"parallel to a face, touching", kUnitBox, {Vec3(-0.5f, 1.5f, 0), Vec3(0.5f, 1.5f, 0), 0.5f}, true},
        {"parallel to a face, apart", kUnitBox, {Vec3(-0.5f, 1.5f, 0), Vec3(0.5f, 1.5f, 0), 0.49f}, false},
        // Closest approach is to the edge x = y = 1, at distance 0.1 * sqrt 2 = 0.1414.
        {"diagonal past an edge, overlapping", kUnitBox, {Vec3(0.5f, 1.7f, 0), Vec3(1.7f, 0.5f, 0), 0.15f}, true},
        {"diagonal past an edge, apart", kUnitBox, {Vec3(0.5f, 1.7f, 0), Vec3(1.7f, 0.5f, 0), 0.13f}, false},
        {"rotated box, apart", turned, {Vec3(1.6f, -3, 0), Vec3(1.6f, 3, 0), 0.15f}, false},
        {"rotated box, overlapping", turned, {Vec3(1.6f, -3, 0), Vec3(1.6f, 3, 0), 0.2f}, true},
        {"zero size box on the segment", point, {Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.0f}, true},
        {"zero size box, touching", point, {Vec3(-1, 0.3f, 0), Vec3(1, 0.3f, 0), 0.3f}, true},
        {"zero size box, apart", point, {Vec3(-1, 0.3f, 0), Vec3(1, 0.3f, 0), 0.29f}, false},
        {"zero length capsule, apart", kUnitBox, {Vec3(1.5f), Vec3(1.5f), 0.8f}, false},
        {"zero length capsule, overlapping", kUnitBox, {Vec3(1.5f), Vec3(1.5f), 0.9f}, true},
    };
    for (const CapsuleCase& c : capsules) {
        EXPECT_EQ(overlap(c.box, c.c), c.expected) << c.name;
        EXPECT_EQ(overlap(c.c, c.box), c.expected) << c.name;
    }
}

TEST(GeomOverlap, BoxBox) {
    // a turned 45 degrees about z has its top edge along z at y = sqrt 2; b turned 45 degrees
    // about x has its bottom edge along x. Stacked, only the axis z x x (= y) separates them.
    const Box edgeUp = boxAt(Vec3(0), Vec3(1), rotation(45.0f, Vec3(0, 0, 1)));
    // Each box reaches sqrt 2 towards the other, so centres 2 * sqrt 2 apart just touch and gap is
    // the signed clearance. A negative gap makes the two edges cut into each other.
    const auto edgeDown = [](float gap) {
        return boxAt(Vec3(0, 2.0f * kSqrt2 + gap, 0), Vec3(1), rotation(45.0f, Vec3(1, 0, 0)));
    };
    const Quat q30 = rotation(30.0f, kUp);
    const Box tilted = boxAt(Vec3(3, 1, -2), Vec3(1), q30);
    // The offset is given in the frame both cubes share, so touching is at a local distance of 2
    // on one axis. Equal rotations make matching edges parallel, and their cross products vanish.
    // Such a null axis must not be taken as separating.
    const auto besideTilted = [&](Vec3 localOffset) { return boxAt(tilted.center + q30 * localOffset, Vec3(1), q30); };
    // Turning by 45 degrees about z points an edge of the second cube at the +x face of the first.
    // Contact is then at a centre distance of 1 + sqrt 2, and the two cases using it stand 0.01 on
    // either side.
    const Quat diamond = rotation(45.0f, Vec3(0, 0, 1));
    struct Case {
        const char* name;
        Box a, b;
        bool expected;
    };
    // The crate's local height of 0.999 against half heights 0.5 + 0.5 leaves a depth of only
    // 0.001. With floor half extents of 100, rounding in a nearly null edge axis can be multiplied
    // beyond that depth and look like a gap, which is what this row guards against.
    const Case cases[] = {
        {"apart on x", kUnitBox, boxAt(Vec3(2.01f, 0, 0)), false},
        {"touching faces", kUnitBox, boxAt(Vec3(2, 0, 0)), true},
        {"overlapping", kUnitBox, boxAt(Vec3(1.9f, 0.5f, 0.3f)), true},
        {"contained", kUnitBox, boxAt(Vec3(0.2f, 0, 0), Vec3(0.1f)), true},
        {"corner short of a face", kUnitBox, boxAt(Vec3(1.0f + kSqrt2 + 0.01f, 0, 0), Vec3(1), diamond), false},
        {"corner into a face", kUnitBox, boxAt(Vec3(1.0f + kSqrt2 - 0.01f, 0, 0), Vec3(1), diamond), true},
        {"crossed edges, apart", edgeUp, edgeDown(0.01f), false},
        {"crossed edges, touching", edgeUp, edgeDown(0.0f), true},
        {"crossed edges, overlapping", edgeUp, edgeDown(-0.01f), true},
        {"same rotation, apart", tilted, besideTilted(Vec3(2.001f, 0, 0)), false},
        {"same rotation, touching", tilted, besideTilted(Vec3(2, 0, 0)), true},
        {"same rotation, diagonal apart", tilted, besideTilted(Vec3(2.001f, 2.001f, 0)), false},
        {"same rotation, overlapping", tilted, besideTilted(Vec3(1.9f, 1.9f, 0.5f)), true},
        {"same rotation, crate sunk into a large floor", boxAt(Vec3(100, 0, 100), Vec3(100, 0.5f, 100), q30),
         boxAt(Vec3(100, 0, 100) + q30 * Vec3(90, 0.999f, -90), Vec3(0.5f), q30), true},
        {"zero size boxes, same point", boxAt(Vec3(1), Vec3(0)), boxAt(Vec3(1), Vec3(0), q30), true},
        {"zero size box on a face", kUnitBox, boxAt(Vec3(1, 0.5f, 0), Vec3(0)), true},
        {"zero size box off a face", kUnitBox, boxAt(Vec3(1.001f, 0.5f, 0), Vec3(0)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlap(c.a, c.b), c.expected) << c.name;
        EXPECT_EQ(overlap(c.b, c.a), c.expected) << c.name;
    }
}

// Two boxes intersect exactly when an edge of one meets the other (a contained box has its
// edges inside). That independent test, through segment-box distance, must agree with the
// separating axis test for random boxes, including shared rotations (parallel edges) and flat
// or zero-size boxes; cases within 1e-3 of touching are skipped.
TEST(GeomOverlap, BoxBoxMatchesEdgeIntersection) {
    // Lists the twelve edges of a as four per axis and tests each one against b. It answers only
    // whether an edge of a meets b, so the result depends on the argument order.
    const auto edgesMeet = [](const Box& a, const Box& b) {
        const Vec3 h = a.halfExtents;
        for (int axis = 0; axis < 3; ++axis) {
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            for (int k = 0; k < 4; ++k) {  // the four edges along this axis
                Vec3 from(0.0f);
                // The two low bits of k choose the signs on the two other axes. For axis 0, u is y
                // and v is z, so k = 1 gives the edge at y = +h and z = -h, running along x from
                // -h to +h.
                from[u] = (k & 1) ? h[u] : -h[u];
                from[v] = (k & 2) ? h[v] : -h[v];
                Vec3 to = from;
                from[axis] = -h[axis];
                to[axis] = h[axis];
                // A capsule of radius zero is just its segment, so this goes through the capsule
                // test instead of the box-box test being checked. That keeps the reference
                // independent of the separating axes.
                if (overlap(b, Capsule{a.center + a.rotation * from, a.center + a.rotation * to, 0.0f})) return true;
            }
        }
        return false;
    };
    // Both directions are needed. When a contains b, no edge of a touches b, but the edges of b
    // all lie inside a.
    const auto reference = [&](const Box& a, const Box& b) { return edgesMeet(a, b) || edgesMeet(b, a); };
    const auto grown = [](Box b, float by) {
        // A negative amount shrinks the box. The clamp at zero stops a flat or zero-size box from
        // getting negative half extents, which would turn it inside out.
        b.halfExtents = glm::max(b.halfExtents + Vec3(by), Vec3(0.0f));
        return b;
    };
    Rng rng(23);
    int overlapping = 0;
    int checked = 0;
    for (int n = 0; n < 3000; ++n) {
        Vec3 ha = rng.vec(0.0f, 1.5f);
        Vec3 hb = rng.vec(0.0f, 1.5f);
        if (n % 8 == 0) ha[rng.below(3)] = 0.0f;
        if (n % 13 == 0) hb = Vec3(0.0f);
        const Quat qa = rng.rot();
        // Every fourth case copies the rotation exactly, because random rotations would
        // practically never give the parallel edges whose cross products vanish.
        const Quat qb = n % 4 == 0 ? qa : rng.rot();
        const Box a = boxAt(rng.vec(-1.5f, 1.5f), ha, qa);
        const Box b = boxAt(rng.vec(-1.5f, 1.5f), hb, qb);
        const bool expected = reference(a, b);
        // If growing both boxes by 0.001 gives another verdict than shrinking them by as much, the
        // pair is so close to touching that rounding may decide it. Such a pair is left out, since
        // neither answer could be called wrong.
        if (reference(grown(a, 1e-3f), grown(b, 1e-3f)) != reference(grown(a, -1e-3f), grown(b, -1e-3f))) continue;
        ++checked;
        overlapping += expected ? 1 : 0;
        ASSERT_EQ(overlap(a, b), expected) << "case " << n;
        ASSERT_EQ(overlap(b, a), expected) << "case " << n;
    }
    // Without these limits a change to the ranges above could leave nearly all pairs on one side,
    // and an overlap that returned a constant would almost pass. Between a fifth and four fifths
    // of the checked pairs must overlap.
    EXPECT_GT(overlapping, checked / 5);
    EXPECT_LT(overlapping, checked * 4 / 5);
}

// ---------------------------------------------------------------------------------------------
// Penetration contacts

struct ContactCase {
    const char* name;
    bool hit;
    // Depth counts only when a hit is expected. For a miss, expectContact stops after comparing
    // the flag, so such cases fill in a placeholder of 0.
    float depth;
    // Expected normal; when empty the normal is only required to be perpendicular to
    // `perpendicularTo` (the way out is sideways and any side is as short).
    std::optional<Vec3> normal;
    // Left at zero, the dot product with any normal is zero and the direction is not restricted.
    // This suits coinciding points, where each direction leads out equally fast.
    Vec3 perpendicularTo{0.0f};
};

void expectContact(const Contact& got, const ContactCase& c) {
    // A failed ASSERT returns from this helper only, not from the test that called it, so the
    // remaining cases in the caller's table still run.
    ASSERT_EQ(got.hit, c.hit) << c.name;
    if (!c.hit) return;
    EXPECT_NEAR(got.depth, c.depth, 1e-4f) << c.name;
    // Coinciding shapes give a zero difference vector, and normalising it would yield NaN. The
    // finite and unit length checks cover that even in cases where no particular normal is
    // expected.
    ASSERT_TRUE(finite(got.normal)) << c.name;
    EXPECT_NEAR(glm::length(got.normal), 1.0f, 1e-5f) << c.name;
    if (c.normal) {
        EXPECT_TRUE(vecNear(got.normal, *c.normal)) << c.name;
    } else {
        EXPECT_NEAR(glm::dot(got.normal, c.perpendicularTo), 0.0f, 1e-5f) << c.name;
    }
}

TEST(GeomPenetration, CapsuleBox) {
    const Quat tilt = rotation(30.0f, kRight);
    const Box slab = boxAt(Vec3(0), Vec3(2, 0.5f, 2), tilt);
    const Box turned = boxAt(Vec3(0), Vec3(1), rotation(45.0f, kUp));
    const Box point = boxAt(Vec3(0), Vec3(0));
    struct Case {
        Box box;
        Capsule capsule;
        ContactCase expect;
    };
    // For a segment inside the box the depth is the way to the exit face plus the radius. The
    // segment through the box at y = 0.2 leaves upwards after 0.8 + 0.5 = 1.3, while down would
    // take 1.7 and z 1.5. At the exact centre all six faces tie, and the expected answer is up.
    const Case cases[] = {
        {kUnitBox, {Vec3(0, 1.4f, 0), Vec3(0, 3, 0), 0.5f}, {"standing, sunk into the top", true, 0.1f, kUp}},
        {kUnitBox, {Vec3(0, 1.5f, 0), Vec3(0, 3, 0), 0.5f}, {"standing, touching the top", true, 0.0f, kUp}},
        {kUnitBox, {Vec3(0, 1.6f, 0), Vec3(0, 3, 0), 0.5f}, {"standing just above", false, 0, {}}},
        {kUnitBox, {Vec3(0.8f, -0.5f, 0), Vec3(0.8f, 0.5f, 0), 0.3f}, {"segment inside, near +x", true, 0.5f, kRight}},
        {kUnitBox, {Vec3(-3, 0.2f, 0), Vec3(3, 0.2f, 0), 0.5f}, {"segment through the box", true, 1.3f, kUp}},
        // The segment crosses the edge x = y = 1 at its midpoint; the way out is diagonal.
        {kUnitBox, {Vec3(0.5f, 1.5f, 0), Vec3(1.5f, 0.5f, 0), 0.1f},
         {"segment across an edge", true, 0.1f, Vec3(kHalfSqrt2, kHalfSqrt2, 0)}},
        {kUnitBox, {Vec3(0.5f, 1.7f, 0), Vec3(1.7f, 0.5f, 0), 0.2f},
         {"segment past an edge", true, 0.2f - 0.1f * kSqrt2, Vec3(kHalfSqrt2, kHalfSqrt2, 0)}},
        {turned, {Vec3(1.6f, -0.5f, 0), Vec3(1.6f, 0.5f, 0), 0.3f},
         {"rotated box edge", true, 0.3f - (1.6f - kSqrt2), kRight}},
        {slab, {tilt * Vec3(0, 0.3f, 0), tilt * Vec3(0, 0.3f, 0), 0.1f},
         {"inside a tilted slab", true, 0.3f, tilt * kUp}},
        {kUnitBox, {Vec3(0, 0, -0.9f), Vec3(0, 0, -0.9f), 0.2f},
         {"zero length, inside near -z", true, 0.3f, Vec3(0, 0, -1)}},
        {kUnitBox, {Vec3(0), Vec3(0), 0.25f}, {"zero length at the centre goes up", true, 1.25f, kUp}},
        {point, {Vec3(-1, 0.2f, 0), Vec3(1, 0.2f, 0), 0.5f}, {"zero size box below", true, 0.3f, kUp}},
        {point, {Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.5f}, {"zero size box on the segment", true, 0.5f, {}, kRight}},
        {point, {Vec3(0), Vec3(0), 0.0f}, {"all zero", true, 0.0f, {}, Vec3(0)}},
    };
    for (const Case& c : cases) expectContact(penetration(c.capsule, c.box), c.expect);
}

TEST(GeomPenetration, SphereBox) {
    struct Case {
        Box box;
        Sphere sphere;
        ContactCase expect;
    };
    // With the centre on a face or inside, the closest point of the box is the centre itself, so
    // no direction can be taken from their difference and the nearest face has to supply it. The
    // zero radius case at y = -0.7 leaves through the bottom after 0.3.
    const Case cases[] = {
        {kUnitBox, {Vec3(1.8f, 0.3f, 0), 1.0f}, {"outside a face", true, 0.2f, kRight}},
        {kUnitBox, {Vec3(1.5f), 0.8f}, {"near a corner, apart", false, 0, {}}},
        {kUnitBox, {Vec3(1.5f), 0.9f},
         {"near a corner", true, 0.9f - 0.5f * std::sqrt(3.0f), Vec3(1) / std::sqrt(3.0f)}},
        {kUnitBox, {Vec3(1, 0.2f, 0), 0.5f}, {"centre on a face", true, 0.5f, kRight}},
        {kUnitBox, {Vec3(0.1f, -0.7f, 0.2f), 0.0f}, {"zero radius inside", true, 0.3f, -kUp}},
        // Local x (half extent 2) turned onto world y.
        {boxAt(Vec3(0), Vec3(2, 0.5f, 1), rotation(90.0f, kForward)), {Vec3(0, 2.9f, 0), 1.0f},
         {"rotated box", true, 0.1f, kUp}},
    };
    for (const Case& c : cases) expectContact(penetration(c.sphere, c.box), c.expect);
}

TEST(GeomPenetration, CapsuleRoundShapes) {
    const Capsule upright{Vec3(0), Vec3(0, 2, 0), 0.5f};
    struct SphereCase {
        Capsule capsule;
        Sphere sphere;
        ContactCase expect;
    };
    // The normal is the direction in which the capsule, the first argument, has to move: a sphere
    // at +x pushes it towards -x. Beside the segment the depth is 0.5 + 0.7 - 1 = 0.2. With the
    // sphere's centre on the segment, sideways takes the radius sum 0.7, less than leaving along
    // the axis.
    const SphereCase spheres[] = {
        {upright, {Vec3(1, 1, 0), 0.7f}, {"beside", true, 0.2f, -kRight}},
        {upright, {Vec3(0, -1, 0), 0.6f}, {"below the end", true, 0.1f, kUp}},
        {upright, {Vec3(1.2f, 1, 0), 0.7f}, {"touching", true, 0.0f, -kRight}},
        {upright, {Vec3(1.3f, 1, 0), 0.7f}, {"apart", false, 0, {}}},
        {upright, {Vec3(0, 1, 0), 0.2f}, {"centre on the segment", true, 0.7f, {}, kUp}},
        {{Vec3(1), Vec3(1), 0.5f}, {Vec3(1), 0.5f}, {"zero length, same centre", true, 1.0f, {}, Vec3(0)}},
        {{Vec3(0), Vec3(2, 0, 0), 0.0f}, {Vec3(1, 0, 0), 0.0f}, {"zero radii on the segment", true, 0.0f, {}, kRight}},
    };
    for (const SphereCase& c : spheres) expectContact(penetration(c.capsule, c.sphere), c.expect);

    struct CapsuleCase {
        Capsule mover, other;
        ContactCase expect;
    };
    // The depth is the sum of the radii minus the distance between the segments, so the crossing
    // pair at 0.5 gives 0.6 - 0.5 = 0.1. When the segments meet, the distance is zero and the
    // depth is the full sum, with a normal that must come from the segment directions.
    const CapsuleCase capsules[] = {
        {upright, {Vec3(0.8f, 1, 0), Vec3(0.8f, 3, 0), 0.5f}, {"parallel side by side", true, 0.2f, -kRight}},
        {upright, {Vec3(0.8f, 1, 0), Vec3(0.8f, 3, 0), 0.3f}, {"parallel touching", true, 0.0f, -kRight}},
        {{Vec3(-1, 0, 0.5f), Vec3(1, 0, 0.5f), 0.3f}, {Vec3(0, -1, 0), Vec3(0, 1, 0), 0.3f},
         {"crossing above", true, 0.1f, kForward}},
        {{Vec3(0), Vec3(1, 0, 0), 0.5f}, {Vec3(1.8f, 0, 0), Vec3(3, 0, 0), 0.5f}, {"end to end", true, 0.2f, -kRight}},
        {{Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.3f}, {Vec3(0, -1, 0), Vec3(0, 1, 0), 0.3f},
         {"segments intersect", true, 0.6f, {}, kRight}},
        {{Vec3(0), Vec3(2, 0, 0), 0.5f}, {Vec3(1, 0, 0), Vec3(3, 0, 0), 0.5f},
         {"collinear overlapping", true, 1.0f, {}, kRight}},
        {{Vec3(2), Vec3(2), 0.5f}, {Vec3(2), Vec3(2), 0.25f}, {"both zero length", true, 0.75f, {}, Vec3(0)}},
        {upright, {Vec3(1.01f, 1, 0), Vec3(1.01f, 3, 0), 0.5f}, {"apart", false, 0, {}}},
    };
    for (const CapsuleCase& c : capsules) expectContact(penetration(c.mover, c.other), c.expect);
    // Intersecting segments separate perpendicular to both.
    const Contact crossed = penetration(Capsule{Vec3(-1, 0, 0), Vec3(1, 0, 0), 0.3f},
                                        Capsule{Vec3(0, -1, 0), Vec3(0, 1, 0), 0.3f});
    // The same pair in the table is only checked against the x axis. Being perpendicular to y as
    // well leaves just the z axis, and both ways along it are equally short, so the sign is left
    // open.
    EXPECT_NEAR(std::abs(crossed.normal.z), 1.0f, 1e-5f);
}

// For random capsules and rotated (also flat or zero-size) boxes, the contact must be the
// minimum translation: moving the capsule by slightly more than depth along the normal
// separates it, and moving it by slightly less in any direction does not.
TEST(GeomPenetration, CapsuleBoxIsMinimumTranslation) {
    Rng rng(3);
    int deep = 0;
    for (int n = 0; n < 3000; ++n) {
        Vec3 half = rng.vec(0.0f, 1.5f);
        if (n % 7 == 0) half[rng.below(3)] = 0.0f;
        if (n % 29 == 0) half = Vec3(0.0f);
        const Box box = boxAt(rng.vec(-1, 1), half, rng.rot());
        Capsule capsule{rng.vec(-2.5f, 2.5f), rng.vec(-2.5f, 2.5f), rng.uniform(0.0f, 1.0f)};
        // Equal end points turn the capsule into a sphere, so the random run also covers segments
        // without a direction.
        if (n % 5 == 0) capsule.b = capsule.a;
        const Contact c = penetration(capsule, box);
        ASSERT_EQ(c.hit, overlap(capsule, box)) << "case " << n;
        if (!c.hit) continue;
        ASSERT_TRUE(finite(c.normal)) << "case " << n;
        ASSERT_NEAR(glm::length(c.normal), 1.0f, 1e-5f) << "case " << n;
        ASSERT_GE(c.depth, 0.0f) << "case " << n;
        const auto moved = [&](Vec3 by) { return Capsule{capsule.a + by, capsule.b + by, capsule.radius}; };
        // First half of the claim: the reported translation is long enough. The extra 0.001 puts
        // the shapes clearly apart, because touching still counts as overlap.
        ASSERT_FALSE(overlap(moved(c.normal * (c.depth + 1e-3f)), box)) << "case " << n;
        // The checks below move by depth - 0.001. For depths under 0.002 that shift would be tiny,
        // or even negative, and would say nothing about whether the depth is minimal.
        if (c.depth < 2e-3f) continue;
        ++deep;
        ASSERT_TRUE(overlap(moved(c.normal * (c.depth - 1e-3f)), box)) << "case " << n;
        // Second half of the claim: no shorter translation separates the shapes. Only eight random
        // directions are sampled per case, so the strength of the check comes from the large
        // number of cases.
        for (int k = 0; k < 8; ++k) {
            ASSERT_TRUE(overlap(moved(rng.unit() * (c.depth - 1e-3f)), box)) << "case " << n << " direction " << k;
        }
    }
    EXPECT_GT(deep, 500);  // the random cases really exercise deep contacts
}

// ---------------------------------------------------------------------------------------------
// Ray casts

struct RayCase {
    const char* name;
    Ray ray;
    float maxDistance;
    bool hit;
    // Distance and normal have defaults because a case that expects a miss leaves them out, and
    // expectRayHit returns before reading them.
    float distance = 0.0f;
    Vec3 normal{0.0f};
};

void expectRayHit(const std::optional<RayHit>& got, const RayCase& c) {
    ASSERT_EQ(got.has_value(), c.hit) << c.name;
    if (!got) return;
    EXPECT_NEAR(got->distance, c.distance, 1e-4f) << c.name;
    // The expected point is computed from the expected distance, not the returned one, so an error
    // in the point cannot hide behind a matching error in the distance. This relies on hit cases
    // having unit directions.
    EXPECT_TRUE(vecNear(got->point, c.ray.origin + c.ray.direction * c.distance)) << c.name;
    EXPECT_TRUE(vecNear(got->normal, c.normal)) << c.name;
}

TEST(GeomRaycast, Box) {
    const Vec3 fwd = kForward;
    const Vec3 diag = glm::normalize(Vec3(1, 0, 1));
    struct Case {
        Box box;
        RayCase expect;
    };
    // Rays along z have zero x and y components. For the ray grazing at y = 1, a plain slab
    // division would compute (1 - 1) / 0, which is NaN, yet a hit is expected. A ray starting
    // inside or on the surface reports distance 0 and the reversed direction as its normal, since
    // it enters through no face.
    const Case cases[] = {
        {kUnitBox, {"front face", {Vec3(0, 0, -5), fwd}, 10, true, 4, -fwd}},
        {kUnitBox, {"exactly at max distance", {Vec3(0, 0, -5), fwd}, 4, true, 4, -fwd}},
        {kUnitBox, {"short of max distance", {Vec3(0, 0, -5), fwd}, 3.9f, false}},
        {kUnitBox, {"passes beside", {Vec3(0, 2, -5), fwd}, 10, false}},
        {kUnitBox, {"points away", {Vec3(0, 0, -5), -fwd}, 10, false}},
        {kUnitBox, {"parallel to a slab, outside it", {Vec3(0, 1.5f, -5), fwd}, 10, false}},
        {kUnitBox, {"grazing along a face", {Vec3(0, 1, -5), fwd}, 10, true, 4, -fwd}},
        {kUnitBox,
         {"oblique onto the top", {Vec3(0, 3, -2), glm::normalize(Vec3(0, -1, 1))}, 10, true, 2 * kSqrt2, kUp}},
        {kUnitBox, {"starts inside", {Vec3(0.2f, 0.3f, 0), kRight}, 10, true, 0, -kRight}},
        {kUnitBox, {"starts on the surface", {Vec3(1, 0, 0), kRight}, 10, true, 0, -kRight}},
        {kUnitBox, {"negative max distance", {Vec3(0.2f, 0.3f, 0), kRight}, -1, false}},
        {kUnitBox, {"zero direction", {Vec3(0, 0, -5), Vec3(0)}, 10, false}},
        // Turned 45 degrees about y, local +z is world (1, 0, 1) / sqrt 2.
        {boxAt(Vec3(0), Vec3(1), rotation(45.0f, kUp)),
         {"rotated box face", {Vec3(-5, 0, -5), diag}, 20, true, 5 * kSqrt2 - 1, -diag}},
        {boxAt(Vec3(0, 0, 3), Vec3(0)), {"zero size box, dead on", {Vec3(0, 0, -5), fwd}, 10, true, 8, -fwd}},
        {boxAt(Vec3(0, 0, 3), Vec3(0)), {"zero size box, offset", {Vec3(0, 0.01f, -5), fwd}, 10, false}},
    };
    for (const Case& c : cases) expectRayHit(raycast(c.expect.ray, c.box, c.expect.maxDistance), c.expect);
}

TEST(GeomRaycast, Sphere) {
    const Vec3 fwd = kForward;
    const Sphere unit{Vec3(0), 1.0f};
    struct Case {
        Sphere sphere;
        RayCase expect;
    };
    // At height 0.6 half of the chord is sqrt(1 - 0.36) = 0.8, so the hit is at 5 - 0.8 = 4.2 with
    // normal (0, 0.6, -0.8). The tangent ray has a chord of zero length and still counts as a hit.
    const Case cases[] = {
        {unit, {"centre on", {Vec3(0, 0, -5), fwd}, 10, true, 4, -fwd}},
        {unit, {"off centre", {Vec3(0, 0.6f, -5), fwd}, 10, true, 4.2f, Vec3(0, 0.6f, -0.8f)}},
        {unit, {"tangent", {Vec3(0, 1, -5), fwd}, 10, true, 5, kUp}},
        {unit, {"passes beside", {Vec3(0, 1.01f, -5), fwd}, 10, false}},
        {unit, {"points away", {Vec3(0, 0, -5), -fwd}, 10, false}},
        {unit, {"short of max distance", {Vec3(0, 0, -5), fwd}, 3.9f, false}},
        {unit, {"starts inside", {Vec3(0, 0.5f, 0), kUp}, 10, true, 0, -kUp}},
        {{Vec3(0), 0.0f}, {"zero radius, dead on", {Vec3(0, 0, -5), fwd}, 10, true, 5, -fwd}},
    };
    for (const Case& c : cases) expectRayHit(raycast(c.expect.ray, c.sphere, c.expect.maxDistance), c.expect);
}

TEST(GeomRaycast, Capsule) {
    const Capsule upright{Vec3(0), Vec3(0, 2, 0), 0.5f};
    struct Case {
        Capsule capsule;
        RayCase expect;
    };
    // The ray at y = 2.3 passes 0.3 above the upper end point, so half of the chord is sqrt(0.25 -
    // 0.09) = 0.4 and the distance 5 - 0.4 = 4.6. Rays parallel to the axis never cross the side
    // at one point, so the hit has to come from an end sphere.
    const Case cases[] = {
        {upright, {"side", {Vec3(-5, 1, 0), kRight}, 10, true, 4.5f, -kRight}},
        {upright, {"top end along the axis", {Vec3(0, 5, 0), -kUp}, 10, true, 2.5f, kUp}},
        {upright, {"bottom end along the axis", {Vec3(0, -5, 0), kUp}, 10, true, 4.5f, -kUp}},
        {upright, {"top end from the side", {Vec3(-5, 2.3f, 0), kRight}, 10, true, 4.6f, Vec3(-0.8f, 0.6f, 0)}},
        {upright,
         {"parallel to the axis, within radius", {Vec3(0.3f, -5, 0), kUp}, 10, true, 4.6f, Vec3(0.6f, -0.8f, 0)}},
        {upright, {"parallel to the axis, outside", {Vec3(0.6f, -5, 0), kUp}, 10, false}},
        {upright, {"beyond the end, pointing away", {Vec3(0, 3, 0), kUp}, 10, false}},
        {upright, {"starts inside", {Vec3(0, 1, 0.2f), kForward}, 10, true, 0, -kForward}},
        {upright, {"short of max distance", {Vec3(-5, 1, 0), kRight}, 4.4f, false}},
        {{Vec3(0), Vec3(0), 1.0f}, {"zero length", {Vec3(0, 0, -5), kForward}, 10, true, 4, -kForward}},
    };
    for (const Case& c : cases) expectRayHit(raycast(c.expect.ray, c.capsule, c.expect.maxDistance), c.expect);
}

// Random rays against random capsules, checked by marching along the ray: the reported hit
// is the first point within the capsule, and a miss means no such point.
TEST(GeomRaycast, CapsuleMatchesMarching) {
    Rng rng(5);
    const float step = 1e-3f;
    for (int n = 0; n < 300; ++n) {
        Capsule c{rng.vec(-1, 1), rng.vec(-1, 1), rng.uniform(0.05f, 1.0f)};
        if (n % 6 == 0) c.b = c.a;
        const Ray ray{rng.vec(-4, 4), rng.unit()};
        const auto inside = [&](float t) {
            const Vec3 p = ray.origin + ray.direction * t;
            return glm::distance(p, closestPointOnSegment(p, c.a, c.b)) <= c.radius;
        };
        std::optional<float> marched;
        // The march covers the same 12 units that are passed to raycast. An origin is at most 6.93
        // from the centre of the scene and a capsule reaches at most 2.74, so any first hit lies
        // within 9.67 and the limit cuts nothing off.
        for (float t = 0; t <= 12.0f; t += step) {
            if (inside(t)) {
                marched = t;
                break;
            }
        }
        const std::optional<RayHit> hit = raycast(ray, c, 12.0f);
        // Skip grazing rays whose verdict depends on the march resolution.
        if (hit.has_value() != marched.has_value() && !marched) {
            float nearest = std::numeric_limits<float>::max();
            for (float t = 0; t <= 12.0f; t += step) {
                const Vec3 p = ray.origin + ray.direction * t;
                nearest = std::min(nearest, glm::distance(p, closestPointOnSegment(p, c.a, c.b)));
            }
            // A ray that just clips the surface can be inside for less than one step, so all
            // samples fall outside. It is skipped only if some sample came within 0.001 of the
            // surface. Otherwise the reported hit is wrong.
            if (nearest - c.radius < 1e-3f) continue;
        }
        ASSERT_EQ(hit.has_value(), marched.has_value()) << "case " << n;
        if (!hit) continue;
        // The march stops at the first sample inside, which can be up to one step after the true
        // entry. The second step of tolerance leaves room for rounding.
        ASSERT_NEAR(hit->distance, *marched, 2.0f * step) << "case " << n;
        // Distance zero means that the ray began inside the capsule, where the reported point is
        // the origin of the ray and need not lie on the surface.
        if (hit->distance > 0.0f) {
            ASSERT_NEAR(glm::distance(hit->point, closestPointOnSegment(hit->point, c.a, c.b)), c.radius, 1e-4f)
                << "case " << n << ": the hit lies on the surface";
        }
        ASSERT_NEAR(glm::length(hit->normal), 1.0f, 1e-5f) << "case " << n;
        ASSERT_LE(glm::dot(hit->normal, ray.direction), 1e-5f) << "case " << n << ": normal faces the ray";
    }
}

// ---------------------------------------------------------------------------------------------
// Broad phase

using Pair = std::pair<uint32_t, uint32_t>;

struct Body {
    uint32_t id;
    Aabb box;
};

// Compares each unordered pair once and writes the smaller id first, then sorts. The result can be
// compared directly with findPairs, which promises the same order. For 300 bodies this is 44850
// box tests per frame.
std::vector<Pair> bruteForcePairs(const std::vector<Body>& bodies) {
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        for (std::size_t j = i + 1; j < bodies.size(); ++j) {
            if (bodies[i].box.overlaps(bodies[j].box)) {
                pairs.emplace_back(std::min(bodies[i].id, bodies[j].id), std::max(bodies[i].id, bodies[j].id));
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

TEST(GeomBroadphase, PairsAreOrderedSortedAndIncludeTouching) {
    SweepAndPrune sap;
    // The vector starts with a stale pair so that an implementation which only appends, or returns
    // early when there are no boxes, is noticed.
    std::vector<Pair> pairs{{1, 1}};
    sap.findPairs(pairs);
    EXPECT_TRUE(pairs.empty()) << "output is replaced, even when empty";

    // Ids are added as 9, 5, 2, 7, neither ascending nor in order along any axis, so the sorted
    // output expected below cannot come from the insertion order.
    sap.add(9, {Vec3(2, 0, 0), Vec3(3, 1, 1)});
    sap.add(5, {Vec3(0), Vec3(2.5f, 1, 1)});
    sap.add(2, {Vec3(-1, 1, -1), Vec3(1.9f, 2, 0)});  // touches 5 along an edge, 9 not at all
    sap.add(7, {Vec3(NAN), Vec3(NAN)});             // invalid box overlaps nothing
    sap.findPairs(pairs);
    EXPECT_EQ(pairs, (std::vector<Pair>{{2, 5}, {5, 9}}));

    std::vector<uint32_t> ids;
    // Box 2 touches this query on x at 1.9 but starts at y = 1, above the query's top of 0.6, so
    // it must be rejected by another axis. Here and in the frame test, query follows a findPairs
    // call on the same boxes.
    sap.query({Vec3(1.9f, 0.5f, 0.5f), Vec3(2.1f, 0.6f, 0.6f)}, ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{5, 9}));
    sap.query({Vec3(NAN), Vec3(NAN)}, ids);
    EXPECT_TRUE(ids.empty());

    sap.clear();
    sap.findPairs(pairs);
    EXPECT_TRUE(pairs.empty());
}

// Boxes on a coarse grid (many exactly touching) compared with brute force over frames that
// exercise every sort path: small moves (reuse of last order), teleports, a changed add order
// and a changed count.
TEST(GeomBroadphase, MatchesBruteForceOverFrames) {
    Rng rng(17);
    // Rounds to quarters: 0.3 becomes 1.2, then 1, then 0.25. Quarters are exact in binary, so
    // faces meant to touch have equal coordinates, and both the sweep and the brute force meet
    // real ties.
    const auto snap = [](float v) { return std::round(v * 4.0f) / 4.0f; };
    const auto randomBox = [&](Vec3 at) {
        const Vec3 size(static_cast<float>(1 + rng.below(3)), static_cast<float>(1 + rng.below(3)),
                        static_cast<float>(1 + rng.below(3)));
        return Aabb{at, at + size};
    };
    const auto randomCorner = [&] {
        return Vec3(snap(rng.uniform(0, 40)), snap(rng.uniform(0, 6)), snap(rng.uniform(0, 40)));
    };
    std::vector<Body> bodies;
    // The ids fall from 1000 to 103, so they stay positive in unsigned arithmetic and run against
    // the order of adding. Output that follows insertion or slot numbers would not match the
    // sorted lists.
    for (uint32_t i = 0; i < 300; ++i) bodies.push_back({1000 - 3 * i, randomBox(randomCorner())});

    SweepAndPrune sap;
    std::vector<Pair> pairs;
    std::vector<uint32_t> ids;
    // One SweepAndPrune lives through all frames, so whatever it keeps across clear is tested as
    // well. Frame 0 is the first sort, and frame 9 adds the same boxes as frame 8 again.
    for (int frame = 0; frame < 10; ++frame) {
        if (frame >= 1 && frame <= 5) {
            for (Body& b : bodies) {
                // Snapping turns a range of 0.6 into steps of 0, 0.25 or 0.5 in either direction.
                // Order along an axis therefore changes only a little per frame, and the boxes
                // stay on the grid and keep touching exactly.
                const Vec3 d(snap(rng.uniform(-0.6f, 0.6f)), 0.0f, snap(rng.uniform(-0.6f, 0.6f)));
                b.box = {b.box.min + d, b.box.max + d};
            }
        } else if (frame == 6) {
            for (Body& b : bodies) b.box = randomBox(randomCorner());
        } else if (frame == 7) {
            // The boxes stay where they are and only the order of adding changes, so an order
            // remembered by position in the list now points at different bodies.
            std::reverse(bodies.begin(), bodies.end());
        } else if (frame == 8) {
            // Drops the last 100 bodies, so an order remembered from 300 boxes contains indices
            // that are no longer valid and must not be reused as it is.
            bodies.resize(200);
        }
        sap.clear();
        for (const Body& b : bodies) sap.add(b.id, b.box);
        sap.findPairs(pairs);
        ASSERT_EQ(pairs, bruteForcePairs(bodies)) << "frame " << frame;

        for (int q = 0; q < 20; ++q) {
            // The first query repeats the box of an existing body, so at least one query per frame
            // must find something. The random ones may well come back empty.
            const Aabb query = q == 0 ? bodies.front().box : randomBox(randomCorner());
            std::vector<uint32_t> expected;
            for (const Body& b : bodies) {
                if (b.box.overlaps(query)) expected.push_back(b.id);
            }
            // Bodies are visited in list order, which is descending by id until the reversal in
            // frame 7, while query is expected to return ascending ids.
            std::sort(expected.begin(), expected.end());
            sap.query(query, ids);
            ASSERT_EQ(ids, expected) << "frame " << frame << " query " << q;
        }
    }
}

}  // namespace
}  // namespace engine::geom
