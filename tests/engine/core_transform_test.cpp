// Tests of transforms (world and local values through parents, reparenting, forward, look-at,
// translate), of the active state through the hierarchy, and of finding objects and components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"

namespace enginetest {
namespace {

using engine::Object;
using engine::Quat;
using engine::Space;
using engine::Vec3;
namespace math = engine::math;

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  if (math::distance(actual, expected) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.x << ", " << actual.y << ", " << actual.z << "), expected ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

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
  const Case cases[] = {
      {Vec3(1.0f, 0.0f, 0.0f), Vec3(1.0f, 2.0f, 3.0f - 2.0f)},
      {Vec3(0.0f, 0.0f, 1.0f), Vec3(1.0f + 2.0f, 2.0f, 3.0f)},
      {Vec3(0.0f, 1.0f, 0.0f), Vec3(1.0f, 2.0f + 2.0f, 3.0f)},
  };
  for (const Case& c : cases) {
    child->transform().setLocalPosition(c.local);
    EXPECT_TRUE(near(child->transform().position(), c.world));
    child->transform().setPosition(c.world);
    EXPECT_TRUE(near(child->transform().localPosition(), c.local));
  }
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
    o->setParent(nullptr, true);
    EXPECT_EQ(o->parent(), nullptr);
    world.destroy(parent);
    world.destroy(o);
    frames(1);
  }
}

TEST_F(Transforms, ForwardOfEulerAngles) {
  struct Case {
    Vec3 euler, forward;
  };
  const Case cases[] = {
      {Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f)},  {Vec3(0.0f, 90.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f)},
      {Vec3(0.0f, -90.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f)}, {Vec3(0.0f, 180.0f, 0.0f), Vec3(0.0f, 0.0f, -1.0f)},
      {Vec3(90.0f, 0.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f)},  {Vec3(0.0f, 0.0f, 90.0f), Vec3(0.0f, 0.0f, 1.0f)},
  };
  Object* o = world.createObject("o");
  for (const Case& c : cases) {
    o->transform().setEulerAngles(c.euler);
    EXPECT_TRUE(near(o->transform().forward(), c.forward)) << c.euler.x << " " << c.euler.y << " " << c.euler.z;
  }
  o->transform().setEulerAngles(Vec3(0.0f, 0.0f, 90.0f));
  EXPECT_TRUE(near(o->transform().right(), Vec3(0.0f, 1.0f, 0.0f))) << "roll +90 turns +x to +y";
}

TEST_F(Transforms, LookAtTurnsForwardTowardsTheTarget) {
  Object* parent = world.createObject("parent");
  parent->transform().setEulerAngles(Vec3(0.0f, 30.0f, 0.0f));
  Object* o = world.createObject("o", parent);
  o->transform().setPosition(Vec3(1.0f, 0.0f, 1.0f));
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
  trace.clear();
  other->setParent(middle);
  EXPECT_FALSE(other->activeInHierarchy());
  other->setParent(root);
  EXPECT_TRUE(other->activeInHierarchy());
  EXPECT_EQ(trace.events, std::vector<std::string>({"other:onDisable", "other:onEnable"}));
}

TEST_F(Transforms, FindWithTagSkipsInactiveObjects) {
  Object* first = world.createObject("first");
  first->tag = "Player";
  first->setActive(false);
  Object* holder = world.createObject("holder");
  holder->setActive(false);
  Object* hidden = world.createObject("hidden", holder);
  hidden->tag = "Player";
  Object* second = world.createObject("second");
  Object* nested = world.createObject("nested", second);
  nested->tag = "Player";
  Object* third = world.createObject("third");
  third->tag = "Player";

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

  EXPECT_EQ(root->getComponentInChildren<Marker>(), mb1) << "depth first, skipping the inactive child";
  EXPECT_EQ(root->getComponentInChildren<Marker>(true), ma);
  std::vector<Marker*> all;
  root->getComponentsInChildren<Marker>(all);
  EXPECT_EQ(all, std::vector<Marker*>({mb1, mc}));
  all.clear();
  root->getComponentsInChildren<Marker>(all, true);
  EXPECT_EQ(all, std::vector<Marker*>({ma, mb1, mc}));

  Marker* own = root->addComponent<Marker>();
  EXPECT_EQ(root->getComponentInChildren<Marker>(), own) << "the object itself comes first";
  EXPECT_EQ(a->getComponentInChildren<Marker>(), nullptr) << "an inactive object finds nothing";
  EXPECT_EQ(a->getComponentInChildren<Marker>(true), ma);
  EXPECT_EQ(b->getComponentInParent<Marker>(), own);
  EXPECT_EQ(mb1->gameObject().getComponentInParent<Marker>(), mb1) << "the object itself first";
}

}  // namespace
}  // namespace enginetest
