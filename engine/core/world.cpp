#include "engine/core/world.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "engine/core/clone.hpp"
#include "engine/math/random.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/input.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/document_store.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "engine/services/target.hpp"
#include "engine/tween/tween.hpp"

namespace engine {

namespace {
// A function-local static is built on first use, so addStaticReset also works when called from the
// initializer of a global in another source file.
std::vector<void (*)()>& staticResets() {
  static std::vector<void (*)()> resets;
  return resets;
}
std::mutex& staticResetsMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

// Adding the same function again is a no-op, so it runs once for each World constructed.
void addStaticReset(void (*reset)()) {
  std::lock_guard lock(staticResetsMutex());
  auto& r = staticResets();
  if (std::find(r.begin(), r.end(), reset) == r.end()) r.push_back(reset);
}

World::World(const Platform& platform, std::uint64_t seed)
    : platform_(platform),
      scheduler_([this](std::string_view msg) { platform_.log->error(msg); }),
      random_(std::make_unique<Random>(seed)),
      physics_(std::make_unique<Physics>(*this)),
      input_(std::make_unique<Input>()),
      events_(std::make_unique<EventSystem>(*this)),
      tweens_(std::make_unique<Tweens>(*this)) {
  // A platform size of 0 or less keeps the default that screen_ already holds.
  screen_.width = platform.screenWidth > 0 ? platform.screenWidth : screen_.width;
  screen_.height = platform.screenHeight > 0 ? platform.screenHeight : screen_.height;
  // The list is copied under the lock and run after its release: a reset that called
  // addStaticReset with the mutex still held would lock it twice and hang.
  std::vector<void (*)()> resets;
  {
    std::lock_guard lock(staticResetsMutex());
    resets = staticResets();
  }
  for (auto* r : resets) r();
}

World::~World() {
  // Tear down without script hooks beyond destruction: quit() is the orderly path.
  scheduler_.clear();
  tweens_->clear();
  // With false, no onDisable or onDestroy is sent, but components are still retired. The lists
  // that refer to them are emptied next, before roots_ frees the objects themselves.
  for (auto& root : roots_) tearDownObject(*root, false);
  live_.clear();
  byType_.clear();
  for (auto& phase : phases_) phase.clear();
  dying_.clear();
  roots_.clear();
  templates_.clear();
}

// ---- objects ------------------------------------------------------------------------------------

Object* World::adopt(std::unique_ptr<Object> obj, Object* parent) {
  Object* raw = obj.get();
  raw->parent_ = parent;
  auto& list = parent ? parent->children_ : roots_;
  raw->siblingHint_ = list.size();
  list.push_back(std::move(obj));
  if (namesBuilt_ && raw->inScene_) indexNames(*raw);
  // Added to a tree that is being destroyed (from one of its destroy hooks): it goes with the tree.
  if (parent && parent->destroyQueued_) abandon(*raw);
  return raw;
}

// A subtree that joined a dying tree: it never wakes and is freed with the tree, without hooks.
void World::abandon(Object& o) {
  o.destroyQueued_ = true;
  o.activeInHierarchy_ = false;
  for (auto& c : o.components_) {
    // Listed so that processDestroyQueue takes the component out of live_ and byType_ before it is
    // freed; the check keeps one that is already retired from being listed twice. The flag must be
    // set before refreshPhases, which reads it to drop the component from the phase lists.
    if (!c->destroyQueued_) dying_.push_back(c.get());
    c->destroyQueued_ = true;
    refreshPhases(*c);
    scheduler_.cancelAllInvokes(*c);
    scheduler_.stopAllOf(*c);
  }
  for (auto& ch : o.children_) abandon(*ch);
}

// A child of a template object becomes part of the template. Otherwise the active state is set
// directly and no hooks are sent, since components added later wake through registerComponent.
Object* World::createObject(std::string name, Object* parent) {
  if (parent && !parent->inScene_) return createChild(*parent, std::move(name));
  auto obj = std::make_unique<Object>(*this, std::move(name));
  obj->inScene_ = true;
  obj->activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
  return adopt(std::move(obj), parent);
}

// Templates live in their own map and not in roots_, so the find functions and frame passes do not
// meet them. A name already taken gives an error and null, and leaves the existing template alone.
Object* World::createTemplate(std::string name) {
  if (templates_.count(name)) {
    log().error("createTemplate: a template named '" + name + "' exists already");
    return nullptr;
  }
  // The name is copied here because it is still needed as the map key below.
  auto obj = std::make_unique<Object>(*this, name);
  obj->inScene_ = false;
  obj->activeInHierarchy_ = false;
  Object* raw = obj.get();
  templates_.emplace(std::move(name), std::move(obj));
  return raw;
}

Object* World::createChild(Object& parent, std::string name) {
  auto obj = std::make_unique<Object>(*this, std::move(name));
  obj->inScene_ = parent.inScene_;
  obj->activeInHierarchy_ = parent.inScene_ && parent.activeInHierarchy_;
  return adopt(std::move(obj), &parent);
}

Object* World::findTemplate(std::string_view name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : it->second.get();
}

// Visits parents before children, inactive objects included. The loops use indices and read the
// size again on each turn, so f may append objects without breaking the walk; those appended
// behind the current position are visited too.
void World::forEachObject(const std::function<void(Object&)>& f) const {
  std::function<void(Object&)> walk = [&](Object& o) {
    f(o);
    for (std::size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
  };
  for (std::size_t i = 0; i < roots_.size(); ++i) walk(*roots_[i]);
}

Object* World::findWithTag(std::string_view tag) const {
  Object* found = nullptr;
  std::function<bool(Object&)> walk = [&](Object& o) {
    // Nothing below an inactive object can be active, so its whole subtree is skipped. A dying
    // object, in contrast, is only passed over as a match.
    if (!o.activeInHierarchy_) return false;
    if (o.tag == tag && !o.destroyQueued_) {
      found = &o;
      return true;
    }
    for (auto& ch : o.children_)
      if (walk(*ch)) return true;
    return false;
  };
  for (auto& r : roots_)
    if (walk(*r)) break;
  return found;
}

std::vector<Object*> World::findAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  forEachObject([&](Object& o) {
    if (o.activeInHierarchy_ && o.tag == tag && !o.destroyQueued_) out.push_back(&o);
  });
  return out;
}

// For "UI/Shop/Buy" the head is "UI" and "Shop/Buy" is looked up below each root of that name
// until one has it, so roots may share a name. Without a slash the head is the whole path.
// Inactive objects are found as well.
Object* World::findByPath(std::string_view path) const {
  std::size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (auto& r : roots_) {
    if (r->name != head) continue;
    if (slash == std::string_view::npos) return r.get();
    if (Object* o = r->find(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

void World::indexNames(Object& root) const {
  std::vector<Object*>& list = names_[root.name];
  root.nameList_ = &list;
  root.nameSlot_ = list.size();
  list.push_back(&root);
  for (const auto& ch : root.children_) indexNames(*ch);
}

void World::unindexName(Object& o) const {
  std::vector<Object*>& list = *o.nameList_;
  Object* moved = list.back();
  list[o.nameSlot_] = moved;
  moved->nameSlot_ = o.nameSlot_;
  list.pop_back();
  o.nameList_ = nullptr;
}

namespace {
// The object's place in the scene: its root's index among the roots, then each index among siblings,
// each plus one (so that a parent's place, padded with zeros, comes before its children's). False when
// it is deeper than the array.
using Place = std::array<std::size_t, 10>;
bool scenePlace(const Object& o, Place& out) {
  std::size_t depth = 0;
  for (const Object* p = &o; p; p = p->parent()) ++depth;
  if (depth > out.size()) return false;
  out.fill(0);
  for (const Object* p = &o; p; p = p->parent()) out[--depth] = p->siblingIndex() + 1;
  return true;
}
}  // namespace

std::vector<Object*> World::findAllByName(std::string_view name) const {
  if (!namesBuilt_) {
    names_.clear();
    for (const auto& r : roots_) indexNames(*r);
    namesBuilt_ = true;
  }
  std::vector<Object*> out;
  auto it = names_.find(name);
  if (it == names_.end()) return out;
  for (Object* o : it->second)
    if (o->name == name) out.push_back(o);
  if (out.size() > 1) {
    // The index keeps no order: sorted by place in the scene (by a walk for objects deeper than a place
    // holds).
    std::vector<std::pair<Place, Object*>> placed(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (!scenePlace(*out[i], placed[i].first)) {
        out.clear();
        forEachObject([&](Object& o) {
          if (o.name == name) out.push_back(&o);
        });
        return out;
      }
      placed[i].second = out[i];
    }
    std::sort(placed.begin(), placed.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = placed[i].second;
  }
  return out;
}

// Components are filed under the exact type they report, so asking for a base type does not give
// its derived types. The empty list is static, which keeps the returned reference valid.
const ComponentList& World::liveComponentsOf(const TypeInfo& type) const {
  static const ComponentList none;
  auto it = byType_.find(&type);
  return it == byType_.end() ? none : it->second;
}

const ComponentList& World::liveComponentsNamed(std::string_view typeName) const {
  static const ComponentList none;
  for (const auto& [type, list] : byType_)
    if (type->name == typeName) return list;
  return none;
}

// Prefers an active, enabled camera tagged "MainCamera"; failing that, the first active, enabled
// one in the list, or null.
Camera* World::mainCamera() const {
  Camera* any = nullptr;
  for (Component* c : liveComponentsOf(typeInfoOf<Camera>())) {
    auto* cam = static_cast<Camera*>(c);
    if (!cam || !cam->isActiveAndEnabled()) continue;
    if (cam->gameObject().tag == "MainCamera") return cam;
    if (!any) any = cam;
  }
  return any;
}

// ---- components and activation ------------------------------------------------------------------

void World::registerComponent(Component& c) {
  // The number is given first because it is the component's key in every list below and sets its
  // place in the frame passes.
  c.creationOrder_ = nextCreation_++;
  c.onAttached();
  Object& o = *c.object_;
  // Components of a template stop here: unlisted and not woken. Their clones in the scene go
  // further.
  if (!o.inScene_) return;
  if (o.destroyQueued_) {
    c.destroyQueued_ = true;  // added to a dying object: it goes with it and never wakes
    return;
  }
  live_.insert(c, c.creationOrder_);
  byType_[&c.typeInfo()].insert(c, c.creationOrder_);
  // While loading, waking is left to finishLoading, so that awake runs with the whole scene in
  // place.
  if (loading_ || !o.activeInHierarchy_) return;
  if (!c.awoken_) {
    // Set before the call, so that a hook which toggles the object from inside awake cannot cause
    // a second awake.
    c.awoken_ = true;
    guarded(&c, "awake", [&] { c.awake(); });
  }
  // Awake may have disabled the component, deactivated the object or already led to onEnable, so
  // all three are read afresh.
  if (c.enabled_ && !c.enableDelivered_ && o.activeInHierarchy_) enableComponent(c);
}

void World::enableComponent(Component& c) {
  if (c.enableDelivered_ || c.destroyQueued_ || c.object_->destroyQueued_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    guarded(&c, "awake", [&] { c.awake(); });
    // If awake switched the component or its object off, onEnable waits for the next activation.
    if (!c.enabled_ || !c.object_->activeInHierarchy_) return;
  }
  // Set before the hook runs, so that a component which disables itself inside onEnable still gets
  // the matching onDisable.
  c.enableDelivered_ = true;
  guarded(&c, "onEnable", [&] { c.onEnable(); });
  queueStart(c);
}

void World::disableComponent(Component& c) {
  // onDisable goes only to a component that was sent onEnable, which keeps the two in pairs.
  if (!c.enableDelivered_) return;
  c.enableDelivered_ = false;
  guarded(&c, "onDisable", [&] { c.onDisable(); });
  // A press it holds keeps its release (the holder lets go when the finger lifts) but loses its click.
  events_->cancelClicksOf(c);
}

// Brings the phase lists in line with the component's flags; call it after changing any flag read
// here. Bit 0 stands for fixedUpdate, bit 1 for update and bit 2 for lateUpdate. A started
// component with framePhases 6 (binary 110) enters lists 1 and 2; once disabled, want is 0 and it
// leaves both. Equal masks return early, so repeated calls cost little.
void World::refreshPhases(Component& c) {
  const bool runs = c.started_ && c.enabled_ && !c.destroyQueued_ && c.object_->activeInHierarchy_;
  const unsigned want = runs ? c.typeInfo().framePhases : 0u;
  if (want == c.listedPhases_) return;
  for (unsigned p = 0; p < 3; ++p) {
    const unsigned bit = 1u << p;
    if ((want & bit) && !(c.listedPhases_ & bit)) phases_[p].insert(c, c.creationOrder_);
    else if (!(want & bit) && (c.listedPhases_ & bit)) phases_[p].remove(c.creationOrder_);
  }
  c.listedPhases_ = want;
}

// Ends the component's running life at once: no more frame passes, delayed calls or sequences. Its
// memory stays until processDestroyQueue, which relies on the plain pointer kept in dying_.
void World::retire(Component& c) {
  c.destroyQueued_ = true;
  dying_.push_back(&c);
  refreshPhases(c);
  scheduler_.cancelAllInvokes(c);
  scheduler_.stopAllOf(c);
}

void World::queueStart(Component& c) {
  // started_ limits start to once in a lifetime, while startQueued_ prevents a second entry when
  // the component is switched off and on before its start has run.
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  pendingStart_.emplace_back(&c);
}

void World::setObjectActive(Object& o, bool active) {
  if (o.activeSelf_ == active) return;
  o.activeSelf_ = active;
  // In a template only the object's own flag is stored; cloneTree copies it, and it takes effect
  // when a clone enters the scene.
  if (!o.inScene_) return;
  applyHierarchy(o, o.parent_ ? o.parent_->activeInHierarchy_ : true);
}

void World::markHierarchy(Object& o, bool parentActive, std::vector<ObjectRef>& changed) {
  bool now = parentActive && o.activeSelf_ && !o.destroyQueued_;
  // If this object's effective state stays the same, so does that of everything below it, and the
  // walk can stop. For example, a child with activeSelf_ false under a parent being switched on
  // was inactive and remains so.
  if (now == o.activeInHierarchy_) return;
  o.activeInHierarchy_ = now;
  for (auto& c : o.components_) refreshPhases(*c);
  changed.emplace_back(&o);
  for (auto& ch : o.children_) markHierarchy(*ch, now, changed);
}

// The whole subtree changes state first, then its hooks run in tree order: a component waking up
// already sees its children active (and finds their components).
void World::applyHierarchy(Object& o, bool parentActive) {
  std::vector<ObjectRef> changed;
  markHierarchy(o, parentActive, changed);
  // While loading, only the states change; finishLoading sends the hooks.
  if (loading_) return;
  for (auto& r : changed) {
    Object* x = r.get();
    if (!x) continue;
    // A hook may have toggled things again; each object gets the hooks of the state it is in now.
    if (x->activeInHierarchy_) activateComponents(*x);
    else deactivateComponents(*x);
  }
}

void World::activateComponents(Object& o) {
  // The list is copied because a hook may add components and so reallocate the vector. One added
  // to this active object is woken by registerComponent instead.
  std::vector<Ref<Component>> comps;
  comps.reserve(o.components_.size());
  for (auto& c : o.components_) comps.emplace_back(c.get());
  for (auto& r : comps) {
    if (!o.activeInHierarchy_) break;
    Component* c = r.get();
    if (!c || c->destroyQueued_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      guarded(c, "awake", [&] { c->awake(); });
    }
    if (c->enabled_ && o.activeInHierarchy_) enableComponent(*c);
  }
}

void World::deactivateComponents(Object& o) {
  std::vector<Ref<Component>> comps;
  comps.reserve(o.components_.size());
  for (auto& c : o.components_) comps.emplace_back(c.get());
  for (auto& r : comps) {
    Component* c = r.get();
    if (!c) continue;
    if (o.activeInHierarchy_) break;  // a hook activated it again
    // Sequences of a deactivated object stop for good; delayed calls stay pending.
    scheduler_.stopAllOf(*c);
    // Returns early for a component that was disabled already, which is why its sequences are
    // stopped separately above.
    disableComponent(*c);
  }
}

void World::finishLoading() {
  // Cleared first, so that objects and components created by the hooks below wake at once.
  loading_ = false;
  {
    // Scoped so that the count has dropped again by the quit check below; a quit asked for by one
    // of these hooks then runs there.
    Busy busy(busy_);
    std::function<void(Object&)> walk = [&](Object& o) {
      if (!o.activeInHierarchy_) return;
      activateComponents(o);
      // Gathered after the parent's hooks, so children they created are walked as well; awoken_
      // and enableDelivered_ keep those from getting their hooks twice. A child that a hook moved
      // to another parent is skipped.
      std::vector<ObjectRef> kids;
      for (auto& ch : o.children_) kids.emplace_back(ch.get());
      for (auto& k : kids)
        if (Object* ch = k.get(); ch && ch->parent_ == &o) walk(*ch);
    };
    std::vector<ObjectRef> roots;
    for (auto& r : roots_) roots.emplace_back(r.get());
    for (auto& r : roots)
      if (Object* o = r.get()) walk(*o);
  }
  if (quitPending_ && busy_ == 0) finishQuit();
}

// ---- instantiate --------------------------------------------------------------------------------

std::unique_ptr<Object> World::cloneTree(const Object& src, Object* membership,
                                         std::vector<std::pair<const Object*, Object*>>& objectMap,
                                         std::vector<std::pair<const Component*, Component*>>& componentMap) {
  auto obj = std::make_unique<Object>(*this, src.name);
  obj->tag = src.tag;
  obj->layer = src.layer;
  obj->activeSelf_ = src.activeSelf_;
  obj->inScene_ = membership ? membership->inScene_ : true;
  // The clone stays inactive while it is built, so adding components wakes nothing, and
  // applyHierarchy later sees a change from inactive to active.
  obj->activeInHierarchy_ = false;
  obj->transform_.localPosition_ = src.transform_.localPosition_;
  obj->transform_.localRotation_ = src.transform_.localRotation_;
  obj->transform_.localScale_ = src.transform_.localScale_;
  // The maps pair each source with its copy. Fields are not copied yet, because they may refer to
  // parts of the tree that have no copy so far.
  objectMap.emplace_back(&src, obj.get());
  for (const auto& c : src.components_) {
    if (c->destroyQueued_) continue;
    Component* copy = obj->addComponent(c->typeInfo());
    if (!copy) continue;
    copy->enabled_ = c->enabled_;
    componentMap.emplace_back(c.get(), copy);
  }
  for (const auto& ch : src.children_) {
    if (ch->destroyQueued_) continue;
    auto kid = cloneTree(*ch, obj.get(), objectMap, componentMap);
    kid->parent_ = obj.get();
    kid->siblingHint_ = obj->children_.size();
    obj->children_.push_back(std::move(kid));
  }
  return obj;
}

// The order matters: build the whole tree, copy fields with complete maps, attach, set the pose,
// then wake. Under a dying parent, adopt marks the clone as dying too, so applyHierarchy finds no
// change and sends no hooks.
Object* World::instantiateTree(const Object& original, Object* parent, const Vec3* position, const Quat* rotation) {
  std::vector<std::pair<const Object*, Object*>> objectMap;
  std::vector<std::pair<const Component*, Component*>> componentMap;
  auto clone = cloneTree(original, parent, objectMap, componentMap);
  clone->name += "(Clone)";
  CloneRemap remap{objectMap, componentMap};
  for (auto& [src, dst] : componentMap) copyFields(const_cast<Component&>(*src), *dst, remap);
  Object* raw = adopt(std::move(clone), parent);
  // The pose is in place before the clone's awake and enable run.
  if (position) raw->transform().setPosition(*position);
  if (rotation) raw->transform().setRotation(*rotation);
  if (raw->inScene_) applyHierarchy(*raw, parent ? parent->activeInHierarchy_ : true);
  return raw;
}

Object* World::instantiate(const Object& original, Object* parent) {
  return instantiateTree(original, parent, nullptr, nullptr);
}

Object* World::instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent) {
  return instantiateTree(original, parent, &position, &rotation);
}

// ---- destruction --------------------------------------------------------------------------------

void World::destroy(Object* object) {
  // This only queues: destroyQueued_ is set when the queue is processed, so until then the object
  // keeps running and may be queued more than once. Parts inside a template can be destroyed, but
  // not its root.
  if (!object || object->destroyQueued_) return;
  if (!object->inScene_ && !object->parent_) {
    log().error("destroy: template '" + object->name + "' cannot be destroyed");
    return;
  }
  destroyObjects_.emplace_back(object);
}

void World::destroy(Component* component) {
  if (!component || component->destroyQueued_) return;
  destroyComponents_.emplace_back(component);
}

// The whole tree is marked dying before any hook runs, and the hooks go to the tree as it was then,
// parent first, depth first: hooks may change the tree (see world.hpp) without changing the walk.
void World::tearDownObject(Object& root, bool sendHooks) {
  std::vector<ObjectRef> tree;
  std::function<void(Object&)> mark = [&](Object& o) {
    o.destroyQueued_ = true;
    tree.emplace_back(&o);
    for (auto& ch : o.children_) mark(*ch);
  };
  mark(root);
  for (auto& r : tree) {
    Object* o = r.get();
    if (!o) continue;
    std::vector<Ref<Component>> comps;
    comps.reserve(o->components_.size());
    for (auto& c : o->components_) comps.emplace_back(c.get());
    for (auto& rc : comps) {
      Component* comp = rc.get();
      if (!comp || comp->destroyQueued_) continue;
      // Retired before its hooks, so a second teardown passes it by. In onDisable and onDestroy
      // the component already counts as dying, while its object still reads as active.
      retire(*comp);
      if (!sendHooks) continue;
      disableComponent(*comp);
      // A component that never woke gets no onDestroy.
      if (comp->awoken_) guarded(comp, "onDestroy", [&] { comp->onDestroy(); });
    }
    o->activeInHierarchy_ = false;
    for (auto& c : o->components_) refreshPhases(*c);
  }
}

void World::processDestroyQueue() {
  // Destroy hooks may queue more destruction; keep going until the queue is empty.
  for (int round = 0; round < 64 && (!destroyObjects_.empty() || !destroyComponents_.empty()); ++round) {
    // The queues are moved out so that hooks can add to fresh ones during the loops. The clear()
    // calls are needed because a moved-from vector has no guaranteed content.
    auto objects = std::move(destroyObjects_);
    destroyObjects_.clear();
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();

    // Components go before objects. One queued along with its own object is retired here, so
    // tearDownObject skips it and its hooks run once.
    for (auto& r : comps) {
      Component* c = r.get();
      if (!c || c->destroyQueued_) continue;
      retire(*c);
      disableComponent(*c);
      if (c->awoken_) guarded(c, "onDestroy", [&] { c->onDestroy(); });
    }
    for (auto& r : objects) {
      Object* o = r.get();
      if (!o || o->destroyQueued_) continue;
      tearDownObject(*o, true);
    }
    if (!dying_.empty()) {
      // The lists must let go of dying components while these still exist, since both the creation
      // number and the type are read from them.
      for (Component* c : dying_) {
        live_.remove(c->creationOrder_);
        auto it = byType_.find(&c->typeInfo());
        if (it != byType_.end()) it->second.remove(c->creationOrder_);
      }
      dying_.clear();
      std::erase_if(pendingStart_, [](const Ref<Component>& c) { return !c || c->destroyQueued_; });
    }
    // Now free them: references read as null from here on.
    for (auto& r : comps) {
      Component* c = r.get();
      if (!c) continue;
      // The colliders below a body that goes lose it.
      if (dynamic_cast<Rigidbody*>(c) || dynamic_cast<CharacterController*>(c)) Physics::bodiesChanged(*c->object_);
      auto& list = c->object_->components_;
      std::erase_if(list, [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    // Each sibling list closes up once, from the first object that leaves it, moving the pointers
    // behind it: taking objects off the end of a long list (the newest money of a pile) costs nothing
    // for the rest, and no object that stays is touched.
    std::vector<Object*> leaving;
    // All leaving objects are flagged before any is cut, so the ancestor check below works in
    // whatever order they were queued. The flag also drops duplicates.
    for (auto& r : objects) {
      Object* o = r.get();
      if (!o || o->freeing_) continue;
      o->freeing_ = true;
      leaving.push_back(o);
    }
    std::vector<std::pair<std::vector<std::unique_ptr<Object>>*, std::vector<std::size_t>>> cuts;  // list, indices
    for (Object* o : leaving) {
      bool withAncestor = false;  // then it goes with that one's tree
      for (const Object* a = o->parent_; a && !withAncestor; a = a->parent_) withAncestor = a->freeing_;
      if (withAncestor) continue;
      auto& list = o->parent_ ? o->parent_->children_ : roots_;
      const std::size_t at = Object::indexIn(list, *o);
      if (at == list.size()) continue;
      auto cut = std::find_if(cuts.begin(), cuts.end(), [&](const auto& c) { return c.first == &list; });
      if (cut == cuts.end()) cuts.emplace_back(&list, std::vector<std::size_t>{at});
      else cut->second.push_back(at);
    }
    for (auto& [list, at] : cuts) {
      // Sorted because the loop meets the indices in ascending order. With A B C D E and indices 1
      // and 3, C moves to slot 1 and frees B, E moves to slot 2, and write ends at 3; the resize
      // then frees D along with the emptied last slot.
      std::sort(at.begin(), at.end());
      std::size_t write = at.front();
      std::size_t next = 0;
      for (std::size_t read = at.front(); read < list->size(); ++read) {
        if (next < at.size() && at[next] == read) {
          ++next;
          continue;
        }
        (*list)[write++] = std::move((*list)[read]);  // frees a leaving object it overwrites
      }
      list->resize(write);
    }
    for (auto& phase : phases_) phase.squeeze();
    live_.squeeze();
    for (auto& [type, list] : byType_) list.squeeze();
  }
}

// ---- frame loop ---------------------------------------------------------------------------------

// The components of a phase's list, in creation order; those created during the loop wait for the next
// frame.
template <class F>
void World::forEachInPhase(int phase, F&& f) {
  phases_[phase].forEachBefore(nextCreation_, [&](Component& c) {
    // Read again for each component, as one that ran earlier in the pass may have disabled or
    // retired this one.
    if (!c.started_ || !c.enabled_ || c.destroyQueued_ || !c.object_->activeInHierarchy_) return;
    f(c);
  });
}

void World::runPendingStarts() {
  // A start may create components that need a start too, so batches repeat up to 16 times; a
  // longer chain continues at the next call.
  for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
    auto batch = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& r : batch) {
      Component* c = r.get();
      if (!c) continue;
      // Cleared even if the component is skipped below, or queueStart would refuse it later.
      c->startQueued_ = false;
      if (c->started_ || c->destroyQueued_) continue;
      if (!c->enabled_ || !c->object_->activeInHierarchy_) continue;  // re-queued when enabled again
      // Must come before refreshPhases, which lists only started components.
      c->started_ = true;
      refreshPhases(*c);
      guarded(c, "start", [&] { c->start(); });
    }
  }
}

void World::runFixedSteps() {
  inFixed_ = true;
  // Catches up in whole steps and carries the rest over. With both clocks at 0 and frames of 10000
  // ticks against steps of 12000, the first frame runs no step and the next five run one each,
  // which meets exactly at 60000.
  while (fixedTime_ + kFixedStepTicks <= time_) {
    fixedTime_ += kFixedStepTicks;
    ++fixedSteps_;
    // What the UI events or the previous step's trigger reports made starts before this step, and
    // what this step's fixed updates make starts before the physics step tests its colliders: no
    // component gets a fixed update or a trigger report before its start.
    runPendingStarts();
    forEachInPhase(0, [&](Component& c) { guarded(&c, "fixedUpdate", [&] { c.fixedUpdate(); }); });
    runPendingStarts();
    physics_->step(static_cast<float>(ticksToSeconds(kFixedStepTicks)));
    dispatchTriggers();
  }
  inFixed_ = false;
}

// Every contact goes to each implementing component of its recipients, as they are when it is
// delivered (a hook may destroy or add components). The events' and the components' lists are kept
// from step to step, so a step with pairs in contact allocates nothing.
void World::dispatchTriggers() {
  std::vector<TriggerEvent> nestedEvents;
  std::vector<TriggerEvent>& events = dispatchDepth_ == 0 ? triggerEvents_ : nestedEvents;
  Busy dispatching(dispatchDepth_);
  physics_->takeEvents(events);
  for (const TriggerEvent& ev : events) {
    for (int side = 0; side < 2; ++side) {
      Collider* self = (side == 0 ? ev.a : ev.b).get();
      Collider* other = (side == 0 ? ev.b : ev.a).get();
      if (!self || !other) continue;
      std::array<Object*, 2> recipients{};
      const std::size_t count = Physics::recipientsOf(*self, recipients);
      for (std::size_t r = 0; r < count; ++r) {
        Object* recipient = recipients[r];
        if (!recipient || !recipient->activeInHierarchy_) continue;
        // A hook that steps the world again would deliver into this list: its part lies past `base`.
        // Only the components whose class has the hook are listed (the others would do nothing).
        const unsigned hook = ev.kind == TriggerEvent::Enter  ? kTriggerEnterHook
                              : ev.kind == TriggerEvent::Stay ? kTriggerStayHook
                                                              : kTriggerExitHook;
        const std::size_t base = triggerComponents_.size();
        for (auto& c : recipient->components_)
          if (c->typeInfo().triggerHooks & hook) triggerComponents_.emplace_back(c.get());
        for (std::size_t k = base; k < triggerComponents_.size(); ++k) {
          Component* c = triggerComponents_[k].get();
          Collider* o = (side == 0 ? ev.b : ev.a).get();
          if (!c || !o || c->destroyQueued_) continue;
          switch (ev.kind) {
            case TriggerEvent::Enter: guarded(c, "onTriggerEnter", [&] { c->onTriggerEnter(*o); }); break;
            case TriggerEvent::Stay: guarded(c, "onTriggerStay", [&] { c->onTriggerStay(*o); }); break;
            case TriggerEvent::Exit: guarded(c, "onTriggerExit", [&] { c->onTriggerExit(*o); }); break;
          }
        }
        triggerComponents_.resize(base);
      }
    }
  }
  events.clear();
}

void World::step(double dtSeconds) {
  // Written as a negation so that NaN, which fails every comparison, becomes 0 like a negative
  // value.
  if (!(dtSeconds >= 0.0)) dtSeconds = 0.0;
  stepTicks(secondsToTicks(dtSeconds));
}

void World::stepTicks(Ticks dt) {
  if (quit_) return;
  if (quitPending_) {  // asked for by a hook that ran outside a frame
    finishQuit();
    return;
  }
  {
    Busy busy(busy_);
    runFrame(dt);
  }
  if (quitPending_ && busy_ == 0) finishQuit();
}

void World::runFrame(Ticks dt) {
  if (dt < 0) dt = 0;
  ++frame_;
  unscaledDelta_ = dt;
  unscaledTime_ += dt;
  Ticks d = std::min(dt, kMaxFrameTicks);
  float scale = std::isfinite(timeScale) && timeScale > 0.0f ? timeScale : 0.0f;
  d = static_cast<Ticks>(std::llround(static_cast<double>(d) * scale));
  delta_ = d;
  deltaSeconds_ = static_cast<float>(ticksToSeconds(delta_));
  time_ += d;
  scheduler_.setNow(time_, frame_);

  input_->beginFrame(unscaledTime_);
  runPendingStarts();
  events_->process();
  runFixedSteps();
  scheduler_.runCallsIssuedBeforeFirstUpdate();
  forEachInPhase(1, [&](Component& c) { guarded(&c, "update", [&] { c.update(); }); });
  tweens_->update(deltaTime());
  scheduler_.runPass();
  forEachInPhase(2, [&](Component& c) { guarded(&c, "lateUpdate", [&] { c.lateUpdate(); }); });
  processDestroyQueue();
  if (platform_.prefs) prefs().autosave(ticksToSeconds(unscaledTime_));
  // The background writers' turn on a target without threads (nothing on one with threads).
  pumpBackground();
  input_->endFrame();
}

// ---- app events ---------------------------------------------------------------------------------

void World::setPaused(bool paused) {
  // Tells components and saves, but does not stop stepTicks from running frames. Setting the same
  // state again does nothing.
  if (paused_ == paused || quit_ || quitting_) return;
  paused_ = paused;
  {
    Busy busy(busy_);
    std::vector<Ref<Component>> comps;
    for (Component* c : live_)
      if (c->awoken_ && c->object_->activeInHierarchy_) comps.emplace_back(c);
    for (auto& r : comps)
      if (Component* c = r.get()) guarded(c, "onApplicationPause", [&] { c->onApplicationPause(paused); });
    if (paused && platform_.prefs) prefs().flush();
    if (paused && platform_.documents) platform_.documents->flush();
  }
  if (quitPending_ && busy_ == 0) finishQuit();
}

void World::quit() {
  if (quit_ || quitting_) return;
  // From inside a hook the scene must outlive the running code: the quit waits for the frame (or the
  // world call) to return.
  if (busy_ > 0) {
    quitPending_ = true;
    return;
  }
  finishQuit();
}

void World::finishQuit() {
  // Makes quit() and setPaused() return at once when the hooks below call them.
  quitting_ = true;
  quitPending_ = false;
  std::vector<Ref<Component>> comps;
  for (Component* c : live_)
    if (c->awoken_ && c->object_->activeInHierarchy_) comps.emplace_back(c);
  for (auto& r : comps)
    if (Component* c = r.get()) guarded(c, "onApplicationQuit", [&] { c->onApplicationQuit(); });
  // Saves what the quit hooks wrote before teardown begins; the second flush below picks up what
  // the destroy hooks write.
  if (platform_.prefs) prefs().flush();
  // The scene goes away: every object is disabled and destroyed.
  for (auto& root : roots_) destroy(root.get());
  processDestroyQueue();
  if (platform_.prefs) prefs().flush();
  if (platform_.documents) platform_.documents->flush();
  reportRepeatedExceptions();
  quit_ = true;
  quitting_ = false;
}

// ---- errors -------------------------------------------------------------------------------------

// The same failure of the same hook of one component type (every visitor missing one reference, a tick
// that fails every frame) is logged the first time only; the repeats are counted and summed up at quit.
void World::reportException(const Component* c, std::string_view hook, std::exception_ptr e) {
  ++exceptions_;
  std::string what;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    what = ex.what();
  } catch (...) {
    what = "unknown exception";
  }
  // The key leaves out the object's name, so the same failure on many objects shares one entry;
  // the name appears only in the first log line.
  const std::string kind = (c ? std::string(c->typeName()) + "." + std::string(hook) : std::string(hook)) + ": " + what;
  // The stored number counts repeats, not failures: five equal ones give one error, a count of 4
  // and "repeated 4 more times" at quit, while exceptions_ grows by 5.
  auto [it, first] = repeatedExceptions_.try_emplace(kind, 0);
  if (!first) {
    ++it->second;
    return;
  }
  std::string where = c ? std::string(c->typeName()) + "." + std::string(hook) : std::string(hook);
  if (c && c->object_) where += " on '" + c->object_->name + "'";
  log().error(where + ": " + what);
}

void World::reportRepeatedExceptions() {
  for (auto& [kind, repeats] : repeatedExceptions_)
    if (repeats > 0) log().warning(kind + " (repeated " + std::to_string(repeats) + " more times)");
  repeatedExceptions_.clear();
}

void World::addAsset(std::shared_ptr<Asset> asset) {
  if (!asset) return;
  assets_.push_back(std::move(asset));
}

// Assets may share a kind and name; the one added first is returned.
std::shared_ptr<Asset> World::findAsset(std::string_view kind, std::string_view name) const {
  for (const auto& a : assets_)
    if (a->kind() == kind && a->name() == name) return a;
  return nullptr;
}

}  // namespace engine
