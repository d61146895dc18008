// Tests of transforms (world and local values through parents, reparenting, forward, look-at,
// translate, the kept world values), of the active state through the hierarchy, and of finding objects
// and components.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>

#include "core_test_support.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/present/ui.hpp"

namespace enginetest {
namespace {

using engine::Object;
using engine::Quat;
using engine::Space;
using engine::Vec3;
namespace math = engine::math;

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  // The tolerance bounds the length of the difference vector, not each component, so an error
  // spread over x, y and z counts as one. A NaN in either vector makes the comparison false and
  // ends in the failure below.
  if (math::distance(actual, expected) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.x << ", " << actual.y << ", " << actual.z << "), expected ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Each test gets a freshly built world, so object names can repeat from test to test. The
// inherited TearDown also fails a test that logged an error it never looked at.
class Transforms : public WorldTest {};

// Parent at (1, 2, 3), turned +90 about y (so its +x points along world -z and +z along +x),
// scaled by 2.
TEST_F(Transforms, WorldPositionFollowsTheParentsPositionRotationAndScale) {
  Object* parent = world.createObject("parent");
  parent->transform().setPosition(Vec3(1.0f, 2.0f, 3.0f));
  parent->transform().setEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
  parent->transform().setLocalScale(Vec3(2.0f));
  Object* child = world.createObject("child", parent);

  struct Case {
    Vec3 local, world;
  };
  // First case worked through: local (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2), then
  // moved by the parent's (1, 2, 3) to (1, 2, 1). Scale comes first, then rotation, then
  // translation, and each case exercises one local axis.
  const Case cases[] = {
      {Vec3(1.0f, 0.0f, 0.0f), Vec3(1.0f, 2.0f, 3.0f - 2.0f)},
      {Vec3(0.0f, 0.0f, 1.0f), Vec3(1.0f + 2.0f, 2.0f, 3.0f)},
      {Vec3(0.0f, 1.0f, 0.0f), Vec3(1.0f, 2.0f + 2.0f, 3.0f)},
  };
  for (const Case& c : cases) {
    child->transform().setLocalPosition(c.local);
    EXPECT_TRUE(near(child->transform().position(), c.world));
    // The way back: setting the world position has to undo the parent's translation, rotation and
    // scale to arrive at the same local values.
    child->transform().setPosition(c.world);
    EXPECT_TRUE(near(child->transform().localPosition(), c.local));
  }
  // The child's own scale is 1, so the 2 comes from the parent alone. Its forward below is still
  // expected at unit length, because a direction takes the rotation but not the scale.
  EXPECT_TRUE(near(child->transform().lossyScale(), Vec3(2.0f)));
  EXPECT_TRUE(near(child->transform().forward(), Vec3(1.0f, 0.0f, 0.0f)));

  // A grandchild composes both levels.
  child->transform().setLocalPosition(Vec3(0.0f, 0.0f, 1.0f));
  child->transform().setLocalEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
  Object* grandchild = world.createObject("grandchild", child);
  grandchild->transform().setLocalPosition(Vec3(0.0f, 0.0f, 1.0f));
  // child at (3, 2, 3) facing world -z after two quarter turns; its +z unit is 2 world units long.
  EXPECT_TRUE(near(grandchild->transform().position(), Vec3(3.0f, 2.0f, 1.0f)));
  EXPECT_TRUE(near(grandchild->transform().forward(), Vec3(0.0f, 0.0f, -1.0f)));
}

TEST_F(Transforms, SetParentKeepsTheWorldPoseOrTheLocalValues) {
  // Every round builds its own pair of objects, so the second mode does not start from what the
  // first one left behind.
  for (const bool stays : {true, false}) {
    SCOPED_TRACE(stays ? "world position stays" : "local values kept");
    Object* parent = world.createObject("parent");
    parent->transform().setPosition(Vec3(10.0f, 0.0f, 0.0f));
    parent->transform().setEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
    parent->transform().setLocalScale(Vec3(2.0f));
    Object* o = world.createObject("o");
    o->transform().setPosition(Vec3(1.0f, 2.0f, 3.0f));
    o->transform().setEulerAngles(Vec3(0.0f, 45.0f, 0.0f));
    const Vec3 worldPos = o->transform().position();
    const Vec3 worldForward = o->transform().forward();

    // With the pose kept, the local values must change: (1, 2, 3) less the parent's (10, 0, 0) is
    // (-9, 2, 3), which turned back and halved gives local (-1.5, 1, -4.5), and the local scale
    // becomes 0.5. With the local values kept, the object jumps: (1, 2, 3) doubles to (2, 4, 6),
    // turns to (6, 4, -2) and lands at (16, 4, -2).
    o->setParent(parent, stays);
    EXPECT_EQ(o->parent(), parent);
    EXPECT_EQ(parent->childCount(), 1u);
    if (stays) {
      EXPECT_TRUE(near(o->transform().position(), worldPos));
      EXPECT_TRUE(near(o->transform().forward(), worldForward));
      EXPECT_TRUE(near(o->transform().lossyScale(), Vec3(1.0f)));
    } else {
      EXPECT_TRUE(near(o->transform().localPosition(), worldPos));
      EXPECT_TRUE(near(o->transform().localScale(), Vec3(1.0f)));
      EXPECT_TRUE(near(o->transform().position(), parent->transform().transformPoint(worldPos)));
    }
    // Detaching comes before the destroy calls, so that the two objects are roots again and each
    // is destroyed on its own.
    o->setParent(nullptr, true);
    EXPECT_EQ(o->parent(), nullptr);
    world.destroy(parent);
    world.destroy(o);
    // A destroyed object stays usable until the end of the frame, so one frame is run to have both
    // gone before the next round.
    frames(1);
  }
}

// The world values of a walk from the root, multiplying the local matrices down the chain: what a
// transform must give however much of it it kept from earlier reads.
struct Walked {
  glm::mat4 matrix;
  Vec3 position;
  Quat rotation;
  Vec3 scale;
};
// Recurses up to the root and combines on the way back down, using nothing but local values and
// parent links. It therefore cannot pick up a world value that a transform kept.
Walked walk(const engine::Transform& t) {
  const engine::Transform* p = t.parent();
  if (!p) return {t.localMatrix(), t.localPosition(), t.localRotation(), t.localScale()};
  const Walked w = walk(*p);
  // The order of the products and the normalizing at every level below the root matter, since the
  // results are compared bit for bit. The same maths grouped differently could differ in the last
  // digits. Scale is multiplied per component and ignores rotation.
  return {w.matrix * t.localMatrix(), Vec3(w.matrix * glm::vec4(t.localPosition(), 1.0f)),
          math::normalize(w.rotation * t.localRotation()), w.scale * t.localScale()};
}
::testing::AssertionResult sameAsWalk(const Object& o) {
  const engine::Transform& t = o.transform();
  const Walked w = walk(t);
  // These comparisons are exact, without a tolerance, so even a slightly outdated kept value shows
  // up. Reading the five world values here also refreshes them, which sets up the next change in
  // the tests that call this repeatedly.
  if (t.localToWorld() != w.matrix) return ::testing::AssertionFailure() << o.name << ": matrix";
  if (t.worldToLocal() != glm::inverse(w.matrix)) return ::testing::AssertionFailure() << o.name << ": inverse";
  if (t.position() != w.position) return ::testing::AssertionFailure() << o.name << ": position";
  if (t.rotation() != w.rotation) return ::testing::AssertionFailure() << o.name << ": rotation";
  if (t.lossyScale() != w.scale) return ::testing::AssertionFailure() << o.name << ": scale";
  return ::testing::AssertionSuccess();
}

// Two chains, a -> b -> c and x -> y, read (so their world values are kept) before and after every
// kind of change; every value must be exactly that of a fresh walk.
TEST_F(Transforms, KeptWorldValuesAreThoseOfAWalkFromTheRootAfterEveryChange) {
  Object* a = world.createObject("a");
  Object* b = world.createObject("b", a);
  Object* c = world.createObject("c", b);
  Object* x = world.createObject("x");
  Object* y = world.createObject("y", x);
  a->transform().setPosition(Vec3(1.0f, 2.0f, 3.0f));
  a->transform().setEulerAngles(Vec3(10.0f, 30.0f, 0.0f));
  b->transform().setLocalPosition(Vec3(0.5f, 0.0f, 2.0f));
  // An uneven scale between two rotated levels makes the result depend on the order of
  // multiplication, which a uniform scale would hide.
  b->transform().setLocalScale(Vec3(2.0f, 1.0f, 0.5f));
  c->transform().setLocalPosition(Vec3(0.0f, 1.0f, 1.0f));
  c->transform().setLocalEulerAngles(Vec3(0.0f, 45.0f, 20.0f));
  x->transform().setPosition(Vec3(-4.0f, 0.0f, 7.0f));
  x->transform().setLocalScale(Vec3(3.0f));
  y->transform().setLocalPosition(Vec3(1.0f, 0.0f, 0.0f));

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // The changes build on each other and their order matters. The middle returns to a only after it
  // was moved under y, and a can go under c only once c is a root, since c started out as a's own
  // descendant. At the end the chains are c -> a -> b and x -> y.
  const Change changes[] = {
      {"the root's local position", [&] { a->transform().setLocalPosition(Vec3(-2.0f, 0.5f, 9.0f)); }},
      {"the middle's local rotation", [&] { b->transform().setLocalRotation(math::euler(5.0f, -60.0f, 0.0f)); }},
      {"the middle's local scale", [&] { b->transform().setLocalScale(Vec3(1.0f, 3.0f, 1.0f)); }},
      {"the middle's world position", [&] { b->transform().setPosition(Vec3(4.0f, 4.0f, 4.0f)); }},
      {"the leaf's world rotation", [&] { c->transform().setRotation(math::euler(0.0f, 90.0f, 0.0f)); }},
      {"a turn in self space", [&] { a->transform().rotate(Vec3(0.0f, 15.0f, 0.0f)); }},
      {"a move in world space", [&] { c->transform().translate(Vec3(1.0f, 0.0f, 0.0f), Space::World); }},
      {"the middle under the other chain, world pose kept", [&] { b->setParent(y, true); }},
      {"the middle back, local values kept", [&] { b->setParent(a, false); }},
      {"the leaf to the roots", [&] { c->setParent(nullptr, true); }},
      {"the root under the old leaf", [&] { a->setParent(c, true); }},
      {"the other root's scale", [&] { x->transform().setLocalScale(Vec3(0.5f, 2.0f, 1.0f)); }},
  };
  // Reading everything once up front gives the first change kept values to invalidate. Without it,
  // that change would be checked against values computed for the first time.
  for (Object* o : {a, b, c, x, y}) EXPECT_TRUE(sameAsWalk(*o));
  for (const Change& ch : changes) {
    SCOPED_TRACE(ch.what);
    ch.apply();
    // All five objects are checked, not just the changed one, so a descendant that was missed is
    // caught, and so is an unrelated chain that was disturbed.
    for (Object* o : {a, b, c, x, y}) EXPECT_TRUE(sameAsWalk(*o));
  }
}

// A transform that moves again and again skips its children while they are stale still; reading one of
// them (or one further down) in between must make the next move reach it again.
TEST_F(Transforms, RepeatedMovesReachTheDescendantsReadInBetween) {
  Object* walker = world.createObject("walker");
  Object* model = world.createObject("model", walker);
  Object* hand = world.createObject("hand", model);
  Object* ring = world.createObject("ring", walker);
  model->transform().setLocalPosition(Vec3(0.0f, 1.0f, 0.0f));
  hand->transform().setLocalPosition(Vec3(0.5f, 0.0f, 0.2f));
  ring->transform().setLocalPosition(Vec3(0.0f, 2.5f, 0.0f));

  // The reads decide which transforms are fresh when the next move comes. Reading hand needs the
  // values of model above it, while ring, on the other branch, can remain stale.
  struct Sequence {
    const char* what;
    std::vector<Object*> reads;  // read between moves, in this order
  };
  const Sequence sequences[] = {
      {"nothing read between moves", {}},
      {"one child read", {model}},
      {"the other child read", {ring}},
      {"a grandchild read", {hand}},
      {"the child, then the grandchild", {model, hand}},
      {"the grandchild, then the other child", {hand, ring}},
  };
  float step = 0.0f;
  for (const Sequence& seq : sequences) {
    SCOPED_TRACE(seq.what);
    for (int move = 0; move < 3; ++move) {
      // The step keeps growing across the sequences, up to 18, so no pose comes back and a value
      // left from an earlier move cannot match by chance.
      step += 1.0f;
      walker->transform().setPosition(Vec3(step, 0.0f, -step));
      // This second setter directly follows the first with no read between them, so it meets
      // children that are already stale.
      walker->transform().setRotation(math::euler(0.0f, 10.0f * step, 0.0f));
      // The value is thrown away; the read is there only to make the object fresh again before the
      // next move.
      for (Object* o : seq.reads) (void)o->transform().position();
    }
    for (Object* o : {walker, model, hand, ring}) EXPECT_TRUE(sameAsWalk(*o)) << o->name;
    // A second check that does not go through the walk: model and hand have no rotation or scale
    // of their own, so hand sits at (0, 1, 0) + (0.5, 0, 0.2) = (0.5, 1, 0.2) in the walker's
    // space. The sum is formed another way, hence the tolerance.
    EXPECT_TRUE(near(hand->transform().position(),
                     walker->transform().localToWorld() * glm::vec4(0.5f, 1.0f, 0.2f, 1.0f)));
  }
}

// A rect transform places x and y by its anchors and its parent's size, which change without a
// transform setter: what lies under it follows at once.
TEST_F(Transforms, WorldValuesUnderARectTransformFollowItsLayoutFields) {
  Object* canvas = world.createObject("canvas");
  auto* canvasRect = canvas->addComponent<engine::RectTransform>();
  canvasRect->sizeDelta = engine::Vec2(200.0f, 100.0f);
  auto* panelRect = world.createObject("panel", canvas)->addComponent<engine::RectTransform>();
  panelRect->anchorMin = engine::Vec2(0.0f);
  panelRect->anchorMax = engine::Vec2(0.0f);
  Object* icon = world.createObject("icon", &panelRect->gameObject());
  icon->transform().setLocalPosition(Vec3(1.0f, 2.0f, 0.0f));
  // Taken as a baseline because the absolute position also depends on layout defaults that are not
  // set here. The read also leaves a kept value behind, which the field changes below must not let
  // through.
  const Vec3 before = icon->transform().position();
  EXPECT_TRUE(sameAsWalk(*icon));

  // A plain field assignment, so no setter runs that could mark the icon as stale.
  panelRect->anchoredPosition = engine::Vec2(30.0f, 0.0f);
  EXPECT_EQ(icon->transform().position(), before + Vec3(30.0f, 0.0f, 0.0f));
  // The width grows by 200, which puts the left edge 100 further left, and the panel anchored
  // there goes with it: 30 - 100 = -70 from the baseline. The height stays the same, so y does not
  // move.
  canvasRect->sizeDelta = engine::Vec2(400.0f, 100.0f);
  EXPECT_EQ(icon->transform().position(), before + Vec3(30.0f - 100.0f, 0.0f, 0.0f))
      << "the panel's anchor moved with the canvas's left edge";
  EXPECT_TRUE(sameAsWalk(*icon));

  // Without its rect transform the panel is placed by its own local values again.
  world.destroy(panelRect);
  // The component is gone only after the end of the frame; until then the panel is still laid out
  // by it.
  frames(1);
  EXPECT_TRUE(sameAsWalk(*icon));
  // An ordinary setter must still reach the world values after the switch from layout to local
  // placement.
  icon->transform().setLocalPosition(Vec3(5.0f, 0.0f, 0.0f));
  EXPECT_TRUE(sameAsWalk(*icon));
}

TEST_F(Transforms, ForwardOfEulerAngles) {
  struct Case {
    Vec3 euler, forward;
  };
  // A positive yaw turns forward towards +x, a positive pitch turns it down, and roll leaves it
  // alone.
  const Case cases[] = {
      {Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f)},  {Vec3(0.0f, 90.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f)},
      {Vec3(0.0f, -90.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f)}, {Vec3(0.0f, 180.0f, 0.0f), Vec3(0.0f, 0.0f, -1.0f)},
      {Vec3(90.0f, 0.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f)},  {Vec3(0.0f, 0.0f, 90.0f), Vec3(0.0f, 0.0f, 1.0f)},
  };
  Object* o = world.createObject("o");
  for (const Case& c : cases) {
    // Sets the whole rotation anew, so the cases do not add up.
    o->transform().setEulerAngles(c.euler);
    EXPECT_TRUE(near(o->transform().forward(), c.forward)) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
  }
  // Forward cannot reveal a roll, so this one is checked through the right vector.
  o->transform().setEulerAngles(Vec3(0.0f, 0.0f, 90.0f));
  EXPECT_TRUE(near(o->transform().right(), Vec3(0.0f, 1.0f, 0.0f))) << "roll +90 turns +x to +y";
}

TEST_F(Transforms, LookAtTurnsForwardTowardsTheTarget) {
  Object* parent = world.createObject("parent");
  // The turned parent makes sure that the target is taken in world space: the local rotation has
  // to make up for these 30 degrees.
  parent->transform().setEulerAngles(Vec3(0.0f, 30.0f, 0.0f));
  Object* o = world.createObject("o", parent);
  o->transform().setPosition(Vec3(1.0f, 0.0f, 1.0f));
  // The targets lie straight ahead, to the side, diagonally upwards, and almost straight below.
  // The last keeps a horizontal offset of 0.2, so the upright direction is still defined; there
  // up.y is only about 0.03, which is why the check asks for no more than zero.
  const Vec3 targets[] = {Vec3(1.0f, 0.0f, 5.0f), Vec3(-4.0f, 0.0f, 1.0f), Vec3(4.0f, 3.0f, 5.0f),
                          Vec3(1.0f, -6.0f, 1.2f)};
  for (Vec3 target : targets) {
    o->transform().lookAt(target);
    EXPECT_TRUE(near(o->transform().forward(), math::normalized(target - Vec3(1.0f, 0.0f, 1.0f))));
    EXPECT_GE(o->transform().up().y, 0.0f) << "stays upright";
  }
  const Quat before = o->transform().rotation();
  o->transform().lookAt(o->transform().position());  // no direction: unchanged
  EXPECT_FLOAT_EQ(math::angle(before, o->transform().rotation()), 0.0f);
}

TEST_F(Transforms, TranslateInSelfSpaceFollowsTheRotationNotTheScale) {
  Object* parent = world.createObject("parent");
  // If the scale leaked into the move, a step of 1 would show up as 3 in the world.
  parent->transform().setLocalScale(Vec3(3.0f));
  Object* o = world.createObject("o", parent);
  o->transform().setEulerAngles(Vec3(0.0f, 90.0f, 0.0f));

  struct Case {
    Space space;
    Vec3 delta, moved;
  };
  const Case cases[] = {
      {Space::Self, Vec3(0.0f, 0.0f, 1.0f), Vec3(1.0f, 0.0f, 0.0f)},
      {Space::Self, Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, -1.0f)},
      {Space::World, Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, 0.0f, 1.0f)},
      {Space::World, Vec3(0.0f, 2.0f, 0.0f), Vec3(0.0f, 2.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    // The object is not put back between cases, so each move is measured from where the last one
    // ended.
    const Vec3 before = o->transform().position();
    o->transform().translate(c.delta, c.space);
    EXPECT_TRUE(near(o->transform().position() - before, c.moved));
  }
}

TEST_F(Transforms, ActiveInHierarchyNeedsTheObjectAndEveryAncestorActive) {
  struct Case {
    bool root, middle, leaf;
  };
  Object* root = world.createObject("root");
  Object* middle = world.createObject("middle", root);
  Object* leaf = world.createObject("leaf", middle);
  // Counts through all eight combinations, with bit 0 for the root, bit 1 for the middle and bit 2
  // for the leaf. For bits = 5 the root and leaf are on and the middle is off: the leaf is active
  // itself but not in the hierarchy.
  for (int bits = 0; bits < 8; ++bits) {
    const Case c{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    root->setActive(c.root);
    middle->setActive(c.middle);
    leaf->setActive(c.leaf);
    EXPECT_EQ(root->activeInHierarchy(), c.root);
    EXPECT_EQ(middle->activeInHierarchy(), c.root && c.middle);
    EXPECT_EQ(leaf->activeInHierarchy(), c.root && c.middle && c.leaf);
    EXPECT_EQ(leaf->activeSelf(), c.leaf);
  }
  // Moving under an inactive parent deactivates; moving out again reactivates.
  root->setActive(true);
  middle->setActive(false);
  leaf->setActive(true);
  Object* other = world.createObject("other");
  other->addComponent<Recorder>();
  // Drops the hooks that ran while the component was added, leaving only those caused by the
  // moves.
  trace.clear();
  other->setParent(middle);
  EXPECT_FALSE(other->activeInHierarchy());
  other->setParent(root);
  EXPECT_TRUE(other->activeInHierarchy());
  // No frame has run since the moves, so the hooks are called from within setParent. Each move
  // gives exactly one hook, and coming back does not call awake again.
  EXPECT_EQ(trace.events, std::vector<std::string>({"other:onDisable", "other:onEnable"}));
}

TEST_F(Transforms, FindWithTagSkipsInactiveObjects) {
  Object* first = world.createObject("first");
  first->tag = "Player";
  first->setActive(false);
  Object* holder = world.createObject("holder");
  holder->setActive(false);
  // Active itself, but under an inactive holder: the search has to go by the state in the
  // hierarchy, not by the object's own flag.
  Object* hidden = world.createObject("hidden", holder);
  hidden->tag = "Player";
  Object* second = world.createObject("second");
  Object* nested = world.createObject("nested", second);
  nested->tag = "Player";
  Object* third = world.createObject("third");
  third->tag = "Player";

  // Both first and hidden were created earlier and carry the tag, so a search that ignored
  // activity would return one of them.
  EXPECT_EQ(world.findWithTag("Player"), nested);
  EXPECT_EQ(world.findAllWithTag("Player"), std::vector<Object*>({nested, third}));
  first->setActive(true);
  EXPECT_EQ(world.findWithTag("Player"), first);
  EXPECT_EQ(world.findWithTag("Nobody"), nullptr);
  world.destroy(first);
  EXPECT_EQ(world.findWithTag("Player"), first) << "usable until the end of the frame";
  frames(1);
  EXPECT_EQ(world.findWithTag("Player"), nested);
}

// Has no behaviour; the searches are told apart by which instance they return.
class Marker : public engine::Component {
  ENGINE_COMPONENT(Marker)
};

TEST_F(Transforms, GetComponentInChildrenSearchesSelfThenDepthFirst) {
  // root
  //   a (inactive)      Marker
  //   b
  //     b1              Marker
  //   c                 Marker
  Object* root = world.createObject("root");
  Object* a = world.createObject("a", root);
  Marker* ma = a->addComponent<Marker>();
  a->setActive(false);
  Object* b = world.createObject("b", root);
  Marker* mb1 = world.createObject("b1", b)->addComponent<Marker>();
  Marker* mc = world.createObject("c", root)->addComponent<Marker>();

  // Going level by level would find c before b1, so this result tells the two orders apart.
  EXPECT_EQ(root->getComponentInChildren<Marker>(), mb1) << "depth first, skipping the inactive child";
  EXPECT_EQ(root->getComponentInChildren<Marker>(true), ma);
  std::vector<Marker*> all;
  root->getComponentsInChildren<Marker>(all);
  EXPECT_EQ(all, std::vector<Marker*>({mb1, mc}));
  // Emptied by hand, so the expected list holds whether the call appends to the vector or replaces
  // its contents.
  all.clear();
  root->getComponentsInChildren<Marker>(all, true);
  EXPECT_EQ(all, std::vector<Marker*>({ma, mb1, mc}));

  // Added only now, because a marker on the root would have hidden the order among its children in
  // the searches above.
  Marker* own = root->addComponent<Marker>();
  EXPECT_EQ(root->getComponentInChildren<Marker>(), own) << "the object itself comes first";
  EXPECT_EQ(a->getComponentInChildren<Marker>(), nullptr) << "an inactive object finds nothing";
  EXPECT_EQ(a->getComponentInChildren<Marker>(true), ma);
  // b has no marker of its own, so the search goes up to the root; its child b1 does not count.
  EXPECT_EQ(b->getComponentInParent<Marker>(), own);
  EXPECT_EQ(mb1->gameObject().getComponentInParent<Marker>(), mb1) << "the object itself first";
}

}  // namespace
}  // namespace enginetest
