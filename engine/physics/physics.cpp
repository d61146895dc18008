#include "engine/physics/physics.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/math/math.hpp"

namespace engine {

namespace {
float maxAbs(Vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }
Vec3 absVec(Vec3 v) { return Vec3(std::abs(v.x), std::abs(v.y), std::abs(v.z)); }

geom::Capsule capsuleFor(const Transform& t, Vec3 center, float radius, float height, int direction) {
  Vec3 scale = absVec(t.lossyScale());
  int axis = std::clamp(direction, 0, 2);
  float axisScale = scale[axis];
  float radialScale = 0.0f;
  for (int i = 0; i < 3; ++i)
    if (i != axis) radialScale = std::max(radialScale, scale[i]);
  float r = std::max(0.0f, radius) * radialScale;
  float half = std::max(0.0f, height * 0.5f * axisScale - r);
  Vec3 dir(0.0f);
  dir[axis] = 1.0f;
  Vec3 c = t.transformPoint(center);
  Vec3 d = math::rotate(t.rotation(), dir) * half;
  return geom::Capsule{c - d, c + d, r};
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

geom::Aabb Collider::worldBounds() const {
  return std::visit([](const auto& s) { return geom::bounds(s); }, worldShape());
}

Object* Collider::bodyObject() const {
  for (Object* o = &gameObject(); o; o = o->parent()) {
    if (o->getComponent<Rigidbody>() || o->getComponent<CharacterController>()) return o;
  }
  return nullptr;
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
}

void Rigidbody::fields(FieldVisitor& v) {
  v("useGravity", useGravity);
  v("isKinematic", isKinematic);
  v("mass", mass);
  v("velocity", velocity);
}

// ---- character controller -----------------------------------------------------------------------

Shape CharacterController::worldShape() const { return capsuleFor(transform(), center, radius, height, 1); }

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
  for (int i = 0; i < steps; ++i) {
    cap.a += delta;
    cap.b += delta;
    flags |= world().physics().resolveCapsule(cap, self);
  }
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
  colliders_.push_back(&c);
}

void Physics::remove(Collider& c) {
  if (c.physics_ != this) return;
  dropContacts(c);
  std::erase(colliders_, &c);
  c.physics_ = nullptr;
}

void Physics::dropContacts(const Collider& c) {
  std::erase_if(contacts_, [&](const auto& kv) {
    const Collider* a = kv.second.a.get();
    const Collider* b = kv.second.b.get();
    return !a || !b || a == &c || b == &c;
  });
}

bool Physics::colliderLive(const Collider& c) {
  return c.enabled() && !c.gameObject().isDestroyQueued() && c.gameObject().activeInHierarchy();
}

std::vector<Object*> Physics::recipientsOf(const Collider& c) {
  std::vector<Object*> out;
  Object* body = c.bodyObject();
  if (c.isTrigger) {
    out.push_back(&c.gameObject());
    if (body && body != &c.gameObject()) out.push_back(body);
  } else {
    out.push_back(body ? body : &c.gameObject());
  }
  return out;
}

void Physics::integrateBodies(float h) {
  // A body's hooks may add or remove bodies: walk a snapshot.
  std::vector<Ref<Rigidbody>> bodies(rigidbodies_.begin(), rigidbodies_.end());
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
    for (Collider* own : rb->gameObject().getComponents<Collider>()) {
      if (own->isTrigger || !colliderLive(*own)) continue;
      Shape s = own->worldShape();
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
  unsigned flags = kCollidedNone;
  for (int iteration = 0; iteration < 4; ++iteration) {
    bool moved = false;
    geom::Aabb box = geom::bounds(capsule);
    for (Collider* other : colliders_) {
      if (other->isTrigger || !colliderLive(*other)) continue;
      Shape s = other->worldShape();
      if (!box.overlaps(std::visit([](const auto& sh) { return geom::bounds(sh); }, s))) continue;
      if (ignoreBody && other->bodyObject() == ignoreBody) continue;
      geom::Contact ct = std::visit(
          [&](const auto& sh) -> geom::Contact { return geom::penetration(capsule, sh); }, s);
      if (!ct.hit || ct.depth <= 0.0f) continue;
      Vec3 push = ct.normal * ct.depth;
      capsule.a += push;
      capsule.b += push;
      box = geom::bounds(capsule);
      moved = true;
      if (ct.normal.y > 0.7f) flags |= kCollidedBelow;
      else if (ct.normal.y < -0.7f) flags |= kCollidedAbove;
      else flags |= kCollidedSides;
    }
    if (!moved) break;
  }
  return flags;
}

void Physics::step(float h) {
  integrateBodies(h);

  // Broad phase over every live collider, then the narrow test for pairs that can report.
  std::vector<Collider*> live;
  std::vector<Object*> bodies;  // each live collider's body object, looked up once per step
  live.reserve(colliders_.size());
  bodies.reserve(colliders_.size());
  broadphase_.clear();
  for (Collider* c : colliders_) {
    if (!colliderLive(*c)) continue;
    broadphase_.add(static_cast<std::uint32_t>(live.size()), c->worldBounds());
    live.push_back(c);
    bodies.push_back(c->bodyObject());
  }
  pairs_.clear();
  broadphase_.findPairs(pairs_);

  std::unordered_map<std::uint64_t, Contact> current;
  std::vector<std::uint64_t> order;
  for (auto [i, j] : pairs_) {
    Collider* a = live[i];
    Collider* b = live[j];
    if (!a->isTrigger && !b->isTrigger) continue;
    Object* bodyA = bodies[i];
    Object* bodyB = bodies[j];
    if (!bodyA && !bodyB) continue;
    if (bodyA && bodyA == bodyB) continue;
    if (!shapesOverlap(a->worldShape(), b->worldShape())) continue;
    // The trigger side goes first; two triggers go in registration order.
    Collider* first = a;
    Collider* second = b;
    if ((!a->isTrigger && b->isTrigger) || (a->isTrigger && b->isTrigger && b->id_ < a->id_)) std::swap(first, second);
    std::uint64_t key = pairKey(a->id_, b->id_);
    current.emplace(key, Contact{Ref<Collider>(first), Ref<Collider>(second)});
    order.push_back(key);
  }
  std::sort(order.begin(), order.end());

  // Exits for pairs that separated while both colliders stayed live; drops for the rest.
  std::vector<std::uint64_t> gone;
  for (const auto& [key, contact] : contacts_)
    if (!current.count(key)) gone.push_back(key);
  std::sort(gone.begin(), gone.end());
  for (std::uint64_t key : gone) {
    const Contact& c = contacts_[key];
    Collider* a = c.a.get();
    Collider* b = c.b.get();
    if (a && b && colliderLive(*a) && colliderLive(*b)) events_.push_back(TriggerEvent{TriggerEvent::Exit, c.a, c.b});
  }
  for (std::uint64_t key : order) {
    bool existed = contacts_.count(key) != 0;
    const Contact& c = current[key];
    events_.push_back(TriggerEvent{existed ? TriggerEvent::Stay : TriggerEvent::Enter, c.a, c.b});
  }
  contacts_ = std::move(current);
}

std::optional<RaycastHit> Physics::raycast(const geom::Ray& ray, float maxDistance, std::uint32_t layerMask,
                                           bool hitTriggers) const {
  std::optional<RaycastHit> best;
  for (Collider* c : colliders_) {
    if (!colliderLive(*c)) continue;
    if (!hitTriggers && c->isTrigger) continue;
    int layer = c->gameObject().layer;
    if (layer < 0 || layer > 31 || !(layerMask & (1u << layer))) continue;
    Shape s = c->worldShape();
    auto hit = std::visit([&](const auto& sh) { return geom::raycast(ray, sh, maxDistance); }, s);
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
    if (shapesOverlap(probe, c->worldShape())) out.push_back(c);
  }
  return out;
}

bool shapesOverlap(const Shape& a, const Shape& b) {
  return std::visit([](const auto& x, const auto& y) { return geom::overlap(x, y); }, a, b);
}

}  // namespace engine
