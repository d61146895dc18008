// Shop visitors: who comes when a shop opens, when a table is bought and after a restart; the seat route
// the flags pick; the walk (idle, ticket stop, short stops, sitting at waypoint L-2 for good); and their
// places in the zoo's capacity. Every case runs for both shops.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/present/animator.hpp"
#include "engine/services/prefs.hpp"
#include "shops_support.hpp"
#include "zoo/visitors/visitors.hpp"

namespace {

using engine::Vec3;
using zoo::ShopRow;
using zoo::ShopVisitorFields;
using zootest::ShopFixture;

using ShopVisitorTest = ShopFixture;

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool animBool(const ShopVisitorFields& f, const char* name) { return f.anim->getBool(name); }

// ---- who comes ---------------------------------------------------------------------------------------

TEST_F(ShopVisitorTest, AShopOpeningAtLevel0BringsItsOwnVisitorsAndEachTableBringsItsOwnAtOnce) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> level0 = cloneNames(row, 0);
    ASSERT_EQ(level0.size(), 4u);
    steps(3);
    EXPECT_TRUE(visitorsOf(row).empty()) << "nobody comes to a closed shop";

    openShop(row);
    steps(1);
    EXPECT_EQ(visitorNames(row), level0);
    EXPECT_EQ(pc->*row.peopleCount, 1);
    for (engine::Component* v : visitorsOf(row)) {
      EXPECT_EQ(v->gameObject().parent(), pc->npcSpawn.get());
      EXPECT_EQ(v->transform().localPosition(), Vec3(0.0f)) << "created where the entrance is, not moved";
    }
    steps(5);
    EXPECT_EQ(visitorsOf(row).size(), 4u) << "once per run";

    coins(100000);
    zoo::shops::Upgrade(*pc, row);
    EXPECT_EQ(visitorNames(row), joined(level0, cloneNames(row, 1)));
    zoo::shops::Upgrade(*pc, row);
    EXPECT_EQ(visitorNames(row), joined(joined(level0, cloneNames(row, 1)), cloneNames(row, 2)));
    steps(2);
    EXPECT_EQ(visitorsOf(row).size(), 12u);
  }
}

// A restart builds every table level's visitors together, in the first frame the shop is open.
TEST_F(ShopVisitorTest, ARestartBringsTheVisitorsOfEveryBoughtTableTogether) {
  struct Case {
    int table;
    std::size_t visitors;
  };
  for (const Case c : {Case{0, 4}, Case{1, 8}, Case{2, 12}, Case{5, 12}}) {
    SCOPED_TRACE(c.table);
    for (const ShopRow& row : rows()) {
      services->prefs.setInt(row.tableKey, c.table);
      services->prefs.setInt("gate" + std::string(row.index == 0 ? "CoffeeShopUnlock" : "IceCreamShopUnlock"), 1);
    }
    restart();
    steps(1);  // the first frame of play after Play
    for (const ShopRow& row : rows()) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(visitorsOf(row).size(), c.visitors);
      EXPECT_EQ((pc->*row.tables[0])->activeSelf(), c.table >= 1);
      EXPECT_EQ((pc->*row.tables[1])->activeSelf(), c.table >= 2);
      std::vector<std::string> expected = cloneNames(row, 0);
      if (c.table >= 1) expected = joined(expected, cloneNames(row, 1));
      if (c.table >= 2) expected = joined(expected, cloneNames(row, 2));
      EXPECT_EQ(visitorNames(row), expected);
    }
  }
}

// ---- the seat route -----------------------------------------------------------------------------------

TEST(ShopSeatRoute, TheFlagsPickTheSeatRouteByGroupsAndALaterGroupWins) {
  struct Case {
    std::vector<int> flags;  // 1 .. 12
    int route;               // 1 .. 12, 0 for none
  };
  const Case cases[] = {{{1}, 1},    {{4}, 4},      {{2, 3}, 2},          {{5, 8}, 5}, {{1, 5}, 5},
                        {{3, 9}, 9}, {{6, 12}, 12}, {{2, 7, 10, 11}, 10}, {{12}, 12},  {{}, 0}};
  zoo::BotPlayer_Coffee probe;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    ShopVisitorFields f = probe.walkFields();
    for (bool* flag : f.seatFlags) *flag = false;
    for (int k : c.flags) *f.seatFlags[static_cast<std::size_t>(k - 1)] = true;
    EXPECT_EQ(zoo::shop_visitor::chosenSeatRoute(f), c.route - 1);
  }
}

TEST_F(ShopVisitorTest, EachTemplateTakesTheSeatRouteOfItsFlagAndATemplateWithoutOneKeepsItsWaypoints) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    openShop(row);
    steps(1);
    coins(100000);
    zoo::shops::Upgrade(*pc, row);
    zoo::shops::Upgrade(*pc, row);
    const auto visitors = visitorsOf(row);
    ASSERT_EQ(visitors.size(), 12u);
    for (std::size_t k = 0; k < visitors.size(); ++k) {
      const ShopVisitorFields f = fieldsOf(visitors[k]);
      const zoo::Points& route = pc->*row.seatRoutes[k];
      ASSERT_GE(route.size(), f.Path.size());
      EXPECT_TRUE(std::equal(f.Path.begin(), f.Path.end(), route.begin())) << "visitor " << k + 1;
      EXPECT_EQ(f.CurrentPathTrans, route[0]);
      EXPECT_EQ(f.CurrentPathPoint, 0);
      EXPECT_GE(f.WaitTime, 2.0f);
      EXPECT_LE(f.WaitTime, 5.0f);
      EXPECT_TRUE(animBool(f, "Walk"));
      EXPECT_FALSE(animBool(f, "Idle"));
      EXPECT_FALSE(animBool(f, "Sit"));
    }
  }
  // No flag: the template's own waypoints stay.
  engine::Object& t = *world->findTemplate("CoffeeVisitor1");
  auto* c = t.getComponent<zoo::BotPlayer_Coffee>();
  c->coffeepath1Done = false;
  const zoo::Points own = c->Path;
  auto* v = world->instantiate(t, &*pc->npcSpawn)->getComponent<zoo::BotPlayer_Coffee>();
  EXPECT_EQ(v->Path, own);
}

TEST_F(ShopVisitorTest, ASeatRouteShorterThanTheWaypointsIsAnErrorAndTheVisitorKeepsItsOwn) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    zoo::Points& route = pc->*row.seatRoutes[0];
    route.resize(10);
    engine::Component* v = newVisitor(row, 0);
    const ShopVisitorFields f = fieldsOf(v);
    EXPECT_EQ(f.Path.size(), 16u);
    EXPECT_EQ(f.Path[0], nullptr) << "the template's waypoints (empty) stay";
    EXPECT_EQ(errors(), static_cast<std::size_t>(row.index + 1));
    EXPECT_EQ(services->log.count(std::string(row.visitorType) + ": seat route 1 of the " + std::string(row.name) +
                                  " shop has 10 points, the visitor needs 16; it keeps its own waypoints"),
              1u);
    openShop(row);
    pc->*row.peopleCount = 1;  // no more visitors
    steps(30);
    EXPECT_EQ(v->transform().localPosition(), Vec3(0.0f)) << "without a target it stands";
  }
}

// ---- the walk ----------------------------------------------------------------------------------------

TEST_F(ShopVisitorTest, AVisitorIdlesPaysAtItsTicketStopWalksOnAt4AndSitsAtWaypointL2ForGood) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    shortSeatRoutes(row);
    // A ticket price that drops one object on the ticket pile per payment.
    obj("MoneyShop").setActive(true);
    pc->coins = 300;
    const int paid = pc->PeopleCount;
    const int ticketMoney = pc->moneycount;

    engine::Component* v = newVisitor(row, 0);
    ShopVisitorFields f = fieldsOf(v);
    const zoo::Points route = f.Path;
    const float wait = f.WaitTime;

    steps(20);
    EXPECT_EQ(f.WaitTime, wait) << "nothing happens while the shop is closed";
    EXPECT_EQ(v->transform().localPosition(), Vec3(0.0f));

    openShop(row);
    pc->*row.peopleCount = 1;  // this visitor alone
    steps(1);
    EXPECT_TRUE(animBool(f, "Idle"));
    EXPECT_FALSE(animBool(f, "Walk"));
    stepUntil([&] { return f.WaitTime <= 0.0f; }, 300);
    EXPECT_EQ(v->transform().localPosition(), Vec3(0.0f)) << "it stood while it waited";

    // The ticket stop at waypoint 0: held with the ring for a second, then it pays and is counted.
    stepUntil([&] { return f.isStop; }, 300);
    EXPECT_EQ(f.CurrentPathPoint, 1);
    EXPECT_TRUE(f.roundBarCanvas->activeSelf());
    EXPECT_EQ(f.speed, 0);
    const int held = stepUntil([&] { return !f.isStop; }, 300);
    EXPECT_GE(held, 49);
    EXPECT_LE(held, 51);
    EXPECT_EQ(f.speed, 4);
    EXPECT_EQ(f.CurrentPathPoint, 2);
    EXPECT_EQ(f.CurrentPathTrans, route[1]) << "the target stays waypoint 1; waypoint 2 is never one";
    EXPECT_FALSE(f.roundBarCanvas->activeSelf());
    EXPECT_EQ(pc->PeopleCount, paid + 1);
    EXPECT_EQ(pc->moneycount, ticketMoney + 1) << "the ticket is paid like every visitor's";

    // Walking on, with short stops, until it sits at waypoint 14 (L-2).
    f.CurrentPathPointTime = 6;
    bool stoppedAt6 = false;
    const int walked = stepUntil(
        [&] {
          if (f.WaitTime > 0.0f && f.CurrentPathPoint == 6) stoppedAt6 = true;
          return seated(f);
        },
        3000);
    EXPECT_LT(walked, 3000);
    EXPECT_TRUE(stoppedAt6) << "a short stop when the index reaches CurrentPathPointTime";
    EXPECT_EQ(f.CurrentPathPoint, 15);
    EXPECT_EQ(f.CurrentPathTrans, route[15]);
    EXPECT_LT(engine::math::distance(v->transform().position(), route[14]->transform().position()), 0.1f);
    EXPECT_TRUE(f.isStop);
    EXPECT_EQ(f.speed, 0);
    EXPECT_EQ(f.Rotatespeed, 0);
    EXPECT_EQ(f.count, 1);
    EXPECT_TRUE(animBool(f, "Sit"));
    EXPECT_FALSE(animBool(f, "Idle"));
    EXPECT_FALSE(animBool(f, "Walk"));
    EXPECT_NEAR(engine::math::angle(v->transform().rotation(), f.quaternion), 0.0f, 0.01f) << "facing its table";
    EXPECT_EQ(pc->*row.collection, 1) << "sitting down ran one shop money tick";

    // Seated for good: it does not move, turn or leave, and keeps its place.
    const Vec3 at = v->transform().position();
    const engine::Quat facing = v->transform().rotation();
    steps(3000);
    EXPECT_EQ(v->transform().position(), at);
    EXPECT_EQ(v->transform().rotation(), facing);
    EXPECT_TRUE(animBool(f, "Sit"));
    EXPECT_FALSE(v->gameObject().isDestroyQueued());
    EXPECT_EQ(pc->PeopleCount, paid + 1);
    openShop(row, false);
  }
}

// A short stop drawn for the seat's own index would stand a seated visitor up again (its wait shows it
// idle, and nothing sits it down after): the visitor that has just sat takes no short stop.
TEST_F(ShopVisitorTest, AShortStopDueAtTheSeatLeavesTheVisitorSitting) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    shortSeatRoutes(row);
    openShop(row);
    pc->*row.peopleCount = 1;
    engine::Component* v = newVisitor(row, 1);
    ShopVisitorFields f = fieldsOf(v);
    stepUntil([&] { return f.CurrentPathPoint >= 2; }, 600);
    f.CurrentPathPointTime = 15;
    stepUntil([&] { return seated(f); }, 3000);
    ASSERT_TRUE(seated(f));
    steps(400);
    EXPECT_LE(f.WaitTime, 0.0f);
    EXPECT_TRUE(animBool(f, "Sit"));
    EXPECT_FALSE(animBool(f, "Idle"));
  }
}

// ---- capacity ----------------------------------------------------------------------------------------

// Shop visitors come whatever the capacity, pay, and keep their places: near the limit the ordinary
// spawn chain finds the zoo full sooner.
TEST_F(ShopVisitorTest, SeatedShopVisitorsKeepTheirPlacesSoFewerOrdinaryVisitorsCome) {
  for (const ShopRow& row : rows()) shortSeatRoutes(row);
  obj("Entrance/Gates/Gate").setActive(true);
  pc->MaxPeople = 6;
  pc->PeopleCount = 0;
  openShop(rows()[0]);
  openShop(rows()[1]);
  steps(1);
  ASSERT_EQ(visitorsOf(rows()[0]).size() + visitorsOf(rows()[1]).size(), 8u) << "created though only 6 fit";
  stepUntil(
      [&] {
        for (const ShopRow& row : rows())
          for (engine::Component* v : visitorsOf(row))
            if (!seated(fieldsOf(v))) return false;
        return true;
      },
      3000);
  EXPECT_EQ(pc->PeopleCount, 8);
  steps(2000);
  EXPECT_EQ(pc->PeopleCount, 8) << "seated visitors never leave";

  const std::size_t before = pc->npcSpawn->childCount();
  zoo::visitors::SpwanPeople(*pc);
  EXPECT_EQ(pc->npcSpawn->childCount(), before) << "the zoo is full: no ordinary visitor, no re-arm";
  EXPECT_FALSE(pc->isInvoking("SpwanPeople"));
}

}  // namespace
