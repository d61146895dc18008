#include "engine/math/math.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace engine::math {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPi;

// Below this length a direction or quaternion is treated as zero.
constexpr float kTinyLength = kEpsilon;

// Wraps an angle in degrees into [0, 360) and keeps it there after narrowing to float
// (359.99999999 would otherwise round up to 360).
float wrapDegrees(double deg) {
  double w = std::fmod(deg, 360.0);
  if (w < 0.0) w += 360.0;
  const float f = static_cast<float>(w);
  return f >= 360.0f ? 0.0f : f;
}

}  // namespace

// ---- Scalars -------------------------------------------------------------------------------

int clamp(int v, int lo, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

float lerp(float a, float b, float t) { return lerpUnclamped(a, b, clamp01(t)); }

float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float inverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return clamp01((v - a) / (b - a));
}

float repeat(float t, float len) {
  if (!(len > 0.0f)) return 0.0f;
  return clamp(t - std::floor(t / len) * len, 0.0f, len);
}

float deltaAngle(float a, float b) {
  float d = repeat(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float moveTowards(float c, float t, float d) {
  const float diff = t - c;
  if (std::fabs(diff) <= d) return t;
  return c + (diff >= 0.0f ? d : -d);
}

float moveTowardsAngle(float c, float t, float d) {
  const float delta = deltaAngle(c, t);
  // Close enough: land exactly on the requested angle rather than on its wrapped twin.
  if (-d < delta && delta < d) return t;
  return moveTowards(c, c + delta, d);
}

// ---- Vectors -------------------------------------------------------------------------------

float dot(Vec2 a, Vec2 b) { return glm::dot(a, b); }
Vec3 cross(Vec3 a, Vec3 b) { return glm::cross(a, b); }
float magnitude(Vec2 v) { return std::sqrt(sqrMagnitude(v)); }
float sqrMagnitude(Vec2 v) { return v.x * v.x + v.y * v.y; }
float distance(Vec2 a, Vec2 b) { return magnitude(b - a); }

Vec2 normalized(Vec2 v) {
  const float len = magnitude(v);
  return len > kTinyLength ? v / len : Vec2(0.0f);
}

Vec3 normalized(Vec3 v) {
  const float len = magnitude(v);
  return len > kTinyLength ? v / len : Vec3(0.0f);
}

Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal) {
  const float sqr = sqrMagnitude(planeNormal);
  if (sqr <= kTinyLength * kTinyLength) return v;
  return v - planeNormal * (dot(v, planeNormal) / sqr);
}

Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
Vec4 lerp(Vec4 a, Vec4 b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

namespace {

template <typename V>
V moveTowardsVec(V c, V t, float d) {
  const V delta = t - c;
  const float dist = std::sqrt(glm::dot(delta, delta));
  if (dist == 0.0f || (d >= 0.0f && dist <= d)) return t;
  return c + delta / dist * d;
}

}  // namespace

Vec2 moveTowards(Vec2 c, Vec2 t, float d) { return moveTowardsVec(c, t, d); }

float yawOf(Vec3 dir) {
  // atan2(-0, negative) is -180; fold it to +180 so the result stays in (-180, 180].
  const float x = dir.x == 0.0f ? 0.0f : dir.x;
  return std::atan2(x, dir.z) * kRad2Deg;
}

// ---- Rotations -----------------------------------------------------------------------------

Quat angleAxis(float deg, Vec3 axis) {
  const Vec3 n = normalized(axis);
  if (n == Vec3(0.0f)) return identityQuat();
  const float half = deg * kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return Quat(std::cos(half), n.x * s, n.y * s, n.z * s);
}

Quat euler(float xDeg, float yDeg, float zDeg) {
  return angleAxis(yDeg, kUp) * angleAxis(xDeg, kRight) * angleAxis(zDeg, kForward);
}

Quat euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }

Vec3 eulerAngles(Quat q) {
  // Work in double on the rotation matrix R = Ry * Rx * Rz of the unit quaternion:
  //   R[1][2] = -sin x,  R[0][2] = sin y cos x,  R[2][2] = cos y cos x,
  //   R[1][0] = cos x sin z,  R[1][1] = cos x cos z.
  const double len = std::sqrt(double(q.w) * q.w + double(q.x) * q.x + double(q.y) * q.y +
                               double(q.z) * q.z);
  if (!(len > 0.0)) return Vec3(0.0f);
  const double w = q.w / len, x = q.x / len, y = q.y / len, z = q.z / len;

  const double m12 = 2.0 * (y * z - w * x);
  const double sinX = std::clamp(-m12, -1.0, 1.0);
  double ex, ey, ez;
  if (std::fabs(sinX) < 0.9999995) {
    const double m02 = 2.0 * (x * z + w * y);
    const double m22 = 1.0 - 2.0 * (x * x + y * y);
    const double m10 = 2.0 * (x * y + w * z);
    const double m11 = 1.0 - 2.0 * (x * x + z * z);
    ex = std::asin(sinX);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Pitch at +-90: yaw and roll turn about the same axis. Report roll 0; then
    // R[0][0] = cos y and R[2][0] = -sin y.
    const double m00 = 1.0 - 2.0 * (y * y + z * z);
    const double m20 = 2.0 * (x * z - w * y);
    ex = sinX > 0.0 ? kPi / 2.0 : -kPi / 2.0;
    ey = std::atan2(-m20, m00);
    ez = 0.0;
  }
  return Vec3(wrapDegrees(ex * kDegPerRad), wrapDegrees(ey * kDegPerRad),
              wrapDegrees(ez * kDegPerRad));
}

Quat fromToRotation(Vec3 from, Vec3 to) {
  const Vec3 f = normalized(from);
  const Vec3 t = normalized(to);
  if (f == Vec3(0.0f) || t == Vec3(0.0f)) return identityQuat();
  const float d = dot(f, t);
  if (d < -1.0f + 1e-6f) {
    // Opposite directions: any perpendicular axis works. Prefer the one nearest +y so that
    // turning +z round to -z is a plain 180 yaw.
    Vec3 axis = normalized(projectOnPlane(kUp, f));
    if (axis == Vec3(0.0f)) axis = normalized(projectOnPlane(kRight, f));
    return Quat(0.0f, axis.x, axis.y, axis.z);
  }
  // Half-way quaternion: (1 + cos, sin * axis) normalised is the rotation by the angle between.
  return normalize(Quat(1.0f + d, cross(f, t)));
}

Vec3 rotate(Quat q, Vec3 v) { return q * v; }

float dot(Quat a, Quat b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

Quat normalize(Quat q) {
  const float len = std::sqrt(dot(q, q));
  if (!(len > kTinyLength)) return identityQuat();
  return Quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

Quat inverse(Quat q) {
  const float sqr = dot(q, q);
  if (!(sqr > 0.0f)) return identityQuat();
  return Quat(q.w / sqr, -q.x / sqr, -q.y / sqr, -q.z / sqr);
}

float angle(Quat a, Quat b) {
  // 4 * atan2(|a - b|, |a + b|) is the rotation angle between unit quaternions and, unlike
  // 2 * acos(dot), stays accurate for tiny angles. Choosing the sign of b that makes the
  // difference shorter gives the result in [0, 180].
  const Quat na = normalize(a);
  Quat nb = normalize(b);
  if (dot(na, nb) < 0.0f) nb = Quat(-nb.w, -nb.x, -nb.y, -nb.z);
  const double dw = double(na.w) - nb.w, dx = double(na.x) - nb.x, dy = double(na.y) - nb.y,
               dz = double(na.z) - nb.z;
  const double sw = double(na.w) + nb.w, sx = double(na.x) + nb.x, sy = double(na.y) + nb.y,
               sz = double(na.z) + nb.z;
  const double diff = std::sqrt(dw * dw + dx * dx + dy * dy + dz * dz);
  const double sum = std::sqrt(sw * sw + sx * sx + sy * sy + sz * sz);
  return static_cast<float>(4.0 * std::atan2(diff, sum) * kDegPerRad);
}

Quat lerp(Quat a, Quat b, float t) { return lerpUnclamped(a, b, clamp01(t)); }

Quat lerpUnclamped(Quat a, Quat b, float t) {
  if (dot(a, b) < 0.0f) b = Quat(-b.w, -b.x, -b.y, -b.z);
  const float s = 1.0f - t;
  return normalize(Quat(a.w * s + b.w * t, a.x * s + b.x * t, a.y * s + b.y * t,
                        a.z * s + b.z * t));
}

Quat slerp(Quat a, Quat b, float t) { return slerpUnclamped(a, b, clamp01(t)); }

Quat slerpUnclamped(Quat a, Quat b, float t) {
  const Quat na = normalize(a);
  Quat nb = normalize(b);
  double cosTheta = dot(na, nb);
  if (cosTheta < 0.0) {
    nb = Quat(-nb.w, -nb.x, -nb.y, -nb.z);
    cosTheta = -cosTheta;
  }
  double wa, wb;
  if (cosTheta > 0.99999) {
    // Nearly the same rotation: sin(theta) is too small to divide by, and the straight blend
    // is indistinguishable from the arc.
    wa = 1.0 - t;
    wb = t;
  } else {
    const double theta = std::acos(std::min(cosTheta, 1.0));
    const double sinTheta = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / sinTheta;
    wb = std::sin(t * theta) / sinTheta;
  }
  return normalize(Quat(static_cast<float>(wa * na.w + wb * nb.w),
                        static_cast<float>(wa * na.x + wb * nb.x),
                        static_cast<float>(wa * na.y + wb * nb.y),
                        static_cast<float>(wa * na.z + wb * nb.z)));
}

Quat lookRotation(Vec3 forward, Vec3 up) {
  const Vec3 z = normalized(forward);
  if (z == Vec3(0.0f)) return identityQuat();
  // The usual up, (0, 1, 0), is its own normalisation (a length of exactly 1).
  const bool unitUp = std::memcmp(&up, &kUp, sizeof(Vec3)) == 0;
  const Vec3 x = normalized(cross(unitUp ? up : normalized(up), z));
  if (x == Vec3(0.0f)) return fromToRotation(kForward, z);
  const Vec3 y = cross(z, x);
  // Columns of the rotation matrix are the images of +x, +y and +z.
  return normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

namespace {
// The look rotation of a level direction (y exactly 0, x or z not): a turn about +y alone, from the
// half-angle formulas, with no matrix to build and convert.
Quat levelLookRotation(float dx, float dz) {
  const float len = std::sqrt(dx * dx + dz * dz);
  const float c = dz / len, s = dx / len;  // the cosine and sine of the yaw
  if (c > -0.5f) {
    const float w = std::sqrt((1.0f + c) * 0.5f);
    return Quat(w, 0.0f, s / (2.0f * w), 0.0f);
  }
  const float half = std::sqrt((1.0f - c) * 0.5f);
  const float y = s < 0.0f ? -half : half;  // straight back (s = -0 too) turns as the matrix form does
  return Quat(s / (2.0f * y), 0.0f, y, 0.0f);
}

// A slerp in single precision for the walkers' turns: along the shorter arc, at constant angular speed,
// t clamped to [0, 1]. Below a few degrees the straight blend normalised is the arc to far below a
// thousandth of a degree.
Quat turnSlerp(Quat a, Quat b, float t) {
  t = clamp01(t);
  a = normalize(a);
  float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
  if (d < 0.0f) {
    b = Quat(-b.w, -b.x, -b.y, -b.z);
    d = -d;
  }
  float wa = 1.0f - t, wb = t;
  if (d < 0.9995f) {
    const float theta = std::acos(d);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - d * d));
    const float st = std::sin(t * theta), ct = std::cos(t * theta);
    // sin((1 - t) theta) = sin(theta) cos(t theta) - cos(theta) sin(t theta).
    wb = st / sinTheta;
    wa = ct - d * wb;
  }
  return normalize(Quat(wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z));
}
}  // namespace

std::optional<Quat> turnTowards(Quat current, Vec3 forward, float t) {
  // The forward (+z) and right (+x) axes of the rotation `current` stands for, in double precision and
  // each scaled by n2, the squared norm of the quaternion (no division: the tests below scale too).
  const double w = current.w, x = current.x, y = current.y, z = current.z;
  const double n2 = w * w + x * x + y * y + z * z;
  const double dx = forward.x, dy = forward.y, dz = forward.z;
  const double len2 = dx * dx + dy * dy + dz * dz;
  bool snap = false;
  if (n2 > 0.0) {
    const double fx = 2.0 * (x * z + w * y), fy = 2.0 * (y * z - w * x), fz = n2 - 2.0 * (x * x + y * y);
    const double rx = n2 - 2.0 * (y * y + z * z), ry = 2.0 * (x * y + w * z), rz = 2.0 * (x * z - w * y);
    const double along = fx * dx + fy * dy + fz * dz;
    const double n4 = n2 * n2;
    // The look rotation's right axis is (dz, 0, -dx), normalised; a steep forward, where it is not
    // well defined, is always turned.
    const bool levelable = dx * dx + dz * dz > 1e-6 * len2 && rx * dz - rz * dx > 0.0 && along > 0.0;
    if (levelable) {
      // Within a tolerance of forward: the sine of the angle between them at most the tolerance, and the
      // right axis as level.
      const double tol2 = kFacingTolerance * kFacingTolerance;
      if (along * along >= (1.0 - tol2) * len2 * n4 && ry * ry <= tol2 * n4) return std::nullopt;
      const double snap2 = kSnapAngle * kSnapAngle;
      snap = along * along >= (1.0 - snap2) * len2 * n4 && ry * ry <= snap2 * n4;
    }
  }
  const Quat look = forward.y == 0.0f && (forward.x != 0.0f || forward.z != 0.0f)
                        ? levelLookRotation(forward.x, forward.z)
                        : lookRotation(forward);
  if (snap) return look;
  return turnSlerp(current, look, t);
}

// ---- Overflow-safe 32-bit counters ---------------------------------------------------------

int clampToInt(std::int64_t v) {
  constexpr std::int64_t lo = std::numeric_limits<int>::min();
  constexpr std::int64_t hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(v, lo, hi));
}

int addClamped(int a, int b) { return clampToInt(std::int64_t{a} + std::int64_t{b}); }

int mulClamped(int a, int b) { return clampToInt(std::int64_t{a} * std::int64_t{b}); }

}  // namespace engine::math
