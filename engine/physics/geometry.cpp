#include "engine/physics/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

namespace engine::geom {
namespace {

// Squared lengths below this are treated as zero (segments shorter than 1e-6 are points).
constexpr float kTinySq = 1e-12f;
// Padding of |R| in the box-box test so near-parallel edge pairs, whose cross product is close
// to zero, cannot report a false separation.
constexpr float kParallelPad = 1e-6f;

// World directions of a box's local x, y and z axes. Built with the 2 / |q|^2 form so a
// quaternion that is not exactly unit still gives an orthonormal frame; a zero (or non-finite)
// quaternion gives the identity frame.
struct Frame {
    Vec3 axis[3];

    Vec3 toLocalDir(Vec3 v) const { return {glm::dot(v, axis[0]), glm::dot(v, axis[1]), glm::dot(v, axis[2])}; }
    Vec3 toWorldDir(Vec3 v) const { return axis[0] * v.x + axis[1] * v.y + axis[2] * v.z; }
};

Frame frameOf(const Quat& q) {
    const float n2 = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (!(n2 > 1e-20f)) {
        return {{Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f)}};
    }
    const float s = 2.0f / n2;
    const float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
    const float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
    const float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
    return {{Vec3(1.0f - (yy + zz), xy + wz, xz - wy),  //
             Vec3(xy - wz, 1.0f - (xx + zz), yz + wx),  //
             Vec3(xz + wy, yz - wx, 1.0f - (xx + yy))}};
}

Vec3 safeNormalize(Vec3 v, Vec3 fallback) {
    const float len2 = glm::dot(v, v);
    return len2 > kTinySq * kTinySq ? v / std::sqrt(len2) : fallback;
}

// A unit vector perpendicular to d, chosen deterministically: world up with the d part
// removed, or world right if d is vertical. Up for a zero d.
Vec3 anyPerpendicular(Vec3 d) {
    const float len2 = glm::dot(d, d);
    if (!(len2 > kTinySq)) return kUp;
    const Vec3 u = d / std::sqrt(len2);
    Vec3 p = kUp - u * u.y;
    if (glm::dot(p, p) < 1e-6f) p = kRight - u * u.x;
    return glm::normalize(p);
}

// Squared distance from p to the origin-centred axis-aligned box with half extents h.
float distSqToLocalBox(Vec3 p, Vec3 h) {
    const Vec3 out = glm::max(glm::abs(p) - h, Vec3(0.0f));
    return glm::dot(out, out);
}

struct SegmentBoxClosest {
    float t;       // parameter on the segment, 0..1
    float distSq;  // squared distance between the segment and the box
};

// Nearest approach of segment p0 + t * d (t in [0, 1]) to the origin-centred axis-aligned box
// with half extents h. The squared distance is a convex piecewise quadratic in t whose pieces
// change where a coordinate crosses a face plane; each piece is minimised exactly.
SegmentBoxClosest segmentBoxClosest(Vec3 p0, Vec3 d, Vec3 h) {
    float breaks[8];
    int count = 0;
    breaks[count++] = 0.0f;
    breaks[count++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0f) continue;
        for (const float plane : {-h[i], h[i]}) {
            const float t = (plane - p0[i]) / d[i];
            if (t > 0.0f && t < 1.0f) breaks[count++] = t;
        }
    }
    // At most eight values: a plain insertion sort.
    for (int i = 1; i < count; ++i) {
        const float v = breaks[i];
        int j = i;
        for (; j > 0 && breaks[j - 1] > v; --j) breaks[j] = breaks[j - 1];
        breaks[j] = v;
    }

    SegmentBoxClosest best{0.0f, distSqToLocalBox(p0, h)};
    const auto consider = [&](float t) {
        const float f = distSqToLocalBox(p0 + d * t, h);
        if (f < best.distSq) best = {t, f};
    };
    consider(1.0f);
    for (int k = 0; k + 1 < count; ++k) {
        const float t0 = breaks[k];
        const float t1 = breaks[k + 1];
        if (!(t1 > t0)) continue;
        // On this piece every axis is either inside its slab or outside on a fixed side,
        // so the squared distance is sum of (alpha + d t)^2 over the outside axes.
        const float tm = 0.5f * (t0 + t1);
        float a = 0.0f;
        float b = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float pm = p0[i] + tm * d[i];
            float alpha;
            if (pm > h[i]) {
                alpha = p0[i] - h[i];
            } else if (pm < -h[i]) {
                alpha = p0[i] + h[i];
            } else {
                continue;
            }
            a += d[i] * d[i];
            b += alpha * d[i];
        }
        consider(a > 0.0f ? std::clamp(-b / a, t0, t1) : tm);
    }
    return best;
}

// First t >= 0 at which origin + t * dir reaches the sphere, for an origin outside it.
std::optional<float> sphereEntry(Vec3 origin, Vec3 dir, Vec3 center, float radius) {
    const Vec3 m = origin - center;
    const float b = glm::dot(m, dir);
    const float c = glm::dot(m, m) - radius * radius;
    if (c > 0.0f && b > 0.0f) return std::nullopt;
    const float disc = b * b - c;
    if (disc < 0.0f) return std::nullopt;
    return std::max(0.0f, -b - std::sqrt(disc));
}

bool validRay(const Ray& ray, float maxDistance) {
    return maxDistance >= 0.0f && glm::dot(ray.direction, ray.direction) > kTinySq;
}

RayHit hitAtOrigin(const Ray& ray) { return {0.0f, ray.origin, -ray.direction}; }

}  // namespace

// ---- Bounds ----

Aabb bounds(const Sphere& s) { return {s.center - Vec3(s.radius), s.center + Vec3(s.radius)}; }

Aabb bounds(const Capsule& c) {
    return {glm::min(c.a, c.b) - Vec3(c.radius), glm::max(c.a, c.b) + Vec3(c.radius)};
}

Aabb bounds(const Box& b) {
    const Frame f = frameOf(b.rotation);
    const Vec3 extent = glm::abs(f.axis[0]) * b.halfExtents.x + glm::abs(f.axis[1]) * b.halfExtents.y +
                        glm::abs(f.axis[2]) * b.halfExtents.z;
    return {b.center - extent, b.center + extent};
}

// ---- Closest points ----

Vec3 closestPointOnSegment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    if (!(len2 > kTinySq)) return a;
    const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

void closestPointsSegmentSegment(Vec3 a0, Vec3 a1, Vec3 b0, Vec3 b1, Vec3& pa, Vec3& pb) {
    const Vec3 d1 = a1 - a0;
    const Vec3 d2 = b1 - b0;
    const Vec3 r = a0 - b0;
    const float a = glm::dot(d1, d1);
    const float e = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (!(a > kTinySq) && !(e > kTinySq)) {
        // Both segments are points.
    } else if (!(a > kTinySq)) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (!(e > kTinySq)) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            // a e - b^2 equals |d1 x d2|^2; the cross product form keeps precision for
            // nearly parallel segments. For parallel ones any s works: start at s = 0.
            const Vec3 cr = glm::cross(d1, d2);
            const float denom = glm::dot(cr, cr);
            if (denom > 1e-10f * a * e) s = std::clamp((b * f - c * e) / denom, 0.0f, 1.0f);
            t = (b * s + f) / e;
            // t outside the second segment: clamp it and recompute s for the clamped end.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    pa = a0 + d1 * s;
    pb = b0 + d2 * t;
}

Vec3 closestPointOnBox(const Box& box, Vec3 p) {
    const Frame f = frameOf(box.rotation);
    const Vec3 local = glm::clamp(f.toLocalDir(p - box.center), -box.halfExtents, box.halfExtents);
    return box.center + f.toWorldDir(local);
}

// ---- Overlap tests ----

namespace {
bool withinSq(float distSq, float reach) {
    const float limit = reach + kTouchTolerance;
    return distSq <= limit * limit;
}
float distSq(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return glm::dot(d, d);
}
}  // namespace

bool overlap(const Sphere& a, const Sphere& b) { return withinSq(distSq(a.center, b.center), a.radius + b.radius); }

bool overlap(const Sphere& s, const Capsule& c) {
    return withinSq(distSq(s.center, closestPointOnSegment(s.center, c.a, c.b)), s.radius + c.radius);
}

bool overlap(const Capsule& a, const Capsule& b) {
    Vec3 pa;
    Vec3 pb;
    closestPointsSegmentSegment(a.a, a.b, b.a, b.b, pa, pb);
    return withinSq(distSq(pa, pb), a.radius + b.radius);
}

bool overlap(const Box& box, const Sphere& s) {
    const Frame f = frameOf(box.rotation);
    return withinSq(distSqToLocalBox(f.toLocalDir(s.center - box.center), box.halfExtents), s.radius);
}

bool overlap(const Box& box, const Capsule& c) {
    const Frame f = frameOf(box.rotation);
    const Vec3 p0 = f.toLocalDir(c.a - box.center);
    const Vec3 p1 = f.toLocalDir(c.b - box.center);
    return withinSq(segmentBoxClosest(p0, p1 - p0, box.halfExtents).distSq, c.radius);
}

bool overlap(const Box& a, const Box& b) {
    const Frame fa = frameOf(a.rotation);
    const Frame fb = frameOf(b.rotation);
    float rot[3][3];
    float absRot[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            rot[i][j] = glm::dot(fa.axis[i], fb.axis[j]);
            absRot[i][j] = std::abs(rot[i][j]) + kParallelPad;
        }
    }
    const Vec3 t = fa.toLocalDir(b.center - a.center);
    const Vec3& ha = a.halfExtents;
    const Vec3& hb = b.halfExtents;
    const float tol = kTouchTolerance;

    // Face axes of a.
    for (int i = 0; i < 3; ++i) {
        const float rb = hb.x * absRot[i][0] + hb.y * absRot[i][1] + hb.z * absRot[i][2];
        if (std::abs(t[i]) > ha[i] + rb + tol) return false;
    }
    // Face axes of b.
    for (int j = 0; j < 3; ++j) {
        const float ra = ha.x * absRot[0][j] + ha.y * absRot[1][j] + ha.z * absRot[2][j];
        const float dist = t.x * rot[0][j] + t.y * rot[1][j] + t.z * rot[2][j];
        if (std::abs(dist) > ra + hb[j] + tol) return false;
    }
    // Edge pairs: axis a_i x b_j expressed in a's frame.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float ra = ha[i1] * absRot[i2][j] + ha[i2] * absRot[i1][j];
            const float rb = hb[j1] * absRot[i][j2] + hb[j2] * absRot[i][j1];
            const float dist = t[i2] * rot[i1][j] - t[i1] * rot[i2][j];
            if (std::abs(dist) > ra + rb + tol) return false;
        }
    }
    return true;
}

// ---- Penetration ----

Contact penetration(const Capsule& mover, const Box& box) {
    const Frame f = frameOf(box.rotation);
    const Vec3 p0 = f.toLocalDir(mover.a - box.center);
    const Vec3 p1 = f.toLocalDir(mover.b - box.center);
    const Vec3 d = p1 - p0;
    const Vec3& h = box.halfExtents;
    const float r = mover.radius;

    const SegmentBoxClosest nearest = segmentBoxClosest(p0, d, h);
    if (!withinSq(nearest.distSq, r)) return {};

    Contact contact;
    contact.hit = true;
    if (nearest.distSq > kTouchTolerance * kTouchTolerance) {
        // The segment stays outside the box: push straight away from the nearest box point.
        const Vec3 q = p0 + d * nearest.t;
        const Vec3 away = q - glm::clamp(q, -h, h);
        const float dist = std::sqrt(nearest.distSq);
        contact.normal = f.toWorldDir(away / dist);
        contact.depth = std::max(0.0f, r - dist);
        return contact;
    }

    // The segment touches or crosses the box. Moving the capsule by v frees it once v is
    // farther than r from the Minkowski difference (box - segment). That difference is a
    // polytope whose face normals are the box axes and the crosses segment x box axis, so the
    // shortest way out is along one of them. For a candidate normal n, the support value
    // below is how far the segment must move along n to clear the box; r is added after.
    float best = std::numeric_limits<float>::infinity();
    Vec3 bestNormal = kUp;
    const auto consider = [&](Vec3 n) {
        const float support = h.x * std::abs(n.x) + h.y * std::abs(n.y) + h.z * std::abs(n.z) +
                              std::max(-glm::dot(n, p0), -glm::dot(n, p1));
        if (support < best) {
            best = support;
            bestNormal = n;
        }
    };
    // Up first so ties (a capsule centred in a box) resolve upwards, out of the ground.
    static constexpr Vec3 kFaceAxes[6] = {{0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f},
                                          {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}};
    for (const Vec3& n : kFaceAxes) consider(n);
    const float dLen2 = glm::dot(d, d);
    for (const Vec3& axis : {kFaceAxes[2], kFaceAxes[0], kFaceAxes[4]}) {
        const Vec3 c = glm::cross(d, axis);
        const float cLen2 = glm::dot(c, c);
        if (!(cLen2 > 1e-12f * dLen2)) continue;  // d is (nearly) along this axis, or zero
        const Vec3 n = c / std::sqrt(cLen2);
        consider(n);
        consider(-n);
    }
    contact.normal = f.toWorldDir(bestNormal);
    contact.depth = std::max(0.0f, best + r);
    return contact;
}

Contact penetration(const Capsule& mover, const Sphere& sphere) {
    const Vec3 q = closestPointOnSegment(sphere.center, mover.a, mover.b);
    const Vec3 diff = q - sphere.center;
    const float d2 = glm::dot(diff, diff);
    const float reach = mover.radius + sphere.radius;
    if (!withinSq(d2, reach)) return {};
    const float dist = std::sqrt(d2);
    Contact contact;
    contact.hit = true;
    contact.depth = std::max(0.0f, reach - dist);
    // The sphere centre on the segment: the shortest way out is sideways.
    contact.normal = d2 > kTouchTolerance * kTouchTolerance ? diff / dist : anyPerpendicular(mover.b - mover.a);
    return contact;
}

Contact penetration(const Capsule& mover, const Capsule& other) {
    Vec3 pa;
    Vec3 pb;
    closestPointsSegmentSegment(mover.a, mover.b, other.a, other.b, pa, pb);
    const Vec3 diff = pa - pb;
    const float d2 = glm::dot(diff, diff);
    const float reach = mover.radius + other.radius;
    if (!withinSq(d2, reach)) return {};
    const float dist = std::sqrt(d2);
    Contact contact;
    contact.hit = true;
    contact.depth = std::max(0.0f, reach - dist);
    if (d2 > kTouchTolerance * kTouchTolerance) {
        contact.normal = diff / dist;
        return contact;
    }
    // The segments meet: the shortest way out is perpendicular to both, or to the one
    // segment when they are parallel.
    const Vec3 dMover = mover.b - mover.a;
    const Vec3 dOther = other.b - other.a;
    const Vec3 c = glm::cross(dMover, dOther);
    const float cLen2 = glm::dot(c, c);
    if (cLen2 > 1e-12f * glm::dot(dMover, dMover) * glm::dot(dOther, dOther) && cLen2 > 0.0f) {
        Vec3 n = c / std::sqrt(cLen2);
        if (glm::dot(n, (mover.a + mover.b) - (other.a + other.b)) < 0.0f) n = -n;
        contact.normal = n;
    } else {
        contact.normal = anyPerpendicular(glm::dot(dMover, dMover) > kTinySq ? dMover : dOther);
    }
    return contact;
}

Contact penetration(const Sphere& mover, const Box& box) {
    return penetration(Capsule{mover.center, mover.center, mover.radius}, box);
}

// ---- Ray casts ----

std::optional<RayHit> raycast(const Ray& ray, const Box& box, float maxDistance) {
    if (!validRay(ray, maxDistance)) return std::nullopt;
    const Frame f = frameOf(box.rotation);
    const Vec3 o = f.toLocalDir(ray.origin - box.center);
    const Vec3 d = f.toLocalDir(ray.direction);
    const Vec3& h = box.halfExtents;
    if (std::abs(o.x) <= h.x && std::abs(o.y) <= h.y && std::abs(o.z) <= h.z) return hitAtOrigin(ray);

    // Slab intersection; the origin is outside, so the entry is the latest slab entry.
    float tEnter = -std::numeric_limits<float>::infinity();
    float tExit = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) {
            if (std::abs(o[i]) > h[i]) return std::nullopt;
            continue;
        }
        float t0 = (-h[i] - o[i]) / d[i];
        float t1 = (h[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tEnter) {
            tEnter = t0;
            enterAxis = i;
        }
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return std::nullopt;
    }
    if (enterAxis < 0 || tEnter < 0.0f || tEnter > maxDistance) return std::nullopt;
    Vec3 localNormal(0.0f);
    localNormal[enterAxis] = d[enterAxis] > 0.0f ? -1.0f : 1.0f;
    return RayHit{tEnter, ray.origin + ray.direction * tEnter, f.toWorldDir(localNormal)};
}

std::optional<RayHit> raycast(const Ray& ray, const Sphere& sphere, float maxDistance) {
    if (!validRay(ray, maxDistance)) return std::nullopt;
    if (distSq(ray.origin, sphere.center) <= sphere.radius * sphere.radius) return hitAtOrigin(ray);
    const std::optional<float> t = sphereEntry(ray.origin, ray.direction, sphere.center, sphere.radius);
    if (!t || *t > maxDistance) return std::nullopt;
    const Vec3 point = ray.origin + ray.direction * *t;
    return RayHit{*t, point, safeNormalize(point - sphere.center, -ray.direction)};
}

std::optional<RayHit> raycast(const Ray& ray, const Capsule& capsule, float maxDistance) {
    if (!validRay(ray, maxDistance)) return std::nullopt;
    const float r = capsule.radius;
    if (distSq(ray.origin, closestPointOnSegment(ray.origin, capsule.a, capsule.b)) <= r * r) {
        return hitAtOrigin(ray);
    }
    // The origin is outside, so the first hit is the earliest entry into the side of the
    // cylinder (within the segment's length) or into either end sphere.
    float best = std::numeric_limits<float>::infinity();
    Vec3 normal = -ray.direction;
    const Vec3 ab = capsule.b - capsule.a;
    const float len2 = glm::dot(ab, ab);
    if (len2 > kTinySq) {
        const float len = std::sqrt(len2);
        const Vec3 axis = ab / len;
        const Vec3 m = ray.origin - capsule.a;
        const float mAlong = glm::dot(m, axis);
        const float dAlong = glm::dot(ray.direction, axis);
        const Vec3 mPerp = m - axis * mAlong;
        const Vec3 dPerp = ray.direction - axis * dAlong;
        const float qa = glm::dot(dPerp, dPerp);
        const float qb = glm::dot(mPerp, dPerp);
        const float qc = glm::dot(mPerp, mPerp) - r * r;
        const float disc = qb * qb - qa * qc;
        if (qa > kTinySq && disc >= 0.0f) {
            const float t = (-qb - std::sqrt(disc)) / qa;
            const float along = mAlong + t * dAlong;
            if (t >= 0.0f && along >= 0.0f && along <= len) {
                best = t;
                normal = safeNormalize(mPerp + dPerp * t, -ray.direction);
            }
        }
    }
    for (const Vec3& end : {capsule.a, capsule.b}) {
        const std::optional<float> t = sphereEntry(ray.origin, ray.direction, end, r);
        if (t && *t < best) {
            best = *t;
            normal = safeNormalize(ray.origin + ray.direction * *t - end, -ray.direction);
        }
    }
    if (!(best <= maxDistance)) return std::nullopt;
    return RayHit{best, ray.origin + ray.direction * best, normal};
}

}  // namespace engine::geom
