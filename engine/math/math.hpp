#pragma once
// Maths helpers of the engine layer.
//
// Conventions (the game logic depends on them):
// - Left-handed, y-up: +x right, +y up, +z forward. An object's forward is rotation * (0, 0, 1).
// - Quaternion and matrix formulas are the textbook ones. Positive angles: yaw +90 about y maps
//   +z to +x, pitch +90 about x maps +z to -y (nose down), roll +90 about z maps +x to +y.
// - `a * b` applies b first; `q * v` rotates v.
// - Every angle in this interface is in degrees.
#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/core/types.hpp"

namespace engine::math {

inline constexpr float kRad2Deg = 57.29578f;
inline constexpr float kDeg2Rad = 0.0174532924f;
inline constexpr float kEpsilon = 1e-5f;

// ---- Scalars -------------------------------------------------------------------------------

// v limited to [lo, hi]; tested as "below lo, else above hi", so lo wins when lo > hi.
inline float clamp(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
int clamp(int v, int lo, int hi);
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

// a + (b - a) * t with t clamped to [0, 1].
float lerp(float a, float b, float t);
float lerpUnclamped(float a, float b, float t);
// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
float inverseLerp(float a, float b, float v);

// t wrapped into [0, len]; 0 when len <= 0.
float repeat(float t, float len);
// Shortest signed difference b - a between two angles, in (-180, 180].
float deltaAngle(float a, float b);

// Moves c towards t by at most d: |t - c| <= d gives t, otherwise c + sign(t - c) * d with
// sign(0) = +1. A negative d moves away from t without limit.
float moveTowards(float c, float t, float d);
// moveTowards for angles: takes the shorter way round and lands exactly on t.
float moveTowardsAngle(float c, float t, float d);

// ---- Vectors -------------------------------------------------------------------------------

float dot(Vec2 a, Vec2 b);
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Standard cross product; in the left-handed frame cross(+x, +y) = +z.
Vec3 cross(Vec3 a, Vec3 b);
float magnitude(Vec2 v);
float sqrMagnitude(Vec2 v);
inline float sqrMagnitude(Vec3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float magnitude(Vec3 v) { return std::sqrt(sqrMagnitude(v)); }
float distance(Vec2 a, Vec2 b);
inline float distance(Vec3 a, Vec3 b) { return magnitude(b - a); }
// Unit vector along v; the zero vector when |v| <= kEpsilon.
Vec2 normalized(Vec2 v);
Vec3 normalized(Vec3 v);
// v with its component along the plane normal removed; v unchanged for a (near) zero normal.
Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal);

// Component-wise lerp with t clamped to [0, 1].
Vec2 lerp(Vec2 a, Vec2 b, float t);
Vec3 lerp(Vec3 a, Vec3 b, float t);
Vec4 lerp(Vec4 a, Vec4 b, float t);
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t);

// Δ = t - c: returns t when |Δ| = 0 or (d >= 0 and |Δ| <= d), else c + Δ / |Δ| * d.
// A negative d moves away from t without limit.
Vec2 moveTowards(Vec2 c, Vec2 t, float d);
inline Vec3 moveTowards(Vec3 c, Vec3 t, float d) {
  const Vec3 delta = t - c;
  const float dist = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
  if (dist == 0.0f || (d >= 0.0f && dist <= d)) return t;
  return c + delta / dist * d;
}

// Heading of a direction about +y: atan2(dir.x, dir.z) in degrees (0 = +z, +90 = +x), so
// euler(0, yawOf(d), 0) faces d. 0 for a vertical or zero direction.
float yawOf(Vec3 dir);

// ---- Rotations -----------------------------------------------------------------------------

// Rotation about z, then x, then y (world axes): q = Qy * Qx * Qz.
Quat euler(float xDeg, float yDeg, float zDeg);
Quat euler(Vec3 deg);
// Euler angles of q (any length but zero), each in [0, 360). Pitch comes back in [-90, 90]
// (wrapped), so a pitch beyond +-90 is re-expressed with yaw and roll turned by 180. At
// pitch +-90 the roll is reported as 0 and all the turn goes into yaw.
Vec3 eulerAngles(Quat q);

// Rotation by deg about axis (any length); identity for a (near) zero axis.
Quat angleAxis(float deg, Vec3 axis);
// The shortest rotation taking direction `from` to direction `to`. When they are opposite the
// turn is 180 about an axis perpendicular to `from` (about +y when from is +-z). Identity when
// either is (near) zero.
Quat fromToRotation(Vec3 from, Vec3 to);
// q * v.
Vec3 rotate(Quat q, Vec3 v);

float dot(Quat a, Quat b);
// Unit quaternion along q; identity when q is (near) zero.
Quat normalize(Quat q);
// The opposite rotation; identity for a zero quaternion.
Quat inverse(Quat q);
// The angle in degrees of the rotation taking a to b, in [0, 180].
float angle(Quat a, Quat b);

// Component blend with t clamped to [0, 1], along the shorter arc (b negated when
// dot(a, b) < 0), normalised. Angular speed is not constant.
Quat lerp(Quat a, Quat b, float t);
Quat lerpUnclamped(Quat a, Quat b, float t);
// Spherical interpolation along the shorter arc at constant angular speed, t clamped to [0, 1].
Quat slerp(Quat a, Quat b, float t);
// As slerp, but t outside [0, 1] keeps turning past a or b at the same speed.
Quat slerpUnclamped(Quat a, Quat b, float t);

// The rotation whose forward (+z) is `forward` and whose up lies in the plane of forward and
// `up`: z = norm(forward), x = norm(cross(up, z)), y = cross(z, x). A zero forward gives
// identity; an up that is zero or collinear with forward gives fromToRotation(+z, forward).
Quat lookRotation(Vec3 forward, Vec3 up = kUp);

// A walker's turn towards looking along `forward` (up (0, 1, 0)) by the fraction t of the way: none when
// `current` already looks along forward within kFacingTolerance radians with its right axis level, so
// that there is nothing to turn; the look rotation itself when it is within kSnapAngle of it; else the
// single-precision slerp by t towards the look rotation. Turning by a fraction of the rest every frame
// comes ever closer and never arrives; the last 0.6 degrees are far below anything a viewer could tell
// (by then the turn is some hundredths of a degree a frame), and a walker on a straight stretch costs
// nothing more.
std::optional<Quat> turnTowards(Quat current, Vec3 forward, float t);
inline constexpr double kFacingTolerance = 1e-4;
inline constexpr double kSnapAngle = 0.01;

// ---- Overflow-safe 32-bit counters ---------------------------------------------------------

int clampToInt(std::int64_t v);
// a + b and a * b computed in 64 bits and clamped to the int range.
int addClamped(int a, int b);
int mulClamped(int a, int b);

}  // namespace engine::math
