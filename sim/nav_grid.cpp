#include "sim/nav_grid.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"

namespace zoosim {

namespace {

using engine::Collider;
using engine::Physics;

// The keeper steps over what is lower than this above his feet (the controller's step offset).
constexpr float kStepHeight = 0.3f;

// A solid collider the keeper can bump into: not a trigger, live, not part of the keeper himself.
bool solidForKeeper(const Collider& c, const engine::Object* keeperBody) {
  return !c.isTrigger && Physics::colliderLive(c) && c.bodyObject() != keeperBody;
}

}  // namespace

NavGrid::Cell NavGrid::cellOf(Vec2 p) const {
  return {static_cast<int>(std::floor((p.x - origin_.x) / kCell)), static_cast<int>(std::floor((p.y - origin_.y) / kCell))};
}

Vec2 NavGrid::centre(int x, int z) const {
  return origin_ + Vec2((static_cast<float>(x) + 0.5f) * kCell, (static_cast<float>(z) + 0.5f) * kCell);
}

bool NavGrid::build(engine::World& world, const engine::CharacterController& keeper, float margin) {
  keeper_ = &keeper;
  const engine::Object* body = &keeper.gameObject();
  auto capsule = std::get<engine::geom::Capsule>(keeper.worldShape());
  const float radius = capsule.radius;
  const float foot = std::min(capsule.a.y, capsule.b.y) - radius;
  const float height = std::abs(capsule.a.y - capsule.b.y) + 2.0f * radius;
  const Vec3 at = keeper.transform().position();

  // The floor: the widest solid top at the keeper's feet under him.
  std::vector<const Collider*> solids;
  const Collider* floor = nullptr;
  float floorArea = 0.0f;
  engine::geom::Aabb floorBox;
  for (engine::Component* c : world.liveComponents()) {
    auto* col = dynamic_cast<Collider*>(c);
    if (!col || !solidForKeeper(*col, body)) continue;
    solids.push_back(col);
    engine::geom::Aabb b = col->worldBounds();
    if (at.x < b.min.x || at.x > b.max.x || at.z < b.min.z || at.z > b.max.z) continue;
    if (b.max.y < foot - 1.0f || b.max.y > foot + kStepHeight) continue;
    float area = (b.max.x - b.min.x) * (b.max.z - b.min.z);
    if (area > floorArea) {
      floor = col;
      floorArea = area;
      floorBox = b;
    }
  }
  width_ = depth_ = 0;
  blocked_.clear();
  framed_.clear();
  blockedBefore_.clear();
  if (!floor) return false;
  floorY_ = floorBox.max.y;
  origin_ = Vec2(floorBox.min.x, floorBox.min.z);
  width_ = std::max(1, static_cast<int>(std::ceil((floorBox.max.x - floorBox.min.x) / kCell)));
  depth_ = std::max(1, static_cast<int>(std::ceil((floorBox.max.z - floorBox.min.z) / kCell)));
  blocked_.assign(static_cast<std::size_t>(width_) * depth_, 0);

  // The keeper's capsule standing on the floor, lifted over the step height and widened by the margin.
  const float r = radius + margin;
  const float bottom = floorY_ + kStepHeight, top = floorY_ + height;
  const float lowCentre = bottom + r, highCentre = std::max(lowCentre, top - r);
  for (const Collider* col : solids) {
    if (col == floor) continue;
    engine::geom::Aabb b = col->worldBounds();
    if (b.max.y < bottom || b.min.y > top) continue;
    Cell lo = cellOf(Vec2(b.min.x - r, b.min.z - r)), hi = cellOf(Vec2(b.max.x + r, b.max.z + r));
    lo.x = std::max(lo.x, 0), lo.z = std::max(lo.z, 0);
    hi.x = std::min(hi.x, width_ - 1), hi.z = std::min(hi.z, depth_ - 1);
    engine::Shape shape = col->worldShape();
    for (int z = lo.z; z <= hi.z; ++z)
      for (int x = lo.x; x <= hi.x; ++x) {
        std::uint8_t& cell = blocked_[index(x, z)];
        if (cell) continue;
        Vec2 c = centre(x, z);
        engine::Shape probe = engine::geom::Capsule{Vec3(c.x, lowCentre, c.y), Vec3(c.x, highCentre, c.y), r};
        if (engine::shapesOverlap(probe, shape)) cell = 1;
      }
  }
  solidIds(world, solids_);
  ++builds_;
  return true;
}

void NavGrid::solidIds(engine::World& world, std::vector<std::uint32_t>& ids) const {
  ids.clear();
  const engine::Object* body = keeper_ ? &keeper_->gameObject() : nullptr;
  // The physics keeps every collider of the scene, whatever its class: a few hundred, not a cast of every
  // component of the scene (which grows with the money on the piles).
  for (const Collider* col : world.physics().colliders())
    if (solidForKeeper(*col, body)) ids.push_back(col->physicsId());
  std::sort(ids.begin(), ids.end());
}

NavGrid::Change NavGrid::changes(engine::World& world) const {
  std::vector<std::uint32_t>& now = solidsNow_;
  solidIds(world, now);
  Change c;
  c.appeared = !std::includes(solids_.begin(), solids_.end(), now.begin(), now.end());
  c.vanished = !std::includes(now.begin(), now.end(), solids_.begin(), solids_.end());
  return c;
}

bool NavGrid::walkable(Vec2 p) const {
  Cell c = cellOf(p);
  return freeCell(c.x, c.z);
}

std::optional<Vec2> NavGrid::nearestFree(Vec2 p, float radius, Vec2 side) const {
  if (!built()) return std::nullopt;
  Cell c = cellOf(p);
  if (freeCell(c.x, c.z)) return centre(c.x, c.z);
  const int rings = static_cast<int>(std::ceil(radius / kCell));
  std::optional<Vec2> best;
  float bestD = std::numeric_limits<float>::max();
  for (int ring = 1; ring <= rings; ++ring) {
    for (int dz = -ring; dz <= ring; ++dz)
      for (int dx = -ring; dx <= ring; ++dx) {
        if (std::max(std::abs(dx), std::abs(dz)) != ring || !freeCell(c.x + dx, c.z + dz)) continue;
        Vec2 q = centre(c.x + dx, c.z + dz);
        if (glm::distance(p, q) > radius) continue;
        // Distance first; a thousandth of the distance to the walker's side breaks ties.
        float d = glm::distance(p, q) + 1e-3f * glm::distance(q, side);
        if (d < bestD) {
          bestD = d;
          best = q;
        }
      }
    // A cell of a later ring can be nearer only by less than one cell: one more ring settles it.
    if (best && static_cast<float>(ring) * kCell > bestD + kCell) break;
  }
  return best;
}

void NavGrid::keepScratch() const {
  if (!framed_.empty() || !built()) return;
  const int stride = width_ + 2;
  framed_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(depth_ + 2), 0);
  blockedBefore_.assign(static_cast<std::size_t>(width_ + 1) * static_cast<std::size_t>(depth_ + 1), 0);
  for (int z = 0; z < depth_; ++z) {
    int row = 0;
    for (int x = 0; x < width_; ++x) {
      const bool blocked = blocked_[index(x, z)] != 0;
      framed_[static_cast<std::size_t>(framedIndex(x, z))] = blocked ? 0 : 1;
      row += blocked ? 1 : 0;
      blockedBefore_[static_cast<std::size_t>(z + 1) * (width_ + 1) + x + 1] =
          blockedBefore_[static_cast<std::size_t>(z) * (width_ + 1) + x + 1] + row;
    }
  }
}

bool NavGrid::allFree(Cell lo, Cell hi) const {
  if (lo.x < 0 || lo.z < 0 || hi.x >= width_ || hi.z >= depth_) return false;
  const std::size_t w = static_cast<std::size_t>(width_) + 1;
  auto before = [&](int x, int z) { return blockedBefore_[static_cast<std::size_t>(z) * w + static_cast<std::size_t>(x)]; };
  return before(hi.x + 1, hi.z + 1) - before(lo.x, hi.z + 1) - before(hi.x + 1, lo.z) + before(lo.x, lo.z) == 0;
}

bool NavGrid::clearLine(Vec2 a, Vec2 b) const {
  const float len = glm::distance(a, b);
  const int steps = std::max(1, static_cast<int>(std::ceil(len / (kCell * 0.25f))));
  auto sample = [&](int i) { return a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)); };
  keepScratch();
  // Every sample point must stand on a free cell. A sample's coordinates grow (or shrink) with its number,
  // rounding included, and so do its cell's, so the samples from i to j all lie in the cells of the box
  // whose corners are the cells of samples i and j: a box without a blocked cell clears them all at once.
  // Only the stretches near walls are looked at sample by sample.
  auto clear = [&](auto& self, int i, Vec2 pi, int j, Vec2 pj) -> bool {
    const Cell ci = cellOf(pi), cj = cellOf(pj);
    if (allFree(Cell{std::min(ci.x, cj.x), std::min(ci.z, cj.z)}, Cell{std::max(ci.x, cj.x), std::max(ci.z, cj.z)})) return true;
    if (j - i <= 1) return freeCell(ci.x, ci.z) && freeCell(cj.x, cj.z);
    const int m = i + (j - i) / 2;
    const Vec2 pm = sample(m);
    return self(self, i, pi, m, pm) && self(self, m, pm, j, pj);
  };
  return clear(clear, 0, sample(0), steps, sample(steps));
}

std::vector<Vec2> NavGrid::path(Vec2 from, Vec2 to, float reach) const {
  if (!built()) return {};
  std::optional<Vec2> start = walkable(from) ? std::optional<Vec2>(from) : nearestFree(from, 4.0f);
  std::optional<Vec2> goal = walkable(to) ? std::optional<Vec2>(to) : nearestFree(to, reach, from);
  if (!start || !goal) return {};
  const Cell s = cellOf(*start), g = cellOf(*goal);

  // The search runs on the grid framed by a ring of blocked cells, so that a neighbour needs no bounds
  // check. A framed index grows with the plain one (both row by row), so the open list's order by cost,
  // then index, is the same whichever it holds.
  const int stride = width_ + 2;
  const std::size_t n = static_cast<std::size_t>(stride) * static_cast<std::size_t>(depth_ + 2);
  keepScratch();
  // Scratch of the search kept between searches; a cell's entry counts only when marked by this search.
  if (nodes_.size() != n) nodes_.assign(n, Node{});
  if (stamp_ >= std::numeric_limits<std::uint32_t>::max() / 2 - 1) {
    for (Node& node : nodes_) node.mark = 0;
    stamp_ = 0;
  }
  ++stamp_;
  const std::uint32_t open = 2 * stamp_, closed = open + 1;
  const int si = framedIndex(s.x, s.z), gi = framedIndex(g.x, g.z);

  // The open list: cost estimate, then index, packed in one key (a cost is never negative, and the bits of
  // floats at or above zero order as the floats do).
  auto key = [](float f, int i) {
    return (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(f)) << 32) | static_cast<std::uint32_t>(i);
  };
  std::vector<std::uint64_t>& heap = open_;
  heap.clear();
  auto push = [&](float f, int i) {
    heap.push_back(key(f, i));
    std::push_heap(heap.begin(), heap.end(), std::greater<>{});
  };
  auto heuristic = [&](int x, int z) {
    float dx = static_cast<float>(std::abs(x - g.x)), dz = static_cast<float>(std::abs(z - g.z));
    return (dx + dz) + (std::sqrt(2.0f) - 2.0f) * std::min(dx, dz);
  };
  nodes_[si] = Node{0.0f, -1, open};
  push(heuristic(s.x, s.z), si);
  const std::uint8_t* free = framed_.data();
  Node* nodes = nodes_.data();
  bool found = false;
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<>{});
    const int i = static_cast<int>(static_cast<std::uint32_t>(heap.back()));
    heap.pop_back();
    if (nodes[i].mark == closed) continue;
    nodes[i].mark = closed;
    if (i == gi) {
      found = true;
      break;
    }
    const int x = i % stride - 1, z = i / stride - 1;
    const float here = nodes[i].cost;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        if (!dx && !dz) continue;
        const int ni = i + dz * stride + dx;
        if (!free[ni]) continue;
        // No cutting corners: a diagonal step needs both cells beside it free.
        if (dx && dz && (!free[i + dx] || !free[i + dz * stride])) continue;
        Node& next = nodes[ni];
        if (next.mark == closed) continue;
        const float step = (dx && dz) ? std::sqrt(2.0f) : 1.0f;
        if (next.mark != open || here + step < next.cost) {
          next = Node{here + step, i, open};
          push(next.cost + heuristic(x + dx, z + dz), ni);
        }
      }
  }
  if (!found) return {};

  std::vector<Vec2> cells;
  for (int i = gi; i >= 0; i = nodes[i].parent) cells.push_back(centre(i % stride - 1, i / stride - 1));
  std::reverse(cells.begin(), cells.end());
  cells.front() = *start;
  cells.back() = *goal;

  // Pull the string: from each corner, go straight to the last cell still in sight.
  std::vector<Vec2> corners;
  if (*start != from) corners.push_back(*start);
  std::size_t i = 0;
  while (i + 1 < cells.size()) {
    std::size_t j = i + 1;
    while (j + 1 < cells.size() && clearLine(cells[i], cells[j + 1])) ++j;
    corners.push_back(cells[j]);
    i = j;
  }
  if (corners.empty()) corners.push_back(*goal);
  return corners;
}

}  // namespace zoosim
