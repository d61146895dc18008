#pragma once
// The base of every component. The lifecycle it goes through is written down in docs/lifecycle.md.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/reflect.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/sequence.hpp"

namespace engine {

class Object;
class Transform;
class World;
class Collider;
struct PointerEvent;
struct TypeInfo;

// Which pointer events a component wants from the UI event system (a bit set).
enum PointerEvents : unsigned {
  kPointerNone = 0,
  kPointerDown = 1u << 0,
  kPointerDrag = 1u << 1,
  kPointerUp = 1u << 2,
  kPointerClick = 1u << 3,
  kPointerScroll = 1u << 4,  // the mouse wheel over the element
};

class Component : public Trackable {
 public:
  static constexpr std::string_view kTypeName = "Component";

  Component() = default;
  virtual ~Component();

  virtual const TypeInfo& typeInfo() const = 0;
  std::string_view typeName() const;

  // Public fields, by name (see reflect.hpp).
  virtual void fields(FieldVisitor&) {}

  // ---- lifecycle hooks -------------------------------------------------------------------
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}
  virtual void fixedUpdate() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onDestroy() {}
  // Trigger contacts; delivered even while the component is disabled (not while its object is inactive).
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  // App events.
  virtual void onApplicationPause(bool /*paused*/) {}
  virtual void onApplicationQuit() {}
  // UI pointer events (see pointerEvents()).
  virtual unsigned pointerEvents() const { return kPointerNone; }
  virtual void onPointerDown(const PointerEvent&) {}
  virtual void onDrag(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}
  virtual void onPointerClick(const PointerEvent&) {}
  virtual void onScroll(const PointerEvent&) {}
  // Pointer press, drag and release on this object's collider (through the main camera).
  virtual void onMouseDown() {}
  virtual void onMouseDrag() {}
  virtual void onMouseUp() {}

  // ---- state -----------------------------------------------------------------------------
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }

  Object& gameObject() const { return *object_; }
  Transform& transform() const;
  World& world() const;

  // ---- delayed calls by name (methods of this component's callable table) -----------------
  void invoke(std::string_view method, float delaySeconds);
  void invokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds);
  void cancelInvoke(std::string_view method);
  void cancelInvoke();
  bool isInvoking(std::string_view method) const;
  bool isInvoking() const;

  // ---- timed sequences ---------------------------------------------------------------------
  // Runs the sequence's body up to its first wait before returning. On an inactive object it logs an
  // error and does nothing (returns 0).
  SequenceId startSequence(Sequence seq);
  void stopSequence(SequenceId id);
  void stopAllSequences();

  // ---- callable table ----------------------------------------------------------------------
  // Calls a method of this component's callable table by name. Returns false (and logs) when the
  // name is unknown or the argument does not fit.
  bool call(std::string_view method, const Arg& arg = {});

 protected:
  // Engine components that hook into their object (rect transforms, colliders) override this; it runs
  // when the component is added, before any lifecycle hook, also on templates.
  virtual void onAttached() {}
  // Whether the component belongs to an object (a component being torn down may not).
  bool attached() const { return object_ != nullptr; }

 private:
  friend class World;
  friend class Object;

  Object* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enableDelivered_ = false;
  bool destroyQueued_ = false;
  unsigned listedPhases_ = 0;  // the frame phases whose lists hold it (World::refreshPhases)
  std::uint64_t creationOrder_ = 0;
};

// The per-frame hooks a component class may have: the world's loops visit only the components of
// classes that override them.
enum FramePhases : unsigned {
  kPhaseFixedUpdate = 1u << 0,
  kPhaseUpdate = 1u << 1,
  kPhaseLateUpdate = 1u << 2,
  kAllFramePhases = kPhaseFixedUpdate | kPhaseUpdate | kPhaseLateUpdate,
};

// Whether T (or a base below Component) overrides a hook: the pointer to an inherited member names the
// class that declares it. A hook that cannot be named from here (not public) counts as overridden.
template <class T>
constexpr unsigned framePhasesOf() {
  unsigned phases = 0;
  if constexpr (requires { &T::fixedUpdate; }) {
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) phases |= kPhaseFixedUpdate;
  } else {
    phases |= kPhaseFixedUpdate;
  }
  if constexpr (requires { &T::update; }) {
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) phases |= kPhaseUpdate;
  } else {
    phases |= kPhaseUpdate;
  }
  if constexpr (requires { &T::lateUpdate; }) {
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) phases |= kPhaseLateUpdate;
  } else {
    phases |= kPhaseLateUpdate;
  }
  return phases;
}

// The trigger hooks a component class may have: a contact goes only to the components that have its.
enum TriggerHooks : unsigned {
  kTriggerEnterHook = 1u << 0,
  kTriggerStayHook = 1u << 1,
  kTriggerExitHook = 1u << 2,
  kAllTriggerHooks = kTriggerEnterHook | kTriggerStayHook | kTriggerExitHook,
};

template <class T>
constexpr unsigned triggerHooksOf() {
  using Hook = void (Component::*)(Collider&);
  unsigned hooks = 0;
  if constexpr (requires { &T::onTriggerEnter; }) {
    if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), Hook>) hooks |= kTriggerEnterHook;
  } else {
    hooks |= kTriggerEnterHook;
  }
  if constexpr (requires { &T::onTriggerStay; }) {
    if constexpr (!std::is_same_v<decltype(&T::onTriggerStay), Hook>) hooks |= kTriggerStayHook;
  } else {
    hooks |= kTriggerStayHook;
  }
  if constexpr (requires { &T::onTriggerExit; }) {
    if constexpr (!std::is_same_v<decltype(&T::onTriggerExit), Hook>) hooks |= kTriggerExitHook;
  } else {
    hooks |= kTriggerExitHook;
  }
  return hooks;
}

// Type information of a component class: its name, a factory, its callable table, its frame hooks and
// its trigger hooks.
struct TypeInfo {
  std::string name;
  std::unique_ptr<Component> (*create)() = nullptr;
  MethodTable methods;
  unsigned framePhases = kAllFramePhases;
  unsigned triggerHooks = kAllTriggerHooks;
};

template <class T>
const TypeInfo& typeInfoOf() {
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = std::string(T::kTypeName);
    t.framePhases = framePhasesOf<T>();
    t.triggerHooks = triggerHooksOf<T>();
    if constexpr (std::is_default_constructible_v<T>) {
      t.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
    }
    if constexpr (requires(MethodTable::Builder<T>& b) { T::methods(b); }) {
      MethodTable::Builder<T> b(t.methods);
      T::methods(b);
    }
    return t;
  }();
  return info;
}

// A final class that declares its own type information: a component is of that class exactly when its
// type information is that one.
template <class T>
concept OwnsTypeInfo = std::is_final_v<T> && requires { &T::typeInfo; } &&
                       std::is_same_v<decltype(&T::typeInfo), const TypeInfo& (T::*)() const>;

// dynamic_cast<T*> for components. A class that owns its type information is told by it, one compare
// instead of the walk through the run-time type data; the result is the same.
template <class T>
T* componentCast(Component* c) {
  using U = std::remove_cv_t<T>;
  if constexpr (OwnsTypeInfo<U>)
    return c != nullptr && &c->typeInfo() == &typeInfoOf<U>() ? static_cast<T*>(c) : nullptr;
  else
    return dynamic_cast<T*>(c);
}

}  // namespace engine

// Put at the top of every concrete component class.
#define ENGINE_COMPONENT(Class)                                                            \
 public:                                                                                   \
  static constexpr std::string_view kTypeName = #Class;                                    \
  const ::engine::TypeInfo& typeInfo() const override { return ::engine::typeInfoOf<Class>(); }
