// Visitors: the route choice table, the route a new visitor takes, and its walk (idle, ticket stop,
// skipped waypoint 2, watch stop, removal, turn, animation parameters).
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "engine/math/math.hpp"
#include "engine/math/random.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/ui.hpp"
#include "visitors_support.hpp"
#include "zoo/visitors/visitor_routes.hpp"

namespace {

using engine::Vec3;
using zoo::BotPlayer;
using zoo::EnclosureState;
using zootest::VisitorsFixture;

// ---- the route choice table ------------------------------------------------------------------------

std::vector<std::pair<std::string, int>> named(const std::vector<zoo::RouteCandidate>& cs) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& c : cs) {
    // The name is built from the gate and route number alone, so this check ties the candidate's
    // member pointer to the same pair. A row with the right numbers but another route's pointer
    // would otherwise pass.
    EXPECT_EQ(c.route, zoo::visitorRoute(c.gate, c.routeNumber));
    out.emplace_back(zoo::visitorRouteName(c.gate, c.routeNumber), c.watchIndex);
  }
  return out;
}

// The rows cover all eight combinations of the three enclosure flags. Lists are compared element
// by element, so the order counts as well as the content: a random pick is an index into this
// list. The watch index belongs to the row, not to the route: botPath8 has 11 with monster and
// dinosaur open, but 12 with all three.
TEST(VisitorRouteTable, EveryRowOfTheFirstGate) {
  using L = std::vector<std::pair<std::string, int>>;
  struct Row {
    EnclosureState open;
    L candidates;
  };
  const std::vector<Row> rows{
      {{false, false, false}, {{"botPath1", 9}, {"botPath2", 18}}},
      {{true, false, false}, {{"botPath1", 9}, {"botPath2", 18}, {"botPath3", 7}, {"botPath4", 15}}},
      {{true, true, false}, {{"botPath1", 9}, {"botPath2", 18}, {"botPath3", 7}, {"botPath4", 15}, {"botPath5", 13}}},
      {{false, true, false}, {{"botPath1", 9}, {"botPath2", 18}, {"botPath6", 15}}},
      {{false, true, true}, {{"botPath1", 9}, {"botPath2", 18}, {"botPath6", 15}, {"botPath9", 9}}},
      {{true, false, true}, {{"botPath1", 9}, {"botPath2", 18}, {"botPath3", 7}, {"botPath4", 15}, {"botPath8", 11}}},
      {{true, true, true},
       {{"botPath1", 9},
        {"botPath2", 18},
        {"botPath3", 7},
        {"botPath4", 15},
        {"botPath5", 13},
        {"botPath6", 15},
        {"botPath7", 9},
        {"botPath8", 12},
        {"botPath9", 9}}},
      {{false, false, true}, {}},  // the dinosaur enclosure alone has no row
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "monster " << r.open.monster << " unicorn " << r.open.unicorn << " dinosaur "
                                    << r.open.dinosaur);
    EXPECT_EQ(named(zoo::routeCandidates(1, r.open)), r.candidates);
  }
}

// For gate N above 1 the list is the first gate's list followed by the same routes with the suffix
// _GateN, in the same order and with the same watch indices. With only the monster enclosure open,
// 4 rows become 8.
TEST(VisitorRouteTable, FurtherGatesDoubleTheFirstGatesList) {
  EXPECT_EQ(named(zoo::routeCandidates(3, {true, false, false})),
            (std::vector<std::pair<std::string, int>>{{"botPath1", 9},
                                                      {"botPath2", 18},
                                                      {"botPath3", 7},
                                                      {"botPath4", 15},
                                                      {"botPath1_Gate3", 9},
                                                      {"botPath2_Gate3", 18},
                                                      {"botPath3_Gate3", 7},
                                                      {"botPath4_Gate3", 15}}));
  for (int gate = 2; gate <= 7; ++gate) {
    const auto first = named(zoo::routeCandidates(1, {true, true, true}));
    const auto list = named(zoo::routeCandidates(gate, {true, true, true}));
    // Fatal on purpose: the loop below reads up to index 17, which is 9 shared routes plus 9 of
    // the gate's own.
    ASSERT_EQ(list.size(), 18u);
    for (std::size_t i = 0; i < 9; ++i) {
      EXPECT_EQ(list[i], first[i]);
      EXPECT_EQ(list[i + 9].first, first[i].first + "_Gate" + std::to_string(gate));
      EXPECT_EQ(list[i + 9].second, first[i].second);
    }
    // Doubling an empty list must still give an empty list, so the dinosaur enclosure alone has no
    // routes at any gate.
    EXPECT_TRUE(zoo::routeCandidates(gate, {false, false, true}).empty());
  }
  // Gates run from 1 to 7, and a number just outside either end gives an empty list.
  EXPECT_TRUE(zoo::routeCandidates(0, {}).empty());
  EXPECT_TRUE(zoo::routeCandidates(8, {}).empty());
}

// ---- the route of a new visitor --------------------------------------------------------------------

class VisitorRouteTest : public VisitorsFixture {
 protected:
  void SetUp() override {
    VisitorsFixture::SetUp();
    // The controller's first frame runs here, while the gates are still closed. Tests open gates
    // and assign routes afterwards.
    begin();
  }
  // Gives route r of gate g its own 25 waypoints, starting at a distinct place.
  void giveRoute(int gate, int route) {
    // visitorRoute gives a pointer to a member of the controller, so this assigns the route's own
    // field. Route 2 of gate 3 starts at (20, 0, 300). A route is 48 long in z and gates are 100
    // apart, so no two routes overlap.
    pc->*zoo::visitorRoute(gate, route) =
        makeRoute(zoo::visitorRouteName(gate, route), 25, Vec3(10.0f * route, 0.0f, 100.0f * gate));
  }
  // The waypoint's address serves as the route's identity, so the route must have been given its
  // points first.
  const engine::Object* firstPoint(int gate, int route) { return (pc->*zoo::visitorRoute(gate, route))[0].get(); }
  // The template's waypoints, as a clone has them: its own Home/W0 .. W24.
  zoo::Points ownWaypoints(BotPlayer& v) {
    // Looked up below the clone, not the template, so an equal path also proves that the clone
    // refers to its own children.
    zoo::Points points;
    for (int i = 0; i < 25; ++i) points.push_back(v.gameObject().find("Home/W" + std::to_string(i)));
    return points;
  }
};

// Gate1 is open too and draws from its own list, but the visitor must end up on a route of the
// Gate3 list. That list contains the four plain routes as well, so the eight routes given below
// cover both draws.
TEST_F(VisitorRouteTest, WithGateAndGate3OpenEachOfTheEightGate3CandidatesComesUpOneTimeInEight) {
  open("Gates/Gate1");
  open("Gates/Gate3");
  open("Enclosures/Monster");
  const auto candidates = zoo::routeCandidates(3, {true, false, false});
  std::map<const engine::Object*, std::pair<zoo::RouteCandidate, int>> seen;
  for (const auto& c : candidates) {
    // The route has to exist before its first point can be used as the key on the next line.
    giveRoute(c.gate, c.routeNumber);
    seen[firstPoint(c.gate, c.routeNumber)] = {c, 0};
  }
  constexpr int kVisitors = 2000;
  for (int i = 0; i < kVisitors; ++i) {
    // The route is already chosen when this returns; no frame runs in this loop.
    BotPlayer& v = newVisitor();
    auto it = seen.find(v.Path[0].get());
    ASSERT_NE(it, seen.end()) << "a route outside the Gate3 list";
    EXPECT_EQ(v.CurrentPathPointTime, it->second.first.watchIndex);
    EXPECT_EQ(v.Path, pc->*it->second.first.route);
    it->second.second += 1;
    world->destroy(&v.gameObject());
  }
  // Chi-square against the uniform 1/8 (7 degrees of freedom; 24.32 is the 0.1 % critical value).
  const double expected = kVisitors / 8.0;
  // With 2000 visitors each route is expected 250 times. A route seen 270 times adds 20 * 20 / 250
  // = 1.6 to the sum.
  double chi2 = 0.0;
  for (const auto& [point, entry] : seen) chi2 += std::pow(entry.second - expected, 2) / expected;
  EXPECT_LT(chi2, 24.32);
}

TEST_F(VisitorRouteTest, EveryOpenGateWithARowDrawsOnceAndTheHighestDecides) {
  open("Gates/Gate1");
  open("Gates/Gate3");
  open("Enclosures/Monster");
  for (const auto& c : zoo::routeCandidates(3, {true, false, false})) giveRoute(c.gate, c.routeNumber);
  // Reseeding just before the spawn lets a second generator with the same seed repeat the
  // visitor's draws. Anything random between these two lines would shift the sequence.
  world->random().reseed(99);
  BotPlayer& v = newVisitor();
  // The same draws made by hand: Gate's list (4 candidates), Gate3's list (8), then the idle time.
  engine::Random r(99);
  (void)r.rangeClosed(0, 3);
  // Gate's pick above is thrown away but must still be drawn, because it advances the generator.
  // The order is lower gate, higher gate, idle time.
  const int gate3Pick = r.rangeClosed(0, 7);
  const float idle = r.range(2.0f, 5.0f);
  const auto c = zoo::routeCandidates(3, {true, false, false})[static_cast<std::size_t>(gate3Pick)];
  EXPECT_EQ(v.Path, pc->*c.route);
  EXPECT_EQ(v.CurrentPathPointTime, c.watchIndex);
  EXPECT_EQ(v.CurrentPathPoint, 0);
  EXPECT_EQ(v.CurrentPathTrans, v.Path[0]);
  // Exact equality is right here: both values come from the same generator state and the same
  // range.
  EXPECT_EQ(v.WaitTime, idle);
  EXPECT_EQ(v.anim.get(), v.gameObject().find("Model")->getComponent<engine::Animator>());
}

TEST_F(VisitorRouteTest, OnlyTheDinosaurEnclosureOpenKeepsTheTemplatesRouteWithoutADraw) {
  open("Gates/Gate1");
  open("Enclosures/Dinosour");
  world->random().reseed(5);
  BotPlayer& v = newVisitor();
  const zoo::Points home = ownWaypoints(v);
  engine::Random r(5);
  // With no candidates the visitor keeps the path it was cloned with.
  EXPECT_EQ(v.Path, home);
  EXPECT_EQ(v.CurrentPathPointTime, 5);  // the template's watch index
  // A hidden draw for the route would have advanced the visitor's generator, and its idle time
  // would no longer equal the first value of a fresh one.
  EXPECT_EQ(v.WaitTime, r.range(2.0f, 5.0f)) << "the idle time is the only draw";
}

TEST_F(VisitorRouteTest, ARouteShorterThanTheTemplatesWalkIsRefusedWithAnError) {
  open("Gates/Gate1");
  // With no enclosure open, Gate1 offers just botPath1 and botPath2. Both are made too short, so
  // the refusal happens whichever one is drawn.
  pc->botPath1 = makeRoute("short1", 10);
  pc->botPath2 = makeRoute("short2", 10);
  BotPlayer& v = newVisitor();
  EXPECT_EQ(v.Path, ownWaypoints(v));
  EXPECT_EQ(v.CurrentPathPointTime, 5);
  // Calling errors() also marks the logged line as looked at; without it TearDown would fail the
  // test for that same line.
  EXPECT_EQ(errors(), 1u);
}

// ---- the walk ------------------------------------------------------------------------------------------

// A visitor's state after one frame.
struct Frame {
  Vec3 pos;
  // Index of the path point, which already moves on when the visitor arrives at a waypoint.
  int point;
  bool stop;
  // Idle seconds left; zero or less means the visitor is not idling.
  float wait;
  bool idle;
  bool walk;
  bool ring;
  float fill;
  int speed;
  // Read from the controller, not from the visitor: it counts visitors who have paid and not yet
  // left.
  int people;
};

class VisitorWalkTest : public VisitorsFixture {
 protected:
  void SetUp() override {
    VisitorsFixture::SetUp();
    begin();
    open("Gates/Gate1");
    // 25 waypoints 2 apart along z at x = 10, except waypoint 2 and waypoint 24, which lie far to the
    // side: a visitor that never targets them never comes near them.
    route = makeRoute("Walk", 25, Vec3(10.0f, 0.0f, 0.0f));
    // The other waypoints lie on the line x = 10, so this one is 30 to the side and waypoint 24 is
    // 50 to the side. Straying towards either shows up clearly in closest().
    route[2]->transform().setPosition(Vec3(40.0f, 0.0f, 4.0f));
    route[24]->transform().setPosition(Vec3(-40.0f, 0.0f, 48.0f));
    // Both candidates share one route, so the random choice does not affect the walk.
    pc->botPath1 = route;
    pc->botPath2 = route;
  }

  // Walks a new visitor (placed near waypoint 0) to its end and records every frame.
  std::vector<Frame> walk(int watchIndex) {
    BotPlayer& v = newVisitor();
    // Replaces the watch index that the route choice set at the spawn.
    v.CurrentPathPointTime = watchIndex;
    v.transform().setPosition(Vec3(10.0f, 0.0f, -6.0f));
    engine::Ref<BotPlayer> ref(&v);
    std::vector<Frame> frames;
    // The limit of 10000 frames is 200 s of play, so a visitor that never leaves fails the test
    // instead of hanging it.
    for (int i = 0; i < 10000 && ref; ++i) {
      steps(1);
      // The visitor can be removed during the step, so the last recorded frame is the one before
      // its removal.
      if (!ref) break;
      const engine::Animator& a = *ref->anim;
      frames.push_back({ref->transform().position(), ref->CurrentPathPoint, ref->isStop, ref->WaitTime,
                        a.getBool("Idle"), a.getBool("Walk"), ref->roundBarCanvas->activeSelf(),
                        ref->RoundBar->fillAmount, ref->speed, pc->PeopleCount});
    }
    EXPECT_FALSE(ref) << "the visitor was not removed";
    return frames;
  }

  float closest(const std::vector<Frame>& frames, int waypoint) {
    float best = 1e9f;
    const Vec3 w = route[static_cast<std::size_t>(waypoint)]->transform().position();
    // The waypoint is taken at the visitor's own height, so only the distance on the ground
    // counts.
    for (const Frame& f : frames) best = std::min(best, engine::math::distance(f.pos, Vec3(w.x, f.pos.y, w.z)));
    return best;
  }

  zoo::Points route;
};

TEST_F(VisitorWalkTest, AVisitorIdlesPaysAtItsTicketStopWatchesAndLeavesAtWaypointL2) {
  const std::vector<Frame> f = walk(18);
  ASSERT_GT(f.size(), 100u);

  // Idle at the entrance for 2-5 s, standing.
  std::size_t i = 0;
  // The first record is made after one step of 0.02 s, so a drawn idle time of exactly 2 s already
  // reads about 1.98.
  EXPECT_GE(f[0].wait, 2.0f - 0.03f);
  EXPECT_LE(f[0].wait, 5.0f);
  for (; i < f.size() && f[i].wait > 0.0f; ++i) {
    EXPECT_TRUE(f[i].idle && !f[i].walk);
    EXPECT_EQ(f[i].pos, f[0].pos);
  }

  // Walks to waypoint 0 at the template speed, then stands there about a second while the ring fills.
  for (; i < f.size() && !f[i].stop; ++i) {
    // Frames without movement are skipped, as the walk need not start in the frame the idle time
    // runs out. Reading i - 1 is valid because the first frame was still idle.
    if (f[i].pos == f[i - 1].pos) continue;
    EXPECT_TRUE(f[i].walk && !f[i].idle);
    EXPECT_EQ(f[i].speed, 6);
  }
  const std::size_t stopStart = i;
  for (; i < f.size() && f[i].stop; ++i) {
    EXPECT_TRUE(f[i].ring);
    EXPECT_TRUE(f[i].idle && !f[i].walk);
    EXPECT_EQ(f[i].speed, 0);
    // The index is already 1 while the visitor stands at waypoint 0.
    EXPECT_EQ(f[i].point, 1);
    EXPECT_EQ(f[i].people, 0);
    // The ring gains 0.02 per frame and the first stopped frame already counts: the tenth shows
    // 0.02 * 10 = 0.2.
    EXPECT_NEAR(f[i].fill, 0.02f * static_cast<float>(i - stopStart + 1), 1e-4f);
    EXPECT_LT(engine::math::distance(f[i].pos, f[stopStart].pos), 1e-5f);
  }
  EXPECT_EQ(i - stopStart, 50u) << "the ring fills past 1 after about a second";
  EXPECT_LT(closest(f, 0), 0.1f);

  // Pays: counted, index 2, speed 3-5, ring hidden.
  ASSERT_LT(i, f.size());
  // The count rises when the stop ends, not on arrival.
  EXPECT_EQ(f[i].people, 1);
  EXPECT_EQ(f[i].point, 2);
  EXPECT_FALSE(f[i].ring);
  EXPECT_GE(f[i].speed, 3);
  EXPECT_LE(f[i].speed, 5);

  // Waypoint 2 is never a target; waypoint 24 (L - 1) is never walked to.
  for (int w : {1, 3, 4, 10, 17, 18, 23}) EXPECT_LT(closest(f, w), 0.15f) << "waypoint " << w;
  EXPECT_GT(closest(f, 2), 10.0f);
  EXPECT_GT(closest(f, 24), 10.0f);

  // The watch stop: the arrival at waypoint 17 makes 18 the index and the visitor idles 12-15 s there.
  std::size_t watch = i;
  while (watch < f.size() && f[watch].point != 18) ++watch;
  ASSERT_LT(watch, f.size());
  // The frame of arrival has already drawn the watch time; the margin again allows for one step.
  EXPECT_GE(f[watch].wait, 12.0f - 0.03f);
  EXPECT_LE(f[watch].wait, 15.0f);
  const Vec3 w17 = route[17]->transform().position();
  EXPECT_LT(engine::math::distance(f[watch].pos, Vec3(w17.x, f[watch].pos.y, w17.z)), 0.1f);
  std::size_t idleFrames = 0;
  for (std::size_t k = watch + 1; k < f.size() && f[k].wait > 0.0f; ++k, ++idleFrames) {
    EXPECT_EQ(f[k].pos, f[watch].pos);
    EXPECT_TRUE(f[k].idle && !f[k].walk);
  }
  // At 50 frames a second 12 s is 600 frames and 15 s is 750. The arrival frame is not counted,
  // hence the small allowance below.
  EXPECT_GE(idleFrames, 12u * 50u - 2u);
  EXPECT_LE(idleFrames, 15u * 50u);

  // Removed on reaching waypoint 23, freeing its place.
  const Vec3 w23 = route[23]->transform().position();
  // The last record is from just before the removal, so the visitor may still be a short way from
  // the waypoint.
  EXPECT_LT(engine::math::distance(f.back().pos, Vec3(w23.x, f.back().pos.y, w23.z)), 0.5f);
  EXPECT_EQ(pc->PeopleCount, 0);
}

// The watch stop starts when an arrival makes the index equal to the watch index. Here the payment
// moves the index to 2, so no arrival ever does.
TEST_F(VisitorWalkTest, AWatchIndexOf2NeverTriggersBecauseTheTicketStopSkipsIt) {
  const std::vector<Frame> f = walk(2);
  std::size_t i = 0;
  while (i < f.size() && f[i].wait > 0.0f) ++i;
  for (; i < f.size(); ++i) EXPECT_LE(f[i].wait, 0.0f) << "frame " << i;
}

TEST_F(VisitorWalkTest, WithEveryGateClosedVisitorsStandFrozen) {
  BotPlayer& v = newVisitor();
  v.WaitTime = 0.0f;
  v.transform().setPosition(Vec3(10.0f, 0.0f, -6.0f));
  // A walking or idling visitor has exactly one of these flags set. Setting both makes any write
  // by the visitor visible.
  v.anim->setBool("Walk", true);
  v.anim->setBool("Idle", true);
  open("Gates/Gate1", false);
  steps(200);
  EXPECT_EQ(v.transform().position(), Vec3(10.0f, 0.0f, -6.0f));
  EXPECT_TRUE(v.anim->getBool("Walk"));
  EXPECT_TRUE(v.anim->getBool("Idle"));
  EXPECT_EQ(v.CurrentPathPoint, 0);
  // Any gate brings them back to life.
  open("Gates/Gate7");
  steps(1);
  EXPECT_NE(v.transform().position(), Vec3(10.0f, 0.0f, -6.0f));
}

TEST_F(VisitorWalkTest, AVisitorTurnsTowardsItsTargetBySlerp) {
  BotPlayer& v = newVisitor();
  v.WaitTime = 0.0f;
  v.transform().setPosition(Vec3(0.0f, 0.0f, 0.0f));
  v.transform().setRotation(engine::math::euler(0.0f, 0.0f, 0.0f));
  const engine::Quat before = v.transform().rotation();
  steps(1);
  // The direction is measured from the position after the step, because the visitor also moves in
  // that frame.
  const Vec3 look = route[0]->transform().position() - v.transform().position();
  // The slerp fraction is the 0.02 s step times a turn rate of 3, which is 0.06 per frame.
  const engine::Quat expected = engine::math::slerp(before, engine::math::lookRotation(look), 0.02f * 3.0f);
  EXPECT_LT(engine::math::angle(v.transform().rotation(), expected), 0.01f);
  // Rules out a visitor that snaps to its target in one frame.
  EXPECT_GT(engine::math::angle(v.transform().rotation(), engine::math::lookRotation(look)), 1.0f);
}

TEST_F(VisitorWalkTest, ATicketStopEndsWhenTheRingFillsToExactlyOne) {
  BotPlayer& v = newVisitor();
  v.WaitTime = 0.0f;
  // Sets up the state just after the arrival at waypoint 0: index 1, standing on the point.
  v.CurrentPathPoint = 1;
  v.CurrentPathTrans = route[1];
  v.transform().setPosition(route[0]->transform().position());
  for (int frame = 0; frame < 4; ++frame) {
    EXPECT_EQ(pc->PeopleCount, 0);
    // Quarter seconds are exact in binary, so four frames add up to exactly 1 with no rounding.
    // Steps of 0.02 s could not test this limit.
    world->stepTicks(engine::kTicksPerSecond / 4);
  }
  EXPECT_EQ(v.indicatorTime, 1.0f);
  EXPECT_EQ(pc->PeopleCount, 1);
  EXPECT_EQ(v.CurrentPathPoint, 2);
  EXPECT_FALSE(v.isStop);
}

TEST_F(VisitorWalkTest, AVisitorRemovedBeforeItsTicketStopFreesNoPlace) {
  // With two waypoints the arrival at waypoint 0 is already the end of the walk.
  BotPlayer& v = newVisitor();
  // A walk ends at the waypoint before the last, index L - 2: 23 of 25 above, and 0 of 2 here.
  v.Path = {route[0], route[1]};
  v.CurrentPathTrans = route[0];
  v.WaitTime = 0.0f;
  v.transform().setPosition(Vec3(10.0f, 0.0f, -1.0f));
  engine::Ref<BotPlayer> ref(&v);
  steps(60);
  EXPECT_FALSE(ref);
  // The visitor never paid, so it was never counted; freeing a place anyway would leave -1.
  EXPECT_EQ(pc->PeopleCount, 0);
}

}  // namespace
