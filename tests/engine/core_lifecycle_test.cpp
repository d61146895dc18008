// Tests of the component lifecycle: creation hooks, start, the order of one frame, fixed steps per
// frame, destruction, what disabling, deactivating and destroying do, and exceptions in hooks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"

namespace enginetest {
namespace {

using engine::Object;
using engine::ObjectRef;
using engine::Ref;
using engine::Ticks;
using engine::World;

using Strings = std::vector<std::string>;

Strings prefixed(const std::string& name, const Strings& hooks) {
  Strings out;
  for (const auto& h : hooks) out.push_back(name + ":" + h);
  return out;
}

class Lifecycle : public WorldTest {};

// ---- creation -------------------------------------------------------------------------------------

TEST_F(Lifecycle, AddComponentOnAnActiveObjectRunsAwakeThenEnableInsideTheCall) {
  Object* o = world.createObject("o");
  o->addComponent<Recorder>();
  EXPECT_EQ(trace.events, prefixed("o", {"awake", "onEnable"}));
  EXPECT_FALSE(rec(o)->started());

  Object* off = world.createObject("off");
  off->setActive(false);
  off->addComponent<Recorder>();
  EXPECT_EQ(trace.with("off:"), Strings{}) << "an inactive object runs nothing";
  off->setActive(true);
  EXPECT_EQ(trace.with("off:"), prefixed("off", {"awake", "onEnable"}));
}

TEST_F(Lifecycle, InstantiateRunsHooksByActiveAndEnabledStateOfTheClone) {
  struct Case {
    const char* name;
    bool objectActive;
    bool componentEnabled;
    Strings atInstantiate;
    Strings onActivation;  // after setActive(true) on the clone
  };
  const Case cases[] = {
      {"active, enabled", true, true, {"awake", "onEnable"}, {}},
      {"active, disabled", true, false, {"awake"}, {}},
      {"inactive, enabled", false, true, {}, {"awake", "onEnable"}},
      {"inactive, disabled", false, false, {}, {"awake"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* tmpl = world.createTemplate(c.name);
    tmpl->addComponent<Recorder>()->setEnabled(c.componentEnabled);
    tmpl->setActive(c.objectActive);
    EXPECT_TRUE(trace.events.empty()) << "templates run no hooks";

    Object* clone = world.instantiate(*tmpl);
    EXPECT_EQ(trace.events, prefixed(clone->name, c.atInstantiate));
    trace.clear();
    clone->setActive(true);
    EXPECT_EQ(trace.events, prefixed(clone->name, c.onActivation));
    trace.clear();
  }
}

// Finds the first Recorder among its object's children when it wakes, as components that cache a
// child's component do.
class ChildFinder : public engine::Component {
  ENGINE_COMPONENT(ChildFinder)
  void awake() override { foundAtAwake = gameObject().getComponentInChildren<Recorder>() != nullptr; }
  bool foundAtAwake = false;
};

TEST_F(Lifecycle, AWakingComponentAlreadySeesItsChildrenActive) {
  // An instantiated template and an object activated with its children: the whole subtree is active
  // before the first awake runs, so a search of the children finds what is there.
  Object* tmpl = world.createTemplate("parent");
  tmpl->addComponent<ChildFinder>();
  world.createChild(*tmpl, "kid")->addComponent<Recorder>();
  Object* clone = world.instantiate(*tmpl);
  EXPECT_TRUE(clone->getComponent<ChildFinder>()->foundAtAwake);

  Object* parent = world.createObject("late");
  parent->setActive(false);
  parent->addComponent<ChildFinder>();
  world.createObject("kid2", parent)->addComponent<Recorder>();
  parent->setActive(true);
  EXPECT_TRUE(parent->getComponent<ChildFinder>()->foundAtAwake);
}

TEST_F(Lifecycle, ALoadRunsEveryAwakeAndEnableBeforeAnyStart) {
  world.beginLoading();
  Object* a = withRecorder("a");
  withRecorder("b", a);
  withRecorder("c");
  Object* d = withRecorder("d");
  d->setActive(false);
  EXPECT_TRUE(trace.events.empty()) << "no hooks while loading";

  world.finishLoading();
  frames(1);

  int lastEnable = -1;
  int firstStart = static_cast<int>(trace.events.size());
  for (const std::string n : {"a", "b", "c"}) {
    SCOPED_TRACE(n);
    int awake = trace.indexOf(n + ":awake");
    int enable = trace.indexOf(n + ":onEnable");
    int start = trace.indexOf(n + ":start");
    ASSERT_GE(awake, 0);
    EXPECT_LT(awake, enable);
    EXPECT_LT(enable, start);
    lastEnable = std::max(lastEnable, enable);
    firstStart = std::min(firstStart, start);
  }
  EXPECT_LT(lastEnable, firstStart);
  EXPECT_TRUE(trace.with("d:").empty()) << "the inactive object stays untouched";
}

TEST_F(Lifecycle, StartRunsOnceBeforeTheFirstFixedUpdateAndUpdate) {
  Object* o = withRecorder("o");
  world.stepTicks(engine::kFixedStepTicks);  // a frame with one fixed step
  frames(3);
  rec(o)->setEnabled(false);
  frames(2);
  rec(o)->setEnabled(true);
  o->setActive(false);
  frames(2);
  o->setActive(true);
  frames(2);

  EXPECT_EQ(trace.count("o:awake"), 1);
  EXPECT_EQ(trace.count("o:start"), 1);
  EXPECT_LT(trace.indexOf("o:start"), trace.indexOf("o:fixedUpdate"));
  EXPECT_LT(trace.indexOf("o:start"), trace.indexOf("o:update"));
  EXPECT_EQ(trace.count("o:onEnable"), 3);
  EXPECT_EQ(trace.count("o:onDisable"), 2);
}

TEST_F(Lifecycle, StartWaitsUntilTheComponentIsFirstEnabled) {
  Object* o = withRecorder("o");
  rec(o)->setEnabled(false);  // enabled at creation, disabled before its first frame
  Object* tmpl = world.createTemplate("T");
  tmpl->addComponent<Recorder>()->setEnabled(false);
  Object* clone = world.instantiate(*tmpl);  // disabled from the start: awake only

  frames(5);
  for (Object* x : {o, clone}) {
    SCOPED_TRACE(x->name);
    EXPECT_EQ(trace.count(x->name + ":start"), 0);
    EXPECT_EQ(trace.count(x->name + ":update"), 0);
    EXPECT_FALSE(rec(x)->started());
  }

  // Enabled from another component's update: start comes with the next frame, before its update.
  Object* enabler = withRecorder("enabler");
  frames(1);
  rec(enabler)->onUpdate = [&](Recorder&) {
    rec(o)->setEnabled(true);
    rec(clone)->setEnabled(true);
  };
  trace.clear();
  frames(1);
  rec(enabler)->onUpdate = nullptr;
  for (Object* x : {o, clone}) {
    SCOPED_TRACE(x->name);
    EXPECT_EQ(trace.with(x->name + ":"), prefixed(x->name, {"onEnable"}));
  }
  trace.clear();
  frames(1);
  for (Object* x : {o, clone}) {
    SCOPED_TRACE(x->name);
    auto mine = trace.with(x->name + ":");
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(mine.front(), x->name + ":start");
    EXPECT_EQ(trace.count(x->name + ":update"), 1);
  }
}

TEST_F(Lifecycle, AnObjectInstantiatedDuringUpdateGetsItsFirstUpdateNextFrame) {
  Object* tmpl = world.createTemplate("Spawned");
  tmpl->addComponent<Recorder>();
  Object* spawner = withRecorder("spawner");
  frames(1);
  Object* spawned = nullptr;
  rec(spawner)->onUpdate = [&](Recorder&) {
    if (!spawned) spawned = world.instantiate(*tmpl);
  };
  trace.clear();
  frames(1);
  const std::string clone = "Spawned(Clone)";
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(trace.with(clone + ":"), prefixed(clone, {"awake", "onEnable"}));
  EXPECT_LT(trace.indexOf("spawner:update"), trace.indexOf(clone + ":awake")) << "hooks run inside instantiate";
  EXPECT_LT(trace.indexOf(clone + ":onEnable"), trace.indexOf("spawner:lateUpdate"));

  trace.clear();
  frames(1);
  auto mine = trace.with(clone + ":");
  ASSERT_GE(mine.size(), 3u);
  EXPECT_EQ(mine.front(), clone + ":start");
  EXPECT_EQ(trace.count(clone + ":update"), 1);
  EXPECT_EQ(trace.count(clone + ":lateUpdate"), 1);
}

// A frame with two fixed steps; the clone is made inside the first one. Whatever made it, it starts
// before its first fixed update and before its first trigger report, and it takes part in the second
// step. A zero-delay call from that start follows the rule for the frame it is in: in the world's
// first frame it runs just before the update, later it runs after the next frame's update.
TEST_F(Lifecycle, AnObjectMadeDuringTheFixedStepsStartsBeforeItsFirstFixedUpdateOrTriggerReport) {
  struct Case {
    const char* name;
    bool fromTriggerReport;  // else from the first step's fixedUpdate
    int emptyFramesBefore;   // frames without a fixed step before the frame of the two steps
    Strings clone;           // the clone's hooks in the frame of the two steps
    Strings nextFrame;       // and in the frame after, without its fixed steps
  };
  const Case cases[] = {
      {"from fixedUpdate, in the first frame", false, 0,
       {"awake", "onEnable", "start", "enter:zone", "fixedUpdate", "stay:zone", "Ping", "update", "lateUpdate"},
       {"update", "lateUpdate"}},
      {"from fixedUpdate, in a later frame", false, 1,
       {"awake", "onEnable", "start", "enter:zone", "fixedUpdate", "stay:zone", "update", "lateUpdate"},
       {"update", "Ping", "lateUpdate"}},
      {"from a trigger report, in a later frame", true, 1,
       {"awake", "onEnable", "start", "fixedUpdate", "enter:zone", "update", "lateUpdate"},
       {"update", "Ping", "lateUpdate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(svc.platform(), 1);
    triggerZone(w);
    Object* tmpl = w.createTemplate("T");
    tmpl->addComponent<Recorder>();
    tmpl->addComponent<engine::Rigidbody>()->isKinematic = true;
    tmpl->addComponent<engine::SphereCollider>();

    Object* spawner = w.createObject("spawner");
    Recorder* r = spawner->addComponent<Recorder>();
    if (c.fromTriggerReport) {
      spawner->addComponent<engine::Rigidbody>()->isKinematic = true;
      spawner->addComponent<engine::SphereCollider>();
    }
    Object* clone = nullptr;
    auto spawn = [&](Recorder&) {
      if (clone) return;
      clone = w.instantiate(*tmpl);
      rec(clone)->onStart = [](Recorder& self) { self.invoke("Ping", 0.0f); };
    };
    if (c.fromTriggerReport) r->onEnter = [&](Recorder& self, engine::Collider&) { spawn(self); };
    else r->onFixedUpdate = spawn;
    for (int i = 0; i < c.emptyFramesBefore; ++i) w.stepTicks(0);
    trace.clear();

    w.stepTicks(2 * engine::kFixedStepTicks);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(trace.of("T(Clone)"), prefixed("T(Clone)", c.clone));
    trace.clear();
    w.stepTicks(0);
    EXPECT_EQ(trace.of("T(Clone)"), prefixed("T(Clone)", c.nextFrame));
  }
}

// ---- one frame ------------------------------------------------------------------------------------

TEST_F(Lifecycle, AFrameRunsStartFixedStepTriggersUpdateSchedulerLateUpdateThenDestruction) {
  triggerZone(world);

  Object* actor = withRecorder("actor");
  actor->addComponent<engine::Rigidbody>()->isKinematic = true;
  actor->addComponent<engine::SphereCollider>();
  rec(actor)->onUpdate = [&](Recorder& r) {
    if (world.frameCount() == 1) {
      r.invoke("Ping", 0.0f);
      r.startSequence(r.steps("s", 1, 0.0));
    } else {
      world.destroy(&r.gameObject());
    }
  };
  trace.clear();

  world.stepTicks(engine::kFixedStepTicks);
  EXPECT_EQ(trace.events, prefixed("actor", {"start", "fixedUpdate", "enter:zone", "update", "seq:s:0", "lateUpdate"}));
  trace.clear();

  world.stepTicks(engine::kFixedStepTicks);
  EXPECT_EQ(trace.events, prefixed("actor", {"fixedUpdate", "stay:zone", "update", "Ping", "seq:s:done", "lateUpdate",
                                             "onDisable", "onDestroy"}));
}

TEST_F(Lifecycle, FixedStepsPerFrameFollowTheAccumulator) {
  struct Case {
    const char* name;
    int framesPerSecond;
  };
  const Case cases[] = {{"60 fps", 60}, {"50 fps", 50}, {"30 fps", 30}, {"10 fps", 10}, {"120 fps", 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(svc.platform(), 1);
    w.createObject("o")->addComponent<Recorder>();
    trace.clear();
    const Ticks frame = engine::kTicksPerSecond / c.framesPerSecond;
    const Ticks h = engine::kFixedStepTicks;
    const std::int64_t fewest = frame / h;
    const std::int64_t most = (frame + h - 1) / h;
    for (int i = 0; i < c.framesPerSecond; ++i) {
      std::int64_t before = w.fixedStepCount();
      w.stepTicks(frame);
      std::int64_t n = w.fixedStepCount() - before;
      EXPECT_GE(n, fewest);
      EXPECT_LE(n, most);
    }
    // One second of frames holds exactly one second of 0.02 s steps.
    EXPECT_EQ(w.fixedStepCount(), engine::kTicksPerSecond / h);
    EXPECT_EQ(trace.count("o:fixedUpdate"), engine::kTicksPerSecond / h);
  }
}

TEST_F(Lifecycle, AHitchAdvancesGameTimeByAtMostAThirdOfASecond) {
  withRecorder("o");
  frames(3);
  const Ticks timeBefore = world.timeTicks();
  const std::int64_t stepsBefore = world.fixedStepCount();
  world.step(1.0);
  EXPECT_EQ(world.timeTicks() - timeBefore, engine::kMaxFrameTicks);
  EXPECT_NEAR(world.deltaTime(), 1.0f / 3.0f, 1e-6f);
  const std::int64_t n = world.fixedStepCount() - stepsBefore;
  EXPECT_GE(n, engine::kMaxFrameTicks / engine::kFixedStepTicks);  // 16
  EXPECT_LE(n, engine::kMaxFrameTicks / engine::kFixedStepTicks + 1);
  EXPECT_NEAR(world.unscaledDeltaTime(), 1.0f, 1e-6f) << "the real frame time is still reported";
}

// ---- destruction ----------------------------------------------------------------------------------

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  Object* parent = withRecorder("parent");
  Object* child = withRecorder("child", parent);
  ObjectRef parentRef(parent), childRef(child);
  Ref<Recorder> parentRec(rec(parent)), childRec(rec(child));
  frames(1);

  bool usableAfterDestroy = false, usableInLateUpdate = false;
  rec(parent)->onUpdate = [&](Recorder& r) {
    world.destroy(&r.gameObject());
    usableAfterDestroy = parentRef && world.findByPath("parent/child") == child && parent->activeInHierarchy();
  };
  rec(parent)->onLateUpdate = [&](Recorder&) { usableInLateUpdate = parentRef && childRec; };
  trace.clear();
  frames(1);

  EXPECT_TRUE(usableAfterDestroy);
  EXPECT_TRUE(usableInLateUpdate);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef) << "children go with their parent";
  EXPECT_FALSE(parentRec);
  EXPECT_FALSE(childRec);
  EXPECT_THROW(parentRec->Ping(), engine::NullReferenceError);
  EXPECT_THROW((void)parentRef->name, engine::NullReferenceError);
  EXPECT_EQ(world.findByPath("parent"), nullptr);
  EXPECT_TRUE(world.findObjectsOfType<Recorder>(true).empty());
  EXPECT_TRUE(world.liveComponents().empty());

  for (const std::string n : {"parent", "child"}) {
    SCOPED_TRACE(n);
    EXPECT_LT(trace.indexOf("parent:lateUpdate"), trace.indexOf(n + ":onDisable"));
    EXPECT_LT(trace.indexOf(n + ":onDisable"), trace.indexOf(n + ":onDestroy"));
  }
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
  Object* o = withRecorder("o");
  auto* box = o->addComponent<engine::BoxCollider>();
  Ref<engine::BoxCollider> boxRef(box);
  frames(1);
  world.destroy(rec(o));
  EXPECT_NE(o->getComponent<Recorder>(), nullptr) << "still there until the end of the frame";
  trace.clear();
  frames(1);
  EXPECT_EQ(trace.of("o", "fixedUpdate"), prefixed("o", {"update", "lateUpdate", "onDisable", "onDestroy"}));
  EXPECT_EQ(o->getComponent<Recorder>(), nullptr);
  EXPECT_TRUE(boxRef);
  EXPECT_EQ(o->components().size(), 1u);
  trace.clear();
  frames(1);
  EXPECT_TRUE(trace.events.empty());
}

TEST_F(Lifecycle, CallsAndSequencesDueInTheFrameOfADestroyStillRunThenStop) {
  Object* o = withRecorder("o");
  frames(1);
  Recorder* r = rec(o);
  r->invoke("Ping", 1.0f / 60.0f);  // due next frame, the frame of the destroy
  r->invoke("Pong", 1.0f);  // due long after the object is gone
  r->startSequence(r->steps("s", 5, 0.0));
  r->onUpdate = [&](Recorder& self) { world.destroy(&self.gameObject()); };
  trace.clear();
  frames(1);
  EXPECT_EQ(world.scheduler().pendingInvokes(), 0u) << "the rest is cancelled with the object";
  EXPECT_EQ(world.scheduler().runningSequences(), 0u);
  frames(70);
  // The resumption was due earlier (at the scheduling frame's time) than the call.
  EXPECT_EQ(trace.withoutTicks(), prefixed("o", {"seq:s:1", "Ping", "onDisable", "onDestroy"}));
}

TEST_F(Lifecycle, ADestroyHookMayDestroyMore) {
  Object* a = withRecorder("a");
  Object* b = withRecorder("b");
  ObjectRef bRef(b);
  rec(a)->onDestroyed = [&](Recorder&) { world.destroy(b); };
  frames(1);
  world.destroy(a);
  trace.clear();
  frames(1);
  EXPECT_FALSE(bRef);
  EXPECT_EQ(trace.with("b:").back(), "b:onDestroy");
  EXPECT_TRUE(world.roots().empty());
}

TEST_F(Lifecycle, DestroyingAnObjectThatNeverWokeSendsNoHooks) {
  Object* o = withRecorder("o");
  o->setActive(false);
  Object* never = world.createObject("never");
  never->setActive(false);
  never->addComponent<Recorder>();
  trace.clear();
  world.destroy(o);
  world.destroy(never);
  frames(1);
  // o was disabled already (no second onDisable) but had woken: it gets onDestroy.
  EXPECT_EQ(trace.events, Strings{"o:onDestroy"});
}

// Hooks that run while a tree is torn down (destroyed, or at quit) and change the tree. What they add
// to the dying tree goes with it and never wakes; moving an object into or out of it is refused with
// an error; the rest of the tree is still torn down in order, and nothing is left behind.
TEST_F(Lifecycle, HooksThatChangeADyingTreeNeitherBreakItsTeardownNorLeaveAnythingBehind) {
  struct Objects {
    World& w;
    Object *parent, *child, *sibling, *hidden, *bystander, *tmpl;
  };
  struct Case {
    const char* name;
    std::function<void(Objects&)> arm;
    bool refused;
  };
  const Case cases[] = {
      {"a child moves itself to the scene root in its onDestroy",
       [](Objects& o) { rec(o.child)->onDestroyed = [](Recorder& r) { r.gameObject().setParent(nullptr); }; },
       true},
      {"a child moves itself under a live object in its onDisable",
       [](Objects& o) {
         rec(o.child)->onDisabled = [&o](Recorder& r) { r.gameObject().setParent(o.bystander); };
       },
       true},
      {"the parent moves a live object under itself in its onDestroy",
       [](Objects& o) { rec(o.parent)->onDestroyed = [&o](Recorder& r) { o.bystander->setParent(&r.gameObject()); }; },
       true},
      {"the parent adds a component to itself in its onDisable",
       [](Objects& o) { rec(o.parent)->onDisabled = [](Recorder& r) { r.gameObject().addComponent<Recorder>(); }; },
       false},
      {"a child instantiates a template under its dying parent in its onDestroy",
       [](Objects& o) { rec(o.child)->onDestroyed = [&o](Recorder&) { o.w.instantiate(*o.tmpl, o.parent); }; },
       false},
      {"a child makes an object with a component under itself in its onDestroy",
       [](Objects& o) {
         rec(o.child)->onDestroyed = [&o](Recorder& r) {
           o.w.createObject("late", &r.gameObject())->addComponent<Recorder>();
         };
       },
       false},
      {"the parent activates its inactive child in its onDestroy",
       [](Objects& o) { rec(o.parent)->onDestroyed = [&o](Recorder&) { o.hidden->setActive(true); }; }, false},
  };
  for (bool atQuit : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (atQuit ? ", at quit" : ", destroyed"));
      svc.log.clear();
      World w(svc.platform(), 1);
      Objects o{w, withRecorderIn(w, "parent"), nullptr, nullptr, nullptr, withRecorderIn(w, "bystander"),
                w.createTemplate("T")};
      o.child = withRecorderIn(w, "child", o.parent);
      o.sibling = withRecorderIn(w, "sibling", o.parent);
      o.hidden = w.createObject("hidden", o.parent);
      o.hidden->setActive(false);
      o.hidden->addComponent<Recorder>();
      o.tmpl->addComponent<Recorder>();
      ObjectRef parentRef(o.parent), childRef(o.child), siblingRef(o.sibling), bystanderRef(o.bystander);
      w.stepHeadless();
      c.arm(o);
      trace.clear();

      if (atQuit) {
        w.quit();
      } else {
        w.destroy(o.parent);
        w.stepHeadless();
      }

      EXPECT_FALSE(parentRef);
      EXPECT_FALSE(childRef);
      EXPECT_FALSE(siblingRef);
      for (const std::string n : {"parent", "child", "sibling"}) {
        Strings hooks;
        for (const auto& e : trace.withoutTicks())
          if (e.rfind(n + ":", 0) == 0 && e != n + ":quit") hooks.push_back(e);
        EXPECT_EQ(hooks, prefixed(n, {"onDisable", "onDestroy"})) << n << ": in order, once each";
      }
      EXPECT_LT(trace.indexOf("parent:onDestroy"), trace.indexOf("child:onDisable"));
      EXPECT_LT(trace.indexOf("child:onDestroy"), trace.indexOf("sibling:onDisable"));
      for (const std::string n : {"T(Clone)", "late", "hidden"}) EXPECT_EQ(trace.with(n + ":"), Strings{}) << n;
      EXPECT_EQ(errors() > 0, c.refused);
      if (c.refused) {
        EXPECT_TRUE(loggedError({"setParent", "being destroyed"}));
      }

      if (atQuit) {
        EXPECT_TRUE(w.roots().empty());
        EXPECT_TRUE(w.liveComponents().empty());
      } else {
        ASSERT_TRUE(bystanderRef);
        EXPECT_EQ(o.bystander->parent(), nullptr);
        EXPECT_EQ(o.bystander->childCount(), 0u);
        EXPECT_EQ(w.roots().size(), 1u);
        EXPECT_EQ(w.liveComponents().size(), 1u) << "only the bystander's component is left";
        w.stepHeadless();
        EXPECT_EQ(trace.count("bystander:update"), 2);
      }
    }
  }
}

// quit() inside a hook does not pull the scene from under the running code: the frame runs on to its
// end and the quit (its hooks, then the teardown) follows. Asked for outside a frame, from a hook run
// by a direct call, it is carried out when the next frame would begin.
TEST_F(Lifecycle, QuitFromAHookTakesEffectOnceTheRunningFrameIsOver) {
  struct Case {
    const char* name;
    std::function<void(World&, Recorder& quitter, Object& other)> arm;
    bool outsideAFrame;
  };
  auto quitAndGoOn = [](Recorder& r) {
    r.world().quit();
    note(r.gameObject(), "after quit");
    r.gameObject().transform().translate(engine::Vec3(1.0f, 0.0f, 0.0f));
  };
  const Case cases[] = {
      {"from update", [&](World&, Recorder& q, Object&) { q.onUpdate = quitAndGoOn; }, false},
      {"from fixedUpdate", [&](World&, Recorder& q, Object&) { q.onFixedUpdate = quitAndGoOn; }, false},
      {"from a delayed call",
       [&](World&, Recorder& q, Object&) {
         q.onPing = quitAndGoOn;
         q.invoke("Ping", 0.0f);
       },
       false},
      {"from onDestroy in the destruction phase",
       [&](World& w, Recorder& q, Object&) {
         q.onDestroyed = quitAndGoOn;
         w.destroy(&q.gameObject());
       },
       false},
      {"from onDisable outside a frame", [&](World&, Recorder& q, Object&) { q.onDisabled = quitAndGoOn; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(svc.platform(), 1);
    Object* quitter = withRecorderIn(w, "quitter");
    Object* other = withRecorderIn(w, "other");
    w.stepTicks(engine::kFixedStepTicks);
    c.arm(w, *rec(quitter), *other);
    trace.clear();
    if (c.outsideAFrame) {
      rec(quitter)->setEnabled(false);
      EXPECT_FALSE(w.hasQuit()) << "not while the hook runs";
    }
    w.stepTicks(engine::kFixedStepTicks);
    EXPECT_TRUE(w.hasQuit());
    EXPECT_EQ(trace.count("quitter:after quit"), 1);
    EXPECT_EQ(trace.count("other:update"), c.outsideAFrame ? 0 : 1) << "the frame runs on to its end";
    EXPECT_EQ(trace.count("other:quit"), 1);
    EXPECT_EQ(trace.count("other:onDestroy"), 1);
    EXPECT_LT(trace.indexOf("quitter:after quit"), trace.indexOf("other:quit"));
    EXPECT_TRUE(w.roots().empty());
    const std::int64_t frames = w.frameCount();
    w.stepHeadless();
    EXPECT_EQ(w.frameCount(), frames) << "a world that quit runs no more frames";
  }
}

// ---- the frame's loops -------------------------------------------------------------------------------

// One update pass in creation order over a..e: a turns the others on and off. What it changes ahead of
// the pass counts in this pass, what lies behind it waits for the next; a destroy waits for the end of
// the frame.
TEST_F(Lifecycle, WhatAnUpdateChangesAheadOfTheLoopCountsInThatPassAndWhatLiesBehindInTheNext) {
  Object* early = withRecorder("early");  // created before a: behind the pass when a runs
  Object* a = withRecorder("a");
  Object* b = withRecorder("b");
  Object* c = withRecorder("c");
  Object* d = withRecorder("d");
  Object* e = withRecorder("e");
  frames(1);  // all started
  rec(early)->setEnabled(false);
  rec(c)->setEnabled(false);
  d->setActive(false);
  frames(1);
  rec(a)->onUpdate = [&](Recorder&) {
    rec(early)->setEnabled(true);
    rec(b)->setEnabled(false);
    rec(c)->setEnabled(true);
    d->setActive(true);
    world.destroy(e);
    rec(a)->onUpdate = nullptr;
  };
  trace.clear();
  frames(1);
  const Strings updated = [&] {
    Strings out;
    for (const auto& ev : trace.events)
      if (ev.size() > 7 && ev.compare(ev.size() - 7, 7, ":update") == 0) out.push_back(ev);
    return out;
  }();
  EXPECT_EQ(updated, Strings({"a:update", "c:update", "d:update", "e:update"}));
  trace.clear();
  frames(1);
  EXPECT_EQ(trace.count("early:update"), 1) << "enabled behind the pass: from the next frame on";
  EXPECT_EQ(trace.count("b:update"), 0);
  EXPECT_EQ(trace.count("e:update"), 0);

  // A component that disables itself and is enabled again by a later one in the same pass runs once.
  rec(b)->setEnabled(true);
  rec(b)->onUpdate = [&](Recorder& self) {
    self.setEnabled(false);
    rec(c)->onUpdate = [&](Recorder&) { rec(b)->setEnabled(true); };
    self.onUpdate = nullptr;
  };
  frames(1);
  trace.clear();
  frames(1);
  EXPECT_EQ(trace.count("b:update"), 1);
}

// A type that declares its own type information and can have no subclass is found through its own
// index; any other through the walk over every live component. Both give creation order, skip inactive
// objects unless asked and drop destroyed components.
class Sealed final : public engine::Component {
  ENGINE_COMPONENT(Sealed)
};

TEST_F(Lifecycle, FindObjectsOfTypeGivesCreationOrderThroughTheTypeIndexAndTheWalkAlike) {
  std::vector<Sealed*> made;
  for (int i = 0; i < 6; ++i) {
    Object* o = world.createObject("s" + std::to_string(i));
    withRecorder("r" + std::to_string(i), o);
    made.push_back(o->addComponent<Sealed>());
  }
  made[1]->gameObject().setActive(false);
  world.destroy(made[3]);
  world.destroy(&made[4]->gameObject());
  frames(1);
  auto viaWalk = [&](bool inactive) {
    std::vector<Sealed*> out;
    for (engine::Component* c : world.findObjectsOfType<engine::Component>(inactive))
      if (auto* s = dynamic_cast<Sealed*>(c)) out.push_back(s);
    return out;
  };
  EXPECT_EQ(world.findObjectsOfType<Sealed>(), std::vector<Sealed*>({made[0], made[2], made[5]}));
  EXPECT_EQ(world.findObjectsOfType<Sealed>(true), std::vector<Sealed*>({made[0], made[1], made[2], made[5]}));
  EXPECT_EQ(world.findObjectsOfType<Sealed>(), viaWalk(false));
  EXPECT_EQ(world.findObjectsOfType<Sealed>(true), viaWalk(true));
  EXPECT_EQ(world.findObjectOfType<Sealed>(), made[0]);
  EXPECT_EQ(world.liveComponentsOf(engine::typeInfoOf<Sealed>()).size(), 4u);
}

// Objects by name come from the world's index, kept as objects join and are freed: every scene object of
// the name in scene order (as the walk over the scene gives), none of a template, none once freed.
TEST_F(Lifecycle, FindAllByNameFollowsObjectsJoiningMovingAndFreedInSceneOrder) {
  auto viaWalk = [&](const std::string& name) {
    std::vector<Object*> out;
    world.forEachObject([&](Object& o) {
      if (o.name == name) out.push_back(&o);
    });
    return out;
  };
  Object* a = world.createObject("a");
  Object* b = world.createObject("b");
  Object* x1 = world.createObject("x", b);
  EXPECT_EQ(world.findAllByName("x"), std::vector<Object*>({x1}));  // the first look-up builds the index
  Object* x0 = world.createObject("x", a);    // joins after, lies before in the scene
  Object* tmpl = world.createTemplate("t");
  world.createObject("x", tmpl);               // a template's child is not in the scene
  Object* clone = world.instantiate(*tmpl, b);  // its clone's child is
  Object* x2 = clone->children()[0].get();
  EXPECT_EQ(world.findAllByName("x"), std::vector<Object*>({x0, x1, x2}));
  EXPECT_EQ(world.findAllByName("t(Clone)"), std::vector<Object*>({clone}));
  x1->setParent(nullptr, true);  // now a root after a and b
  EXPECT_EQ(world.findAllByName("x"), std::vector<Object*>({x0, x2, x1}));
  EXPECT_EQ(world.findAllByName("x"), viaWalk("x"));
  world.destroy(clone);
  EXPECT_EQ(world.findAllByName("x").size(), 3u);  // destroyed at the end of the frame
  frames(1);
  EXPECT_EQ(world.findAllByName("x"), std::vector<Object*>({x0, x1}));
  EXPECT_TRUE(world.findAllByName("t(Clone)").empty());
  EXPECT_TRUE(world.findAllByName("nobody").empty());
  EXPECT_EQ(world.findAllByName("x"), viaWalk("x"));
}

// The loops of a frame skip the classes that do not override a hook; a hook this code cannot name is
// taken to be overridden.
class OnlyUpdates : public engine::Component {
  ENGINE_COMPONENT(OnlyUpdates)
  void update() override {}
};
class PrivateLateUpdate : public OnlyUpdates {
  ENGINE_COMPONENT(PrivateLateUpdate)

 private:
  void lateUpdate() override {}
};
TEST_F(Lifecycle, AClassRunsInTheFramePhasesWhoseHooksItOverrides) {
  EXPECT_EQ(engine::framePhasesOf<Sealed>(), 0u);
  EXPECT_EQ(engine::framePhasesOf<OnlyUpdates>(), unsigned{engine::kPhaseUpdate});
  EXPECT_EQ(engine::framePhasesOf<PrivateLateUpdate>(),
            unsigned{engine::kPhaseUpdate | engine::kPhaseLateUpdate});
  EXPECT_EQ(engine::framePhasesOf<Recorder>(), unsigned{engine::kAllFramePhases});
  EXPECT_EQ(engine::typeInfoOf<OnlyUpdates>().framePhases, unsigned{engine::kPhaseUpdate});
}

// ---- disable, deactivate, destroy -------------------------------------------------------------------

// The subject sits in a trigger volume, runs an endless sequence and has a delayed call pending
// when the action is applied.
TEST_F(Lifecycle, DisableDeactivateAndDestroyStopDifferentThings) {
  struct Case {
    const char* name;
    std::function<void(Object& subject, Object& holder)> act;
    std::function<void(Object& subject, Object& holder)> undo;  // null when irreversible
    bool ticks, triggers, sequence, delayedCall;
  };
  auto recOf = [](Object& o) { return o.getComponent<Recorder>(); };
  const Case cases[] = {
      {"disable the component", [&](Object& s, Object&) { recOf(s)->setEnabled(false); },
       [&](Object& s, Object&) { recOf(s)->setEnabled(true); }, false, true, true, true},
      {"deactivate the object", [](Object& s, Object&) { s.setActive(false); },
       [](Object& s, Object&) { s.setActive(true); }, false, false, false, true},
      {"deactivate an ancestor", [](Object&, Object& h) { h.setActive(false); },
       [](Object&, Object& h) { h.setActive(true); }, false, false, false, true},
      {"destroy the component", [&](Object& s, Object&) { s.world().destroy(recOf(s)); }, nullptr, false, false,
       false, false},
      {"destroy the object", [](Object& s, Object&) { s.world().destroy(&s); }, nullptr, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(svc.platform(), 1);
    triggerZone(w);
    Object* holder = w.createObject("holder");
    Object* subject = w.createObject("subject", holder);
    auto* r = subject->addComponent<Recorder>();
    subject->addComponent<engine::Rigidbody>()->isKinematic = true;
    subject->addComponent<engine::SphereCollider>();
    r->startSequence(r->steps("s", 100000, 0.0));
    r->invoke("Ping", 1.0f);
    for (int i = 0; i < 10; ++i) w.stepHeadless();
    ASSERT_GT(trace.count("subject:stay:zone"), 0);

    c.act(*subject, *holder);
    w.stepHeadless();  // destruction takes effect at the end of this frame
    EXPECT_EQ(w.scheduler().pendingInvokes(), c.delayedCall ? 1u : 0u);
    EXPECT_EQ(w.scheduler().runningSequences(), c.sequence ? 1u : 0u);
    trace.clear();
    for (int i = 0; i < 70; ++i) w.stepHeadless();
    EXPECT_EQ(trace.count("subject:update") > 0, c.ticks);
    EXPECT_EQ(trace.count("subject:lateUpdate") > 0, c.ticks);
    EXPECT_EQ(trace.count("subject:fixedUpdate") > 0, c.ticks);
    EXPECT_EQ(trace.count("subject:stay:zone") > 0, c.triggers);
    EXPECT_EQ(!trace.with("subject:seq:").empty(), c.sequence);
    EXPECT_EQ(trace.count("subject:Ping"), c.delayedCall ? 1 : 0);
    EXPECT_EQ(trace.count("subject:exit:zone"), 0) << "no exit when a contact is dropped";
    if (!c.undo) continue;
    // Undo: onEnable again, no second awake or start, the sequence stays stopped if it stopped.
    trace.clear();
    c.undo(*subject, *holder);
    for (int i = 0; i < 5; ++i) w.stepHeadless();
    EXPECT_EQ(trace.count("subject:onEnable"), 1);
    EXPECT_EQ(trace.count("subject:awake"), 0);
    EXPECT_EQ(trace.count("subject:start"), 0);
    EXPECT_GT(trace.count("subject:update"), 0);
    EXPECT_EQ(!trace.with("subject:seq:").empty(), c.sequence);
    EXPECT_EQ(trace.count("subject:enter:zone"), c.triggers ? 0 : 1) << "reactivation brings a fresh enter";
  }
}

// ---- exceptions -----------------------------------------------------------------------------------

class Thrower : public engine::Component {
  ENGINE_COMPONENT(Thrower)
  static inline std::string failIn;

  void fail(const char* hook) {
    if (failIn == hook) throw std::runtime_error(std::string("boom in ") + hook);
  }
  void awake() override { fail("awake"); }
  void onEnable() override { fail("onEnable"); }
  void start() override {
    fail("start");
    invoke("Later", 0.1f);
    startSequence(failing());
  }
  void fixedUpdate() override { fail("fixedUpdate"); }
  void update() override {
    fail("update");
    if (failIn == "null reference") {
      Ref<Recorder> missing;
      missing->Ping();
    }
  }
  void lateUpdate() override { fail("lateUpdate"); }
  void Later() { fail("Later"); }
  engine::Sequence failing() {
    co_await engine::wait(0.1);
    fail("sequence");
  }
  static void methods(engine::MethodTable::Builder<Thrower>& m) { m.add("Later", &Thrower::Later); }
};

TEST_F(Lifecycle, AnExceptionInAHookIsLoggedAndTheFrameGoesOn) {
  struct Case {
    const char* hook;
    std::vector<std::string_view> logged;
  };
  const Case cases[] = {
      {"awake", {"Thrower.awake", "boom in awake"}},
      {"onEnable", {"Thrower.onEnable", "boom in onEnable"}},
      {"start", {"Thrower.start", "boom in start"}},
      {"fixedUpdate", {"Thrower.fixedUpdate", "boom in fixedUpdate"}},
      {"update", {"Thrower.update", "boom in update"}},
      {"lateUpdate", {"Thrower.lateUpdate", "boom in lateUpdate"}},
      {"Later", {"Thrower.Later", "boom in Later"}},
      {"sequence", {"Thrower.sequence", "boom in sequence"}},
      {"null reference", {"Thrower.update", "null reference to a Recorder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    svc.log.clear();
    trace.clear();
    Thrower::failIn = c.hook;
    World w(svc.platform(), 1);
    w.createObject("thrower")->addComponent<Thrower>();
    w.createObject("bystander")->addComponent<Recorder>();
    for (int i = 0; i < 30; ++i) w.stepHeadless();
    EXPECT_TRUE(loggedError(c.logged));
    EXPECT_GE(w.exceptionCount(), 1u);
    EXPECT_EQ(trace.count("bystander:update"), 30);
    EXPECT_EQ(trace.count("bystander:lateUpdate"), 30);
  }
  Thrower::failIn.clear();
}

// A hundred visitors missing one reference, failing every frame: one error line, not six thousand; the
// repeats are summed up when the app quits.
TEST_F(Lifecycle, TheSameFailureOfOneHookIsLoggedOnceAndItsRepeatsAtQuit) {
  svc.log.clear();
  World w(svc.platform(), 1);
  for (int i = 0; i < 100; ++i) {
    auto* r = w.createObject("visitor" + std::to_string(i))->addComponent<Recorder>();
    r->onUpdate = [](Recorder&) { throw std::runtime_error("no waypoint"); };
  }
  auto* other = w.createObject("other")->addComponent<Recorder>();
  other->onLateUpdate = [](Recorder&) { throw std::runtime_error("no camera"); };
  for (int i = 0; i < 60; ++i) w.stepHeadless();
  EXPECT_EQ(w.exceptionCount(), 6060u);
  EXPECT_EQ(svc.log.count(engine::LogLevel::Error), 2u);
  EXPECT_TRUE(loggedError({"Recorder.update on 'visitor0'", "no waypoint"}));
  EXPECT_TRUE(loggedError({"Recorder.lateUpdate on 'other'", "no camera"}));
  w.quit();
  EXPECT_EQ(svc.log.count("Recorder.update: no waypoint (repeated 5999 more times)"), 1u);
  EXPECT_EQ(svc.log.count("Recorder.lateUpdate: no camera (repeated 59 more times)"), 1u);
}

// ---- static fields ----------------------------------------------------------------------------------

struct Registry {
  static inline int instance = 0;
  static inline int resets = 0;
  static void reset() {
    instance = 0;
    ++resets;
  }
};

TEST_F(Lifecycle, ANewWorldResetsRegisteredStatics) {
  engine::addStaticReset(&Registry::reset);
  engine::addStaticReset(&Registry::reset);  // registered once
  Registry::instance = 42;
  Registry::resets = 0;
  World fresh(svc.platform(), 2);
  EXPECT_EQ(Registry::instance, 0);
  EXPECT_EQ(Registry::resets, 1);
}

}  // namespace
}  // namespace enginetest
