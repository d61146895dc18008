// Tests of trigger contacts (when enter, stay and exit come, who receives them, what disabling does, the
// kept shapes and bodies) and of the character controller (sliding, grounding, the minimum move
// distance, the solid colliders a move tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "engine/core/world.hpp"
#include "engine/math/random.hpp"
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
  // Entries read receiver:hook:other, so searching for the hook name between colons picks out
  // contact reports and drops whatever else the trace holds.
  Strings out;
  for (const auto& e : t.events)
    if (e.find(":enter:") != std::string::npos || e.find(":stay:") != std::string::npos ||
        e.find(":exit:") != std::string::npos)
      out.push_back(e);
  return out;
}

// The name matters beyond lookup: it is the text that appears in the trace, both as receiver and
// as the other side. The Recorder goes on before the callers add colliders or bodies.
Object* recorded(World& w, const std::string& name, Vec3 pos, Object* parent = nullptr) {
  Object* o = w.createObject(name, parent);
  o->transform().setPosition(pos);
  o->addComponent<Recorder>();
  return o;
}
// A trigger box of the given size, without a body.
Object* zone(World& w, const std::string& name, Vec3 pos, Vec3 size, Object* parent = nullptr) {
  // With no Rigidbody here, the zone reports only against something that has a body, unless the
  // caller adds one to it or to its parent.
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

// A contact goes only to the components whose class has its hook: the type information says which.
class StaysOnly final : public engine::Component {
  // Overrides the stay hook alone, so its type information must carry exactly that one bit and
  // enters must pass it by.
  ENGINE_COMPONENT(StaysOnly)
  void onTriggerStay(engine::Collider&) override { ++stays; }
  int stays = 0;
};
class NoHooks final : public engine::Component {
  ENGINE_COMPONENT(NoHooks)
};

// Checks the hook bits themselves first, then that delivery follows them when one object carries
// components with all hooks, with none and with one.
TEST_F(Triggers, TheTypeInformationNamesTheTriggerHooksAClassHas) {
  EXPECT_EQ(engine::typeInfoOf<StaysOnly>().triggerHooks, engine::kTriggerStayHook);
  EXPECT_EQ(engine::typeInfoOf<NoHooks>().triggerHooks, 0u);
  EXPECT_EQ(engine::typeInfoOf<Recorder>().triggerHooks, engine::kAllTriggerHooks);
  // Beside components without hooks, the one with stays gets one a step after the entering step.
  Object* z = zone(world, "trigger", Vec3(0.0f), Vec3(2.0f));
  z->addComponent<NoHooks>();
  auto* stays = z->addComponent<StaysOnly>();
  ball(world, "mover", Vec3(0.0f));
  steps(3);
  // Three steps give one enter and two stays. A count of 3 would mean that the entering step also
  // sent a stay.
  EXPECT_EQ(stays->stays, 2);
}

// Walks a ball through the zone and predicts each step's reports from the overlap now and the
// overlap one step before.
TEST_F(Triggers, EnterOnTheFirstOverlappingStepStayOnLaterStepsExitOnTheFirstStepApart) {
  zone(world, "zone", Vec3(0.0f), Vec3(2.0f));  // x in [-1, 1]
  // Starting at -2.95 with strides of 0.5 keeps the ball off the exact touching distance of 1.5,
  // where rounding would decide. It enters at k = 3 (x = -1.45), is last inside at k = 8 (x =
  // 1.05) and exits at k = 9 (x = 1.55).
  Object* b = ball(world, "ball", Vec3(-2.95f, 0.0f, 0.0f));
  bool was = false;
  for (int k = 0; k < 12; ++k) {
    const float x = -2.95f + 0.5f * static_cast<float>(k);
    SCOPED_TRACE("x = " + std::to_string(x));
    b->transform().setPosition(Vec3(x, 0.0f, 0.0f));
    // Cleared on every pass, so the comparison below sees the reports of this one step and none
    // from earlier ones.
    trace.clear();
    steps(1);
    const bool now = std::abs(x) < 1.5f;  // box half size + radius
    // Stays empty when the ball was outside and still is, which makes silence before the enter and
    // after the exit part of the test.
    Strings expected;
    if (now && !was) expected = {"zone:enter:ball", "ball:enter:zone"};
    if (now && was) expected = {"zone:stay:ball", "ball:stay:zone"};
    if (!now && was) expected = {"zone:exit:ball", "ball:exit:zone"};
    EXPECT_EQ(contactEvents(trace), expected);
    was = now;
  }
}

// On the trigger side the trigger's own object is told first, then the object holding its body if
// that is another one. On the solid side one object is told: the one holding the body, or the
// collider's own object when there is no body. The name reported is that of the other collider's
// object, not of its body.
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
         // The solid is created before the trigger, yet the trigger is expected first: its side
         // decides the order here, not the order of creation.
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
         // The part has a Recorder too, but the expected list leaves it out: its parent holds the
         // body and receives in its place, while the trigger still hears the part's name.
         recorded(w, "part", Vec3(0.0f), parent)->addComponent<SphereCollider>();
       },
       {"trigger:enter:part", "parent:enter:trigger"}},
      {"a character controller counts as a body",
       [](World& w) {
         zone(w, "trigger", Vec3(0.0f), Vec3(2.0f));
         // No Rigidbody or separate collider is added: the controller alone provides both the
         // shape and the standing of a body.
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
         // Sensor and hull overlap and a body is present, so the shared body is the one thing that
         // keeps this pair silent.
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
    // Drops whatever building and disabling may have recorded, so the step below is judged alone.
    trace.clear();
    w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), c.firstStep);
    // The filtered list could hide other events. Comparing the full count shows that the contact
    // reports are the only thing recorded in the step.
    EXPECT_EQ(trace.events.size(), c.firstStep.size());
  }
}

// Each way of dropping a collider must make the contact forgotten, not paused: silence while it is
// off, then an enter and not a stay once it is back.
TEST_F(Triggers, DroppingAColliderMidContactSendsNoExitAndBringingItBackSendsAFreshEnter) {
  struct Case {
    const char* name;
    // One function both drops and restores: on = false takes the collider out of the contact, on =
    // true brings it back.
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
    // Exists for the last case, which deactivates the trigger through its parent.
    Object* holder = w.createObject("holder");
    Object* t = zone(w, "trigger", Vec3(0.0f), Vec3(2.0f), holder);
    Object* m = ball(w, "mover", Vec3(0.0f));
    // Three steps take the pair past its enter and into stays, so the contact is well established
    // before it is dropped.
    for (int i = 0; i < 3; ++i) w.stepTicks(engine::kFixedStepTicks);

    c.set(*t, *m, false);
    trace.clear();
    for (int i = 0; i < 3; ++i) w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), Strings{});
    // Silence alone could also come from a contact that is kept but muted. A count of zero shows
    // that the pair is gone.
    EXPECT_EQ(w.physics().contactCount(), 0u);

    c.set(*t, *m, true);
    trace.clear();
    w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), Strings({"trigger:enter:mover", "mover:enter:trigger"}));
    trace.clear();
    w.stepTicks(engine::kFixedStepTicks);
    // The step after the fresh enter must continue as a stay, which shows that the restored
    // contact is tracked normally again.
    EXPECT_EQ(contactEvents(trace), Strings({"trigger:stay:mover", "mover:stay:trigger"}));

    // Off and on again between two steps: the contact is still new.
    c.set(*t, *m, false);
    c.set(*t, *m, true);
    trace.clear();
    w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), Strings({"trigger:enter:mover", "mover:enter:trigger"}));
  }
}

// Covers both routes by which a collider can vanish: the component alone, and the whole object
// with it.
TEST_F(Triggers, DestroyingAColliderMidContactSendsNoExit) {
  for (const bool destroyObject : {false, true}) {
    SCOPED_TRACE(destroyObject ? "destroy the object" : "destroy the collider");
    World w(svc.platform(), 1);
    zone(w, "trigger", Vec3(0.0f), Vec3(2.0f));
    Object* m = ball(w, "mover", Vec3(0.0f));
    w.stepTicks(engine::kFixedStepTicks);
    if (destroyObject) w.destroy(m);
    else w.destroy(m->getComponent<SphereCollider>());
    // Destruction takes effect at the end of a frame, so one frame has to run before the steps
    // that are judged. The trace is cleared after it for the same reason.
    w.stepHeadless();
    trace.clear();
    for (int i = 0; i < 3; ++i) w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), Strings{});
  }
}

// A collider keeps its world shape and its body between steps; each change below must show at the next
// step as a fresh computation would see it. The trigger zone (2 wide, bodiless) starts on the ball.
TEST_F(Triggers, KeptShapesAndBodiesFollowEveryChangeAtTheNextStep) {
  struct Case {
    const char* name;
    // Runs after the contact is established. It may step the world itself when a change needs a
    // frame to take effect, since the trace is cleared afterwards.
    std::function<void(World& w, Object& zone, Object& ball)> change;
    Strings next;  // the reports of the step after the change
  };
  const Strings exits{"zone:exit:ball", "ball:exit:zone"};
  const Strings enters{"zone:enter:ball", "ball:enter:zone"};
  const Case cases[] = {
      {"the zone's parent moves it away", [](World&, Object& z, Object&) {
         // The zone itself is not written to. Its kept shape must notice that a transform above it
         // changed.
         z.parent()->transform().setPosition(Vec3(10.0f, 0.0f, 0.0f));
       }, exits},
      {"the parent's scale shrinks the zone to miss the ball", [](World&, Object& z, Object& b) {
         // At x = 1.4 the ball still touches the full-size zone (1 + 0.5 = 1.5), so moving it does
         // not cause the exit. With the parent scaled to 0.25 the reach is 0.25 + 0.5 = 0.75, and
         // the pair comes apart.
         b.transform().setPosition(Vec3(1.4f, 0.0f, 0.0f));
         z.parent()->transform().setLocalScale(Vec3(0.25f));
       }, exits},
      {"the box's size is written", [](World&, Object& z, Object& b) {
         // Again the ball stays within the old reach of 1.5. Only the new half size of 0.25,
         // giving a reach of 0.75, explains an exit.
         b.transform().setPosition(Vec3(1.4f, 0.0f, 0.0f));
         z.getComponent<BoxCollider>()->size = Vec3(0.5f);
       }, exits},
      {"the box's center is written", [](World&, Object& z, Object&) {
         // The box now spans y from 4 to 6, while the ball's top is at 0.5. No transform changes,
         // just the collider's own field.
         z.getComponent<BoxCollider>()->center = Vec3(0.0f, 5.0f, 0.0f);
       }, exits},
      {"the ball's radius is written", [](World&, Object&, Object& b) {
         // At x = 2 the old radius would end the contact (1 + 0.5 < 2), while the new one keeps it
         // (1 + 1.2 = 2.2). A stale shape would therefore show as an exit where a stay is
         // expected.
         b.transform().setPosition(Vec3(2.0f, 0.0f, 0.0f));
         b.getComponent<SphereCollider>()->radius = 1.2f;
       }, Strings({"zone:stay:ball", "ball:stay:zone"})},
      {"the ball's body is destroyed", [](World& w, Object&, Object& b) {
         // Zone and ball still overlap afterwards, but neither has a body any more, and that ends
         // the contact with an exit to both.
         w.destroy(b.getComponent<Rigidbody>());
         w.stepTicks(engine::kFixedStepTicks);  // its step still has the body; it goes at the frame's end
       }, exits},
      {"the ball's body is destroyed and the ball moves under another", [](World& w, Object&, Object& b) {
         w.destroy(b.getComponent<Rigidbody>());
         w.stepTicks(engine::kFixedStepTicks);
         Object* carrier = recorded(w, "carrier", Vec3(0.0f));
         kinematic(carrier);
         // The ball is under its new body before the next step, so no step sees the pair without
         // one. The contact goes on as a stay, and the carrier takes over as receiver.
         b.setParent(carrier, true);
       }, Strings({"zone:stay:ball", "carrier:stay:zone"})},
      {"a bodiless collider on the zone moves under a body", [](World& w, Object&, Object&) {
         recorded(w, "loose", Vec3(0.0f))->addComponent<SphereCollider>();
         w.stepTicks(engine::kFixedStepTicks);  // bodiless against bodiless: nothing
         Object* carrier = recorded(w, "carrier", Vec3(0.0f));
         kinematic(carrier);
         // Gaining a body turns an overlap that was there all along into a new contact, so it
         // starts with an enter, next to the stay of the ball.
         w.findAllByName("loose")[0]->setParent(carrier, true);
       }, Strings({"zone:stay:ball", "ball:stay:zone", "zone:enter:loose", "carrier:enter:zone"})},
      {"the zone gets a body on its parent", [](World&, Object& z, Object&) {
         // The contact belongs to the pair of colliders, so it continues. The holder joins as a
         // receiver with a stay, although it never had the enter.
         kinematic(z.parent());
       }, Strings({"zone:stay:ball", "holder:stay:ball", "ball:stay:zone"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(svc.platform(), 1);
    // The holder needs a Recorder because the last case makes it a receiver.
    Object* holder = recorded(w, "holder", Vec3(0.0f));
    Object* z = zone(w, "zone", Vec3(0.0f), Vec3(2.0f), holder);
    Object* b = ball(w, "ball", Vec3(0.0f));
    for (Recorder* r : w.findObjectsOfType<Recorder>()) r->setEnabled(false);
    for (int i = 0; i < 2; ++i) w.stepTicks(engine::kFixedStepTicks);
    c.change(w, *z, *b);
    // Disabled a second time because some changes create carriers and other objects whose
    // Recorders start enabled.
    for (Recorder* r : w.findObjectsOfType<Recorder>()) r->setEnabled(false);
    trace.clear();
    w.stepTicks(engine::kFixedStepTicks);
    EXPECT_EQ(contactEvents(trace), c.next);
  }
}

// Few bodies or many (the broad phase looks pairs up differently past a few dozen), a field of trigger
// zones reports exactly the pairs whose world shapes overlap, bodies with two colliders included.
TEST_F(Triggers, FewOrManyBodiesReportExactlyTheOverlappingPairs) {
  // Each count gets a new world, and the expected pairs come from testing every zone against every
  // bodied collider, without any broad phase.
  for (const int bodies : {1, 7, 64, 65, 150}) {
    SCOPED_TRACE(std::to_string(bodies) + " bodies");
    World w(svc.platform(), 1);
    std::vector<Object*> zones;
    // Zones of 1.2 at a spacing of 1.5 leave gaps of 0.3, narrower than a ball, so one ball can be
    // in several zones at once.
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j)
        zones.push_back(zone(w, "z" + std::to_string(i) + "_" + std::to_string(j),
                             Vec3(1.5f * static_cast<float>(i), 0.0f, 1.5f * static_cast<float>(j)), Vec3(1.2f)));
    // Seeding with the body count gives each count its own layout that repeats from run to run.
    engine::Random rng(static_cast<std::uint64_t>(bodies));
    std::vector<engine::Collider*> bodied;
    for (int b = 0; b < bodies; ++b) {
      // The range reaches past the field, whose zones span -0.6 to 14.1 in x and z, so some balls
      // may land outside and touch nothing.
      Object* o = ball(w, "b" + std::to_string(b), Vec3(rng.range(-2.0f, 16.0f), rng.range(-1.0f, 1.0f), rng.range(-2.0f, 16.0f)));
      bodied.push_back(o->getComponent<SphereCollider>());
      // Body 0 qualifies, so even the run with a single body has two colliders under it. The arm
      // gets no Rigidbody of its own.
      if (b % 3 == 0) {  // a second collider under the same body
        Object* arm = recorded(w, "b" + std::to_string(b) + "arm", o->transform().position() + Vec3(0.9f, 0.0f, 0.0f), o);
        bodied.push_back(arm->addComponent<SphereCollider>());
      }
    }
    trace.clear();
    w.stepTicks(engine::kFixedStepTicks);
    Strings expected;
    for (Object* z : zones)
      for (engine::Collider* c : bodied)
        if (engine::shapesOverlap(z->getComponent<BoxCollider>()->shape(), c->shape()))
          expected.push_back(z->name + ":enter:" + c->gameObject().name);
    Strings reported;
    // Zone names start with z and body names with b. The body side is left out because an arm's
    // contact is received by its parent, which would not tell the two colliders apart.
    for (const std::string& e : contactEvents(trace))
      if (e.front() == 'z') reported.push_back(e);
    // Only the set of pairs is compared. Sorting both lists removes the order of delivery, which
    // may differ between the ways of looking pairs up.
    std::sort(expected.begin(), expected.end());
    std::sort(reported.begin(), reported.end());
    // Guards against a layout in which nothing overlaps, where two empty lists would match and
    // prove nothing.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(reported, expected);
  }
}

// The loose box the broad phase files a bodiless collider under holds its exact bounds, whatever the
// rotations and (non-uniform) scales above it.
TEST_F(Triggers, LooseBoundsHoldTheWorldShapeUnderTurnedAndStretchedParents) {
  Object* top = world.createObject("top");
  top->transform().setPosition(Vec3(-30.0f, 2.0f, 55.0f));
  // An uneven scale above rotated children shears them, which a box built from position, rotation
  // and scale alone would not capture.
  top->transform().setLocalScale(Vec3(3.0f, 0.5f, 1.0f));
  top->transform().setEulerAngles(Vec3(20.0f, 70.0f, -10.0f));
  Object* mid = world.createObject("mid", top);
  mid->transform().setLocalPosition(Vec3(4.0f, -1.0f, 2.0f));
  mid->transform().setLocalEulerAngles(Vec3(0.0f, -35.0f, 60.0f));
  mid->transform().setLocalScale(Vec3(0.7f, 2.5f, 1.5f));
  Object* leaf = world.createObject("leaf", mid);
  leaf->transform().setLocalEulerAngles(Vec3(45.0f, 10.0f, 5.0f));
  // All three colliders sit off the leaf's origin, so their centers are also carried through the
  // turns and stretches.
  auto* box = leaf->addComponent<BoxCollider>();
  box->center = Vec3(1.0f, -2.0f, 0.5f);
  box->size = Vec3(1.0f, 3.0f, 0.2f);
  auto* sphere = leaf->addComponent<SphereCollider>();
  sphere->center = Vec3(-2.0f, 0.0f, 1.0f);
  auto* capsule = leaf->addComponent<engine::CapsuleCollider>();
  capsule->center = Vec3(0.0f, 1.5f, -1.0f);
  capsule->direction = 2;
  const engine::Collider* colliders[] = {box, sphere, capsule};
  for (int turn = 0; turn < 12; ++turn) {
    // Turning the middle and shifting the leaf makes every pass a new pose, so bounds left over
    // from the previous one would be caught.
    mid->transform().rotate(Vec3(13.0f, 29.0f, 7.0f));
    leaf->transform().setLocalPosition(Vec3(0.3f * static_cast<float>(turn), 0.0f, -0.2f * static_cast<float>(turn)));
    for (const engine::Collider* c : colliders) {
      const engine::geom::Aabb loose = c->looseBounds();  // before the shape is computed
      const engine::geom::Aabb exact = c->worldBounds();
      SCOPED_TRACE(c->typeName());
      // Containment is checked per axis and without a tolerance: a loose box even slightly too
      // small could make the broad phase miss a real contact.
      EXPECT_LE(loose.min.x, exact.min.x);
      EXPECT_LE(loose.min.y, exact.min.y);
      EXPECT_LE(loose.min.z, exact.min.z);
      EXPECT_GE(loose.max.x, exact.max.x);
      EXPECT_GE(loose.max.y, exact.max.y);
      EXPECT_GE(loose.max.z, exact.max.z);
    }
  }
}

// Contacts are worked out in fixed steps, not in frames, so an overlap stays unreported until a
// step has run.
TEST_F(Triggers, FramesWithoutAFixedStepDeliverNothing) {
  zone(world, "zone", Vec3(0.0f), Vec3(2.0f));
  ball(world, "ball", Vec3(0.0f));
  world.stepHeadless();  // 1/60 s: less than one 0.02 s step
  EXPECT_EQ(world.fixedStepCount(), 0);
  EXPECT_EQ(contactEvents(trace), Strings{});
  // Two frames add up to about 0.033 s, which covers one step of 0.02 s and leaves the rest for
  // later.
  world.stepHeadless();
  EXPECT_EQ(world.fixedStepCount(), 1);
  EXPECT_EQ(contactEvents(trace), Strings({"zone:enter:ball", "ball:enter:zone"}));

  world.timeScale = 0.0f;  // no game time, no steps, no stays
  trace.clear();
  // At normal speed 30 frames are half a second, or 25 steps, each with a stay for both sides.
  frames(30);
  EXPECT_EQ(contactEvents(trace), Strings{});
}

// ---- character controller -------------------------------------------------------------------------

class Controller : public WorldTest {
 protected:
  // The transform's position is the middle of the capsule: standing on ground at y = 0 puts it at
  // y = 1.
  CharacterController* keeper(Vec3 pos) {
    Object* o = world.createObject("keeper");
    o->transform().setPosition(pos);
    return o->addComponent<CharacterController>();  // radius 0.5, height 2
  }
  // A bodiless, non-trigger box, which is enough to block a controller.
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
  // Forty moves of 0.05 would reach 2 on both axes. The wall stops x at 0.5, its face at 1 less
  // the radius of 0.5, while z must still arrive at 2.
  for (int i = 0; i < 40; ++i) {
    flags = cc->move(Vec3(0.05f, 0.0f, 0.05f));
    world.stepHeadless();
  }
  Vec3 p = cc->transform().position();
  EXPECT_LE(p.x, 0.5f + 1e-4f) << "never inside the wall";
  EXPECT_GE(p.x, 0.5f - 0.01f) << "pressed against it";
  EXPECT_NEAR(p.z, 2.0f, 1e-3f) << "the motion along the wall is kept";
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);
  // The flags are those of the last move, so they show that the capsule is still pushing against
  // the wall at the end. With no floor, the below flag must stay clear.
  EXPECT_NE(flags & engine::kCollidedSides, 0u);
  EXPECT_EQ(flags & engine::kCollidedBelow, 0u);
}

TEST_F(Controller, SimpleMoveFallsOntoTheGroundAndStaysThere) {
  solidBox(Vec3(0.0f, -0.5f, 0.0f), Vec3(200.0f, 1.0f, 200.0f));  // top at y = 0
  CharacterController* cc = keeper(Vec3(0.0f, 3.0f, 0.0f));
  int frame = 0;
  // The loop ends at landing, with 120 frames as a limit so that a controller that never lands
  // fails the assertion below instead of hanging.
  for (; frame < 120 && !cc->isGrounded(); ++frame) {
    world.stepHeadless();
    cc->simpleMove(Vec3(0.0f, 5.0f, 0.0f));  // the y of the speed is ignored
  }
  ASSERT_TRUE(cc->isGrounded()) << "landed within two seconds";
  EXPECT_NEAR(cc->transform().position().y, 1.0f, 0.01f) << "capsule bottom on the ground";

  const float x0 = cc->transform().position().x;
  for (int i = 0; i < 60; ++i) {
    // simpleMove takes a speed, not a distance, so each frame of 1/60 s contributes 2/60 to x.
    // Height is checked every time to catch sinking or bouncing on the way.
    world.stepHeadless();
    EXPECT_TRUE(cc->simpleMove(Vec3(2.0f, 0.0f, 0.0f)));
    EXPECT_NEAR(cc->transform().position().y, 1.0f, 0.01f);
  }
  EXPECT_NEAR(cc->transform().position().x - x0, 2.0f, 1e-3f) << "2 units a second for one second";
}

// A move tests only the solid colliders near its path while the capsule stays near it. Here the first
// box throws the capsule 2.5 units aside (its shortest way out), far out of that region, into a second
// box that lies beyond it: the move must end as testing every collider does.
TEST_F(Controller, APushOutOfTheMovesRegionStillMeetsTheCollidersBeyondIt) {
  // Leaving through the left face takes 2 + 0.5 = 2.5 units, less than the 3 needed over the top.
  // The capsule then spans about -3 to -2 in x and overlaps the second box.
  solidBox(Vec3(4.0f, 0.0f, 0.0f), Vec3(12.0f, 4.0f, 40.0f));  // x from -2 to 10: the capsule deep inside
  solidBox(Vec3(-2.9f, 0.0f, 0.0f), Vec3(0.6f, 4.0f, 4.0f));   // x from -3.2 to -2.6: where it lands
  BoxCollider* second = world.findAllByName("solid")[1]->getComponent<BoxCollider>();
  CharacterController* cc = keeper(Vec3(0.0f));
  const Vec3 motion(0.01f, 0.0f, 0.0f);
  auto moved = [&] {
    // Both runs start from the same place, since the previous move has thrown the capsule aside.
    cc->transform().setPosition(Vec3(0.0f));
    // The reference capsule is taken before the move, shifted by the motion at both ends and then
    // resolved in place.
    auto expected = std::get<engine::geom::Capsule>(cc->worldShape());
    expected.a += motion;
    expected.b += motion;
    world.physics().resolveCapsule(expected, cc->bodyObject());  // every collider, in order
    cc->move(motion);
    const auto got = std::get<engine::geom::Capsule>(cc->worldShape());
    // Compared exactly, not within a tolerance: the shortcut must give the same result as the full
    // test, not one merely close to it.
    EXPECT_EQ(got.a, expected.a);
    EXPECT_EQ(got.b, expected.b);
    return got.a;
  };
  const Vec3 withSecond = moved();
  EXPECT_LT(withSecond.x, -1.5f) << "thrown out of the region";
  second->setEnabled(false);
  // Runs again without the second box. If x came out the same, the first comparison could have
  // passed without that box ever being met.
  const Vec3 withoutSecond = moved();
  EXPECT_NE(withSecond.x, withoutSecond.x) << "the box beyond the region took part";
}

TEST_F(Controller, MotionsShorterThanTheMinimumMoveDistanceAreIgnored) {
  CharacterController* cc = keeper(Vec3(0.0f));
  const float minimum = cc->minMoveDistance;
  // The hundred motions total 50 times the minimum. If the skipped remainders were saved up, the
  // capsule would have moved long before the end.
  for (int i = 0; i < 100; ++i) cc->move(Vec3(minimum * 0.5f, 0.0f, 0.0f));
  EXPECT_EQ(cc->transform().position(), Vec3(0.0f)) << "tiny motions do not add up";
  EXPECT_EQ(cc->collisionFlags(), engine::kCollidedNone);
  // A single motion above the minimum is carried out in full, with nothing added from the ignored
  // ones and no threshold taken off.
  cc->move(Vec3(minimum * 2.0f, 0.0f, 0.0f));
  EXPECT_NEAR(cc->transform().position().x, minimum * 2.0f, 1e-7f);
}

}  // namespace
}  // namespace enginetest
