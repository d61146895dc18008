#pragma once
// Scene objects and their transforms.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"

namespace engine {

class World;
class Object;
class RectTransform;

enum class Space { Self, World };

// Position, rotation and scale of an object relative to its parent.
//
// World values are derived from the parent chain and kept until something on the chain changes: every
// change of a local value, or of the parent, marks the transform and its descendants stale, and the next
// read recomputes them from the parent's (itself recomputed first when stale), with the same arithmetic
// as a walk from the root, so a cached value is the value a fresh walk would give. A stale transform's
// descendants are all stale, so marking stops at the first one that already is. Under a rect transform
// the layout (anchors, the parent's size, the screen) moves x and y without the transform hearing of
// it: such a chain is recomputed on every read, as if nothing were kept.
class Transform {
 public:
  explicit Transform(Object& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Object& object() const { return *owner_; }
  Transform* parent() const;

  Vec3 localPosition() const;
  void setLocalPosition(Vec3 p);
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q);
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s);
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(Vec3 deg);

  Vec3 position() const;
  void setPosition(Vec3 p);
  Quat rotation() const;
  void setRotation(Quat q);
  Vec3 eulerAngles() const;
  void setEulerAngles(Vec3 deg);
  Vec3 lossyScale() const;
  // A bound on how much the world matrix lengthens a vector: the product of the largest absolute local
  // scale of each transform up the chain (rotations keep lengths).
  float maxStretch() const;

  Vec3 forward() const;
  Vec3 right() const;
  Vec3 up() const;

  // Turns the object so that its forward points at the target (nothing happens for a zero direction).
  void lookAt(Vec3 target, Vec3 worldUp = kUp);
  void translate(Vec3 delta, Space space = Space::Self);
  void rotate(Vec3 eulerDeg, Space space = Space::Self);

  glm::mat4 localMatrix() const;
  glm::mat4 localToWorld() const;
  glm::mat4 worldToLocal() const;
  Vec3 transformPoint(Vec3 p) const;
  Vec3 inverseTransformPoint(Vec3 p) const;
  Vec3 transformDirection(Vec3 d) const;
  Vec3 inverseTransformDirection(Vec3 d) const;

  // Grows whenever the world values are recomputed (on every read under a rect transform): a cache of
  // something derived from them (a collider's world shape) is current while the number is unchanged.
  std::uint64_t worldVersion() const { return cached().version; }

 private:
  friend class Object;
  friend class World;
  friend class RectTransform;

  struct WorldValues {
    enum : unsigned { kMatrix = 1, kInverse = 2, kPosition = 4, kRotation = 8, kScale = 16, kStretch = 32 };
    // What every walker reads each frame first, the matrices after (a frame of walkers is mostly the
    // loads of their transforms: the values it reads lie on as few cache lines as they can).
    std::uint64_t version = 0;
    unsigned have = 0;  // the values computed since the last change
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 lossyScale{1.0f};
    float stretch = 1.0f;
    glm::mat4 localToWorld{1.0f};
    glm::mat4 worldToLocal{1.0f};
  };
  // Readies the world values (when stale: the chain above first, and this one's values are to be
  // recomputed); the ...Now() accessors then compute a value on its first read.
  const WorldValues& cached() const;
  const glm::mat4& matrixNow() const;
  Quat rotationNow() const;
  Vec3 lossyScaleNow() const;
  float stretchNow() const;
  // The local values (or the parent) changed: this transform and its descendants are stale.
  void markDirty();
  // Only the local values of this transform changed: drops `staleValues` (WorldValues bits), marks
  // the descendants stale.
  void ownChanged(unsigned staleValues);
  void markChildrenDirty();

  Object* owner_;
  RectTransform* rect_ = nullptr;  // set while the object has a RectTransform: it owns x and y
  mutable bool dirty_ = true;
  // Every child's transform is stale. A transform turns fresh only when read (cached()), which clears
  // its parent's flag; a child that joins is stale, as every new or moved transform is.
  mutable bool childrenDirty_ = false;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  mutable WorldValues world_;
};

class Object : public Trackable {
 public:
  static constexpr std::string_view kTypeName = "Object";

  Object(World& world, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  // A template's objects live outside the scene: they never tick and are never active in hierarchy.
  bool isTemplate() const { return !inScene_; }
  bool isDestroyQueued() const { return destroyQueued_; }

  Object* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  Object* child(std::size_t i) const { return children_.at(i).get(); }
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
  std::size_t siblingIndex() const;
  // Moves the object to the end of its parent's children (drawn over its siblings on a canvas).
  void setAsLastSibling();
  // Direct child by name, or a path of names separated by '/'.
  Object* find(std::string_view path) const;
  // Moves the object under another parent (nullptr: a root of its world). With worldPositionStays the
  // world position, rotation and (approximately) scale are kept.
  void setParent(Object* newParent, bool worldPositionStays = true);
  bool isChildOf(const Object& ancestor) const;
  // "Root/Child/Grandchild".
  std::string path() const;

  // Components.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* addComponent(const TypeInfo& type);
  template <class T>
  T* addComponent() {
    return static_cast<T*>(addComponent(typeInfoOf<T>()));
  }
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = componentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = componentCast<T>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth first; inactive objects only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && inScene_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (const auto& ch : children_)
      if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && inScene_) return;
    for (const auto& c : components_)
      if (auto* t = componentCast<T>(c.get())) out.push_back(t);
    for (const auto& ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* getComponentInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  Component* getComponent(std::string_view typeName) const;

 private:
  friend class World;
  friend class Transform;
  friend class Component;

  // Where this object is in its parent's child list (or the roots): at or above its index, which
  // only shrinks as objects before it leave.
  static std::size_t indexIn(const std::vector<std::unique_ptr<Object>>& list, const Object& o);

  World* world_;
  Object* parent_ = nullptr;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool inScene_ = false;
  bool destroyQueued_ = false;
  bool freeing_ = false;  // freed at the end of this destruction round
  Transform transform_{*this};
  // Where the world's index of names lists it (null: not indexed).
  std::vector<Object*>* nameList_ = nullptr;
  std::size_t nameSlot_ = 0;
  mutable std::size_t siblingHint_ = 0;  // its index when last looked up or added, never below the true one
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
