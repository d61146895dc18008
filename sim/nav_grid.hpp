#pragma once
// The ground the keeper can walk on, as a grid of cells over the floor he stands on, and a path search
// over it.
//
// A cell is blocked when the keeper's capsule, stood on the floor there and widened by a margin, would
// overlap a solid collider above his step height: walls, fences, barriers, buildings, tables. Triggers
// (pads, piles, crates, feeding spots) never block; the floor itself lies below the step height. The grid
// is a picture of the colliders at the moment it was built: stale() tells when a solid collider has
// appeared or vanished since (a barrier opened, a shop's walls shown), and the caller builds it again.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/types.hpp"

namespace engine {
class World;
class CharacterController;
}  // namespace engine

namespace zoosim {

using engine::Vec2;
using engine::Vec3;

class NavGrid {
 public:
  static constexpr float kCell = 0.5f;  // metres a side

  // Builds the grid over the floor under the keeper (the widest solid collider whose top is at his feet),
  // with his radius plus `margin` as the clearance. False when he stands on nothing solid.
  bool build(engine::World& world, const engine::CharacterController& keeper, float margin);
  // What changed among the solid colliders since build(): one appeared (or was enabled or shown), one
  // vanished (disabled, hidden or destroyed).
  struct Change {
    bool appeared = false, vanished = false;
    explicit operator bool() const { return appeared || vanished; }
  };
  Change changes(engine::World& world) const;
  bool stale(engine::World& world) const { return !built() || static_cast<bool>(changes(world)); }

  bool built() const { return width_ > 0; }
  bool walkable(Vec2 p) const;
  // The free cell centre nearest p (p's own cell first), within `radius`; of cells as near, the one
  // nearest `side` (the side a walker comes from). None when all are blocked.
  std::optional<Vec2> nearestFree(Vec2 p, float radius) const { return nearestFree(p, radius, p); }
  std::optional<Vec2> nearestFree(Vec2 p, float radius, Vec2 side) const;
  // Every cell the straight segment a-b crosses is free.
  bool clearLine(Vec2 a, Vec2 b) const;
  // A walk from `from` to `to` as corner points (the last one the goal, or the free cell nearest it within
  // `reach`); the first leg starts at `from`. Empty when there is no way.
  std::vector<Vec2> path(Vec2 from, Vec2 to, float reach) const;

  // The grid as rows of cells, z outermost: 1 blocked, 0 free.
  int width() const { return width_; }
  int depth() const { return depth_; }
  Vec2 origin() const { return origin_; }
  const std::vector<std::uint8_t>& cells() const { return blocked_; }
  float floorHeight() const { return floorY_; }
  int builds() const { return builds_; }

 private:
  struct Cell {
    int x = 0, z = 0;
  };
  bool inside(int x, int z) const { return x >= 0 && z >= 0 && x < width_ && z < depth_; }
  bool freeCell(int x, int z) const { return inside(x, z) && !blocked_[index(x, z)]; }
  std::size_t index(int x, int z) const { return static_cast<std::size_t>(z) * width_ + x; }
  Cell cellOf(Vec2 p) const;
  Vec2 centre(int x, int z) const;
  // The ids of the solid colliders live now, sorted, into `ids`.
  void solidIds(engine::World& world, std::vector<std::uint32_t>& ids) const;

  Vec2 origin_{0.0f};  // the corner of cell (0, 0)
  int width_ = 0, depth_ = 0;
  float floorY_ = 0.0f;
  std::vector<std::uint8_t> blocked_;
  std::vector<std::uint32_t> solids_;  // solidIds() at the build
  mutable std::vector<std::uint32_t> solidsNow_;  // changes()' scratch
  const engine::CharacterController* keeper_ = nullptr;
  int builds_ = 0;
  // Made from the cells at the first search or line after a build: the grid framed by blocked cells (1
  // free, 0 blocked), and the number of blocked cells before each cell (x < its x and z < its z, in a
  // grid one wider and deeper), which counts the blocked cells of any box in four reads.
  void keepScratch() const;
  // No cell of the box from lo to hi (inclusive) is blocked or off the grid.
  bool allFree(Cell lo, Cell hi) const;
  mutable std::vector<std::uint8_t> framed_;
  mutable std::vector<int> blockedBefore_;
  // The path search's scratch, reused from one search to the next: each cell's cost and way back, and
  // the open list.
  struct Node {
    float cost = 0.0f;
    int parent = -1;
    std::uint32_t mark = 0;  // 2 x the search's stamp: seen by it; one more: closed by it
  };
  int framedIndex(int x, int z) const { return (z + 1) * (width_ + 2) + x + 1; }
  mutable std::vector<Node> nodes_;
  mutable std::vector<std::uint64_t> open_;  // a heap, the least key on top
  mutable std::uint32_t stamp_ = 0;
};

}  // namespace zoosim
