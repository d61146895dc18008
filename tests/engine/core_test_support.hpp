#pragma once
// Shared pieces of the engine core tests: a world on headless services, a trace that components
// write their hooks into, and a recording component whose hooks can be given extra actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/services/headless.hpp"

namespace enginetest {

// Events in the order they happened, as "object:hook" strings.
struct Trace {
  std::vector<std::string> events;

  void add(std::string e) { events.push_back(std::move(e)); }
  void clear() { events.clear(); }
  int count(std::string_view e) const {
    return static_cast<int>(std::count(events.begin(), events.end(), e));
  }
  // Position of the first occurrence, or -1.
  int indexOf(std::string_view e) const {
    auto it = std::find(events.begin(), events.end(), e);
    return it == events.end() ? -1 : static_cast<int>(it - events.begin());
  }
  // Events that start with the prefix, in order.
  std::vector<std::string> with(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (std::string_view(e).substr(0, prefix.size()) == prefix) out.push_back(e);
    return out;
  }
  // Events of one object without those of a hook ("fixedUpdate" for frames that may or may not step).
  std::vector<std::string> of(std::string_view object, std::string_view exceptHook = {}) const {
    std::vector<std::string> out;
    std::string prefix = std::string(object) + ":";
    for (const auto& e : events) {
      if (e.rfind(prefix, 0) != 0) continue;
      if (!exceptHook.empty() && std::string_view(e).substr(prefix.size()) == exceptHook) continue;
      out.push_back(e);
    }
    return out;
  }
  // Events that do not name a per-frame tick (fixedUpdate, update, lateUpdate).
  std::vector<std::string> withoutTicks() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      auto hook = std::string_view(e).substr(e.find(':') + 1);
      if (hook != "fixedUpdate" && hook != "update" && hook != "lateUpdate") out.push_back(e);
    }
    return out;
  }
};

// The trace every Recorder writes into; set by the fixture. Hooks run inside addComponent, before a
// test could hand a component anything, so the sink is shared.
inline Trace* gTrace = nullptr;

inline void note(const engine::Object& o, std::string_view what) {
  if (gTrace) gTrace->add(o.name + ":" + std::string(what));
}

// Writes every lifecycle hook as "<object name>:<hook>"; trigger hooks name the other collider's
// object ("o:enter:other"). Each hook can run an extra action, set after creation.
class Recorder : public engine::Component {
  ENGINE_COMPONENT(Recorder)

  std::function<void(Recorder&)> onUpdate, onLateUpdate, onFixedUpdate, onStart, onDisabled, onDestroyed;
  std::function<void(Recorder&, engine::Collider&)> onEnter;
  std::function<void(Recorder&)> onPing;

  void awake() override { note(gameObject(), "awake"); }
  void onEnable() override { note(gameObject(), "onEnable"); }
  void onDisable() override {
    note(gameObject(), "onDisable");
    if (onDisabled) onDisabled(*this);
  }
  void start() override {
    note(gameObject(), "start");
    if (onStart) onStart(*this);
  }
  void fixedUpdate() override {
    note(gameObject(), "fixedUpdate");
    if (onFixedUpdate) onFixedUpdate(*this);
  }
  void update() override {
    note(gameObject(), "update");
    if (onUpdate) onUpdate(*this);
  }
  void lateUpdate() override {
    note(gameObject(), "lateUpdate");
    if (onLateUpdate) onLateUpdate(*this);
  }
  void onDestroy() override {
    note(gameObject(), "onDestroy");
    if (onDestroyed) onDestroyed(*this);
  }
  void onTriggerEnter(engine::Collider& c) override {
    note(gameObject(), "enter:" + c.gameObject().name);
    if (onEnter) onEnter(*this, c);
  }
  void onTriggerStay(engine::Collider& c) override { note(gameObject(), "stay:" + c.gameObject().name); }
  void onTriggerExit(engine::Collider& c) override { note(gameObject(), "exit:" + c.gameObject().name); }
  void onMouseDown() override { note(gameObject(), "mouseDown"); }
  void onMouseUp() override { note(gameObject(), "mouseUp"); }
  void onApplicationQuit() override { note(gameObject(), "quit"); }

  // Callable by name: delayed calls and the callable table.
  void Ping() {
    note(gameObject(), "Ping");
    if (onPing) onPing(*this);
  }
  void Pong() { note(gameObject(), "Pong"); }

  // A sequence that notes each step: "<name>:seq:<label>:<step>".
  engine::Sequence steps(std::string label, int count, double waitSeconds) {
    for (int i = 0; i < count; ++i) {
      note(gameObject(), "seq:" + label + ":" + std::to_string(i));
      if (waitSeconds > 0.0) co_await engine::wait(waitSeconds);
      else co_await engine::nextFrame();
    }
    note(gameObject(), "seq:" + label + ":done");
  }

  static void methods(engine::MethodTable::Builder<Recorder>& m) {
    m.add("Ping", &Recorder::Ping);
    m.add("Pong", &Recorder::Pong);
  }
};

// A world on quiet headless services. A test fails when an error line (level ERROR) is logged that the
// test never looked at: errors() and loggedError() look at every error logged so far.
class WorldTest : public ::testing::Test {
 protected:
  static engine::HeadlessOptions quietOptions() {
    engine::HeadlessOptions o;
    o.logToFile = false;
    return o;
  }

  WorldTest() { gTrace = &trace; }
  ~WorldTest() override { gTrace = nullptr; }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world.stepHeadless();
  }
  // Frames with exactly one fixed step each.
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.stepTicks(engine::kFixedStepTicks);
  }
  std::size_t errors() const {
    examined_ = svc.log.written();
    return svc.log.count(engine::LogLevel::Error);
  }
  // Whether an error line contains all of the given pieces.
  bool loggedError(const std::vector<std::string_view>& pieces) const {
    examined_ = svc.log.written();
    for (const auto& line : svc.log.lines()) {
      if (line.level != engine::LogLevel::Error) continue;
      bool all = true;
      for (auto p : pieces) all = all && line.text.find(p) != std::string::npos;
      if (all) return true;
    }
    return false;
  }

  engine::Object* withRecorder(const std::string& name, engine::Object* parent = nullptr) {
    engine::Object* o = world.createObject(name, parent);
    o->addComponent<Recorder>();
    return o;
  }
  static engine::Object* withRecorderIn(engine::World& w, const std::string& name, engine::Object* parent = nullptr) {
    engine::Object* o = w.createObject(name, parent);
    o->addComponent<Recorder>();
    return o;
  }
  static Recorder* rec(engine::Object* o) { return o->getComponent<Recorder>(); }
  // A trigger box 4 wide at the origin, named "zone".
  static engine::Object* triggerZone(engine::World& w) {
    engine::Object* zone = w.createObject("zone");
    auto* box = zone->addComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = engine::Vec3(4.0f);
    return zone;
  }

  void TearDown() override {
    for (const auto& line : svc.log.linesSince(examined_))
      if (line.level >= engine::LogLevel::Error) ADD_FAILURE() << "an error was logged: " << line.text;
  }

  Trace trace;
  engine::HeadlessServices svc{quietOptions()};
  engine::World world{svc.platform(), 7};

 private:
  mutable std::size_t examined_ = 0;  // log lines up to here were looked at
};

}  // namespace enginetest
