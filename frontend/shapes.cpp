/*
 * Builds the vertex and index lists of the renderer's shapes in a unit box centred on the origin.
 * makeShape() clamps the level of detail and hands the kind to a builder, which fills an empty
 * mesh. Sphere and capsule share a builder; the capsule's vertices also carry a side, which
 * capsuleLocal() uses to move the two halves apart for a given size. Nothing is cached: a call
 * builds a new mesh.
 */
#include "frontend/shapes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace frontend {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void addVertex(ShapeMesh& m, engine::Vec3 p, engine::Vec3 n, float side = 0.0f) {
  m.vertices.push_back(ShapeVertex{p.x, p.y, p.z, n.x, n.y, n.z, side});
}

// The index the next vertex will get; read it before adding a part's vertices, as its indices
// count from there.
std::uint32_t base(const ShapeMesh& m) { return static_cast<std::uint32_t>(m.vertices.size()); }

// The corners must run around the outline in order, since both triangles share the diagonal from a
// to c.
void addQuadIndices(ShapeMesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

ShapeMesh box() {
  ShapeMesh m;
  const engine::Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Each face has its own four vertices, 24 in all, so that a corner can carry the flat normal of
  // its face.
  for (const auto& n : normals) {
    // Two axes spanning the face.
    engine::Vec3 u = std::abs(n.y) > 0.5f ? engine::Vec3(1, 0, 0) : engine::Vec3(0, 1, 0);
    // Taking n x u makes u x v point along n, so the corners below run counter-clockwise seen from
    // outside.
    engine::Vec3 v = glm::cross(n, u);
    std::uint32_t b = base(m);
    engine::Vec3 c = n * 0.5f;
    addVertex(m, c - u * 0.5f - v * 0.5f, n);
    addVertex(m, c + u * 0.5f - v * 0.5f, n);
    addVertex(m, c + u * 0.5f + v * 0.5f, n);
    addVertex(m, c - u * 0.5f + v * 0.5f, n);
    addQuadIndices(m, b, b + 1, b + 2, b + 3);
  }
  return m;
}

// Rings of a sphere of diameter 1 from the top pole down; with `capsule`, the equator ring is doubled
// so that the straight part can stretch between the two halves.
// Segments around, and rings from a pole to the equator, by level of detail.
constexpr int kSegments[kDetails] = {24, 12, 8};
constexpr int kHalfRings[kDetails] = {8, 4, 2};

ShapeMesh sphere(bool capsule, int detail) {
  ShapeMesh m;
  const int segments = kSegments[detail];
  const int halfRings = kHalfRings[detail];
  std::vector<std::pair<float, float>> rings;  // (polar angle, side)
  for (int i = 0; i <= halfRings; ++i) rings.emplace_back(kPi * 0.5f * static_cast<float>(i) / halfRings, 1.0f);
  // A sphere skips i = 0, as the first loop already made the equator. At level 2 that leaves 5
  // rings; a capsule has 6, its equator once with side 1 and once with -1.
  for (int i = capsule ? 0 : 1; i <= halfRings; ++i)
    rings.emplace_back(kPi * 0.5f + kPi * 0.5f * static_cast<float>(i) / halfRings, -1.0f);
  for (const auto& [theta, side] : rings) {
    float y = std::cos(theta), r = std::sin(theta);
    // The last column repeats the first position, so a ring has segments + 1 vertices and the
    // indices need not wrap round.
    for (int s = 0; s <= segments; ++s) {
      float phi = 2.0f * kPi * static_cast<float>(s) / segments;
      engine::Vec3 n(r * std::cos(phi), y, r * std::sin(phi));
      addVertex(m, n * 0.5f, n, capsule ? side : 0.0f);
    }
  }
  const std::uint32_t stride = segments + 1;
  for (std::uint32_t ring = 0; ring + 1 < rings.size(); ++ring)
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
      // a and b lie on the upper ring, d and c below them. With 9 vertices a ring, ring 1 and s 2
      // give 11, 12, 21 and 20.
      std::uint32_t a = ring * stride + s, b = a + 1, c = a + stride + 1, d = a + stride;
      addQuadIndices(m, a, b, c, d);
    }
  return m;
}

ShapeMesh cylinder(int detail) {
  ShapeMesh m;
  const int segments = kSegments[detail];
  std::uint32_t side = base(m);
  for (int s = 0; s <= segments; ++s) {
    float phi = 2.0f * kPi * static_cast<float>(s) / segments;
    engine::Vec3 n(std::cos(phi), 0.0f, std::sin(phi));
    addVertex(m, engine::Vec3(n.x * 0.5f, 0.5f, n.z * 0.5f), n);
    addVertex(m, engine::Vec3(n.x * 0.5f, -0.5f, n.z * 0.5f), n);
  }
  for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
    // Top vertices have even offsets and bottom ones odd, so the next segment is two indices on.
    std::uint32_t a = side + s * 2;
    addQuadIndices(m, a, a + 2, a + 3, a + 1);
  }
  for (float y : {0.5f, -0.5f}) {
    engine::Vec3 n(0.0f, y > 0 ? 1.0f : -1.0f, 0.0f);
    // The caps repeat the rim's positions because their normals point along y, not outwards.
    std::uint32_t centre = base(m);
    addVertex(m, engine::Vec3(0.0f, y, 0.0f), n);
    for (int s = 0; s <= segments; ++s) {
      float phi = 2.0f * kPi * static_cast<float>(s) / segments;
      addVertex(m, engine::Vec3(std::cos(phi) * 0.5f, y, std::sin(phi) * 0.5f), n);
    }
    for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s)
      m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
  }
  return m;
}

// A flat square in the plane of u and v, facing n.
ShapeMesh flat(engine::Vec3 u, engine::Vec3 v, engine::Vec3 n) {
  ShapeMesh m;
  addVertex(m, -u * 0.5f - v * 0.5f, n);
  addVertex(m, u * 0.5f - v * 0.5f, n);
  addVertex(m, u * 0.5f + v * 0.5f, n);
  addVertex(m, -u * 0.5f + v * 0.5f, n);
  addQuadIndices(m, 0, 1, 2, 3);
  return m;
}

ShapeMesh disc() {
  ShapeMesh m;
  const int segments = 32;
  engine::Vec3 up(0.0f, 1.0f, 0.0f);
  addVertex(m, engine::Vec3(0.0f), up);
  for (int s = 0; s <= segments; ++s) {
    float phi = 2.0f * kPi * static_cast<float>(s) / segments;
    addVertex(m, engine::Vec3(std::cos(phi) * 0.5f, 0.0f, std::sin(phi) * 0.5f), up);
  }
  for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) m.indices.insert(m.indices.end(), {0u, 1 + s, 2 + s});
  return m;
}

// A triangle over the whole width at the bottom to a point at the top, facing -z as the quad does.
ShapeMesh arrowHead() {
  ShapeMesh m;
  engine::Vec3 n(0.0f, 0.0f, -1.0f);
  addVertex(m, engine::Vec3(-0.5f, -0.5f, 0.0f), n);
  addVertex(m, engine::Vec3(0.5f, -0.5f, 0.0f), n);
  addVertex(m, engine::Vec3(0.0f, 0.5f, 0.0f), n);
  m.indices = {0, 1, 2};
  return m;
}

}  // namespace

MeshKind meshKindOf(engine::PrimitiveShape shape) {
  switch (shape) {
    case engine::PrimitiveShape::Box: return MeshKind::Box;
    case engine::PrimitiveShape::Cylinder: return MeshKind::Cylinder;
    case engine::PrimitiveShape::Sphere: return MeshKind::Sphere;
    case engine::PrimitiveShape::Capsule: return MeshKind::Capsule;
    case engine::PrimitiveShape::Plane: return MeshKind::Plane;
    case engine::PrimitiveShape::Quad: return MeshKind::Quad;
  }
  return MeshKind::Box;
}

// The bounds belong to the coarser level: 120 pixels gives 1 and 30 gives 2.
int detailFor(float pixels) { return pixels > 120.0f ? 0 : pixels > 30.0f ? 1 : 2; }

ShapeMesh makeShape(MeshKind kind, int detail) {
  // The builders index kSegments and kHalfRings with this unchecked.
  detail = std::clamp(detail, 0, kDetails - 1);
  switch (kind) {
    case MeshKind::Box: return box();
    case MeshKind::Cylinder: return cylinder(detail);
    case MeshKind::Sphere: return sphere(false, detail);
    case MeshKind::Capsule: return sphere(true, detail);
    case MeshKind::Plane: return flat(engine::Vec3(1, 0, 0), engine::Vec3(0, 0, -1), engine::Vec3(0, 1, 0));
    // A quad faces -z, towards a camera that looks along +z.
    case MeshKind::Quad: return flat(engine::Vec3(1, 0, 0), engine::Vec3(0, 1, 0), engine::Vec3(0, 0, -1));
    case MeshKind::Disc: return disc();
    case MeshKind::ArrowHead: return arrowHead();
  }
  return box();
}

engine::Vec3 capsuleLocal(engine::Vec3 p, float side, engine::Vec3 size) {
  float diameter = std::min(size.x, size.z);
  // Half the straight part: how far each half moves from the centre. Size (1, 3, 1) gives 1, so
  // the top pole lands at 0.5 + 1 = 1.5; size (2, 1, 2) gives 0, and the ends flatten to a height
  // of 1.
  float straight = std::max(0.0f, size.y - diameter) * 0.5f;
  return engine::Vec3(p.x * size.x, p.y * std::min(diameter, size.y) + side * straight, p.z * size.z);
}

}  // namespace frontend
