/*
 * Checks the engine's math functions against hand-worked values: rotation direction and order,
 * Euler read-back, quaternion blends, look and turn rotations, stepping towards a target, scalar
 * and vector helpers, and saturating integers. Most tests are a table of rows run through one
 * loop, with SCOPED_TRACE or a streamed message naming the row that failed. The helpers at the top
 * decide what counts as equal: vectors by component, rotations by the angle between them, Euler
 * triples modulo 360. The tests share no mutable state and can run in any order, and the random
 * ones construct their generator from a constant seed.
 */
#include "engine/math/math.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/random.hpp"

namespace engine::math {
namespace {

// Default slack for vector components, which leaves room for single-precision rounding after a few
// rotations. Tests that need more or less pass their own tolerance.
constexpr float kTol = 1e-4f;
// In degrees, because angle() reports degrees, unlike the unitless kTol.
constexpr float kAngleTolDeg = 0.01f;

// Uses EXPECT rather than ASSERT, so one bad component still lets the others, and the remaining
// rows of a table, be reported. The failure points at this helper, which is why the callers' loops
// set a trace.
void expectVecNear(Vec3 actual, Vec3 expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol) << "x";
  EXPECT_NEAR(actual.y, expected.y, tol) << "y";
  EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

void expectVecNear(Vec2 actual, Vec2 expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol) << "x";
  EXPECT_NEAR(actual.y, expected.y, tol) << "y";
}

// q and -q are the same rotation, so rotations are compared by the angle between them.
void expectSameRotation(Quat actual, Quat expected, float tolDeg = kAngleTolDeg) {
  // The comparison is strict and fails on NaN, so a broken rotation cannot pass unnoticed. It says
  // nothing about length; tests that care about unit length check dot(q, q) separately.
  EXPECT_LT(angle(actual, expected), tolDeg)
      << "actual (w,x,y,z) = " << actual.w << "," << actual.x << "," << actual.y << ","
      << actual.z << " expected " << expected.w << "," << expected.x << "," << expected.y << ","
      << expected.z;
}

// The same rotation component by component (q and -q are one rotation).
void expectSameQuat(Quat actual, Quat expected, float tol) {
  // Flips the expected value when the two lie in opposite hemispheres: (1,0,0,0) against
  // (-1,0,0,0) has dot -1, so the comparison becomes 1 against 1. Unlike the angle test, this also
  // catches a wrong length.
  const float sign = dot(actual, expected) < 0.0f ? -1.0f : 1.0f;
  EXPECT_NEAR(actual.w, sign * expected.w, tol);
  EXPECT_NEAR(actual.x, sign * expected.x, tol);
  EXPECT_NEAR(actual.y, sign * expected.y, tol);
  EXPECT_NEAR(actual.z, sign * expected.z, tol);
}

// Euler components compared modulo 360.
void expectAnglesNear(Vec3 actual, Vec3 expected, float tolDeg = 0.01f) {
  // deltaAngle takes the short way round, so 359.995 against 0 differs by 0.005 and passes. It
  // would also accept 360 for 0, so range checks have to be made separately.
  EXPECT_NEAR(deltaAngle(actual.x, expected.x), 0.0f, tolDeg) << "x " << actual.x;
  EXPECT_NEAR(deltaAngle(actual.y, expected.y), 0.0f, tolDeg) << "y " << actual.y;
  EXPECT_NEAR(deltaAngle(actual.z, expected.z), 0.0f, tolDeg) << "z " << actual.z;
}

// ---- Axes and rotation directions ----------------------------------------------------------

struct RotationCase {
  // One row: rotating input by q must give expected. The name goes into the trace when the row
  // fails.
  const char* name;
  Quat q;
  Vec3 input;
  Vec3 expected;
};

TEST(MathRotation, PositiveAnglesTurnTheDocumentedWay) {
  const Vec3 down{0, -1, 0};
  const std::vector<RotationCase> cases = {
      {"yaw +90 about y: +z -> +x", euler(0, 90, 0), kForward, kRight},
      {"pitch +90 about x: +z -> -y", euler(90, 0, 0), kForward, down},
      {"roll +90 about z: +x -> +y", euler(0, 0, 90), kRight, kUp},
      {"angleAxis yaw", angleAxis(90, kUp), kForward, kRight},
      {"angleAxis pitch", angleAxis(90, kRight), kForward, down},
      {"angleAxis roll", angleAxis(90, kForward), kRight, kUp},
      {"angleAxis with an unnormalised axis", angleAxis(90, Vec3(0, 5, 0)), kForward, kRight},
      {"yaw -90: +z -> -x", euler(0, -90, 0), kForward, -kRight},
      {"yaw 180: +z -> -z", euler(0, 180, 0), kForward, -kForward},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectVecNear(rotate(c.q, c.input), c.expected);
    // The operator form has to agree with rotate(), so both are held to the same expected vector.
    expectVecNear(c.q * c.input, c.expected);
  }
}

TEST(MathRotation, CrossProductFollowsTheLeftHandedFrame) {
  // The three cyclic products give the third axis with a plus sign; swapping the operands, as in
  // the last line, flips it. Together with the rotation cases this pins down +x right, +y up, +z
  // forward.
  expectVecNear(cross(kRight, kUp), kForward);
  expectVecNear(cross(kUp, kForward), kRight);
  expectVecNear(cross(kForward, kRight), kUp);
  expectVecNear(cross(kUp, kRight), -kForward);
}

TEST(MathRotation, ProductAppliesTheRightOperandFirst) {
  const Quat yaw = angleAxis(90, kUp);
  const Quat pitch = angleAxis(90, kRight);
  // Pitch first sends +z to -y, which the yaw leaves alone; yaw first sends +z to +x, which
  // the pitch leaves alone.
  expectVecNear((yaw * pitch) * kForward, Vec3(0, -1, 0));
  expectVecNear((pitch * yaw) * kForward, kRight);
  // Rotating in two steps must equal rotating once by the product, otherwise parents and children
  // composed by multiplication would drift from vectors rotated one at a time.
  expectVecNear(yaw * (pitch * kForward), (yaw * pitch) * kForward);
}

TEST(MathRotation, EulerRotatesAboutZThenXThenY) {
  // Each row gives a different answer if its two turns are swapped. In the first, pitch sends +z
  // to -y and the yaw leaves it there; yaw first would send +z to +x, which the pitch leaves
  // alone. In the last, roll sends +x to +y and pitch sends that to +z; the other order would end
  // at +y.
  const std::vector<RotationCase> cases = {
      // Each pair of axes is ordered differently by the other possible conventions.
      {"x before y", euler(90, 90, 0), kForward, Vec3(0, -1, 0)},
      {"z before y", euler(0, 90, 90), kRight, kUp},
      {"z before x", euler(90, 0, 90), kRight, kForward},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectVecNear(rotate(c.q, c.input), c.expected);
  }
  // Three unequal, non-zero angles with mixed signs, so a swapped axis or a wrong sign does not
  // cancel out. The rightmost factor acts first, hence roll, then pitch, then yaw.
  const Vec3 angles{23, -140, 71};
  expectSameRotation(euler(angles), angleAxis(angles.y, kUp) * angleAxis(angles.x, kRight) *
                                        angleAxis(angles.z, kForward));
  expectSameRotation(euler(angles), euler(angles.x, angles.y, angles.z), 1e-6f);
}

// ---- Euler read-back -----------------------------------------------------------------------

struct EulerReadCase {
  // The angles given to euler(), and the triple that eulerAngles() should return for the result.
  Vec3 in;
  Vec3 expected;  // in [0, 360)
};

TEST(MathEulerAngles, ReadBackIsWrappedIntoZeroTo360) {
  const std::vector<EulerReadCase> cases = {
      {{-10, 0, 0}, {350, 0, 0}},
      {{0, -90, 0}, {0, 270, 0}},
      {{0, 0, -45}, {0, 0, 315}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-30, -60, -120}, {330, 300, 240}},
      {{45, 400, 0}, {45, 40, 0}},
      {{0, 0, 0}, {0, 0, 0}},
      {{89, 10, 20}, {89, 10, 20}},
      {{-89, 200, 300}, {271, 200, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler(" << c.in.x << "," << c.in.y << "," << c.in.z << ")");
    const Vec3 e = eulerAngles(euler(c.in));
    expectAnglesNear(e, c.expected);
    // The modular comparison above cannot tell 360 from 0, so the half-open range is checked on
    // the raw components.
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
  }
}

TEST(MathEulerAngles, TinyNegativeAngleDoesNotReadAs360) {
  // Floats near 360 are about 3e-5 apart, so -1e-5 + 360 rounds to exactly 360. Wrapping by adding
  // 360 alone would therefore leave the half-open range for these inputs.
  for (float tiny : {-1e-5f, -1e-6f, -1e-7f}) {
    const Vec3 e = eulerAngles(euler(tiny, tiny, tiny));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f) << tiny;
      EXPECT_LT(e[i], 360.0f) << tiny;
    }
  }
}

TEST(MathEulerAngles, PitchBeyond90IsReexpressed) {
  // A pitch of 100 has an equivalent with pitch 80: pitching by 80 sends +z to about (0, -0.98,
  // 0.17), and a yaw of 180 turns that into (0, -0.98, -0.17), where a pitch of 100 puts it. The
  // roll of 180 then sets up the right way.
  const Quat q = euler(100, 0, 0);
  const Vec3 e = eulerAngles(q);
  expectAnglesNear(e, Vec3(80, 180, 180));
  expectSameRotation(euler(e), q);
}

TEST(MathEulerAngles, PitchAtPlusMinus90KeepsTheRotation) {
  // At a pitch of +-90, yaw and roll turn about the same line, so many yaw and roll pairs describe
  // one rotation. Only the pitch and the rebuilt rotation are compared, not the separate yaw and
  // roll.
  for (const Vec3& in : {Vec3(90, 30, 0), Vec3(90, 30, 40), Vec3(-90, 10, -70), Vec3(270, 0, 15)}) {
    SCOPED_TRACE(testing::Message() << in.x << "," << in.y << "," << in.z);
    const Quat q = euler(in);
    const Vec3 e = eulerAngles(q);
    EXPECT_NEAR(deltaAngle(e.x, in.x), 0.0f, 0.05f);
    expectSameRotation(euler(e), q, 0.05f);
  }
}

TEST(MathEulerAngles, RoundTripsArbitraryRotations) {
  Random rng(7);
  for (int i = 0; i < 500; ++i) {
    const Quat q = normalize(Quat(rng.range(-1, 1), rng.range(-1, 1), rng.range(-1, 1),
                                  rng.range(-1, 1)));
    const Vec3 e = eulerAngles(q);
    for (int k = 0; k < 3; ++k) {
      // ASSERT stops at the first bad sample, so a systematic error does not print hundreds of
      // failures.
      ASSERT_GE(e[k], 0.0f);
      ASSERT_LT(e[k], 360.0f);
    }
    // Pitch is read back within +-90.
    EXPECT_TRUE(e.x <= 90.0f || e.x >= 270.0f) << e.x;
    expectSameRotation(euler(e), q, 0.05f);
  }
}

// ---- Quaternion interpolation --------------------------------------------------------------

Quat negated(Quat q) { return Quat(-q.w, -q.x, -q.y, -q.z); }

using QuatBlend = Quat (*)(Quat, Quat, float);
// lerp is overloaded for scalars, vectors and quaternions; the element type QuatBlend selects the
// quaternion overload whose address is taken.
const QuatBlend kClamped[] = {&lerp, &slerp};
const QuatBlend kAllBlends[] = {&lerp, &slerp, &lerpUnclamped, &slerpUnclamped};

TEST(MathQuatInterpolation, TIsClampedForLerpAndSlerp) {
  const Quat a = euler(0, 10, 0);
  const Quat b = euler(30, 80, 0);
  for (QuatBlend fn : kClamped) {
    expectSameRotation(fn(a, b, -0.5f), a, 1e-3f);
    expectSameRotation(fn(a, b, 0.0f), a, 1e-3f);
    expectSameRotation(fn(a, b, 1.0f), b, 1e-3f);
    expectSameRotation(fn(a, b, 3.0f), b, 1e-3f);
  }
}

TEST(MathQuatInterpolation, UnclampedVariantsExtrapolate) {
  const Quat a = identityQuat();
  const Quat b = euler(0, 60, 0);
  // Constant angular speed: half a step past b is another 30 degrees of yaw.
  expectSameRotation(slerpUnclamped(a, b, 1.5f), euler(0, 90, 0));
  expectSameRotation(slerpUnclamped(a, b, -0.5f), euler(0, -30, 0));
  // A straight blend does not extrapolate at constant speed: 2b - a, normalised, lies about 107.6
  // degrees from a here, not 120. So the test asks just that the result goes past b by more than a
  // degree, and the next line mirrors this on the other side of a.
  EXPECT_GT(angle(a, lerpUnclamped(a, b, 2.0f)), angle(a, b) + 1.0f);
  EXPECT_GT(angle(b, lerpUnclamped(a, b, -1.0f)), angle(a, b) + 1.0f);
  // Inside [0, 1] they agree with the clamped forms.
  expectSameRotation(lerpUnclamped(a, b, 0.3f), lerp(a, b, 0.3f), 1e-3f);
  expectSameRotation(slerpUnclamped(a, b, 0.3f), slerp(a, b, 0.3f), 1e-3f);
}

TEST(MathQuatInterpolation, BothTakeTheShorterArc) {
  const Quat a = identityQuat();
  const Quat b = euler(0, 90, 0);
  for (QuatBlend fn : kAllBlends) {
    // -b is the same rotation as b; the half-way point must still be a 45 degree yaw, not
    // the 135 degree turn the long way round.
    const Quat mid = fn(a, negated(b), 0.5f);
    // Two checks: the size of the turn shows that the short arc was taken, and the comparison
    // below shows that it goes in the right direction.
    EXPECT_NEAR(angle(a, mid), 45.0f, kAngleTolDeg);
    expectSameRotation(mid, euler(0, 45, 0));
  }
  // A 300 degree yaw is reached by turning -60, so a third of the way is -20.
  expectSameRotation(slerp(a, euler(0, 300, 0), 1.0f / 3.0f), euler(0, -20, 0));
}

TEST(MathQuatInterpolation, SlerpHasConstantAngularSpeedLerpDoesNot) {
  const Quat a = euler(0, 0, 0);
  // A wide arc makes the difference measurable. At t = 0.25 slerp stands at 40 degrees, while the
  // normalised straight blend reaches only about 34.5.
  const Quat b = euler(0, 160, 0);
  for (float t : {0.1f, 0.25f, 0.5f, 0.8f}) {
    SCOPED_TRACE(t);
    EXPECT_NEAR(angle(a, slerp(a, b, t)), 160.0f * t, kAngleTolDeg);
    expectSameRotation(slerp(a, b, t), euler(0, 160.0f * t, 0));
  }
  // The normalised blend lags behind the arc in the first quarter...
  EXPECT_GT(std::fabs(angle(a, lerp(a, b, 0.25f)) - 40.0f), 1.0f);
  // ...and meets it at the half-way point by symmetry.
  EXPECT_NEAR(angle(a, lerp(a, b, 0.5f)), 80.0f, kAngleTolDeg);
}

TEST(MathQuatInterpolation, ResultsAreUnitLength) {
  const Quat a = euler(10, 20, 30);
  const Quat b = euler(-50, 170, 5);
  for (QuatBlend fn : kAllBlends) {
    // Values outside [0, 1] matter most for the unclamped forms, whose straight blend moves away
    // from unit length and needs normalising.
    for (float t : {-1.0f, 0.0f, 0.37f, 1.0f, 2.0f}) {
      const Quat q = fn(a, b, t);
      EXPECT_NEAR(dot(q, q), 1.0f, 1e-5f);
    }
  }
  // Nearly equal inputs take the straight-blend path in slerp without dividing by ~0.
  const Quat c = euler(10, 20, 30.0001f);
  const Quat m = slerp(a, c, 0.5f);
  EXPECT_NEAR(dot(m, m), 1.0f, 1e-5f);
  expectSameRotation(m, a, 1e-3f);
}

TEST(MathQuat, InverseNormalizeAndAngle) {
  const Quat q = euler(30, 45, 60);
  expectSameRotation(q * inverse(q), identityQuat(), 1e-3f);
  expectVecNear(inverse(q) * (q * Vec3(1, 2, 3)), Vec3(1, 2, 3));
  // Inverse of a non-unit quaternion still undoes the rotation it stands for.
  // The inverse of a non-unit quaternion is the true inverse, not just the conjugate.
  const Quat scaled(q.w * 3, q.x * 3, q.y * 3, q.z * 3);
  // Using the conjugate alone would give w = 9 here, since scaled has length 3. A w of 1 together
  // with a squared length of 1 leaves no room for x, y and z, so the product is the identity.
  const Quat product = scaled * inverse(scaled);
  EXPECT_NEAR(product.w, 1.0f, 1e-5f);
  EXPECT_NEAR(dot(product, product), 1.0f, 1e-5f);

  const Quat n = normalize(scaled);
  EXPECT_NEAR(dot(n, n), 1.0f, 1e-6f);
  expectSameRotation(n, q, 1e-3f);
  // A zero quaternion has no direction and would divide by zero; both functions fall back to the
  // identity instead of returning NaN.
  expectSameRotation(normalize(Quat(0, 0, 0, 0)), identityQuat(), 1e-6f);
  expectSameRotation(inverse(Quat(0, 0, 0, 0)), identityQuat(), 1e-6f);

  EXPECT_NEAR(angle(identityQuat(), euler(0, 90, 0)), 90.0f, kAngleTolDeg);
  // A yaw of 270 is a turn of 90 the other way, so the angle between rotations does not exceed
  // 180.
  EXPECT_NEAR(angle(identityQuat(), euler(0, 270, 0)), 90.0f, kAngleTolDeg);
  EXPECT_NEAR(angle(identityQuat(), euler(0, 180, 0)), 180.0f, kAngleTolDeg);
  EXPECT_NEAR(angle(q, negated(q)), 0.0f, 1e-4f);
  // Small angles are not swallowed by rounding.
  EXPECT_NEAR(angle(identityQuat(), euler(0, 0.05f, 0)), 0.05f, 1e-3f);
}

// ---- Look rotation -------------------------------------------------------------------------

struct LookCase {
  const char* name;
  Vec3 forward;
  Vec3 up;
  Quat expected;
};

TEST(MathLookRotation, Cases) {
  // The up vector only settles the roll. For up (0, 1, 1) with forward +z, removing the part along
  // forward leaves +y, hence no roll. Positive pitch looks down, so (0, -1, 1) is +45 and looking
  // straight up is -90.
  const std::vector<LookCase> cases = {
      {"+z is identity", kForward, kUp, identityQuat()},
      {"length does not matter", Vec3(0, 0, 5), kUp, identityQuat()},
      {"+x is yaw 90", kRight, kUp, euler(0, 90, 0)},
      {"-z is yaw 180", -kForward, kUp, euler(0, 180, 0)},
      {"diagonal", Vec3(1, 0, 1), kUp, euler(0, 45, 0)},
      {"up is only a hint", kForward, Vec3(0, 1, 1), identityQuat()},
      {"up +x rolls -90", kForward, kRight, euler(0, 0, -90)},
      {"pitched down", Vec3(0, -1, 1), kUp, euler(45, 0, 0)},
      {"zero forward is identity", Vec3(0, 0, 0), kUp, identityQuat()},
      {"near-zero forward is identity", Vec3(1e-6f, 0, 0), kUp, identityQuat()},
      // Up collinear with forward, or zero: the from-to rotation from +z.
      {"forward +y with up +y", kUp, kUp, euler(-90, 0, 0)},
      {"forward -y with up +y", -kUp, kUp, euler(90, 0, 0)},
      {"forward +y with up -y", Vec3(0, 3, 0), -kUp, euler(-90, 0, 0)},
      {"zero up", kRight, Vec3(0, 0, 0), euler(0, 90, 0)},
      {"zero up, forward -z", -kForward, Vec3(0, 0, 0), euler(0, 180, 0)},
      {"zero up, diagonal", Vec3(0, 1, 1), Vec3(0, 0, 0), euler(-45, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Quat q = lookRotation(c.forward, c.up);
    expectSameRotation(q, c.expected);
    EXPECT_NEAR(dot(q, q), 1.0f, 1e-5f);
  }
}

TEST(MathLookRotation, ForwardAndUpLandWhereAsked) {
  Random rng(11);
  for (int i = 0; i < 200; ++i) {
    const Vec3 f = rng.onUnitSphere() * rng.range(0.1f, 10.0f);
    const Vec3 up = rng.onUnitSphere();
    // Near-parallel pairs are skipped: the part of up perpendicular to forward shrinks towards
    // zero there and its direction becomes dominated by rounding. At the 0.99 limit its length is
    // still about 0.14.
    if (std::fabs(dot(normalized(f), up)) > 0.99f) continue;
    const Quat q = lookRotation(f, up);
    expectVecNear(q * kForward, normalized(f), 1e-4f);
    // Up goes to the part of the hint perpendicular to forward.
    expectVecNear(q * kUp, normalized(projectOnPlane(up, f)), 1e-3f);
  }
}

// A walker's turn: nothing while it already faces where it looks (within the tolerance, level), the look
// rotation itself within the snap angle, else the slerp towards the look rotation (single precision).
TEST(MathTurnTowards, SkipsFacingSnapsCloseAndSlerpsTheRest) {
  // Both limits are in radians, so the rows multiply by kRad2Deg before calling euler(). Placing
  // rows at half and twice a limit keeps them off the boundary, where rounding would decide.
  const float tol = static_cast<float>(kFacingTolerance);
  const float snap = static_cast<float>(kSnapAngle);
  // The expected outcome: None is an empty optional, Snap returns the look rotation itself, Slerp
  // returns a step towards it.
  enum Turn { None, Snap, Slerp };
  struct Case {
    const char* name;
    Quat current;
    Vec3 forward;
    Turn turn;
  };
  const Vec3 diagonal = Vec3(3.0f, 0.0f, -4.0f);
  // Facing the right way is not enough for None: a roll of one degree, or hanging upside down,
  // still needs a turn to become level. A zero forward gives the identity as look rotation, so
  // that row slerps towards it. Looking straight up expects a Slerp even though the current
  // rotation already equals the look rotation.
  const std::vector<Case> cases = {
      {"facing +z", identityQuat(), Vec3(0, 0, 7), None},
      {"facing the diagonal", lookRotation(diagonal), diagonal, None},
      {"facing it, the quaternion negated", Quat(-lookRotation(diagonal).w, -lookRotation(diagonal).x,
                                                 -lookRotation(diagonal).y, -lookRotation(diagonal).z),
       diagonal, None},
      {"within half the tolerance", euler(0, 0.5f * tol * kRad2Deg, 0), kForward, None},
      {"twice the tolerance off", euler(0, 2.0f * tol * kRad2Deg, 0), kForward, Snap},
      {"pitched twice the tolerance", euler(2.0f * tol * kRad2Deg, 0, 0), kForward, Snap},
      {"half the snap angle off the diagonal", lookRotation(diagonal) * euler(0, 0.5f * snap * kRad2Deg, 0), diagonal,
       Snap},
      {"twice the snap angle off", euler(0, 2.0f * snap * kRad2Deg, 0), kForward, Slerp},
      {"facing it but rolled", euler(0, 0, 1.0f), kForward, Slerp},
      {"facing it upside down", euler(0, 0, 180.0f), kForward, Slerp},
      {"facing away", identityQuat(), -kForward, Slerp},
      {"a quarter turn", identityQuat(), kRight, Slerp},
      {"a turn of 170 degrees", identityQuat(), Vec3(0.17f, 0, -1), Slerp},
      {"looking up a slope it faces", lookRotation(Vec3(0, 1, 2)), Vec3(0, 1, 2), None},
      {"a quarter turn up a slope", identityQuat(), Vec3(2, 1, 0), Slerp},
      {"looking straight up", lookRotation(kUp), kUp, Slerp},
      {"a zero forward", euler(0, 30, 0), Vec3(0, 0, 0), Slerp},
      {"facing it, the quaternion not of unit length", Quat(2, 0, 0, 0), kForward, None},
      {"a zero quaternion", Quat(0, 0, 0, 0), kForward, Slerp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Quat> turned = turnTowards(c.current, c.forward, 0.05f);
    // Must be an ASSERT, because the Snap and Slerp branches dereference the optional.
    ASSERT_EQ(turned.has_value(), c.turn != None);
    const Quat look = lookRotation(c.forward);
    if (c.turn == None) {
      EXPECT_LE(angle(c.current, look), 2.0f * tol * kRad2Deg);
    } else if (c.turn == Snap) {
      // The tolerance is tight on purpose: a slerp step would stop short of the look rotation,
      // whereas a snap has to land on it.
      expectSameQuat(*turned, look, 1e-6f);
    } else {
      expectSameQuat(*turned, slerp(c.current, look, 0.05f), 1e-5f);
      EXPECT_NEAR(std::sqrt(dot(*turned, *turned)), 1.0f, 1e-6f);
    }
  }
}

// Turning every frame by a fraction of the rest ends: within some hundreds of frames the walker faces its
// way and stops turning.
TEST(MathTurnTowards, TurningEveryFrameSettles) {
  for (const Vec3& way : {kRight, -kForward, Vec3(-1, 0, 0.01f), Vec3(2, 0.5f, -1)}) {
    Quat q = identityQuat();
    int frames = 0;
    // The loop ends when turnTowards returns an empty optional. Slerping by 0.05 leaves 95% of the
    // angle per frame, so a half turn is down to about 1.1 degrees after 100 frames and would
    // approach zero without reaching it; the snap is what finishes the turn.
    while (const std::optional<Quat> turned = turnTowards(q, way, 3.0f / 60.0f)) {
      q = *turned;
      // Turns a walker that never settles into a failure instead of a hang.
      ASSERT_LT(++frames, 2000);
    }
    EXPECT_GT(frames, 0);
    expectVecNear(q * kForward, normalized(way), 1e-3f);
  }
}

TEST(MathFromToRotation, TurnsFromOntoTo) {
  // Opposite vectors are the hard rows: their cross product is zero, so it yields no axis and one
  // has to be chosen.
  const std::vector<std::pair<Vec3, Vec3>> pairs = {
      {kForward, kRight}, {kForward, -kForward}, {kUp, -kUp},      {kRight, -kRight},
      {Vec3(1, 2, 3), Vec3(-3, 0.5f, 2)},       {kForward, kForward}};
  for (const auto& [from, to] : pairs) {
    const Quat q = fromToRotation(from, to);
    expectVecNear(q * normalized(from), normalized(to));
    // The turn must also be the smallest one, without extra twist about the target. The clamp
    // guards acos, which returns NaN if rounding pushes the dot product slightly above 1.
    EXPECT_NEAR(angle(identityQuat(), q),
                std::acos(clamp(dot(normalized(from), normalized(to)), -1.0f, 1.0f)) * kRad2Deg,
                0.01f);
  }
  // For this opposite pair the choice of axis is fixed: the half turn goes about y, so up stays
  // up. A half turn about x would also map +z to -z but would leave up pointing down.
  expectSameRotation(fromToRotation(kForward, -kForward), euler(0, 180, 0));
  expectSameRotation(fromToRotation(Vec3(0), kRight), identityQuat(), 1e-6f);
}

// ---- Move towards --------------------------------------------------------------------------

struct ScalarMoveCase {
  float c, t, d, expected;
};

TEST(MathMoveTowards, Scalar) {
  const std::vector<ScalarMoveCase> cases = {
      {0, 10, 3, 3},     {10, 0, 3, 7},     {0, 10, 10, 10}, {0, 10, 20, 10}, {5, 5, 2, 5},
      {5, 5, 0, 5},      {0, 10, 0, 0},     {-4, -9, 2, -6},
      // Negative d moves away without limit.
      {0, 10, -3, -3},   {0, -10, -3, 3},   {0, 1, -5, -5},
      // sign(0) = +1: with nothing to move towards, a negative d goes down.
      {5, 5, -2, 3},
  };
  for (const auto& c : cases) {
    // EXPECT_FLOAT_EQ accepts a difference of up to four units in the last place, so these rows
    // are close to exact.
    EXPECT_FLOAT_EQ(moveTowards(c.c, c.t, c.d), c.expected)
        << "moveTowards(" << c.c << ", " << c.t << ", " << c.d << ")";
  }
}

struct VecMoveCase {
  Vec3 c, t;
  float d;
  Vec3 expected;
};

TEST(MathMoveTowards, Vector) {
  const Vec3 o(0, 0, 0);
  // Steps follow the straight line at the given length: (3, 4, 0) is 5 away, so a step of 2.5
  // gives (1.5, 2, 0), and steps of 5 or 50 both stop at the target.
  const std::vector<VecMoveCase> cases = {
      {o, Vec3(10, 0, 0), 3, Vec3(3, 0, 0)},
      {o, Vec3(3, 4, 0), 2.5f, Vec3(1.5f, 2, 0)},
      {o, Vec3(3, 4, 0), 5, Vec3(3, 4, 0)},
      {o, Vec3(3, 4, 0), 50, Vec3(3, 4, 0)},
      {Vec3(1, 1, 1), Vec3(1, 1, 1), 2, Vec3(1, 1, 1)},
      // Negative d moves away without limit, except that nowhere to go stays put.
      {o, Vec3(10, 0, 0), -3, Vec3(-3, 0, 0)},
      {o, Vec3(0, 0, 1), -30, Vec3(0, 0, -30)},
      {Vec3(1, 1, 1), Vec3(1, 1, 1), -2, Vec3(1, 1, 1)},
      {o, Vec3(3, 4, 0), 0, o},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "d = " << c.d);
    expectVecNear(moveTowards(c.c, c.t, c.d), c.expected);
    const Vec2 c2(c.c.x, c.c.y), t2(c.t.x, c.t.y);
    // The 2D overload reuses a row only when it has no movement in z. The row towards (0, 0, 1)
    // would otherwise become a move between two equal points.
    if (c.c.z == c.t.z) expectVecNear(moveTowards(c2, t2, c.d), Vec2(c.expected.x, c.expected.y));
  }
  // Arrival is exact, not merely close.
  const Vec3 target(0.1f, 0.2f, 0.3f);
  // The remaining distance is about 0.05, less than the step of 0.1, so the target itself must
  // come back. Code that waits for arrival with == depends on this.
  EXPECT_EQ(moveTowards(Vec3(0.1f, 0.2f, 0.25f), target, 0.1f), target);
}

// ---- Scalar helpers ------------------------------------------------------------------------

TEST(MathScalar, LerpClampsInverseLerpAndClamp) {
  EXPECT_FLOAT_EQ(lerp(2, 6, 0.25f), 3);
  EXPECT_FLOAT_EQ(lerp(2, 6, -1), 2);
  EXPECT_FLOAT_EQ(lerp(2, 6, 2), 6);
  EXPECT_FLOAT_EQ(lerpUnclamped(2, 6, 2), 10);
  EXPECT_FLOAT_EQ(lerpUnclamped(2, 6, -1), -2);
  expectVecNear(lerp(Vec2(0, 0), Vec2(4, 8), 1.5f), Vec2(4, 8));
  expectVecNear(lerp(Vec3(0, 0, 0), Vec3(4, 8, 2), 0.5f), Vec3(2, 4, 1));
  expectVecNear(lerp(Vec3(0, 0, 0), Vec3(4, 8, 2), -0.5f), Vec3(0, 0, 0));
  expectVecNear(lerpUnclamped(Vec3(0, 0, 0), Vec3(4, 8, 2), -0.5f), Vec3(-2, -4, -1));
  const Vec4 c = lerp(Vec4(0, 0, 0, 1), Vec4(1, 1, 1, 0), 7.0f);
  EXPECT_EQ(c, Vec4(1, 1, 1, 0));

  EXPECT_FLOAT_EQ(inverseLerp(2, 6, 3), 0.25f);
  // A reversed range works the same way: (3 - 6) / (2 - 6) = 0.75. When both ends are equal, as in
  // the last of these cases, the result is 0 rather than 0/0.
  EXPECT_FLOAT_EQ(inverseLerp(6, 2, 3), 0.75f);
  EXPECT_FLOAT_EQ(inverseLerp(2, 6, 10), 1);
  EXPECT_FLOAT_EQ(inverseLerp(2, 6, -10), 0);
  EXPECT_FLOAT_EQ(inverseLerp(4, 4, 4), 0);

  EXPECT_FLOAT_EQ(clamp(5.0f, 0.0f, 1.0f), 1);
  EXPECT_FLOAT_EQ(clamp(-5.0f, 0.0f, 1.0f), 0);
  EXPECT_FLOAT_EQ(clamp(0.5f, 0.0f, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(clamp01(1.5f), 1);
  EXPECT_EQ(clamp(7, 0, 5), 5);
  EXPECT_EQ(clamp(-7, 0, 5), 0);
  EXPECT_EQ(clamp(3, 0, 5), 3);
}

struct AngleCase {
  float a, b, expected;
};

TEST(MathScalar, RepeatAndDeltaAngle) {
  // Results lie in [0, length): -10 wraps up to 350, and 7.5 is exactly three lengths of 2.5, so
  // it gives 0. A zero or negative length gives 0 too.
  const std::vector<AngleCase> repeats = {
      {370, 360, 10}, {-10, 360, 350}, {5, 2.5f, 0}, {7.5f, 2.5f, 0}, {1, 0, 0}, {1, -3, 0},
      {0, 360, 0},    {-720, 360, 0},
  };
  for (const auto& c : repeats) {
    EXPECT_FLOAT_EQ(repeat(c.a, c.b), c.expected) << "repeat(" << c.a << ", " << c.b << ")";
  }
  // Shortest signed way from a to b, in (-180, 180].
  const std::vector<AngleCase> deltas = {
      {10, 350, -20}, {350, 10, 20}, {0, 180, 180},  {0, -180, 180}, {0, 540, 180},
      {0, 190, -170}, {720, 0, 0},   {-90, 90, 180}, {45, 30, -15},
  };
  // From 10 to 350 the raw difference of 340 becomes -20. Exactly half a turn reads as +180 from
  // either side, so 0 to -180 gives 180.
  for (const auto& c : deltas) {
    EXPECT_FLOAT_EQ(deltaAngle(c.a, c.b), c.expected) << "deltaAngle(" << c.a << ", " << c.b << ")";
  }
}

TEST(MathScalar, MoveTowardsAngleGoesTheShortWayAndLandsOnTarget) {
  // From 350 to 10 the short way leads up through 360, so a step of 5 gives 355; the reverse leads
  // down to 5. A step of 30 exceeds the 20 degrees left and yields the target value 10, not 370.
  EXPECT_FLOAT_EQ(moveTowardsAngle(350, 10, 5), 355);
  EXPECT_FLOAT_EQ(moveTowardsAngle(10, 350, 5), 5);
  EXPECT_FLOAT_EQ(moveTowardsAngle(350, 10, 30), 10);
  EXPECT_FLOAT_EQ(moveTowardsAngle(0, 90, 10), 10);
  EXPECT_FLOAT_EQ(moveTowardsAngle(0, 90, 200), 90);
}

// ---- Vector helpers ------------------------------------------------------------------------

TEST(MathVector, LengthsAndNormalisation) {
  EXPECT_FLOAT_EQ(magnitude(Vec3(3, 4, 12)), 13);
  EXPECT_FLOAT_EQ(sqrMagnitude(Vec3(3, 4, 12)), 169);
  EXPECT_FLOAT_EQ(magnitude(Vec2(3, 4)), 5);
  EXPECT_FLOAT_EQ(sqrMagnitude(Vec2(3, 4)), 25);
  EXPECT_FLOAT_EQ(distance(Vec3(1, 1, 1), Vec3(4, 5, 1)), 5);
  EXPECT_FLOAT_EQ(distance(Vec2(1, 1), Vec2(4, 5)), 5);
  EXPECT_FLOAT_EQ(dot(Vec3(1, 2, 3), Vec3(4, -5, 6)), 12);
  EXPECT_FLOAT_EQ(dot(Vec2(1, 2), Vec2(4, -5)), -6);

  expectVecNear(normalized(Vec3(3, 4, 0)), Vec3(0.6f, 0.8f, 0));
  expectVecNear(normalized(Vec2(0, -7)), Vec2(0, -1));
  // Just above the cutoff, a tiny vector still has to come back with full unit length.
  expectVecNear(normalized(Vec3(2e-5f, 0, 0)), kRight);
  // At or below 1e-5 the direction is meaningless: zero comes back.
  EXPECT_EQ(normalized(Vec3(0, 0, 0)), Vec3(0, 0, 0));
  EXPECT_EQ(normalized(Vec3(0.9e-5f, 0, 0)), Vec3(0, 0, 0));
  EXPECT_EQ(normalized(Vec3(5e-6f, 5e-6f, 5e-6f)), Vec3(0, 0, 0));
  EXPECT_EQ(normalized(Vec2(0.9e-5f, 0)), Vec2(0, 0));

  expectVecNear(projectOnPlane(Vec3(1, 2, 3), kUp), Vec3(1, 0, 3));
  // The normal need not have unit length: 2 * 4 / 16 = 0.5 times (0, 4, 0) removes exactly the
  // height of 2. A zero normal defines no plane and leaves the vector unchanged.
  expectVecNear(projectOnPlane(Vec3(1, 2, 3), Vec3(0, 4, 0)), Vec3(1, 0, 3));
  expectVecNear(projectOnPlane(Vec3(1, 2, 3), Vec3(0, 0, 0)), Vec3(1, 2, 3));
}

struct YawCase {
  Vec3 dir;
  float expected;
};

TEST(MathVector, YawOfDirection) {
  // Yaw is measured from +z towards +x. The row with x = -0.0 matters because atan2(-0.0, -1) is
  // -180 degrees, which has to be reported as 180.
  const std::vector<YawCase> cases = {
      {kForward, 0},   {kRight, 90},   {-kRight, -90},  {Vec3(0, 0, -1), 180},
      {Vec3(-0.0f, 0, -1), 180},  // still inside (-180, 180]
      {Vec3(1, 0, 1), 45},
      // atan2(z, x) would give 60 here.
      {Vec3(1, 0, std::sqrt(3.0f)), 30},
      {Vec3(2, 7, 2), 45},  // height does not matter
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(yawOf(c.dir), c.expected, 1e-4f);
    // euler(0, yaw, 0) faces the horizontal part of the direction.
    expectVecNear(euler(0, yawOf(c.dir), 0) * kForward,
                  normalized(Vec3(c.dir.x, 0, c.dir.z)));
  }
  EXPECT_FLOAT_EQ(yawOf(Vec3(0, 0, 0)), 0);
}

// ---- Clamped 32-bit counters ---------------------------------------------------------------

TEST(MathClampedInt, SaturatesAtTheInt32Limits) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  EXPECT_EQ(clampToInt(std::numeric_limits<std::int64_t>::max()), kMax);
  EXPECT_EQ(clampToInt(std::numeric_limits<std::int64_t>::min()), kMin);
  // The braces widen kMax before the addition; adding 1 to it as an int would overflow, which is
  // undefined behaviour.
  EXPECT_EQ(clampToInt(std::int64_t{kMax} + 1), kMax);
  EXPECT_EQ(clampToInt(std::int64_t{kMin} - 1), kMin);
  EXPECT_EQ(clampToInt(-42), -42);

  struct Case {
    int a, b, sum, product;
  };
  // The sums and products are clamped from their true values: kMin * -1 is 2147483648, one too
  // many, so it gives kMax. 46341 squared is 2147488281, just above 2147483647, while 46340
  // squared still fits and must come back unchanged.
  const std::vector<Case> cases = {
      {kMax, 1, kMax, kMax},
      {kMax, kMax, kMax, kMax},
      {kMin, -1, kMin, kMax},
      {kMin, kMin, kMin, kMax},
      {kMin, 1, kMin + 1, kMin},
      {kMax, kMin, -1, kMin},
      {kMax, -1, kMax - 1, -kMax},
      {46341, 46341, 92682, kMax},  // 46341^2 just exceeds the range
      {46340, 46340, 92680, 2147395600},
      {-46341, 46341, 0, kMin},
      {0, kMin, kMin, 0},
      {1000, -7, 993, -7000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(addClamped(c.a, c.b), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(mulClamped(c.a, c.b), c.product) << c.a << " * " << c.b;
  }
}

}  // namespace
}  // namespace engine::math
