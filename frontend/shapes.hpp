#pragma once
// Geometry of the primitive shapes the renderer draws, in the shape's own unit box: every shape fits
// [-0.5, 0.5] on each axis, and a mesh renderer's meshScale gives its size. The capsule keeps round
// ends under any scale: its vertices carry a side (+1 top half, -1 bottom half) and the vertex shader
// stretches only the straight part (see capsuleLocal()).
#include <cstdint>
#include <vector>

#include "engine/core/types.hpp"
#include "engine/present/render.hpp"

namespace frontend {

// Interleaved vertex: position, normal, capsule side.
struct ShapeVertex {
  float px, py, pz;
  float nx, ny, nz;
  float side;
};

struct ShapeMesh {
  std::vector<ShapeVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
};

// The shapes the renderer knows: the engine's primitives plus a flat disc for shadow blobs and an arrow
// head (a triangle in the quad's plane pointing up its y, for sprites named as arrows).
enum class MeshKind { Box, Cylinder, Sphere, Capsule, Plane, Quad, Disc, ArrowHead };
inline constexpr int kMeshKinds = 8;

// Round shapes come in kDetails levels of detail: 0 fine (for things large on screen), 1 medium, 2
// coarse (small on screen). The others are the same at every level.
inline constexpr int kDetails = 3;
// The level for a shape `pixels` across on the screen.
int detailFor(float pixels);

MeshKind meshKindOf(engine::PrimitiveShape shape);
ShapeMesh makeShape(MeshKind kind, int detail = 0);

// Where a capsule vertex of the unit mesh lands for a capsule of the given size: the ends stay round
// with the diameter min(size.x, size.z) (flattened when size.y is smaller) and the straight part takes
// the rest of size.y. The shader
// does the same computation.
engine::Vec3 capsuleLocal(engine::Vec3 unitPosition, float side, engine::Vec3 size);

}  // namespace frontend
