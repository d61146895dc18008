// The walkable ground: a grid from the solid colliders at the keeper's height, and paths over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/physics/physics.hpp"
#include "engine/services/headless.hpp"
#include "sim/nav_grid.hpp"

namespace {

using engine::Vec2;
using engine::Vec3;
using zoosim::NavGrid;

// Builds a walkable grid from real colliders in a small headless world and checks the ground,
// lines and paths it reports. The fixture makes a floor and a keeper; a test adds its obstacles,
// calls build, and only then queries the grid, because later collider changes do not reach it
// until the next build. Between builds, stale and changes compare the world with the colliders the
// last build saw. Ground points are Vec2, whose y is the world's z.
class NavGridTest : public ::testing::Test {
 protected:
  static engine::HeadlessOptions quiet() {
    engine::HeadlessOptions o;
    o.logToFile = false;
    return o;
  }

  // The floor spans -20 to 20 in x and z, so a wall 30 long leaves a 5 m opening at either end.
  NavGridTest() {
    // A floor 40 x 40 with its top at 0, and the keeper standing on it at the south edge.
    box("Floor", Vec3(0.0f, -0.5f, 0.0f), Vec3(40.0f, 1.0f, 40.0f));
    engine::Object* k = world.createObject("Keeper");
    k->transform().setPosition(Vec3(0.0f, 0.0f, -15.0f));
    keeper = k->addComponent<engine::CharacterController>();
    keeper->radius = 0.6f;
    keeper->height = 2.4f;
    // Half the height of 2.4, which puts the capsule's bottom at the object's own position, on the
    // floor's top.
    keeper->center = Vec3(0.0f, 1.2f, 0.0f);
  }

  // The position is the box's centre and the size its full extent: a wall at y 1 with height 2
  // stands from 0 to 2. The object is returned so that a test can switch it off later; the world
  // owns it.
  engine::Object* box(const std::string& name, Vec3 at, Vec3 size, bool trigger = false) {
    engine::Object* o = world.createObject(name);
    o->transform().setPosition(at);
    auto* c = o->addComponent<engine::BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return o;
  }

  // A path does not hold its start, so the first leg is measured from the point given. The comma
  // takes each distance before the start moves on: a path of just (0, 10) from (0, -10) gives 20.
  // An empty path gives 0.
  static float length(const std::vector<Vec2>& path, Vec2 from) {
    float l = 0.0f;
    for (Vec2 p : path) l += glm::distance(from, p), from = p;
    return l;
  }

  // Every corner on free ground and every leg clear of walls.
  void expectWalkable(const std::vector<Vec2>& path, Vec2 from) {
    // Without this an empty path would pass, since the loop would have nothing to check.
    ASSERT_FALSE(path.empty());
    for (Vec2 p : path) {
      EXPECT_TRUE(grid.walkable(p)) << p.x << ", " << p.y;
      EXPECT_TRUE(grid.clearLine(from, p)) << "leg to " << p.x << ", " << p.y;
      from = p;
    }
  }

  // Declared before the world, which is built on its platform and so must be destroyed first.
  engine::HeadlessServices svc{quiet()};
  engine::World world{svc.platform(), 1};
  engine::CharacterController* keeper = nullptr;
  NavGrid grid;
};

TEST_F(NavGridTest, APathGoesRoundAWallAndEveryLegStaysOnFreeGround) {
  // A wall across the floor from x -15 to 15, open at both ends.
  box("Wall", Vec3(0.0f, 1.0f, 0.0f), Vec3(30.0f, 2.0f, 1.0f));
  ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
  const Vec2 from(0.0f, -10.0f), to(0.0f, 10.0f);
  EXPECT_FALSE(grid.walkable(Vec2(0.0f, 0.0f)));
  // The wall's face is at 0.5 and the radius reaches to 1.1, so 1.2 is refused only because of the
  // margin. With 0.25 added the limit is about 1.35, which leaves 1.5 free.
  EXPECT_FALSE(grid.walkable(Vec2(0.0f, 1.2f))) << "the keeper's radius and the margin keep him off the wall";
  EXPECT_TRUE(grid.walkable(Vec2(0.0f, 1.5f)));
  std::vector<Vec2> path = grid.path(from, to, 2.0f);
  expectWalkable(path, from);
  EXPECT_EQ(path.back(), to);
  // The straight line is 20 m. Even touching the wall's end at x 15, each half is about 18 m, some
  // 36 m in all, so 30 tells the two apart.
  EXPECT_GT(length(path, from), 30.0f) << "round an end of the wall, not through it";
  bool passedAnEnd = false;
  for (Vec2 p : path) passedAnEnd = passedAnEnd || std::abs(p.x) > 15.0f;
  EXPECT_TRUE(passedAnEnd);
}

TEST_F(NavGridTest, APathTakesTheShorterWayRound) {
  // A wall from x -17 to 7: round its east end is some 26 m, round its west end some 41 m.
  box("Wall", Vec3(-5.0f, 1.0f, 0.0f), Vec3(24.0f, 2.0f, 1.0f));
  ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
  const Vec2 from(0.0f, -10.0f), to(0.0f, 10.0f);
  std::vector<Vec2> path = grid.path(from, to, 2.0f);
  expectWalkable(path, from);
  EXPECT_LT(length(path, from), 30.0f);
  for (Vec2 p : path) EXPECT_GT(p.x, -1.0f) << "no corner on the west side";
}

TEST_F(NavGridTest, AGoalInsideAWallGivesTheFreeGroundNearestIt) {
  box("Wall", Vec3(0.0f, 1.0f, 0.0f), Vec3(30.0f, 2.0f, 1.0f));
  ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
  // The goal is the wall's centre, with free ground about 1.35 m away on both sides. A reach of 3
  // finds it and the path ends there; a reach of 0.5 below ends still inside the blocked strip.
  std::vector<Vec2> path = grid.path(Vec2(0.0f, -10.0f), Vec2(0.0f, 0.0f), 3.0f);
  expectWalkable(path, Vec2(0.0f, -10.0f));
  EXPECT_LT(glm::distance(path.back(), Vec2(0.0f, 0.0f)), 2.0f);
  // Both sides are equally near the goal, but the far one would mean walking round the wall.
  EXPECT_LT(path.back().y, 0.0f) << "on the side it came from";
  EXPECT_TRUE(grid.path(Vec2(0.0f, -10.0f), Vec2(0.0f, 0.0f), 0.5f).empty()) << "no free ground within reach";
}

TEST_F(NavGridTest, ABarrierThatVanishesMakesTheGridStaleAndTheRebuiltWayIsStraight) {
  engine::Object* wall = box("Barrier", Vec3(0.0f, 0.6f, 0.0f), Vec3(30.0f, 1.2f, 1.0f));
  ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
  EXPECT_FALSE(grid.stale(world));
  const Vec2 from(0.0f, -10.0f), to(0.0f, 10.0f);
  EXPECT_GT(length(grid.path(from, to, 2.0f), from), 30.0f);

  wall->setActive(false);
  EXPECT_TRUE(grid.stale(world));
  // Asking for the changes does not use them up: the calls in a row all compare with the same
  // build.
  EXPECT_TRUE(grid.changes(world).vanished);
  EXPECT_FALSE(grid.changes(world).appeared);
  ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
  std::vector<Vec2> straight = grid.path(from, to, 2.0f);
  // A clear way is a single point, the goal itself, as the start is left out.
  ASSERT_EQ(straight.size(), 1u);
  EXPECT_EQ(straight[0], to);

  // The last build was made without the barrier, so its return counts as appearing, and disabling
  // its collider below brings the world back to what that build saw.
  wall->setActive(true);
  EXPECT_TRUE(grid.changes(world).appeared) << "a barrier that appears counts too";
  EXPECT_FALSE(grid.changes(world).vanished);
  wall->getComponent<engine::BoxCollider>()->setEnabled(false);
  EXPECT_FALSE(grid.stale(world)) << "a disabled collider blocks nothing";
}

// A collider class of the game's own, beside the engine's.
class PostCollider final : public engine::CapsuleCollider {
  ENGINE_COMPONENT(PostCollider)
};

TEST_F(NavGridTest, AWallOfEveryColliderClassIsSeenAppearingAndVanishing) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, and each returns its own
    // class as the common base.
    engine::Collider* (*add)(engine::Object&);
  };
  const Case cases[] = {
      {"box", [](engine::Object& o) -> engine::Collider* { return o.addComponent<engine::BoxCollider>(); }},
      {"sphere", [](engine::Object& o) -> engine::Collider* { return o.addComponent<engine::SphereCollider>(); }},
      {"capsule", [](engine::Object& o) -> engine::Collider* { return o.addComponent<engine::CapsuleCollider>(); }},
      {"another walker", [](engine::Object& o) -> engine::Collider* { return o.addComponent<engine::CharacterController>(); }},
      {"a class of its own", [](engine::Object& o) -> engine::Collider* { return o.addComponent<PostCollider>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Object* wall = world.createObject(std::string("Wall ") + c.what);
    wall->transform().setPosition(Vec3(0.0f, 1.0f, 0.0f));
    c.add(*wall);
    ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
    EXPECT_FALSE(grid.walkable(Vec2(0.0f, 0.0f)));
    EXPECT_FALSE(grid.stale(world));

    engine::Object* more = world.createObject(std::string("More ") + c.what);
    more->transform().setPosition(Vec3(5.0f, 1.0f, 0.0f));
    c.add(*more);
    // The first wall is still there, so only an appearance may be reported.
    EXPECT_TRUE(grid.changes(world).appeared);
    EXPECT_FALSE(grid.changes(world).vanished);
    ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
    EXPECT_FALSE(grid.walkable(Vec2(5.0f, 0.0f)));

    wall->setActive(false);
    EXPECT_TRUE(grid.changes(world).vanished);
    EXPECT_FALSE(grid.changes(world).appeared);
    world.destroy(wall);
    world.destroy(more);
    // The next case puts its walls on the same spots. One left over from this case would block
    // them and hide a collider class the grid misses.
    world.stepHeadless();
  }
}

// A wall of a class no collider at the build was of still shows as a change.
TEST_F(NavGridTest, AWallOfAClassTheBuildDidNotSeeIsSeenAppearing) {
  engine::Object* wall = world.createObject("Wall");
  wall->transform().setPosition(Vec3(0.0f, 1.0f, 0.0f));
  wall->addComponent<engine::BoxCollider>();
  ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
  engine::Object* post = world.createObject("Post");
  post->transform().setPosition(Vec3(5.0f, 1.0f, 0.0f));
  post->addComponent<PostCollider>();
  EXPECT_TRUE(grid.changes(world).appeared);
  ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
  EXPECT_FALSE(grid.walkable(Vec2(5.0f, 0.0f)));
}

// All three boxes lie across the straight line at x 0, so one that blocked would add a corner to
// the path. The kerb's top is at 0.2, and the sign's underside at 3.5 clears the keeper's 2.4.
TEST_F(NavGridTest, TriggersAndThingsBelowTheStepHeightDoNotBlock) {
  box("Pad", Vec3(0.0f, 1.0f, 0.0f), Vec3(30.0f, 2.0f, 5.0f), true);
  box("Kerb", Vec3(0.0f, 0.1f, 5.0f), Vec3(30.0f, 0.2f, 1.0f));
  box("Sign", Vec3(0.0f, 4.0f, -5.0f), Vec3(30.0f, 1.0f, 1.0f));  // above his head
  ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
  EXPECT_EQ(grid.path(Vec2(0.0f, -10.0f), Vec2(0.0f, 10.0f), 2.0f).size(), 1u);
}

TEST_F(NavGridTest, ALineIsClearWhenEveryPointOnItAQuarterCellApartIsWalkable) {
  // Walls with corners and gaps, and lines from a few points to all round them: along walls, grazing
  // their corners, through the gaps, across them, and off the floor's edge.
  box("Wall", Vec3(0.0f, 1.0f, 0.0f), Vec3(30.0f, 2.0f, 1.0f));
  box("Post", Vec3(-6.0f, 1.0f, -8.0f), Vec3(1.0f, 2.0f, 1.0f));
  box("Pen", Vec3(8.0f, 1.0f, -8.0f), Vec3(6.0f, 2.0f, 0.5f));
  ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
  auto plainly = [&](Vec2 a, Vec2 b) {
    // Rounding up keeps the samples at most a quarter cell apart, and the minimum of one step
    // avoids dividing by zero when both ends are the same point.
    const int steps = std::max(1, static_cast<int>(std::ceil(glm::distance(a, b) / (NavGrid::kCell * 0.25f))));
    for (int i = 0; i <= steps; ++i)
      if (!grid.walkable(a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)))) return false;
    return true;
  };
  int clear = 0, blocked = 0;
  for (Vec2 from : {Vec2(0.0f, -5.0f), Vec2(-17.1f, 0.3f), Vec2(3.3f, -9.9f), Vec2(19.7f, -19.7f)})
    for (int k = 0; k < 720; ++k) {
      const float a = static_cast<float>(k) * 0.5f * engine::math::kDeg2Rad;
      // The length cycles through nine values, from 4 to 30.4 m, while the angle turns by half a
      // degree: k 17 gives 8.5 degrees and 30.4 m.
      const float reach = 4.0f + static_cast<float>(k % 9) * 3.3f;
      const Vec2 to = from + Vec2(std::cos(a), std::sin(a)) * reach;
      const bool want = plainly(from, to);
      ASSERT_EQ(grid.clearLine(from, to), want) << from.x << ", " << from.y << " to " << to.x << ", " << to.y;
      (want ? clear : blocked) += 1;
    }
  // Agreement would prove little if nearly all lines had the same answer, so both kinds must be
  // well represented.
  EXPECT_GT(clear, 100);
  EXPECT_GT(blocked, 100);
}

TEST_F(NavGridTest, AGoalWalledInAllRoundHasNoPath) {
  // The four walls overlap at the corners and close a square around (10, 10).
  for (auto [at, size] : {std::pair{Vec3(10.0f, 1.0f, 5.0f), Vec3(10.0f, 2.0f, 1.0f)},
                          std::pair{Vec3(10.0f, 1.0f, 15.0f), Vec3(10.0f, 2.0f, 1.0f)},
                          std::pair{Vec3(5.0f, 1.0f, 10.0f), Vec3(1.0f, 2.0f, 10.0f)},
                          std::pair{Vec3(15.0f, 1.0f, 10.0f), Vec3(1.0f, 2.0f, 10.0f)}})
    box("Pen", at, size);
  ASSERT_TRUE(grid.build(world, *keeper, 0.25f));
  EXPECT_TRUE(grid.walkable(Vec2(10.0f, 10.0f)));
  // The goal is free ground but cut off. Ground outside the pen is more than 5.5 m from it, beyond
  // the reach of 2, so no substitute goal is found either.
  EXPECT_TRUE(grid.path(Vec2(0.0f, -10.0f), Vec2(10.0f, 10.0f), 2.0f).empty());
}

TEST_F(NavGridTest, NoFloorUnderTheKeeperBuildsNothing) {
  // The floor ends at 20, so nothing lies under this spot. The grid has never been built when the
  // path is asked for.
  keeper->gameObject().transform().setPosition(Vec3(100.0f, 0.0f, 100.0f));
  EXPECT_FALSE(grid.build(world, *keeper, 0.25f));
  EXPECT_TRUE(grid.path(Vec2(0.0f), Vec2(1.0f), 2.0f).empty());
}

}  // namespace
