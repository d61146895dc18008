#include "engine/physics/physics.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "engine/core/world.hpp"
#include "engine/physics/broadphase.hpp"
#include "engine/math/math.hpp"

namespace engine {

namespace {
float maxAbs(Vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }
Vec3 absVec(Vec3 v) { return Vec3(std::abs(v.x), std::abs(v.y), std::abs(v.z)); }

// The radius and the half length of a capsule's segment under a lossy scale.
struct CapsuleSize {
  float radius;
  float half;
};
CapsuleSize capsuleSize(Vec3 lossyScale, float radius, float height, int direction) {
  Vec3 scale = absVec(lossyScale);
  int axis = std::clamp(direction, 0, 2);
  float axisScale = scale[axis];
  float radialScale = 0.0f;
  for (int i = 0; i < 3; ++i)
    if (i != axis) radialScale = std::max(radialScale, scale[i]);
  float r = std::max(0.0f, radius) * radialScale;
  float half = std::max(0.0f, height * 0.5f * axisScale - r);
  return CapsuleSize{r, half};
}

geom::Capsule capsuleFor(const Transform& t, Vec3 center, float radius, float height, int direction) {
  const CapsuleSize size = capsuleSize(t.lossyScale(), radius, height, direction);
  int axis = std::clamp(direction, 0, 2);
  Vec3 dir(0.0f);
  dir[axis] = 1.0f;
  Vec3 c = t.transformPoint(center);
  Vec3 d = math::rotate(t.rotation(), dir) * size.half;
  return geom::Capsule{c - d, c + d, size.radius};
}

bool finite(const geom::Aabb& b) {
  return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
         std::isfinite(b.max.y) && std::isfinite(b.max.z);
}
}  // namespace

// ---- colliders ----------------------------------------------------------------------------------

Collider::~Collider() {
  if (physics_) physics_->remove(*this);
}

void Collider::onAttached() {
  if (!physics_ && !gameObject().isTemplate()) world().physics().add(*this);
}

void Collider::onDisable() {
  if (physics_) physics_->dropContacts(*this);
}

void Collider::colliderFields(FieldVisitor& v) {
  v("isTrigger", isTrigger);
  v("center", center);
}

bool Collider::shapeCurrent(std::uint64_t version, const ShapeInputs& inputs) const {
  return shapeKnown_ && version == shapeVersion_ &&
         std::memcmp(inputs.data(), shapeInputs_.data(), sizeof(ShapeInputs)) == 0;
}

const Shape& Collider::shape() const {
  const std::uint64_t version = transform().worldVersion();
  const ShapeInputs inputs = shapeInputs();
  if (!shapeCurrent(version, inputs)) {
    shape_ = worldShape();
    bounds_ = std::visit([](const auto& sh) { return geom::bounds(sh); }, shape_);
    shapeInputs_ = inputs;
    shapeVersion_ = version;
    shapeKnown_ = true;
  }
  return shape_;
}

const geom::Aabb& Collider::worldBounds() const {
  shape();
  return bounds_;
}

geom::Aabb Collider::looseBounds() const {
  const Transform& t = transform();
  const std::uint64_t version = t.worldVersion();
  const ShapeInputs inputs = shapeInputs();
  if (shapeCurrent(version, inputs)) return bounds_;
  const float stretch = t.maxStretch();
  const Vec3 scale = t.lossyScale();
  if (!reachKnown_ || stretch != reachStretch_ || scale != reachScale_ ||
      std::memcmp(inputs.data(), reachInputs_.data(), sizeof(ShapeInputs)) != 0) {
    reach_ = reachFrom(stretch, scale);
    reachStretch_ = stretch;
    reachScale_ = scale;
    reachInputs_ = inputs;
    reachKnown_ = true;
  }
  // The computed shape strays from the exact one by rounding, a few parts in ten million of the
  // coordinates: the margin is far wider than that.
  const Vec3 p = t.position();
  const float margin = reach_ + 1e-4f * (1.0f + reach_ + maxAbs(p));
  const geom::Aabb box{p - Vec3(margin), p + Vec3(margin)};
  return finite(box) ? box : worldBounds();
}

Object* Collider::bodyObject() const {
  if (bodyKnown_) return body_;
  body_ = nullptr;
  for (Object* o = &gameObject(); o; o = o->parent()) {
    if (o->getComponent<Rigidbody>() || o->getComponent<CharacterController>()) {
      body_ = o;
      break;
    }
  }
  bodyKnown_ = true;
  return body_;
}

void Physics::bodiesChanged(Object& root) {
  for (const auto& c : root.components())
    if (auto* col = dynamic_cast<Collider*>(c.get())) col->bodyKnown_ = false;
  for (const auto& ch : root.children()) bodiesChanged(*ch);
}

namespace {
// Floats and ints side by side, compared bit for bit.
Collider::ShapeInputs inputsOf(Vec3 center, std::initializer_list<float> rest) {
  Collider::ShapeInputs in{};
  in[0] = center.x;
  in[1] = center.y;
  in[2] = center.z;
  std::size_t i = 3;
  for (float f : rest) in[i++] = f;
  return in;
}
}  // namespace

Collider::ShapeInputs BoxCollider::shapeInputs() const { return inputsOf(center, {size.x, size.y, size.z}); }
Collider::ShapeInputs SphereCollider::shapeInputs() const { return inputsOf(center, {radius}); }
Collider::ShapeInputs CapsuleCollider::shapeInputs() const {
  return inputsOf(center, {radius, height, std::bit_cast<float>(direction)});
}
Collider::ShapeInputs CharacterController::shapeInputs() const { return inputsOf(center, {radius, height}); }

// The shape's centre lies within stretch * |center| of the position; the shape within its own extent
// of that centre.
float BoxCollider::reachFrom(float stretch, Vec3 lossyScale) const {
  return stretch * math::magnitude(center) + math::magnitude(absVec(lossyScale) * absVec(size) * 0.5f);
}
float SphereCollider::reachFrom(float stretch, Vec3 lossyScale) const {
  return stretch * math::magnitude(center) + std::max(0.0f, radius) * maxAbs(lossyScale);
}
float CapsuleCollider::reachFrom(float stretch, Vec3 lossyScale) const {
  const CapsuleSize size = capsuleSize(lossyScale, radius, height, direction);
  return stretch * math::magnitude(center) + size.half + size.radius;
}
float CharacterController::reachFrom(float stretch, Vec3 lossyScale) const {
  const CapsuleSize size = capsuleSize(lossyScale, radius, height, 1);
  return stretch * math::magnitude(center) + size.half + size.radius;
}

Shape BoxCollider::worldShape() const {
  const Transform& t = transform();
  Vec3 half = absVec(t.lossyScale()) * absVec(size) * 0.5f;
  return geom::Box{t.transformPoint(center), half, t.rotation()};
}

void BoxCollider::fields(FieldVisitor& v) {
  colliderFields(v);
  v("size", size);
}

Shape SphereCollider::worldShape() const {
  const Transform& t = transform();
  return geom::Sphere{t.transformPoint(center), std::max(0.0f, radius) * maxAbs(t.lossyScale())};
}

void SphereCollider::fields(FieldVisitor& v) {
  colliderFields(v);
  v("radius", radius);
}

Shape CapsuleCollider::worldShape() const { return capsuleFor(transform(), center, radius, height, direction); }

void CapsuleCollider::fields(FieldVisitor& v) {
  colliderFields(v);
  v("radius", radius);
  v("height", height);
  v("direction", direction);
}

Rigidbody::~Rigidbody() {
  if (physics_) physics_->remove(*this);
}

void Rigidbody::onAttached() {
  if (!physics_ && !gameObject().isTemplate()) world().physics().add(*this);
  Physics::bodiesChanged(gameObject());
}

void Rigidbody::fields(FieldVisitor& v) {
  v("useGravity", useGravity);
  v("isKinematic", isKinematic);
  v("mass", mass);
  v("velocity", velocity);
}

// ---- character controller -----------------------------------------------------------------------

Shape CharacterController::worldShape() const { return capsuleFor(transform(), center, radius, height, 1); }

void CharacterController::onAttached() {
  Collider::onAttached();
  Physics::bodiesChanged(gameObject());
}

void CharacterController::fields(FieldVisitor& v) {
  colliderFields(v);
  v("radius", radius);
  v("height", height);
  v("slopeLimit", slopeLimit);
  v("stepOffset", stepOffset);
  v("skinWidth", skinWidth);
  v("minMoveDistance", minMoveDistance);
}

unsigned CharacterController::move(Vec3 motion) {
  if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) return kCollidedNone;
  float dt = world().deltaTime();
  float len = math::magnitude(motion);
  if (len < minMoveDistance) {
    velocity_ = Vec3(0.0f);
    return flags_ = kCollidedNone;
  }
  auto cap = std::get<geom::Capsule>(worldShape());
  Vec3 start = transform().position();
  float stepLen = std::max(0.05f, cap.radius * 0.5f);
  int steps = std::clamp(static_cast<int>(std::ceil(len / stepLen)), 1, 32);
  Vec3 delta = motion / static_cast<float>(steps);
  Object* self = bodyObject();
  unsigned flags = kCollidedNone;
  // The solid colliders near the whole motion are picked out once; the sub-steps test only them while
  // the capsule stays in that region.
  Physics& physics = world().physics();
  Physics::Region region;
  {
    geom::Capsule end = cap;
    end.a += motion;
    end.b += motion;
    const float margin = std::max(1.0f, cap.radius);
    region.box = geom::bounds(cap).merged(geom::bounds(end)).expanded(margin);
  }
  region.solids.swap(physics.regionSolids_);  // a list kept from move to move: a move allocates nothing
  physics.solidsIn(region);
  for (int i = 0; i < steps; ++i) {
    cap.a += delta;
    cap.b += delta;
    flags |= physics.resolveCapsule(cap, self, &region);
  }
  region.solids.swap(physics.regionSolids_);
  // The capsule's centre moved by the same offset as the object.
  auto before = std::get<geom::Capsule>(worldShape());
  Vec3 offset = (cap.a + cap.b) * 0.5f - (before.a + before.b) * 0.5f;
  transform().setPosition(start + offset);
  grounded_ = (flags & kCollidedBelow) != 0;
  velocity_ = dt > 0.0f ? offset / dt : Vec3(0.0f);
  return flags_ = flags;
}

bool CharacterController::simpleMove(Vec3 speed) {
  float dt = world().deltaTime();
  verticalSpeed_ += world().physics().gravity.y * dt;
  Vec3 motion(speed.x * dt, verticalSpeed_ * dt, speed.z * dt);
  move(motion);
  if (grounded_) verticalSpeed_ = 0.0f;
  return grounded_;
}

// ---- the physics world --------------------------------------------------------------------------

Physics::Physics(World& world) : world_(world) {}

Physics::~Physics() {
  for (Collider* c : colliders_) c->physics_ = nullptr;
  for (Rigidbody* b : rigidbodies_) b->physics_ = nullptr;
}

void Physics::add(Rigidbody& b) {
  if (b.physics_) return;
  b.physics_ = this;
  rigidbodies_.push_back(&b);
}

void Physics::remove(Rigidbody& b) {
  if (b.physics_ != this) return;
  std::erase(rigidbodies_, &b);
  b.physics_ = nullptr;
}

void Physics::add(Collider& c) {
  if (c.physics_) return;
  c.physics_ = this;
  c.id_ = nextId_++;
  c.listHint_ = colliders_.size();
  colliders_.push_back(&c);
}

void Physics::remove(Collider& c) {
  if (c.physics_ != this) return;
  dropContacts(c);
  // Colliders join at the end and leave from anywhere, so one only moves towards the front: look from
  // where it was last seen down.
  for (std::size_t k = std::min(c.listHint_ + 1, colliders_.size()); k-- > 0;)
    if (colliders_[k] == &c) {
      colliders_.erase(colliders_.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
  if (c.sortedSlot_ < sorted_.size() && sorted_[c.sortedSlot_] == &c) sorted_[c.sortedSlot_] = nullptr;
  c.physics_ = nullptr;
}

void Physics::dropContacts(const Collider& c) {
  std::erase_if(contacts_, [&](const auto& kv) {
    const Collider* a = kv.a.get();
    const Collider* b = kv.b.get();
    return !a || !b || a == &c || b == &c;
  });
}

bool Physics::colliderLive(const Collider& c) {
  return c.enabled() && !c.gameObject().isDestroyQueued() && c.gameObject().activeInHierarchy();
}

std::size_t Physics::recipientsOf(const Collider& c, std::array<Object*, 2>& out) {
  Object* body = c.bodyObject();
  if (c.isTrigger) {
    out[0] = &c.gameObject();
    if (body && body != &c.gameObject()) {
      out[1] = body;
      return 2;
    }
    return 1;
  }
  out[0] = body ? body : &c.gameObject();
  return 1;
}

void Physics::integrateBodies(float h) {
  // A body's hooks may add or remove bodies: walk a snapshot.
  std::vector<Ref<Rigidbody>>& bodies = bodySnapshot_;
  bodies.assign(rigidbodies_.begin(), rigidbodies_.end());
  for (auto& ref : bodies) {
    Rigidbody* rb = ref.get();
    if (!rb || rb->isKinematic || !rb->isActiveAndEnabled()) continue;
    if (rb->useGravity) rb->velocity += gravity * h;
    if (math::sqrMagnitude(rb->velocity) == 0.0f) continue;
    Transform& t = rb->transform();
    t.setPosition(t.position() + rb->velocity * h);
    // Rest on solid colliders of other bodies: each solid collider of the body is treated as the
    // capsule (or sphere) around it, pushed out along the contact normal, and the speed into the
    // contact is dropped.
    ownColliders_.clear();
    for (const auto& comp : rb->gameObject().components())
      if (auto* col = componentCast<Collider>(comp.get())) ownColliders_.push_back(col);
    for (Collider* own : ownColliders_) {
      if (own->isTrigger || !colliderLive(*own)) continue;
      const Shape& s = own->shape();
      geom::Capsule cap;
      if (auto* sp = std::get_if<geom::Sphere>(&s)) cap = geom::Capsule{sp->center, sp->center, sp->radius};
      else if (auto* cp = std::get_if<geom::Capsule>(&s)) cap = *cp;
      else {
        const auto& bx = std::get<geom::Box>(s);
        float r = std::min({bx.halfExtents.x, bx.halfExtents.y, bx.halfExtents.z});
        cap = geom::Capsule{bx.center, bx.center, r};
      }
      geom::Capsule moved = cap;
      resolveCapsule(moved, &rb->gameObject());
      Vec3 push = moved.a - cap.a;
      float len = math::magnitude(push);
      if (len <= 0.0f) continue;
      t.setPosition(t.position() + push);
      Vec3 n = push / len;
      float into = math::dot(rb->velocity, n);
      if (into < 0.0f) rb->velocity -= n * into;
    }
  }
}

unsigned Physics::resolveCapsule(geom::Capsule& capsule, const Object* ignoreBody) const {
  return resolveCapsule(capsule, ignoreBody, nullptr);
}

namespace {
bool inside(const geom::Aabb& box, const geom::Aabb& region) {
  return region.min.x <= box.min.x && region.min.y <= box.min.y && region.min.z <= box.min.z &&
         box.max.x <= region.max.x && box.max.y <= region.max.y && box.max.z <= region.max.z;
}
}  // namespace

void Physics::solidsIn(Region& region) const {
  region.solids.clear();
  for (std::size_t i = 0; i < colliders_.size(); ++i) {
    const Collider* c = colliders_[i];
    if (c->isTrigger || !colliderLive(*c)) continue;
    if (region.box.overlaps(c->worldBounds())) region.solids.push_back(i);
  }
}

// The colliders are tested in registration order. With a region, those outside it are skipped while
// the capsule's bounds stay inside it (they cannot meet them); once a push takes the capsule out, the
// rest of the pass tests every collider, as without one.
unsigned Physics::resolveCapsule(geom::Capsule& capsule, const Object* ignoreBody, const Region* region) const {
  unsigned flags = kCollidedNone;
  for (int iteration = 0; iteration < 4; ++iteration) {
    bool moved = false;
    geom::Aabb box = geom::bounds(capsule);
    // Tests one collider; false once the capsule has left the region.
    auto test = [&](Collider* other) {
      if (other->isTrigger || !colliderLive(*other)) return;
      const Shape& s = other->shape();
      if (!box.overlaps(other->worldBounds())) return;
      if (ignoreBody && other->bodyObject() == ignoreBody) return;
      geom::Contact ct = std::visit(
          [&](const auto& sh) -> geom::Contact { return geom::penetration(capsule, sh); }, s);
      if (!ct.hit || ct.depth <= 0.0f) return;
      Vec3 push = ct.normal * ct.depth;
      capsule.a += push;
      capsule.b += push;
      box = geom::bounds(capsule);
      moved = true;
      if (ct.normal.y > 0.7f) flags |= kCollidedBelow;
      else if (ct.normal.y < -0.7f) flags |= kCollidedAbove;
      else flags |= kCollidedSides;
    };
    std::size_t next = 0;  // the first index of colliders_ not tested yet
    if (region && inside(box, region->box)) {
      for (std::size_t i : region->solids) {
        test(colliders_[i]);
        next = i + 1;
        if (!inside(box, region->box)) break;
      }
      if (inside(box, region->box)) next = colliders_.size();
    }
    for (std::size_t i = next; i < colliders_.size(); ++i) test(colliders_[i]);
    if (!moved) break;
  }
  return flags;
}

// The bodied colliders of this step by their body, with the bounds of each body's together, sorted by
// the left edge of those; false when there are more than kFewBodies bodies.
bool Physics::groupByBody() {
  for (BodyGroup& g : groups_) g.colliders.clear();
  std::size_t used = 0;
  for (Collider* c : bodied_) {
    Object* body = c->bodyObject();
    std::size_t k = 0;
    while (k < used && groups_[k].body != body) ++k;
    if (k == used) {
      if (used == kFewBodies) {
        groups_.resize(used);
        return false;
      }
      if (groups_.size() <= used) groups_.emplace_back();
      groups_[used].body = body;
      groups_[used].boxed = false;
      ++used;
    }
    BodyGroup& g = groups_[k];
    // Bounds with a NaN meet nothing: they stay out of the group's.
    const geom::Aabb& box = c->worldBounds();
    const bool nan = std::isnan(box.min.x) || std::isnan(box.min.y) || std::isnan(box.min.z) ||
                     std::isnan(box.max.x) || std::isnan(box.max.y) || std::isnan(box.max.z);
    if (!nan) {
      g.box = g.boxed ? g.box.merged(box) : box;
      g.boxed = true;
    }
    g.colliders.push_back(c);
  }
  // By the left edge of their bounds, for the bodiless colliders to look up; a group without bounds
  // meets nothing.
  groups_.resize(used);
  std::erase_if(groups_, [](const BodyGroup& g) { return !g.boxed; });
  std::sort(groups_.begin(), groups_.end(),
            [](const BodyGroup& l, const BodyGroup& r) { return l.box.min.x < r.box.min.x; });
  groupsWidth_ = 0.0f;
  for (const BodyGroup& g : groups_) groupsWidth_ = std::max(groupsWidth_, g.box.max.x - g.box.min.x);
  return true;
}

// The bodiless colliders of this step, sorted by key: last step's order for those still there, the new
// ones after them, then an insertion sort that gives up for a full sort when too much has changed.
void Physics::sortBodiless() {
  const std::uint64_t step = stepCount_;
  entries_.clear();
  entries_.reserve(bodiless_.size());
  auto place = [&](Collider* c) {
    c->placedStep_ = step;
    const geom::Aabb box = c->looseBounds();
    const float k = box.min.x;
    entries_.push_back(Entry{std::isnan(k) ? std::numeric_limits<float>::infinity() : k, c, box});
  };
  for (Collider* c : sorted_)
    if (c && c->listedStep_ == step && c->placedStep_ != step) place(c);
  for (Collider* c : bodiless_)
    if (c->placedStep_ != step) place(c);

  const std::size_t n = entries_.size();
  if (!geom::insertionSortBounded(entries_, 8 * n + 16)) std::sort(entries_.begin(), entries_.end(), [](const Entry& l, const Entry& r) { return l.key < r.key; });

  sorted_.resize(n);
  maxWidth_ = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    Collider* c = entries_[i].collider;
    sorted_[i] = c;
    c->sortedSlot_ = i;
    // std::max keeps the old value when the width is NaN.
    maxWidth_ = std::max(maxWidth_, entries_[i].box.max.x - entries_[i].key);
  }
}

void Physics::step(float h) {
  integrateBodies(h);
  ++stepCount_;

  // Live colliders, split by whether a body is above them.
  bodied_.clear();
  bodiless_.clear();
  for (Collider* c : colliders_) {
    if (!colliderLive(*c)) continue;
    if (c->bodyObject()) {
      bodied_.push_back(c);
    } else {
      c->listedStep_ = stepCount_;
      bodiless_.push_back(c);
    }
  }
  // While the bodies are few (the keeper with what he carries, the animals), each bodiless collider
  // looks up the bodies whose colliders' bounds together meet its own, and tests those colliders; with
  // more bodies, the bodiless colliders are kept sorted for the bodied ones to look up instead.
  const bool fewBodies = groupByBody();
  if (!fewBodies) sortBodiless();

  // A pair reports when one side is a trigger, a body is on either side (the bodied side is) and the
  // two are not under the same body; the narrow test decides on the world shapes.
  current_.clear();
  auto consider = [&](Collider* a, Collider* b) {
    if (!a->isTrigger && !b->isTrigger) return;
    Object* bodyA = a->bodyObject();
    if (bodyA && bodyA == b->bodyObject()) return;
    if (!shapesOverlap(a->shape(), b->shape())) return;
    // The trigger side goes first; two triggers go in registration order.
    Collider* first = a;
    Collider* second = b;
    if ((!a->isTrigger && b->isTrigger) || (a->isTrigger && b->isTrigger && b->id_ < a->id_)) std::swap(first, second);
    current_.push_back(Contact{pairKey(a->id_, b->id_), Ref<Collider>(first), Ref<Collider>(second)});
  };

  // Bodied against bodiless: the bodiless colliders whose loose bounds meet the bounds, and then whose
  // bounds do; with many bodies, among the sorted entries whose key lies within reach.
  if (fewBodies) {
    for (Collider* b : bodiless_) {
      const geom::Aabb loose = b->looseBounds();
      auto g = std::lower_bound(groups_.begin(), groups_.end(), loose.min.x - groupsWidth_,
                                [](const BodyGroup& e, float value) { return e.box.min.x < value; });
      for (; g != groups_.end() && g->box.min.x <= loose.max.x; ++g) {
        if (!g->box.overlaps(loose)) continue;
        for (Collider* a : g->colliders) {
          const geom::Aabb& box = a->worldBounds();
          if (box.overlaps(loose) && box.overlaps(b->worldBounds())) consider(a, b);
        }
      }
    }
  } else {
    for (Collider* a : bodied_) {
      const geom::Aabb& box = a->worldBounds();
      const float from = box.min.x - maxWidth_;
      auto it = std::lower_bound(entries_.begin(), entries_.end(), from,
                                 [](const Entry& e, float value) { return e.key < value; });
      for (; it != entries_.end() && it->key <= box.max.x; ++it)
        if (box.overlaps(it->box) && box.overlaps(it->collider->worldBounds())) consider(a, it->collider);
    }
  }
  // Bodied against bodied: the broad phase's sweep (both orders of a pair report the same).
  bodiedSweep_.clear();
  for (std::size_t i = 0; i < bodied_.size(); ++i)
    bodiedSweep_.add(static_cast<std::uint32_t>(i), bodied_[i]->worldBounds());
  bodiedSweep_.findPairs(bodiedPairs_);
  for (const auto& [i, j] : bodiedPairs_) consider(bodied_[i], bodied_[j]);
  // Each pair is found once; by key, the events' order.
  std::sort(current_.begin(), current_.end(), [](const Contact& l, const Contact& r) { return l.key < r.key; });

  // Exits, by key, for pairs that separated while both colliders stayed live; drops for the rest.
  std::size_t j = 0;
  for (const Contact& c : contacts_) {
    while (j < current_.size() && current_[j].key < c.key) ++j;
    if (j < current_.size() && current_[j].key == c.key) continue;
    Collider* a = c.a.get();
    Collider* b = c.b.get();
    if (a && b && colliderLive(*a) && colliderLive(*b)) events_.push_back(TriggerEvent{TriggerEvent::Exit, c.a, c.b});
  }
  j = 0;
  for (const Contact& c : current_) {
    while (j < contacts_.size() && contacts_[j].key < c.key) ++j;
    const bool existed = j < contacts_.size() && contacts_[j].key == c.key;
    events_.push_back(TriggerEvent{existed ? TriggerEvent::Stay : TriggerEvent::Enter, c.a, c.b});
  }
  contacts_.swap(current_);
}

std::optional<RaycastHit> Physics::raycast(const geom::Ray& ray, float maxDistance, std::uint32_t layerMask,
                                           bool hitTriggers) const {
  std::optional<RaycastHit> best;
  for (Collider* c : colliders_) {
    if (!colliderLive(*c)) continue;
    if (!hitTriggers && c->isTrigger) continue;
    int layer = c->gameObject().layer;
    if (layer < 0 || layer > 31 || !(layerMask & (1u << layer))) continue;
    auto hit = std::visit([&](const auto& sh) { return geom::raycast(ray, sh, maxDistance); }, c->shape());
    if (hit && (!best || hit->distance < best->distance)) best = RaycastHit{c, hit->point, hit->normal, hit->distance};
  }
  return best;
}

std::vector<Collider*> Physics::overlapSphere(Vec3 center, float radius, std::uint32_t layerMask) const {
  std::vector<Collider*> out;
  Shape probe = geom::Sphere{center, radius};
  for (Collider* c : colliders_) {
    if (!colliderLive(*c)) continue;
    int layer = c->gameObject().layer;
    if (layer < 0 || layer > 31 || !(layerMask & (1u << layer))) continue;
    if (shapesOverlap(probe, c->shape())) out.push_back(c);
  }
  return out;
}

bool shapesOverlap(const Shape& a, const Shape& b) {
  return std::visit([](const auto& x, const auto& y) { return geom::overlap(x, y); }, a, b);
}

}  // namespace engine
