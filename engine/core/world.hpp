#pragma once
// A world is one loaded scene: its objects, templates and assets, the frame loop that drives their
// components, and the systems the components use (scheduler, physics, input, UI events, tweens).
//
// Frame order of step():
//   1. pending start calls
//   2. UI pointer events and pointer events on colliders
//   3. fixed steps of 0.02 s from the accumulator; each step: pending starts, fixed updates, pending
//      starts of what those made, physics, trigger reports
//   4. ticks (update); in the very first frame, zero-delay calls issued before it run just ahead of it
//   5. tweens
//   6. scheduler pass: delayed calls and sequences that are due
//   7. late ticks
//   8. end-of-frame destruction; preference autosave
//
// Hooks may change the object tree at any time. While a tree is being destroyed (its hooks run in the
// destruction phase, or at quit) it is dying: what a hook adds to it (a component, a child, a clone)
// goes with it without ever waking, nothing dying wakes or is enabled again, and moving an object into
// or out of it is refused with an error. quit() called from a hook takes effect when the running frame
// ends (or, outside a frame, when the next one would begin), never under the running code.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/asset.hpp"
#include "engine/core/component.hpp"
#include "engine/core/component_list.hpp"
#include "engine/core/object.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/core/time.hpp"

namespace engine {

class Physics;
struct TriggerEvent;
class Input;
class EventSystem;
class Tweens;
class Random;
class Camera;

struct Screen {
  int width = 1080;
  int height = 1920;
  float dpi = 160.0f;
};

// Static fields of script classes ("Instance" and the like) are reset when a new world is created, the
// way they would be in a new process. Register a reset function once per class.
void addStaticReset(void (*reset)());

class World {
 public:
  explicit World(const Platform& platform, std::uint64_t seed = 0);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- objects ---------------------------------------------------------------------------
  // A new, active object in the scene (a root when parent is null). Components added to it run their
  // creation hooks at once, unless the world is still loading.
  Object* createObject(std::string name, Object* parent = nullptr);
  // A template root: kept outside the scene, never ticks, cloned by instantiate().
  Object* createTemplate(std::string name);
  // A child of a template (or of any object) that shares its scene membership.
  Object* createChild(Object& parent, std::string name);

  // Clones an object tree (a template or a live object) under parent, keeping the original's local
  // transform. References inside the cloned tree point at the clones. The clone's components run
  // awake and enable at once if it is active in the hierarchy. With a world position and rotation,
  // the clone is placed before those hooks run.
  Object* instantiate(const Object& original, Object* parent = nullptr);
  Object* instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent = nullptr);

  // Deferred to the end of the frame; until then the object stays fully usable.
  void destroy(Object* object);
  void destroy(Component* component);

  const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
  const std::map<std::string, std::unique_ptr<Object>, std::less<>>& templates() const { return templates_; }
  Object* findTemplate(std::string_view name) const;
  // First active object with the tag, in scene order.
  Object* findWithTag(std::string_view tag) const;
  std::vector<Object*> findAllWithTag(std::string_view tag) const;
  // "Root/Child/Grandchild" from a root (active or not).
  Object* findByPath(std::string_view path) const;
  // Every scene object with that name (active or not), in scene order. From an index of the names the
  // world keeps once asked (built by one walk, then kept as objects join the scene and are freed): an
  // object's name is read when it joins (objects are not renamed in the scene).
  std::vector<Object*> findAllByName(std::string_view name) const;
  // A final component class that declares its own type information is looked up in the index of its
  // type (as many steps as there are of them); any other class by a walk over every live component.
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : candidatesOf<T>())
      if (!c->destroyQueued_ && (includeInactive || c->object_->activeInHierarchy()))
        if (auto* t = componentCast<T>(c)) out.push_back(t);
    return out;
  }
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (Component* c : candidatesOf<T>())
      if (!c->destroyQueued_ && (includeInactive || c->object_->activeInHierarchy()))
        if (auto* t = componentCast<T>(c)) return t;
    return nullptr;
  }
  // Every live component of the scene in creation order (inactive ones included).
  const ComponentList& liveComponents() const { return live_; }
  // The live components of exactly that type, in creation order.
  const ComponentList& liveComponentsOf(const TypeInfo& type) const;
  // The same for the type of that name (an empty list when no live component has it).
  const ComponentList& liveComponentsNamed(std::string_view typeName) const;
  // Calls f for every scene object, depth first, roots in order.
  void forEachObject(const std::function<void(Object&)>& f) const;

  // ---- assets ----------------------------------------------------------------------------
  void addAsset(std::shared_ptr<Asset> asset);
  std::shared_ptr<Asset> findAsset(std::string_view kind, std::string_view name) const;
  template <class T>
  std::shared_ptr<T> asset(std::string_view name) const {
    return std::dynamic_pointer_cast<T>(findAsset(T::kKind, name));
  }
  const std::vector<std::shared_ptr<Asset>>& assets() const { return assets_; }

  // ---- loading -----------------------------------------------------------------------------
  // While loading, components get no hooks; finishLoading() then runs awake and enable for every
  // active object in scene order, so all of them precede any start.
  void beginLoading() { loading_ = true; }
  void finishLoading();
  bool loading() const { return loading_; }

  // ---- frame loop ------------------------------------------------------------------------
  void step(double dtSeconds);
  void stepTicks(Ticks dt);
  void stepHeadless() { stepTicks(kHeadlessFrameTicks); }

  // App events. Pause flushes the preference store; quit sends the quit event, flushes and tears the
  // scene down (disable and destroy hooks); the world does nothing after it. Called from a hook, quit
  // is carried out once the running frame is over (outside a frame: when the next frame would begin,
  // or at the next quit() from outside any hook); hasQuit() turns true when it has been.
  void setPaused(bool paused);
  bool paused() const { return paused_; }
  void quit();
  bool hasQuit() const { return quit_; }

  // ---- time --------------------------------------------------------------------------------
  float time() const { return static_cast<float>(ticksToSeconds(inFixed_ ? fixedTime_ : time_)); }
  double timeAsDouble() const { return ticksToSeconds(time_); }
  Ticks timeTicks() const { return time_; }
  // Asked by every walker every frame: the frame's value is converted once, when the frame starts.
  float deltaTime() const { return inFixed_ ? fixedDeltaTime() : deltaSeconds_; }
  float fixedDeltaTime() const { return static_cast<float>(ticksToSeconds(kFixedStepTicks)); }
  float unscaledDeltaTime() const { return static_cast<float>(ticksToSeconds(unscaledDelta_)); }
  double realtimeSinceStartup() const { return ticksToSeconds(unscaledTime_); }
  std::int64_t frameCount() const { return frame_; }
  std::int64_t fixedStepCount() const { return fixedSteps_; }
  float timeScale = 1.0f;
  int targetFrameRate = -1;
  bool keepScreenAwake = false;

  // ---- systems and services --------------------------------------------------------------
  Scheduler& scheduler() { return scheduler_; }
  Physics& physics() { return *physics_; }
  Input& input() { return *input_; }
  EventSystem& events() { return *events_; }
  Tweens& tweens() { return *tweens_; }
  Random& random() { return *random_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  // The camera the scene is seen through at this moment: the first enabled camera tagged "MainCamera",
  // else the first enabled camera (in creation order); null when none is enabled. Drawing and pointer
  // presses on colliders both go through it, so switching cameras switches both.
  Camera* mainCamera() const;

  const Platform& platform() const { return platform_; }
  Log& log() const { return *platform_.log; }
  Prefs& prefs() const { return *platform_.prefs; }
  Clock& clock() const { return *platform_.clock; }
  Resources& resources() const { return *platform_.resources; }
  AnalyticsSdk& analytics() const { return *platform_.analytics; }
  NotificationService& notifications() const { return *platform_.notifications; }
  VibrationDevice& vibration() const { return *platform_.vibration; }
  AudioOutput& audio() const { return *platform_.audio; }

  // Runs a script callback, turning an exception into an error line in the log.
  template <class F>
  void guarded(const Component* c, std::string_view hook, F&& f) {
    Busy busy(busy_);
    try {
      f();
    } catch (...) {
      reportException(c, hook, std::current_exception());
    }
  }
  // Logs a failure of a script callback; the same failure of the same hook of one component type is
  // logged once and its repeats are summed up at quit (exceptionCount() counts every one).
  void reportException(const Component* c, std::string_view hook, std::exception_ptr e);
  std::size_t exceptionCount() const { return exceptions_; }

 private:
  friend class Object;
  friend class Component;

  // Counts the world calls and script callbacks running: while any runs, quit() only takes note.
  struct Busy {
    explicit Busy(int& depth) : depth_(depth) { ++depth_; }
    ~Busy() { --depth_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    int& depth_;
  };

  template <class T>
  const ComponentList& candidatesOf() const {
    if constexpr (OwnsTypeInfo<T>)
      return liveComponentsOf(typeInfoOf<T>());
    else
      return live_;
  }

  Object* adopt(std::unique_ptr<Object> obj, Object* parent);
  void registerComponent(Component& c);
  // Puts the component in, or takes it out of, the lists of the frame phases it has hooks for: it is
  // in them while it is started, enabled, not being destroyed and its object is active.
  void refreshPhases(Component& c);
  // It is being destroyed: out of the frame lists and the scheduler now, off the live lists at the end
  // of the destruction round.
  void retire(Component& c);
  void setObjectActive(Object& o, bool active);
  void applyHierarchy(Object& o, bool parentActive);
  void markHierarchy(Object& o, bool parentActive, std::vector<ObjectRef>& changed);
  void activateComponents(Object& o);
  void deactivateComponents(Object& o);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void queueStart(Component& c);
  void runPendingStarts();
  void runFrame(Ticks dt);
  void runFixedSteps();
  void dispatchTriggers();
  // Kept by dispatchTriggers from step to step (its own buffers; a nested dispatch uses fresh ones).
  std::vector<TriggerEvent> triggerEvents_;
  std::vector<Ref<Component>> triggerComponents_;
  int dispatchDepth_ = 0;
  void processDestroyQueue();
  void reportRepeatedExceptions();
  void tearDownObject(Object& o, bool sendHooks);
  void abandon(Object& o);
  void finishQuit();
  Object* instantiateTree(const Object& original, Object* parent, const Vec3* position, const Quat* rotation);
  std::unique_ptr<Object> cloneTree(const Object& src, Object* parentForMembership,
                                    std::vector<std::pair<const Object*, Object*>>& objectMap,
                                    std::vector<std::pair<const Component*, Component*>>& componentMap);
  template <class F>
  void forEachInPhase(int phase, F&& f);

  Platform platform_;
  Scheduler scheduler_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<EventSystem> events_;
  std::unique_ptr<Tweens> tweens_;
  Screen screen_;

  // The names' index (see findAllByName); node-based, so an object keeps a pointer to its list.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  mutable std::unordered_map<std::string, std::vector<Object*>, NameHash, std::equal_to<>> names_;
  mutable bool namesBuilt_ = false;
  void indexNames(Object& root) const;
  void unindexName(Object& o) const;
  std::vector<std::unique_ptr<Object>> roots_;
  std::map<std::string, std::unique_ptr<Object>, std::less<>> templates_;
  std::vector<std::shared_ptr<Asset>> assets_;
  ComponentList live_;
  std::unordered_map<const TypeInfo*, ComponentList> byType_;
  ComponentList phases_[3];         // fixed update, update, late update
  std::vector<Component*> dying_;  // live components marked for destruction, still in the live lists
  std::vector<Ref<Component>> pendingStart_;
  std::vector<ObjectRef> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;

  Ticks time_ = 0;
  Ticks fixedTime_ = 0;
  Ticks delta_ = 0;
  float deltaSeconds_ = 0.0f;  // delta_ in seconds
  Ticks unscaledDelta_ = 0;
  Ticks unscaledTime_ = 0;
  std::int64_t frame_ = 0;
  std::int64_t fixedSteps_ = 0;
  std::uint64_t nextCreation_ = 1;
  bool inFixed_ = false;
  bool loading_ = false;
  bool paused_ = false;
  bool quit_ = false;
  bool quitPending_ = false;
  bool quitting_ = false;
  int busy_ = 0;
  std::size_t exceptions_ = 0;
  std::map<std::string, std::size_t, std::less<>> repeatedExceptions_;  // failure -> repeats not logged
};

}  // namespace engine
