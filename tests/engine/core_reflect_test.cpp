// Tests of reflection: instantiate copies what fields() lists and redirects references into the
// cloned tree; the callable table calls methods by name with checked arguments and starts sequences.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core_test_support.hpp"
#include "engine/core/world.hpp"

namespace enginetest {
// The enumerators take the implicit values 0, 1 and 2. The entries below repeat those numbers by
// hand, so inserting or reordering a mood means changing both places.
enum class Mood { Calm, Restless, Angry };
}  // namespace enginetest

// A specialization has to stand in an enclosing namespace of the template, which is why enginetest
// is closed and reopened around it. It also has to come before Holder::fields, the first code that
// visits a Mood.
template <>
struct engine::EnumNames<enginetest::Mood> {
  static constexpr std::array<engine::EnumEntry, 3> entries{{{"Calm", 0}, {"Restless", 1}, {"Angry", 2}}};
};

namespace enginetest {
namespace {

using engine::Object;
using engine::ObjectRef;
using engine::Ref;
using engine::Sequence;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using Strings = std::vector<std::string>;

// A plain struct with its own fields(), used as an element of Holder::slots. It shows that copying
// and redirecting reach references nested inside a vector of structs, not only direct members of a
// component.
struct Slot {
  int count = 0;
  ObjectRef where;
  void fields(engine::FieldVisitor& v) {
    v("count", count);
    v("where", where);
  }
};

// Carries one member for each kind of value the tests copy. A new kind needs a member here, a line
// in fields(), a value other than the default in buildTree and a check in expectCloneOf; without
// the last two a lost copy goes unnoticed.
class Holder : public engine::Component {
  ENGINE_COMPONENT(Holder)
  bool flag = false;
  int count = 0;
  std::int64_t big = 0;
  float speed = 0.0f;
  double precise = 0.0;
  std::string label;
  Vec2 v2{0.0f};
  Vec3 v3{0.0f};
  Vec4 v4{0.0f};
  engine::Quat turn = engine::identityQuat();
  Mood mood = Mood::Calm;
  std::vector<int> list;
  std::vector<Slot> slots;
  ObjectRef inside, outside;
  // Three cases of a component reference: to the holder itself, to a holder elsewhere in the same
  // tree, and to one outside the tree. The first two must be redirected in a clone, the third must
  // not.
  Ref<Holder> self, peer, stranger;
  engine::AssetRef<engine::Material> material;
  // Left out of fields() on purpose. buildTree sets it to 99, and a clone must still have the 0
  // given here.
  int unlisted = 0;

  // Neither of these two is listed in fields(), so a clone's values come from its own awake. -1
  // differs both from the default count 0 and from the copied 7: a clone that never woke shows -1,
  // one that woke before the copy shows 0.
  int countSeenInAwake = -1;
  Object* insideSeenInAwake = nullptr;
  void awake() override {
    countSeenInAwake = count;
    insideSeenInAwake = inside.get();
  }

  // Hands each member to the visitor by reference under a name. A member missing from this list
  // keeps its initializer in a clone.
  void fields(engine::FieldVisitor& v) override {
    v("flag", flag);
    v("count", count);
    v("big", big);
    v("speed", speed);
    v("precise", precise);
    v("label", label);
    v("v2", v2);
    v("v3", v3);
    v("v4", v4);
    v("turn", turn);
    v("mood", mood);
    v("list", list);
    v("slots", slots);
    v("inside", inside);
    v("outside", outside);
    v("self", self);
    v("peer", peer);
    v("stranger", stranger);
    v("material", material);
  }
};

class Reflection : public WorldTest {
 protected:
  // A tree "Pen" with a child "Gate", each with a Holder, referring to each other, to themselves
  // and to a scene object outside the tree.
  Object* buildTree(Object* root) {
    // Both objects and both holders are created before any value is set, because the references
    // run in both directions: h->peer needs g and g->peer needs h.
    Object* gate = world.createChild(*root, "Gate");
    Holder* h = root->addComponent<Holder>();
    Holder* g = gate->addComponent<Holder>();
    h->flag = true;
    h->count = 7;
    // 2 to the power 40 does not fit in 32 bits, so a copy that passes through an int would lose
    // it.
    h->big = std::int64_t{1} << 40;
    h->speed = 2.5f;
    // 0.1 as a double differs from 0.1f, so a detour through float would fail the exact comparison
    // in expectCloneOf.
    h->precise = 0.1;
    h->label = "lion";
    h->v2 = Vec2(1.0f, 2.0f);
    h->v3 = Vec3(3.0f, 4.0f, 5.0f);
    h->v4 = Vec4(0.1f, 0.2f, 0.3f, 0.4f);
    h->turn = engine::Quat(0.0f, 0.0f, 1.0f, 0.0f);
    h->mood = Mood::Angry;
    h->list = {3, 1, 4};
    // The first slot refers into the tree and the second out of it, so one vector needs both
    // treatments: element 0 redirected to the clone's gate, element 1 left alone.
    h->slots = {Slot{1, ObjectRef(gate)}, Slot{2, ObjectRef(outside)}};
    h->inside = gate;
    h->outside = outside;
    h->self = h;
    h->peer = g;
    h->stranger = strangerHolder;
    h->material = material;
    h->unlisted = 99;
    // The gate's holder gets only references. They point upwards, from child to root, so
    // redirecting them needs the whole tree to be known and not just the part below the gate.
    g->inside = root;
    g->peer = h;
    return root;
  }
  // Runs before each test body. buildTree stores outside, strangerHolder and material in the tree,
  // so they must exist before it is called.
  void SetUp() override {
    outside = world.createObject("Outside");
    strangerHolder = outside->addComponent<Holder>();
    material = std::make_shared<engine::Material>("fur");
    world.addAsset(material);
  }

  // Compares a clone with the tree made by buildTree. A failed ASSERT here returns from this
  // helper only; the calling test carries on with its own checks.
  void expectCloneOf(Object* original, Object* clone) {
    Holder* h = clone->getComponent<Holder>();
    Object* gate = clone->find("Gate");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(gate, nullptr);
    Holder* g = gate->getComponent<Holder>();
    const Holder* src = original->getComponent<Holder>();
    EXPECT_EQ(h->flag, src->flag);
    EXPECT_EQ(h->count, src->count);
    EXPECT_EQ(h->big, src->big);
    // Exact equality is right for the floating point members too: they are copied and not
    // computed, so no rounding may creep in.
    EXPECT_EQ(h->speed, src->speed);
    EXPECT_EQ(h->precise, src->precise);
    EXPECT_EQ(h->label, src->label);
    EXPECT_EQ(h->v2, src->v2);
    EXPECT_EQ(h->v3, src->v3);
    EXPECT_EQ(h->v4, src->v4);
    EXPECT_EQ(h->turn, src->turn);
    EXPECT_EQ(h->mood, src->mood);
    EXPECT_EQ(h->list, src->list);
    EXPECT_EQ(h->material, material) << "assets are shared, not copied";
    EXPECT_EQ(h->unlisted, 0) << "only listed fields are copied";

    // References into the tree point at the clones, references out of it stay.
    EXPECT_EQ(h->inside.get(), gate);
    // Compared with the clone's own pointers and never with src: equality with src->self would
    // mean that the reference still leads to the original.
    EXPECT_EQ(h->self.get(), h);
    EXPECT_EQ(h->peer.get(), g);
    EXPECT_EQ(g->inside.get(), clone);
    EXPECT_EQ(g->peer.get(), h);
    EXPECT_EQ(h->outside.get(), outside);
    EXPECT_EQ(h->stranger.get(), strangerHolder);
    ASSERT_EQ(h->slots.size(), 2u);
    EXPECT_EQ(h->slots[0].count, 1);
    EXPECT_EQ(h->slots[0].where.get(), gate);
    EXPECT_EQ(h->slots[1].where.get(), outside);

    // The clone's awake already saw the copied values.
    EXPECT_EQ(h->countSeenInAwake, src->count);
    // Stronger than the count check: the cloned gate must exist and the reference must already be
    // redirected before awake runs on the root. Copying the values first and fixing the references
    // after awake would fail here.
    EXPECT_EQ(h->insideSeenInAwake, gate);

    // The copy is independent of its original.
    h->list.push_back(9);
    EXPECT_EQ(src->list.size(), 3u);
  }

  Object* outside = nullptr;
  Holder* strangerHolder = nullptr;
  std::shared_ptr<engine::Material> material;
};

TEST_F(Reflection, InstantiatingATemplateCopiesListedFieldsAndRemapsInnerReferences) {
  Object* tmpl = buildTree(world.createTemplate("Pen"));
  Object* clone = world.instantiate(*tmpl);
  expectCloneOf(tmpl, clone);
  // Only the root of the clone gets the suffix. Children keep their names, and the find("Gate")
  // calls on a clone depend on that.
  EXPECT_EQ(clone->name, "Pen(Clone)");
  EXPECT_EQ(clone->find("Gate")->name, "Gate");
}

TEST_F(Reflection, InstantiatingALiveObjectDoesTheSame) {
  Object* live = buildTree(world.createObject("Pen"));
  Object* clone = world.instantiate(*live);
  expectCloneOf(live, clone);
  EXPECT_EQ(live->getComponent<Holder>()->inside.get(), live->find("Gate")) << "the original is untouched";
}

// Notes where its object is when it wakes.
class Placed : public engine::Component {
  ENGINE_COMPONENT(Placed)
  static inline Vec3* out = nullptr;
  // Writes through a static pointer because instantiate creates and wakes the component in one
  // call, leaving the test no moment to configure the instance. The pointer must be set before a
  // Placed can wake, since it is null at first.
  void awake() override { *out = transform().position(); }
};

TEST_F(Reflection, InstantiateKeepsEnabledAndActiveFlagsAndPlacesTheCloneBeforeItsAwake) {
  Object* tmpl = world.createTemplate("T");
  tmpl->transform().setLocalPosition(Vec3(1.0f, 2.0f, 3.0f));
  tmpl->addComponent<Recorder>()->setEnabled(false);
  Object* off = world.createChild(*tmpl, "off");
  // Deactivated before its Recorder is added, so the Recorder has no active moment in which to
  // note anything.
  off->setActive(false);
  off->addComponent<Recorder>();

  Object* parent = world.createObject("parent");
  parent->transform().setPosition(Vec3(10.0f, 0.0f, 0.0f));
  Object* a = world.instantiate(*tmpl, parent);
  EXPECT_EQ(a->parent(), parent);
  // The parent stands at x = 10, yet the local position stays (1, 2, 3). The clone therefore moves
  // along with its parent and is not shifted back to keep the original's world position.
  EXPECT_EQ(a->transform().localPosition(), Vec3(1.0f, 2.0f, 3.0f)) << "the original's local transform";
  EXPECT_FALSE(a->getComponent<Recorder>()->enabled());
  EXPECT_FALSE(a->find("off")->activeSelf());
  // An empty list means that not even an awake was noted for the inactive child, neither in the
  // template nor in the clone.
  EXPECT_EQ(trace.of("off"), Strings{});

  // With a pose, awake already sees it.
  Vec3 seen(0.0f);
  Placed::out = &seen;
  Object* placedTmpl = world.createTemplate("P");
  placedTmpl->addComponent<Placed>();
  Object* b = world.instantiate(*placedTmpl, Vec3(5.0f, 6.0f, 7.0f), engine::identityQuat());
  EXPECT_EQ(b->transform().position(), Vec3(5.0f, 6.0f, 7.0f));
  EXPECT_EQ(seen, Vec3(5.0f, 6.0f, 7.0f));
}

// ---- callable table ---------------------------------------------------------------------------------

class Target : public engine::Component {
  ENGINE_COMPONENT(Target)
  Strings got;
  // Static because Global has no instance whose got it could write to. The value outlives a
  // component and a test, so it is set to zero before it is checked.
  static inline int globalCalls = 0;

  void None() { got.push_back("none"); }
  // Each setter puts its parameter kind in front of the value, so a note shows which method ran
  // and what it received, even where two methods take the same kind of argument.
  void SetFlag(bool b) { got.push_back(std::string("bool ") + (b ? "true" : "false")); }
  void SetCount(int n) { got.push_back("int " + std::to_string(n)); }
  void SetSpeed(float f) { got.push_back("float " + std::to_string(f)); }
  void SetName(const std::string& s) { got.push_back("string " + s); }
  // Stores a copy of the text, since a string_view only refers to characters that the caller owns.
  void SetView(std::string_view s) { got.push_back("view " + std::string(s)); }
  void SetTarget(ObjectRef o) { got.push_back("object " + (o ? o->name : std::string("null"))); }
  void SetRaw(Object* o) { got.push_back("raw " + (o ? o->name : std::string("null"))); }
  static void Global() { ++globalCalls; }
  Sequence Run() {
    got.push_back("run begin");
    co_await engine::wait(0.5);
    got.push_back("run end");
  }
  // With n = 2 it notes "step 0" while starting and "step 1" one frame later, then ends when
  // resumed once more. The suspension after the last step means it is still running for a frame
  // with nothing left to note.
  Sequence RunTimes(int n) {
    for (int i = 0; i < n; ++i) {
      got.push_back("step " + std::to_string(i));
      co_await engine::nextFrame();
    }
  }

  // Only names added here can be called. The table takes the argument kind, the static flag and
  // the sequence flag from each method's signature, so none of them is stated by hand.
  static void methods(engine::MethodTable::Builder<Target>& m) {
    m.add("None", &Target::None)
        .add("SetFlag", &Target::SetFlag)
        .add("SetCount", &Target::SetCount)
        .add("SetSpeed", &Target::SetSpeed)
        .add("SetName", &Target::SetName)
        .add("SetView", &Target::SetView)
        .add("SetTarget", &Target::SetTarget)
        .add("SetRaw", &Target::SetRaw)
        .add("Global", &Target::Global)
        .add("Run", &Target::Run)
        .add("RunTimes", &Target::RunTimes);
  }
};

TEST_F(Reflection, TheCallableTableCallsByNameWithArgumentsOfTheRightKindOnly) {
  Object* o = world.createObject("o");
  Object* pen = world.createObject("pen");
  auto* t = o->addComponent<Target>();
  struct Case {
    const char* method;
    engine::Arg arg;
    bool accepted;
    const char* result;  // what the method noted, when accepted
  };
  // The refused rows show that kinds are not converted into each other: 1 is no bool, 1.0f no int
  // and 2 no float. A missing argument is refused as well when the method needs one.
  const Case cases[] = {
      {"None", {}, true, "none"},
      {"None", engine::Arg(3), true, "none"},  // an argument to a method without one is ignored
      {"SetFlag", engine::Arg(true), true, "bool true"},
      {"SetCount", engine::Arg(5), true, "int 5"},
      {"SetSpeed", engine::Arg(1.5f), true, "float 1.500000"},
      {"SetName", engine::Arg(std::string("zebra")), true, "string zebra"},
      {"SetView", engine::Arg(std::string("okapi")), true, "view okapi"},
      {"SetTarget", engine::Arg(ObjectRef(pen)), true, "object pen"},
      {"SetRaw", engine::Arg(ObjectRef(pen)), true, "raw pen"},
      {"SetFlag", engine::Arg(1), false, nullptr},
      {"SetCount", engine::Arg(1.0f), false, nullptr},
      {"SetCount", {}, false, nullptr},
      {"SetSpeed", engine::Arg(2), false, nullptr},
      {"SetName", engine::Arg(4), false, nullptr},
      {"SetTarget", engine::Arg(std::string("pen")), false, nullptr},
      {"Missing", {}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // All cases share one component and one log, so both are emptied for the exact counts below to
    // belong to this case alone.
    t->got.clear();
    svc.log.clear();
    EXPECT_EQ(t->call(c.method, c.arg), c.accepted);
    // A refused call must leave got empty: the argument is checked before the method runs, not
    // afterwards.
    EXPECT_EQ(t->got, c.accepted ? Strings{c.result} : Strings{});
    EXPECT_EQ(errors(), c.accepted ? 0u : 1u);
  }
  Target::globalCalls = 0;
  EXPECT_TRUE(t->call("Global"));
  EXPECT_EQ(Target::globalCalls, 1);
  EXPECT_TRUE(t->typeInfo().methods.find("Global")->isStatic);
}

TEST_F(Reflection, ASequenceMethodCalledThroughTheTableStartsOnTheComponent) {
  auto* t = world.createObject("o")->addComponent<Target>();
  EXPECT_TRUE(t->typeInfo().methods.find("Run")->startsSequence);
  EXPECT_FALSE(t->typeInfo().methods.find("None")->startsSequence);
  frames(1);
  const std::int64_t from = world.frameCount();
  EXPECT_TRUE(t->call("Run"));
  EXPECT_TRUE(t->call("RunTimes", engine::Arg(2)));
  // Both bodies ran inside call() up to their first suspension, in the order of the calls and
  // without a frame in between.
  EXPECT_EQ(t->got, Strings({"run begin", "step 0"}));
  EXPECT_EQ(world.scheduler().runningSequencesOf(*t), 2u);
  while (world.frameCount() < from + 30) world.stepHeadless();
  // "step 1" comes one frame after the start, "run end" after 0.5 s, which is 30 frames of 1/60 s.
  // That is the frame where the loop above stops.
  EXPECT_EQ(t->got, Strings({"run begin", "step 0", "step 1", "run end"}));
  EXPECT_EQ(world.scheduler().runningSequencesOf(*t), 0u);
}

// Function objects register one action under several names, the way the zoo registers an action
// written once over the rows of a table.
class Rows : public engine::Component {
  ENGINE_COMPONENT(Rows)
  Strings got;
  static void methods(engine::MethodTable::Builder<Rows>& m) {
    // row points to a string literal, which lives as long as the program, so the lambdas may keep
    // the bare pointer after this loop has ended.
    for (const char* row : {"north", "south"}) {
      m.add(std::string("Open_") + row, [row](Rows& r) { r.got.push_back(std::string("open ") + row); });
      m.add(std::string("Scale_") + row,
            [row](Rows& r, float f) { r.got.push_back(std::string(row) + " " + std::to_string(f)); });
      // The captured row lives in the function object and not in the coroutine's frame, and it is
      // read again after the wait. The function object must therefore outlive each sequence
      // started from it. sec is a by-value parameter and is copied into the frame.
      m.add(std::string("Wait_") + row, [row](Rows& r, float sec) -> Sequence {
        r.got.push_back(std::string("wait ") + row);
        co_await engine::wait(sec);
        r.got.push_back(std::string("waited ") + row);
      });
    }
  }
};

TEST_F(Reflection, FunctionObjectsAreCalledByEachNameTheyWereRegisteredUnder) {
  auto* r = world.createObject("o")->addComponent<Rows>();
  EXPECT_TRUE(r->call("Open_south"));
  EXPECT_TRUE(r->call("Scale_north", engine::Arg(0.5f)));
  EXPECT_FALSE(r->call("Scale_north", engine::Arg(std::string("half"))));
  EXPECT_EQ(r->got, Strings({"open south", "north 0.500000"}));
  // Exactly one error: the string given to a float parameter. The two accepted calls logged
  // nothing.
  EXPECT_EQ(errors(), 1u);

  const engine::MethodInfo* wait = r->typeInfo().methods.find("Wait_north");
  ASSERT_NE(wait, nullptr);
  EXPECT_TRUE(wait->startsSequence);
  // The kind comes from the parameter after Rows&; the component reference itself does not count
  // as an argument.
  EXPECT_EQ(wait->arg, engine::ArgKind::Float);
  frames(1);
  r->got.clear();
  EXPECT_TRUE(r->call("Wait_north", engine::Arg(0.2f)));
  EXPECT_EQ(world.scheduler().runningSequencesOf(*r), 1u);
  // 0.2 s takes about 12 frames, so 30 leave ample room for the end of the wait.
  frames(30);
  EXPECT_EQ(r->got, Strings({"wait north", "waited north"}));
}

}  // namespace
}  // namespace enginetest
