#include "sim/nav_grid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>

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

// The engine's collider classes. The world keeps an index of the live components of each class, so the
// colliders are found in a few hundred steps instead of a cast of every component of the scene (which
// grows with the money on the piles).
const std::array<const engine::TypeInfo*, 4>& colliderClasses() {
  static const std::array<const engine::TypeInfo*, 4> classes{
      &engine::typeInfoOf<engine::BoxCollider>(), &engine::typeInfoOf<engine::SphereCollider>(),
      &engine::typeInfoOf<engine::CapsuleCollider>(), &engine::typeInfoOf<engine::CharacterController>()};
  return classes;
}

bool listedClass(const engine::Component& c) {
  const auto& classes = colliderClasses();
  return std::find(classes.begin(), classes.end(), &c.typeInfo()) != classes.end();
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
  listedOnly_ = true;
  for (engine::Component* c : world.liveComponents()) {
    auto* col = dynamic_cast<Collider*>(c);
    if (!col) continue;
    if (!listedClass(*col)) listedOnly_ = false;
    if (!solidForKeeper(*col, body)) continue;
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
  auto add = [&](const Collider& col) {
    if (solidForKeeper(col, body)) ids.push_back(col.physicsId());
  };
  if (listedOnly_) {
    for (const engine::TypeInfo* type : colliderClasses())
      for (engine::Component* c : world.liveComponentsOf(*type)) add(static_cast<const Collider&>(*c));
  } else {
    for (engine::Component* c : world.liveComponents())
      if (auto* col = dynamic_cast<Collider*>(c)) add(*col);
  }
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

bool NavGrid::clearLine(Vec2 a, Vec2 b) const {
  const float len = glm::distance(a, b);
  const int steps = std::max(1, static_cast<int>(std::ceil(len / (kCell * 0.25f))));
  for (int i = 0; i <= steps; ++i)
    if (!walkable(a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)))) return false;
  return true;
}

std::vector<Vec2> NavGrid::path(Vec2 from, Vec2 to, float reach) const {
  if (!built()) return {};
  std::optional<Vec2> start = walkable(from) ? std::optional<Vec2>(from) : nearestFree(from, 4.0f);
  std::optional<Vec2> goal = walkable(to) ? std::optional<Vec2>(to) : nearestFree(to, reach, from);
  if (!start || !goal) return {};
  const Cell s = cellOf(*start), g = cellOf(*goal);
  const std::size_t n = blocked_.size();
  const std::size_t si = index(s.x, s.z), gi = index(g.x, g.z);

  // Scratch of the search kept between searches; a cell's entries count only when stamped with this search.
  if (cost_.size() != n) {
    cost_.assign(n, 0.0f);
    parent_.assign(n, -1);
    seen_.assign(n, 0);
    closed_.assign(n, 0);
  }
  if (++stamp_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0u);
    std::fill(closed_.begin(), closed_.end(), 0u);
    stamp_ = 1;
  }
  auto known = [&](std::size_t i) { return seen_[i] == stamp_; };
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  auto heuristic = [&](int x, int z) {
    float dx = static_cast<float>(std::abs(x - g.x)), dz = static_cast<float>(std::abs(z - g.z));
    return (dx + dz) + (std::sqrt(2.0f) - 2.0f) * std::min(dx, dz);
  };
  cost_[si] = 0.0f;
  parent_[si] = -1;
  seen_[si] = stamp_;
  open.push({heuristic(s.x, s.z), static_cast<int>(si)});
  bool found = false;
  while (!open.empty()) {
    auto [f, i] = open.top();
    open.pop();
    if (closed_[i] == stamp_) continue;
    closed_[i] = stamp_;
    if (static_cast<std::size_t>(i) == gi) {
      found = true;
      break;
    }
    const int x = i % width_, z = i / width_;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        if (!dx && !dz) continue;
        const int nx = x + dx, nz = z + dz;
        if (!freeCell(nx, nz)) continue;
        // No cutting corners: a diagonal step needs both cells beside it free.
        if (dx && dz && (!freeCell(x + dx, z) || !freeCell(x, z + dz))) continue;
        const std::size_t ni = index(nx, nz);
        if (closed_[ni] == stamp_) continue;
        const float step = (dx && dz) ? std::sqrt(2.0f) : 1.0f;
        if (!known(ni) || cost_[i] + step < cost_[ni]) {
          cost_[ni] = cost_[i] + step;
          parent_[ni] = i;
          seen_[ni] = stamp_;
          open.push({cost_[ni] + heuristic(nx, nz), static_cast<int>(ni)});
        }
      }
  }
  if (!found) return {};

  std::vector<Vec2> cells;
  for (int i = static_cast<int>(gi); i >= 0; i = parent_[i]) cells.push_back(centre(i % width_, i / width_));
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
