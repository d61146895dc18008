#pragma once
// Pure collision geometry of the engine: bounding boxes, primitive shapes, closest points,
// overlap tests, minimum-translation contacts and ray casts. No component model; callers
// pass plain shapes in world space.
//
// Conventions:
// - Touching counts as overlapping: two shapes overlap when their distance is at most
//   kTouchTolerance (1e-6 world units).
// - Radii and half extents are expected to be >= 0; zero is allowed everywhere (a point-like
//   sphere, a capsule of zero length, a box of zero size) and never produces NaN.
// - Box rotations need not be exactly unit length: the box axes are built from the normalised
//   quaternion, and a zero quaternion means no rotation.
// - Ray directions are expected to be unit length; a zero direction hits nothing.
#include <optional>

#include "engine/core/types.hpp"

namespace engine::geom {

// Distance up to which shapes still count as touching.
inline constexpr float kTouchTolerance = 1e-6f;

// Axis-aligned bounding box. Touching boxes overlap.
struct Aabb {
    Vec3 min{0.0f};
    Vec3 max{0.0f};

    bool overlaps(const Aabb& other) const {
        return min.x <= other.max.x && other.min.x <= max.x &&  //
               min.y <= other.max.y && other.min.y <= max.y &&  //
               min.z <= other.max.z && other.min.z <= max.z;
    }
    // Grown by margin on every side (a negative margin shrinks it).
    Aabb expanded(float margin) const { return {min - Vec3(margin), max + Vec3(margin)}; }
    // Smallest box containing both.
    Aabb merged(const Aabb& other) const { return {glm::min(min, other.min), glm::max(max, other.max)}; }
};

struct Sphere {
    Vec3 center{0.0f};
    float radius = 0.0f;
};

// All points within radius of the segment a-b; a == b makes it a sphere.
struct Capsule {
    Vec3 a{0.0f};
    Vec3 b{0.0f};
    float radius = 0.0f;
};

// Oriented box: local axes are rotation * x, y, z.
struct Box {
    Vec3 center{0.0f};
    Vec3 halfExtents{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

struct RayHit {
    float distance = 0.0f;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};  // unit surface normal at the hit, facing the ray
};

// Minimum translation that pushes the first shape out of the second: move the first shape by
// normal * depth. normal is unit length and points from the second shape towards the first.
// Touching shapes give hit with depth 0.
struct Contact {
    bool hit = false;
    Vec3 normal{0.0f};
    float depth = 0.0f;
};

// ---- Bounds ----
Aabb bounds(const Sphere& s);
Aabb bounds(const Capsule& c);
Aabb bounds(const Box& b);

// ---- Closest points ----
Vec3 closestPointOnSegment(Vec3 p, Vec3 a, Vec3 b);
// Closest points pa on segment a0-a1 and pb on segment b0-b1. Works for parallel segments
// (then one of the equally close pairs is returned) and for segments of zero length.
void closestPointsSegmentSegment(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1, Vec3& pa, Vec3& pb);
// Point of the solid box nearest to p (p itself when p is inside).
Vec3 closestPointOnBox(const Box& box, Vec3 p);

// ---- Overlap tests ----
bool overlap(const Sphere& a, const Sphere& b);
bool overlap(const Sphere& s, const Capsule& c);
bool overlap(const Capsule& a, const Capsule& b);
bool overlap(const Box& box, const Sphere& s);
bool overlap(const Box& box, const Capsule& c);
// Separating axis test over the 15 candidate axes.
bool overlap(const Box& a, const Box& b);

inline bool overlap(const Capsule& c, const Sphere& s) { return overlap(s, c); }
inline bool overlap(const Sphere& s, const Box& box) { return overlap(box, s); }
inline bool overlap(const Capsule& c, const Box& box) { return overlap(box, c); }

// ---- Penetration (minimum translation of the first shape) ----
Contact penetration(const Capsule& mover, const Box& box);
Contact penetration(const Capsule& mover, const Sphere& sphere);
Contact penetration(const Capsule& mover, const Capsule& other);
Contact penetration(const Sphere& mover, const Box& box);

// ---- Ray casts ----
// First hit with distance <= maxDistance. A ray starting inside (or on the surface of) the
// shape hits at distance 0 at its origin with normal -direction.
std::optional<RayHit> raycast(const Ray& ray, const Box& box, float maxDistance);
std::optional<RayHit> raycast(const Ray& ray, const Sphere& sphere, float maxDistance);
std::optional<RayHit> raycast(const Ray& ray, const Capsule& capsule, float maxDistance);

}  // namespace engine::geom
