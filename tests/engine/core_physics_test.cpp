// Tests of trigger contacts (when enter, stay and exit come, who receives them, what disabling does)
// and of the character controller (sliding, grounding, the minimum move distance).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"

namespace enginetest {
namespace {

using engine::BoxCollider;
using engine::CharacterController;
using engine::Object;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vec3;
using engine::World;
using Strings = std::vector<std::string>;

// Contact reports only, in order.
Strings contactEvents(const Trace& t) {
  Strings out;
  for (const auto& e : t.events)
    if (e.find(":enter:") != std::string::npos || e.find(":stay:") != std::string::npos ||
        e.find(":exit:") != std::string::npos)
      out.push_back(e);
  return out;
}

Object* recorded(World& w, const std::string& name, Vec3 pos, Object* parent = nullptr) {
  Object* o = w.createObject(name, parent);
  o->transform().setPosition(pos);
  o->addComponent<Recorder>();
  return o;
}
// A trigger box of the given size, without a body.
Object* zone(World& w, const std::string& name, Vec3 pos, Vec3 size, Object* parent = nullptr) {
  Object* o = recorded(w, name, pos, parent);
  auto* b = o->addComponent<BoxCollider>();
  b->isTrigger = true;
  b->size = size;
  return o;
}
Rigidbody* kinematic(Object* o) {
  auto* rb = o->addComponent<Rigidbody>();
  rb->isKinematic = true;
  return rb;
}
// A ball of radius 0.5 with a kinematic body.
Object* ball(World& w, const std::string& name, Vec3 pos) {
  Object* o = recorded(w, name, pos);
  kinematic(o);
  o->addComponent<SphereCollider>();
  return o;
}

class Triggers : public WorldTest {};

TEST_F(Triggers, EnterOnTheFirstOverlappingStepStayOnLaterStepsExitOnTheFirstStepApart) {
  zone(world, "zone", Vec3(0.0f), Vec3(2.0f));  // x in [-1, 1]
  Object* b = ball(world, "ball", Vec3(-2.95f, 0.0f, 0.0f));
  bool was = false;
  for (int k = 0; k < 12; ++k) {
    const float x = -2.95f + 0.5f * static_cast<float>(k);
    SCOPED_TRACE("x = " + std::to_string(x));
    b->transform().setPosition(Vec3(x, 0.0f, 0.0f));
    trace.clear();
    steps(1);
    const bool now = std::abs(x) < 1.5f;  // box half size + radius
    Strings expected;
    if (now && !was) expected = {"zone:enter:ball", "ball:enter:zone"};
    if (now && was) expected = {"zone:stay:ball", "ball:stay:zone"};
    if (!now && was) expected = {"zone:exit:ball", "ball:exit:zone"};
    EXPECT_EQ(contactEvents(trace), expected);
    was = now;
  }
}

TEST_F(Triggers, RecipientsAreTheTriggerSideFirstThenTheBodySideIncludingDisabledComponents) {
  struct Case {
    const char* name;
    std::function<void(World&)> build;
    Strings firstStep;
  };
  const Case cases[] = {
      {"a body enters a bodiless trigger",
       [](World& w) {
         zone(w, "trigger", Vec3(0.0f), Vec3(2.0f));
         ball(w, "mover", Vec3(0.0f));
       },
       {"trigger:enter:mover", "mover:enter:trigger"}},
      {"a trigger with a body meets a bodiless solid",
       [](World& w) {
         recorded(w, "solid", Vec3(0.0f))->addComponent<BoxCollider>();
         kinematic(zone(w, "trigger", Vec3(0.0f), Vec3(2.0f)));
       },
       {"trigger:enter:solid", "solid:enter:trigger"}},
      {"the trigger's body sits on its parent",
       [](World& w) {
         Object* parent = recorded(w, "parent", Vec3(0.0f));
         kinematic(parent);
         zone(w, "trigger", Vec3(0.0f), Vec3(1.0f), parent);
         recorded(w, "solid", Vec3(0.0f))->addComponent<BoxCollider>();
       },
       {"trigger:enter:solid", "parent:enter:solid", "solid:enter:trigger"}},
      {"the solid's body sits on its parent",
       [](World& w) {
         zone(w, "trigger", Vec3(0.0f), Vec3(2.0f));
         Object* parent = recorded(w, "parent", Vec3(0.0f));
         kinematic(parent);
         recorded(w, "part", Vec3(0.0f), parent)->addComponent<SphereCollider>();
       },
       {"trigger:enter:part", "parent:enter:trigger"}},
      {"a character controller counts as a body",
       [](World& w) {
         zone(w, "trigger", Vec3(0.0f), Vec3(2.0f));
         recorded(w, "keeper", Vec3(0.0f))->addComponent<CharacterController>();
       },
       {"trigger:enter:keeper", "keeper:enter:trigger"}},
      {"two triggers with bodies: the one registered first goes first",
       [](World& w) {
         kinematic(zone(w, "first", Vec3(0.0f), Vec3(2.0f)));
         kinematic(zone(w, "second", Vec3(0.0f), Vec3(2.0f)));
       },
       {"first:enter:second", "second:enter:first"}},
      {"two bodiless colliders never report",
       [](World& w) {
         zone(w, "trigger", Vec3(0.0f), Vec3(2.0f));
         recorded(w, "solid", Vec3(0.0f))->addComponent<BoxCollider>();
       },
       {}},
      {"two solids with bodies are no trigger contact",
       [](World& w) {
         ball(w, "a", Vec3(0.0f));
         ball(w, "b", Vec3(0.0f));
       },
       {}},
      {"colliders under one body never report against each other",
       [](World& w) {
         Object* body = recorded(w, "body", Vec3(0.0f));
         kinematic(body);
         zone(w, "sensor", Vec3(0.0f), Vec3(2.0f), body);
         recorded(w, "hull", Vec3(0.0f), body)->addComponent<SphereCollider>();
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(svc.platform(), 1);
    c.build(w);
    // Every recipient is disabled: trigger reports still reach them (and ticks stay out of the trace).
    for (Recorder* r : w.findObjectsOfType<Recorder>()) r->setEnabled(false);
    trace.clear();
    w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), c.firstStep);
    EXPECT_EQ(trace.events.size(), c.firstStep.size());
  }
}

TEST_F(Triggers, DroppingAColliderMidContactSendsNoExitAndBringingItBackSendsAFreshEnter) {
  struct Case {
    const char* name;
    std::function<void(Object& trigger, Object& mover, bool on)> set;
  };
  const Case cases[] = {
      {"disable the trigger collider", [](Object& t, Object&, bool on) { t.getComponent<BoxCollider>()->setEnabled(on); }},
      {"disable the mover's collider", [](Object&, Object& m, bool on) { m.getComponent<SphereCollider>()->setEnabled(on); }},
      {"deactivate the trigger object", [](Object& t, Object&, bool on) { t.setActive(on); }},
      {"deactivate the mover", [](Object&, Object& m, bool on) { m.setActive(on); }},
      {"deactivate the trigger's parent", [](Object& t, Object&, bool on) { t.parent()->setActive(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(svc.platform(), 1);
    Object* holder = w.createObject("holder");
    Object* t = zone(w, "trigger", Vec3(0.0f), Vec3(2.0f), holder);
    Object* m = ball(w, "mover", Vec3(0.0f));
    for (int i = 0; i < 3; ++i) w.stepTicks(engine::kFixedStepTicks);

    c.set(*t, *m, false);
    trace.clear();
    for (int i = 0; i < 3; ++i) w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), Strings{});
    EXPECT_EQ(w.physics().contactCount(), 0u);

    c.set(*t, *m, true);
    trace.clear();
    w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), Strings({"trigger:enter:mover", "mover:enter:trigger"}));
    trace.clear();
    w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), Strings({"trigger:stay:mover", "mover:stay:trigger"}));

    // Off and on again between two steps: the contact is still new.
    c.set(*t, *m, false);
    c.set(*t, *m, true);
    trace.clear();
    w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), Strings({"trigger:enter:mover", "mover:enter:trigger"}));
  }
}

TEST_F(Triggers, DestroyingAColliderMidContactSendsNoExit) {
  for (const bool destroyObject : {false, true}) {
    SCOPED_TRACE(destroyObject ? "destroy the object" : "destroy the collider");
    World w(svc.platform(), 1);
    zone(w, "trigger", Vec3(0.0f), Vec3(2.0f));
    Object* m = ball(w, "mover", Vec3(0.0f));
    w.stepTicks(engine::kFixedStepTicks);
    if (destroyObject) w.destroy(m);
    else w.destroy(m->getComponent<SphereCollider>());
    w.stepHeadless();
    trace.clear();
    for (int i = 0; i < 3; ++i) w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), Strings{});
  }
}

TEST_F(Triggers, FramesWithoutAFixedStepDeliverNothing) {
  zone(world, "zone", Vec3(0.0f), Vec3(2.0f));
  ball(world, "ball", Vec3(0.0f));
  world.stepHeadless();  // 1/60 s: less than one 0.02 s step
  EXPECT_EQ(world.fixedStepCount(), 0);
  EXPECT_EQ(contactEvents(trace), Strings{});
  world.stepHeadless();
  EXPECT_EQ(world.fixedStepCount(), 1);
  EXPECT_EQ(contactEvents(trace), Strings({"zone:enter:ball", "ball:enter:zone"}));

  world.timeScale = 0.0f;  // no game time, no steps, no stays
  trace.clear();
  frames(30);
  EXPECT_EQ(contactEvents(trace), Strings{});
}

// ---- character controller -------------------------------------------------------------------------

class Controller : public WorldTest {
 protected:
  CharacterController* keeper(Vec3 pos) {
    Object* o = world.createObject("keeper");
    o->transform().setPosition(pos);
    return o->addComponent<CharacterController>();  // radius 0.5, height 2
  }
  void solidBox(Vec3 center, Vec3 size) {
    Object* o = world.createObject("solid");
    o->transform().setPosition(center);
    o->addComponent<BoxCollider>()->size = size;
  }
};

TEST_F(Controller, SlidesAlongAWall) {
  solidBox(Vec3(1.5f, 0.0f, 0.0f), Vec3(1.0f, 4.0f, 40.0f));  // face at x = 1
  CharacterController* cc = keeper(Vec3(0.0f));
  unsigned flags = 0;
  for (int i = 0; i < 40; ++i) {
    flags = cc->move(Vec3(0.05f, 0.0f, 0.05f));
    world.stepHeadless();
  }
  Vec3 p = cc->transform().position();
  EXPECT_LE(p.x, 0.5f + 1e-4f) << "never inside the wall";
  EXPECT_GE(p.x, 0.5f - 0.01f) << "pressed against it";
  EXPECT_NEAR(p.z, 2.0f, 1e-3f) << "the motion along the wall is kept";
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);
  EXPECT_NE(flags & engine::kCollidedSides, 0u);
  EXPECT_EQ(flags & engine::kCollidedBelow, 0u);
}

TEST_F(Controller, SimpleMoveFallsOntoTheGroundAndStaysThere) {
  solidBox(Vec3(0.0f, -0.5f, 0.0f), Vec3(200.0f, 1.0f, 200.0f));  // top at y = 0
  CharacterController* cc = keeper(Vec3(0.0f, 3.0f, 0.0f));
  int frame = 0;
  for (; frame < 120 && !cc->isGrounded(); ++frame) {
    world.stepHeadless();
    cc->simpleMove(Vec3(0.0f, 5.0f, 0.0f));  // the y of the speed is ignored
  }
  ASSERT_TRUE(cc->isGrounded()) << "landed within two seconds";
  EXPECT_NEAR(cc->transform().position().y, 1.0f, 0.01f) << "capsule bottom on the ground";

  const float x0 = cc->transform().position().x;
  for (int i = 0; i < 60; ++i) {
    world.stepHeadless();
    EXPECT_TRUE(cc->simpleMove(Vec3(2.0f, 0.0f, 0.0f)));
    EXPECT_NEAR(cc->transform().position().y, 1.0f, 0.01f);
  }
  EXPECT_NEAR(cc->transform().position().x - x0, 2.0f, 1e-3f) << "2 units a second for one second";
}

TEST_F(Controller, MotionsShorterThanTheMinimumMoveDistanceAreIgnored) {
  CharacterController* cc = keeper(Vec3(0.0f));
  const float minimum = cc->minMoveDistance;
  for (int i = 0; i < 100; ++i) cc->move(Vec3(minimum * 0.5f, 0.0f, 0.0f));
  EXPECT_EQ(cc->transform().position(), Vec3(0.0f)) << "tiny motions do not add up";
  EXPECT_EQ(cc->collisionFlags(), engine::kCollidedNone);
  cc->move(Vec3(minimum * 2.0f, 0.0f, 0.0f));
  EXPECT_NEAR(cc->transform().position().x, minimum * 2.0f, 1e-7f);
}

}  // namespace
}  // namespace enginetest
