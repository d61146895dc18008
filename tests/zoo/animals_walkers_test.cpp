// The animals walking in their enclosures (zoo scene): which walk points each walker takes at which land
// level, the random start, the pace, the jump stop with its sound, the end of the list, and the idle
// animation while the merge board is open.
#include <set>
#include <string>

#include "engine/present/animator.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/math/math.hpp"
#include "animals_support.hpp"

namespace {

using zoo::SpeciesLine;
using namespace zootest;

class WalkersTest : public AnimalsFixture {
 protected:
  // A walking animal of the line's tier in its cave.
  engine::Object& animal(int lineIndex, int tier) { return *animals(line(lineIndex), tier, 1)[0]; }
  zoo::AnimalWalker& walker(engine::Object& o) { return *o.getComponent<zoo::AnimalWalker>(); }
  engine::Animator& animator(engine::Object& o) { return *o.getComponent<engine::Animator>(); }
  // The three animation flags as "idle/run/jump" letters: I, R, J or '-'.
  std::string pose(engine::Object& o) {
    engine::Animator& a = animator(o);
    return std::string(a.getBool("Idle") ? "I" : "-") + (a.getBool("Run") ? "R" : "-") +
           (a.getBool("Jump") ? "J" : "-");
  }
  // Puts the walker on point `at` of its list, arrived, with nothing left to wait.
  void arrive(zoo::AnimalWalker& w, int at) {
    w.CurrentPathPoint = at;
    w.CurrentPathTrans = w.Path[static_cast<std::size_t>(at)];
    w.WaitTime = 0.0f;
    w.transform().setPosition(w.CurrentPathTrans->transform().position());
  }
};

TEST_F(WalkersTest, ANewAnimalJumpsWithItsSoundAndWithoutLandStandsWhereItIs) {
  ASSERT_TRUE(obj("LionPlace/lionA").activeSelf());
  engine::Object& cat = animal(kLion, 1);
  EXPECT_EQ(pose(cat), "--J");
  EXPECT_TRUE(cat.getComponent<engine::AudioSource>()->isPlaying());
  ASSERT_NE(cat.getComponent<zoo::newAnim>(), nullptr);
  const engine::Vec3 start = cat.transform().position();
  steps(100);
  EXPECT_EQ(walker(cat).count, 0);
  EXPECT_FALSE(walker(cat).CurrentPathTrans);
  EXPECT_EQ(cat.transform().position(), start);
  EXPECT_EQ(pose(cat), "--J");  // its creation pose
}

TEST_F(WalkersTest, EachWalkerTakesItsWalkPointsByItsOwnLandRule) {
  struct Case {
    int line, tier, level;
    int walkLevel;  // 0: none, 1: the level-1 points, 2: the level-2 points
  };
  const Case cases[] = {
      {kLion, 1, 0, 0},    {kLion, 2, 1, 1},
      {kLion, 3, 2, 2},    {kUnicorn, 1, 0, 1},  // the donkey walks the level-1 points before any land is bought
      {kUnicorn, 2, 1, 1}, {kUnicorn, 2, 2, 2},
      {kUnicorn, 3, 0, 0}, {kDinosaur, 1, 2, 2},
  };
  for (const Case& c : cases) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(std::string(l.name) + " tier " + std::to_string(c.tier) + " at level " + std::to_string(c.level));
    openAt(l, c.level);
    engine::Object& a = animal(c.line, c.tier);
    const bool old = c.line == kUnicorn && c.tier < 3;
    EXPECT_EQ(a.getComponent<zoo::oldAnim>() != nullptr, old);
    steps(1);
    zoo::AnimalWalker& w = walker(a);
    if (c.walkLevel == 0) {
      EXPECT_FALSE(w.CurrentPathTrans);
      continue;
    }
    const zoo::Points& source = pc->*(c.walkLevel == 1 ? l.walkPoints : l.walkPointsLevel2);
    EXPECT_EQ(w.Path.front(), source.front());
    EXPECT_EQ(w.Path.back(), source.back());
    EXPECT_EQ(c.walkLevel == 1 ? w.count : w.countNew, 1);
    EXPECT_GE(w.CurrentPathPoint, 0);
    EXPECT_LE(w.CurrentPathPoint, static_cast<int>(w.Path.size()) - 2);
    EXPECT_EQ(w.CurrentPathTrans, w.Path[static_cast<std::size_t>(w.CurrentPathPoint)]);
    EXPECT_GE(w.WaitTime, 2.0f - 0.02f);
    EXPECT_LE(w.WaitTime, 3.0f);
  }
}

TEST_F(WalkersTest, LandBoughtWhileALionWalksMovesItToTheNewPointsOnce) {
  const SpeciesLine& l = line(kLion);
  openAt(l, 1);
  engine::Object& lioness = animal(kLion, 2);
  zoo::AnimalWalker& w = walker(lioness);
  steps(250);  // its stand, then walking
  ASSERT_EQ(w.Path[0], pc->LionPath[0]);
  ASSERT_LE(w.WaitTime, 0.0f);
  const engine::Vec3 before = lioness.transform().position();
  openAt(l, 2);
  steps(1);
  EXPECT_EQ(w.countNew, 1);
  EXPECT_EQ(w.Path[0], pc->LionPath_New[0]);
  EXPECT_EQ(w.CurrentPathTrans, pc->LionPath_New[static_cast<std::size_t>(w.CurrentPathPoint)]);
  EXPECT_LE(w.CurrentPathPoint, 8);
  EXPECT_GT(w.WaitTime, 1.9f);
  EXPECT_EQ(lioness.transform().position(), before);  // it stands first
  steps(155);
  // Then it walks to that point at 3 units a second.
  const engine::Vec3 target = w.CurrentPathTrans->transform().position();
  const float d0 = engine::math::distance(lioness.transform().position(), target);
  steps(10);
  const float d1 = engine::math::distance(lioness.transform().position(), target);
  ASSERT_GT(d0, 1.0f);
  EXPECT_NEAR(d0 - d1, 0.6f, 1e-3f);
  EXPECT_EQ(w.countNew, 1);
}

TEST_F(WalkersTest, AfterTheLastPointNewAnimGoesOnAtARandomPointButTheLastOldAnimAtTheFirst) {
  for (int i : {kLion, kUnicorn}) {
    const SpeciesLine& l = line(i);
    SCOPED_TRACE(l.name);
    openAt(l, 1);
    engine::Object& a = animal(i, 1);
    zoo::AnimalWalker& w = walker(a);
    steps(1);
    w.Path.resize(8);              // a list of 8
    w.CurrentPathPointTime = 100;  // never reached
    std::set<int> next;
    for (int trial = 0; trial < 60; ++trial) {
      arrive(w, 7);
      steps(1);
      next.insert(w.CurrentPathPoint);
    }
    if (i == kLion) {
      EXPECT_GT(next.size(), 3u);
      EXPECT_GE(*next.begin(), 0);
      EXPECT_LE(*next.rbegin(), 6);
    } else {
      EXPECT_EQ(next, std::set<int>{0});
    }
  }
}

TEST_F(WalkersTest, ArrivingAtTheJumpIndexJumpsWithTheSoundStandsAndDrawsTheNextIndex) {
  struct Case {
    int line, tier;
    float stopMin, stopMax;
  };
  for (const Case c : {Case{kLion, 1, 2.0f, 3.0f}, Case{kUnicorn, 2, 4.0f, 5.0f}}) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(l.name);
    openAt(l, 1);
    engine::Object& a = animal(c.line, c.tier);
    zoo::AnimalWalker& w = walker(a);
    steps(1);
    // The start index equal to the jump index: nothing happens there, only arrivals count.
    w.CurrentPathPointTime = 4;
    arrive(w, 4);
    w.transform().setPosition(w.transform().position() + engine::Vec3(1.0f, 0.0f, 0.0f));
    steps(1);
    EXPECT_LE(w.WaitTime, 0.0f);
    // An arrival that brings it to index 4.
    arrive(w, 3);
    a.getComponent<engine::AudioSource>()->stop();
    steps(1);
    EXPECT_EQ(w.CurrentPathPoint, 4);
    EXPECT_GE(w.WaitTime, c.stopMin - 0.02f);
    EXPECT_LE(w.WaitTime, c.stopMax);
    EXPECT_EQ(pose(a), "--J");
    EXPECT_TRUE(a.getComponent<engine::AudioSource>()->isPlaying());
    EXPECT_TRUE(w.isInvoking("SetTime"));
    const engine::Vec3 stand = a.transform().position();
    steps(101);
    // "SetTime" has drawn the next jump index and set the run animation; it still stands.
    EXPECT_FALSE(w.isInvoking("SetTime"));
    EXPECT_EQ(pose(a), "-R-");
    EXPECT_EQ(a.transform().position(), stand);
    steps(static_cast<int>((c.stopMax - 2.0f) * 50.0f) + 2);
    EXPECT_NE(a.transform().position(), stand);  // walking again
  }
}

TEST_F(WalkersTest, WhileTheBoardIsOpenEveryAnimalStandsAndTurnsIdleTwoSecondsAfterEachFrame) {
  const SpeciesLine& l = line(kLion);
  openAt(l, 1);
  engine::Object& cat = animal(kLion, 1);
  zoo::AnimalWalker& w = walker(cat);
  steps(200);
  w.CurrentPathPointTime = 100;
  steps(1);
  ASSERT_LE(w.WaitTime, 0.0f);
  ASSERT_EQ(pose(cat), "-R-");
  // Open for one second: it stands, and no idle yet.
  pc->FusionArea->setActive(true);
  const engine::Vec3 stand = cat.transform().position();
  steps(50);
  EXPECT_EQ(cat.transform().position(), stand);
  EXPECT_EQ(pose(cat), "-R-");
  pc->FusionArea->setActive(false);
  // Closed: it walks on, but the sequences started while it was open set the idle animation after each
  // tick's run until two seconds after the last of them.
  steps(1);
  EXPECT_NE(cat.transform().position(), stand);
  steps(50);
  EXPECT_EQ(pose(cat), "I--");
  steps(50);
  EXPECT_EQ(pose(cat), "-R-");
}

TEST_F(WalkersTest, OldAnimDrivesEveryAnimatorOfTheAnimalNewAnimOnlyItsOwn) {
  for (bool old : {true, false}) {
    engine::Object* a = world->createObject(old ? "OldWalker" : "NewWalker", pc->LionCave.get());
    engine::Object* child = world->createObject("Legs", a);
    auto* legs = child->addComponent<engine::Animator>();
    auto* body = a->addComponent<engine::Animator>();
    a->addComponent<zoo::Fusion>()->Animals = old ? zoo::TypeOfAnimals::Horse : zoo::TypeOfAnimals::Unicorn;
    if (old)
      a->addComponent<zoo::oldAnim>();
    else
      a->addComponent<zoo::newAnim>();
    EXPECT_TRUE(body->getBool("Jump")) << old;
    EXPECT_EQ(legs->getBool("Jump"), old);
  }
}

}  // namespace
