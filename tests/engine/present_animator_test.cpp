// Tests of the animator's parameters: set by name or by a hashed key, found after a rename and on a
// clone, created once.
#include <gtest/gtest.h>

#include "core_test_support.hpp"
#include "engine/present/animator.hpp"

namespace enginetest {
namespace {

using engine::Animator;
using engine::AnimatorKey;

class AnimatorParams : public WorldTest {};

TEST_F(AnimatorParams, AKeyAndANameFindTheSameParameterAfterRenamesAndOnClones) {
  static constexpr AnimatorKey kWalk{"Walk"};
  static constexpr AnimatorKey kRun{"Run"};
  Animator* a = world.createObject("a")->addComponent<Animator>();
  a->setBool(kWalk, true);
  a->setInteger("Walk", 3);  // the same parameter, by name
  ASSERT_EQ(a->parameters.size(), 1u);
  EXPECT_EQ(a->getInteger("Walk"), 3);

  // Renamed in place: the key of the new name finds it, the old name makes a new parameter.
  a->parameters[0].name = "Run";
  a->setInteger(kRun, 5);
  EXPECT_EQ(a->parameters.size(), 1u);
  EXPECT_EQ(a->getInteger("Run"), 5);
  a->setBool(kWalk, true);
  ASSERT_EQ(a->parameters.size(), 2u);
  EXPECT_EQ(a->parameters[1].name, "Walk");
  EXPECT_TRUE(a->getBool("Walk"));

  // A clone gets its parameters through the fields: its keys find them.
  engine::Object* copy = world.instantiate(a->gameObject());
  Animator* b = copy->getComponent<Animator>();
  b->setInteger(kRun, 7);
  b->setBool(kWalk, false);
  EXPECT_EQ(b->parameters.size(), 2u);
  EXPECT_EQ(b->getInteger("Run"), 7);
  EXPECT_FALSE(b->getBool("Walk"));
  EXPECT_EQ(a->getInteger("Run"), 5) << "the original keeps its values";
}

}  // namespace
}  // namespace enginetest
