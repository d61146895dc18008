#include "engine/core/object.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"

namespace engine {

// ---- Transform ----------------------------------------------------------------------------------

Transform* Transform::parent() const { return owner_->parent_ ? &owner_->parent_->transform_ : nullptr; }

Vec3 Transform::localPosition() const {
  if (rect_) return rect_->layoutLocalPosition();
  return localPosition_;
}

namespace {
// A write of the very value a transform holds (same bits) leaves its world values as they are: no
// need to mark its subtree stale, nor to make the colliders under it recompute their shapes.
template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

void Transform::setLocalPosition(Vec3 p) {
  if (rect_) {
    rect_->setFromLocalPosition(p);
    markDirty();
    return;
  }
  if (sameBits(localPosition_, p)) return;
  localPosition_ = p;
  ownChanged(WorldValues::kMatrix | WorldValues::kInverse | WorldValues::kPosition);
}

void Transform::setLocalRotation(Quat q) {
  const Quat n = math::normalize(q);
  if (sameBits(localRotation_, n)) return;
  localRotation_ = n;
  ownChanged(WorldValues::kMatrix | WorldValues::kInverse | WorldValues::kRotation);
}

void Transform::setLocalScale(Vec3 s) {
  if (sameBits(localScale_, s)) return;
  localScale_ = s;
  markDirty();
}

Vec3 Transform::localEulerAngles() const { return math::eulerAngles(localRotation_); }
void Transform::setLocalEulerAngles(Vec3 deg) {
  localRotation_ = math::euler(deg);
  markDirty();
}

// A transform's world position depends on its local position and the chain above, not on its own
// rotation, and its world rotation not on its own position: a change of one keeps the other (and the
// scales), computed as before. Its descendants depend on both and are stale.
void Transform::ownChanged(unsigned staleValues) {
  if (dirty_) return;  // nothing is kept
  world_.have &= ~staleValues;
  ++world_.version;
  markChildrenDirty();
}

void Transform::markDirty() {
  if (dirty_) return;  // its descendants are stale already
  dirty_ = true;
  markChildrenDirty();
}

// A transform that moves every frame (a walker) would otherwise visit its children every frame only to
// find them stale still, since nothing reads them between two moves.
void Transform::markChildrenDirty() {
  if (childrenDirty_) return;
  for (const auto& ch : owner_->children_) ch->transform_.markDirty();
  childrenDirty_ = true;
}

// Readies the world values for reading: when stale, the chain above is readied first and every value
// of this transform is to be recomputed. Each value is then computed when first read, from the
// parent's, with the same products in the same order as multiplying the local matrices down from the
// root.
const Transform::WorldValues& Transform::cached() const {
  if (!dirty_) return world_;
  const Transform* p = parent();
  if (p) p->cached();
  world_.have = 0;
  ++world_.version;
  // A parent that stays stale lies under a rect transform, and so does this.
  dirty_ = rect_ != nullptr || (p && p->dirty_);
  if (p && !dirty_) p->childrenDirty_ = false;
  return world_;
}

const glm::mat4& Transform::matrixNow() const {
  if (!(world_.have & WorldValues::kMatrix)) {
    const Transform* p = parent();
    world_.localToWorld = p ? p->matrixNow() * localMatrix() : localMatrix();
    world_.have |= WorldValues::kMatrix;
  }
  return world_.localToWorld;
}

Quat Transform::rotationNow() const {
  if (!(world_.have & WorldValues::kRotation)) {
    const Transform* p = parent();
    world_.rotation = p ? math::normalize(p->rotationNow() * localRotation_) : localRotation_;
    world_.have |= WorldValues::kRotation;
  }
  return world_.rotation;
}

Vec3 Transform::lossyScaleNow() const {
  if (!(world_.have & WorldValues::kScale)) {
    const Transform* p = parent();
    world_.lossyScale = p ? p->lossyScaleNow() * localScale_ : localScale_;
    world_.have |= WorldValues::kScale;
  }
  return world_.lossyScale;
}

float Transform::stretchNow() const {
  if (!(world_.have & WorldValues::kStretch)) {
    const float own = std::max({std::abs(localScale_.x), std::abs(localScale_.y), std::abs(localScale_.z)});
    const Transform* p = parent();
    world_.stretch = p ? p->stretchNow() * own : own;
    world_.have |= WorldValues::kStretch;
  }
  return world_.stretch;
}

glm::mat4 Transform::localMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition());
  m *= glm::mat4_cast(localRotation_);
  m = glm::scale(m, localScale_);
  return m;
}

glm::mat4 Transform::localToWorld() const {
  cached();
  return matrixNow();
}

glm::mat4 Transform::worldToLocal() const {
  cached();
  if (!(world_.have & WorldValues::kInverse)) {
    world_.worldToLocal = glm::inverse(matrixNow());
    world_.have |= WorldValues::kInverse;
  }
  return world_.worldToLocal;
}

Vec3 Transform::position() const {
  cached();
  if (!(world_.have & WorldValues::kPosition)) {
    const Transform* p = parent();
    world_.position = p ? Vec3(p->matrixNow() * glm::vec4(localPosition(), 1.0f)) : localPosition();
    world_.have |= WorldValues::kPosition;
  }
  return world_.position;
}

void Transform::setPosition(Vec3 pos) {
  const Transform* p = parent();
  setLocalPosition(p ? Vec3(p->worldToLocal() * glm::vec4(pos, 1.0f)) : pos);
}

Quat Transform::rotation() const {
  cached();
  return rotationNow();
}

void Transform::setRotation(Quat q) {
  const Transform* p = parent();
  const Quat local = math::normalize(p ? math::inverse(p->rotation()) * q : q);
  if (sameBits(localRotation_, local)) return;
  localRotation_ = local;
  ownChanged(WorldValues::kMatrix | WorldValues::kInverse | WorldValues::kRotation);
}

Vec3 Transform::eulerAngles() const { return math::eulerAngles(rotation()); }
void Transform::setEulerAngles(Vec3 deg) { setRotation(math::euler(deg)); }

Vec3 Transform::lossyScale() const {
  cached();
  return lossyScaleNow();
}

float Transform::maxStretch() const {
  cached();
  return stretchNow();
}

Vec3 Transform::forward() const { return math::rotate(rotation(), kForward); }
Vec3 Transform::right() const { return math::rotate(rotation(), kRight); }
Vec3 Transform::up() const { return math::rotate(rotation(), kUp); }

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
  Vec3 dir = target - position();
  if (math::sqrMagnitude(dir) < 1e-12f) return;
  setRotation(math::lookRotation(dir, worldUp));
}

void Transform::translate(Vec3 delta, Space space) {
  if (space == Space::Self) delta = math::rotate(rotation(), delta);
  setPosition(position() + delta);
}

void Transform::rotate(Vec3 eulerDeg, Space space) {
  Quat r = math::euler(eulerDeg);
  if (space == Space::Self) {
    localRotation_ = math::normalize(localRotation_ * r);
    markDirty();
  } else {
    setRotation(r * rotation());
  }
}

Vec3 Transform::transformPoint(Vec3 p) const { return Vec3(localToWorld() * glm::vec4(p, 1.0f)); }
Vec3 Transform::inverseTransformPoint(Vec3 p) const { return Vec3(worldToLocal() * glm::vec4(p, 1.0f)); }
Vec3 Transform::transformDirection(Vec3 d) const { return math::rotate(rotation(), d); }
Vec3 Transform::inverseTransformDirection(Vec3 d) const { return math::rotate(math::inverse(rotation()), d); }

// ---- Object -------------------------------------------------------------------------------------

Object::Object(World& world, std::string objectName) : name(std::move(objectName)), world_(&world) {}

Object::~Object() {
  if (nameList_) world_->unindexName(*this);
  // Children first, then components: a component's destructor may still look at its object.
  children_.clear();
  components_.clear();
}

void Object::setActive(bool active) { world_->setObjectActive(*this, active); }

// Only the pointers of the list are read, from the hint down (objects leave from anywhere and join at
// the end, so an object only ever moves towards the front).
std::size_t Object::indexIn(const std::vector<std::unique_ptr<Object>>& list, const Object& o) {
  if (list.empty()) return 0;
  const std::size_t hint = std::min(o.siblingHint_, list.size() - 1);
  for (std::size_t k = hint + 1; k-- > 0;)
    if (list[k].get() == &o) return o.siblingHint_ = k;
  for (std::size_t k = hint + 1; k < list.size(); ++k)
    if (list[k].get() == &o) return o.siblingHint_ = k;
  return list.size();
}

std::size_t Object::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : world_->roots_;
  const std::size_t i = indexIn(list, *this);
  return i < list.size() ? i : 0;
}

void Object::setAsLastSibling() {
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  const std::size_t at = indexIn(list, *this);
  if (at == list.size()) return;  // a template root
  const auto it = list.begin() + static_cast<std::ptrdiff_t>(at);
  std::rotate(it, it + 1, list.end());
  siblingHint_ = list.size() - 1;
}

Object* Object::find(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (const auto& ch : cur->children_)
      if (ch->name == part) {
        next = ch.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Object*>(cur);
}

bool Object::isChildOf(const Object& ancestor) const {
  for (const Object* p = parent_; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

std::string Object::path() const {
  if (!parent_) return name;
  return parent_->path() + "/" + name;
}

void Object::setParent(Object* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent == this || (newParent && newParent->isChildOf(*this))) {
    world_->log().error("setParent: '" + name + "' cannot become a child of itself or of its descendant");
    return;
  }
  // A tree being destroyed keeps its objects, and takes no others in (see world.hpp).
  if (destroyQueued_) {
    world_->log().error("setParent: '" + name + "' is being destroyed and goes with its tree");
    return;
  }
  if (newParent && newParent->destroyQueued_) {
    world_->log().error("setParent: '" + name + "' cannot move under '" + newParent->name +
                        "', which is being destroyed");
    return;
  }
  if ((newParent && newParent->inScene_ != inScene_) || (!newParent && !inScene_)) {
    world_->log().error("setParent: '" + name + "' cannot move between a template and the scene");
    return;
  }
  Vec3 pos = transform_.position();
  Quat rot = transform_.rotation();
  Vec3 scale = transform_.lossyScale();

  auto& from = parent_ ? parent_->children_ : world_->roots_;
  const std::size_t at = indexIn(from, *this);
  if (at == from.size()) return;  // a template root: it has no parent list of its own
  std::unique_ptr<Object> self = std::move(from[at]);
  from.erase(from.begin() + static_cast<std::ptrdiff_t>(at));
  parent_ = newParent;
  auto& to = newParent ? newParent->children_ : world_->roots_;
  siblingHint_ = to.size();
  to.push_back(std::move(self));
  transform_.markDirty();
  Physics::bodiesChanged(*this);

  if (worldPositionStays) {
    transform_.setPosition(pos);
    transform_.setRotation(rot);
    Vec3 parentScale = newParent ? newParent->transform_.lossyScale() : Vec3(1.0f);
    auto safeDiv = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : a; };
    transform_.setLocalScale(Vec3(safeDiv(scale.x, parentScale.x), safeDiv(scale.y, parentScale.y),
                                  safeDiv(scale.z, parentScale.z)));
  }
  if (inScene_) world_->applyHierarchy(*this, newParent ? newParent->activeInHierarchy_ : true);
}

Component* Object::addComponent(const TypeInfo& type) {
  if (!type.create) return nullptr;
  std::unique_ptr<Component> c = type.create();
  Component* raw = c.get();
  raw->object_ = this;
  components_.push_back(std::move(c));
  world_->registerComponent(*raw);
  return raw;
}

Component* Object::getComponent(std::string_view typeName) const {
  for (const auto& c : components_)
    if (c->typeName() == typeName) return c.get();
  return nullptr;
}

}  // namespace engine
