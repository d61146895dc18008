#pragma once
// Colliders, bodies, the character controller and the physics step with its trigger contacts.
//
// Trigger contacts (computed once per fixed step with that step's positions):
//   - a pair reports only if one collider is a trigger and one side has a body (a rigid body or a
//     character controller, on the collider's object or an ancestor); colliders under one body never
//     report against each other;
//   - enter on the first step that finds the overlap, stay on every later step while it lasts (not
//     on the entering step), exit on the first step after separation;
//   - disabling, deactivating or destroying either collider drops the contact without an exit;
//     enabling it again while still overlapping gives a fresh enter;
//   - recipients: the trigger collider's object (and its body's object when the body sits on an
//     ancestor) and, on the other side, the object holding the body (or the collider's object when it
//     has none). Each contact's report goes first to the trigger side, then to the other side; if both
//     are triggers, the collider registered first is the first side.
//
// A pair without a body can never report, so the step only looks for overlaps of colliders under a
// body with each other and with the rest: a crowd of bodiless trigger volumes costs one pass over them,
// however they overlap. A collider keeps its world shape while its transform and its shape fields are
// unchanged, and its body while the objects above it keep their bodies and their parents.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"
#include "engine/physics/broadphase.hpp"
#include "engine/physics/geometry.hpp"

namespace engine {

class World;
class Physics;

using Shape = std::variant<geom::Sphere, geom::Capsule, geom::Box>;

class Collider : public Component {
 public:
  static constexpr std::string_view kTypeName = "Collider";
  ~Collider() override;

  using ShapeInputs = std::array<float, 8>;

  bool isTrigger = false;
  Vec3 center{0.0f};

  // Computed from the transform and the shape fields.
  virtual Shape worldShape() const = 0;
  // The same, kept while neither changed.
  const Shape& shape() const;
  const geom::Aabb& worldBounds() const;
  // A box that holds the world shape, around the object's position: the kept bounds while they are
  // current, else a cube as wide as the shape reaches from the position whatever the rotation (kept
  // while the scales and the shape fields stay), so an object that moves or turns does not need its
  // shape computed to be found far from everything.
  geom::Aabb looseBounds() const;
  // The object of the nearest rigid body or character controller, from this object upwards.
  Object* bodyObject() const;
  bool hasBody() const { return bodyObject() != nullptr; }
  std::uint32_t physicsId() const { return id_; }

  void onDisable() override;

 protected:
  void onAttached() override;
  void colliderFields(FieldVisitor& v);
  // Every field the world shape depends on besides the transform (unused slots stay 0).
  virtual ShapeInputs shapeInputs() const = 0;
  // How far the world shape reaches from the object's position, for a transform that lengthens
  // vectors by at most `stretch` and has that lossy scale.
  virtual float reachFrom(float stretch, Vec3 lossyScale) const = 0;

 private:
  friend class Physics;
  std::uint32_t id_ = 0;
  Physics* physics_ = nullptr;

  // Kept world shape and what it was made of.
  mutable Shape shape_;
  mutable geom::Aabb bounds_;
  mutable ShapeInputs shapeInputs_{};
  mutable std::uint64_t shapeVersion_ = 0;  // the transform's world version
  mutable bool shapeKnown_ = false;
  // The kept shape was made from this world version and these inputs.
  bool shapeCurrent(std::uint64_t version, const ShapeInputs& inputs) const;
  // Kept reach and what it was made of.
  mutable float reach_ = 0.0f;
  mutable float reachStretch_ = 0.0f;
  mutable Vec3 reachScale_{0.0f};
  mutable ShapeInputs reachInputs_{};
  mutable bool reachKnown_ = false;
  // Kept body object (Physics::bodiesChanged forgets it).
  mutable Object* body_ = nullptr;
  mutable bool bodyKnown_ = false;
  // The broad phase's bookkeeping.
  std::size_t listHint_ = 0;     // index in Physics::colliders_ when added; it only moves towards the front
  std::size_t sortedSlot_ = 0;   // index in Physics::sorted_ while listed there
  std::uint64_t listedStep_ = 0;  // the step that found it live and bodiless
  std::uint64_t placedStep_ = 0;  // the step that placed it in the sorted list
};

class BoxCollider final : public Collider {
  ENGINE_COMPONENT(BoxCollider)
  Vec3 size{1.0f};
  Shape worldShape() const override;
  void fields(FieldVisitor& v) override;

 protected:
  ShapeInputs shapeInputs() const override;
  float reachFrom(float stretch, Vec3 lossyScale) const override;
};

class SphereCollider final : public Collider {
  ENGINE_COMPONENT(SphereCollider)
  float radius = 0.5f;
  Shape worldShape() const override;
  void fields(FieldVisitor& v) override;

 protected:
  ShapeInputs shapeInputs() const override;
  float reachFrom(float stretch, Vec3 lossyScale) const override;
};

class CapsuleCollider : public Collider {
  ENGINE_COMPONENT(CapsuleCollider)
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // 0 = x, 1 = y, 2 = z
  Shape worldShape() const override;
  void fields(FieldVisitor& v) override;

 protected:
  ShapeInputs shapeInputs() const override;
  float reachFrom(float stretch, Vec3 lossyScale) const override;
};

class Rigidbody final : public Component {
  ENGINE_COMPONENT(Rigidbody)
  bool useGravity = true;
  bool isKinematic = false;
  float mass = 1.0f;
  Vec3 velocity{0.0f};
  ~Rigidbody() override;
  void fields(FieldVisitor& v) override;

 protected:
  void onAttached() override;

 private:
  friend class Physics;
  Physics* physics_ = nullptr;
};

enum CollisionFlags : unsigned { kCollidedNone = 0, kCollidedSides = 1, kCollidedAbove = 2, kCollidedBelow = 4 };

// A capsule mover that slides along solid colliders. It counts as a body for trigger contacts.
class CharacterController final : public Collider {
  ENGINE_COMPONENT(CharacterController)
  float radius = 0.5f;
  float height = 2.0f;
  float slopeLimit = 45.0f;
  float stepOffset = 0.3f;
  float skinWidth = 0.08f;
  float minMoveDistance = 0.001f;

  // Moves by a displacement (no gravity). Motions shorter than minMoveDistance are ignored.
  unsigned move(Vec3 motion);
  // Moves at a speed in units per second (its y ignored) for this frame, with gravity. Returns grounded.
  bool simpleMove(Vec3 speed);
  bool isGrounded() const { return grounded_; }
  Vec3 velocity() const { return velocity_; }
  unsigned collisionFlags() const { return flags_; }

  Shape worldShape() const override;
  void fields(FieldVisitor& v) override;

 protected:
  void onAttached() override;
  ShapeInputs shapeInputs() const override;
  float reachFrom(float stretch, Vec3 lossyScale) const override;

 private:
  bool grounded_ = false;
  float verticalSpeed_ = 0.0f;
  Vec3 velocity_{0.0f};
  unsigned flags_ = kCollidedNone;
};

struct TriggerEvent {
  enum Kind { Enter, Stay, Exit } kind;
  Ref<Collider> a;  // first side (the trigger side)
  Ref<Collider> b;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
};

class Physics {
 public:
  explicit Physics(World& world);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  Vec3 gravity{0.0f, -9.81f, 0.0f};

  void add(Collider& c);
  void remove(Collider& c);
  void add(Rigidbody& b);
  void remove(Rigidbody& b);
  // Forgets the contacts of a collider without sending exits (it was disabled or deactivated).
  void dropContacts(const Collider& c);

  // One physics step: rigid bodies, then the overlap test that produces this step's trigger events.
  void step(float h);
  // This step's events into `out` (emptied first), whose buffer the next step's events reuse.
  void takeEvents(std::vector<TriggerEvent>& out) {
    out.clear();
    out.swap(events_);
  }
  std::size_t contactCount() const { return contacts_.size(); }

  // Nearest hit along the ray within maxDistance, against colliders whose layer is in the mask.
  std::optional<RaycastHit> raycast(const geom::Ray& ray, float maxDistance, std::uint32_t layerMask = ~0u,
                                    bool hitTriggers = true) const;
  // Every active collider overlapping a sphere.
  std::vector<Collider*> overlapSphere(Vec3 center, float radius, std::uint32_t layerMask = ~0u) const;

  // Slides a capsule out of the solid colliders it overlaps (not those under `ignoreBody`).
  unsigned resolveCapsule(geom::Capsule& capsule, const Object* ignoreBody) const;

  // The bodies above the colliders of this subtree may have changed (it moved to another parent, or a
  // rigid body or character controller was added to or removed from its root).
  static void bodiesChanged(Object& root);

  // The objects a contact of this collider goes to: one or two, into `out`; returns how many.
  static std::size_t recipientsOf(const Collider& c, std::array<Object*, 2>& out);
  static bool colliderLive(const Collider& c);
  // Every collider of the scene (none of a template), live or not, in registration order.
  const std::vector<Collider*>& colliders() const { return colliders_; }

 private:
  friend class CharacterController;
  // The live solid colliders whose bounds meet a region, in registration order: a capsule whose bounds
  // stay inside the region meets no other solid collider.
  struct Region {
    geom::Aabb box;
    std::vector<std::size_t> solids;  // indices into colliders_, ascending
  };
  void solidsIn(Region& region) const;
  unsigned resolveCapsule(geom::Capsule& capsule, const Object* ignoreBody, const Region* region) const;
  void integrateBodies(float h);
  void sortBodiless();
  static std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) {
    return (static_cast<std::uint64_t>(a < b ? a : b) << 32) | (a < b ? b : a);
  }

  World& world_;
  std::uint32_t nextId_ = 1;
  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> rigidbodies_;
  struct Contact {
    std::uint64_t key;
    Ref<Collider> a, b;  // a is the first side
  };
  // The pairs in contact by key, and this step's (the two swap at the end of a step, so neither
  // allocates once both have grown to the number of pairs).
  std::vector<Contact> contacts_;
  std::vector<Contact> current_;
  std::vector<TriggerEvent> events_;
  std::vector<Ref<Rigidbody>> bodySnapshot_;
  std::vector<std::size_t> regionSolids_;  // the keeper's move's Region::solids between moves
  std::vector<Collider*> ownColliders_;

  // Broad phase of one step. The live bodiless colliders stay sorted by the low x of their loose bounds
  // from step to step (re-sorting what moved a little is close to linear); each collider under a body looks
  // up the ones its bounds reach.
  struct Entry {
    float key;  // box.min.x, or +infinity when that is NaN
    Collider* collider;
    geom::Aabb box;  // the collider's loose bounds
  };
  std::uint64_t stepCount_ = 0;
  struct BodyGroup {
    Object* body = nullptr;
    geom::Aabb box;                   // the bounds of its colliders together (while boxed)
    bool boxed = false;
    std::vector<Collider*> colliders;  // its live colliders, in registration order
  };
  static constexpr std::size_t kFewBodies = 64;
  bool groupByBody();
  std::vector<Collider*> bodied_;    // live colliders under a body, in registration order
  std::vector<BodyGroup> groups_;    // this step's bodied colliders by body, while there are few bodies
  float groupsWidth_ = 0.0f;         // the widest of their bounds along x
  std::vector<Collider*> bodiless_;  // live colliders without one, in registration order
  std::vector<Collider*> sorted_;    // last step's bodiless colliders by key (null: removed since)
  std::vector<Entry> entries_;       // this step's bodiless colliders by key
  float maxWidth_ = 0.0f;            // widest of them along x
  geom::SweepAndPrune bodiedSweep_;  // this step's colliders under a body, by index into bodied_
  std::vector<std::pair<std::uint32_t, std::uint32_t>> bodiedPairs_;
};

// Overlap of two world shapes.
bool shapesOverlap(const Shape& a, const Shape& b);

}  // namespace engine
