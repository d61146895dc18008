// Shop money: the ticks of seated visitors (125 counted, an object of 250 every second tick, 30 s apart,
// chains sharing the counters), the drop points used in turn with their columns, the pile collected like
// the ticket pile, and a pile without drop points. Every case runs for both shops.
#include <string>

#include "engine/math/math.hpp"
#include "shops_support.hpp"
#include "zoo/visitors/money.hpp"

namespace {

using engine::Vec3;
using zoo::ShopRow;
using zootest::ShopFixture;

constexpr int kThirtySeconds = 1500;  // fixture steps of 0.02 s

class ShopMoneyTest : public ShopFixture {
 protected:
  int objectsOn(const ShopRow& row) { return static_cast<int>(pileOf(row).kindMoney().size()); }
};

TEST_F(ShopMoneyTest, OneSeatedVisitorCounts125ThenDrops250On30sLaterAndSoOn) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    shortSeatRoutes(row);
    openShop(row);
    pc->*row.peopleCount = 1;  // this visitor alone
    zoo::ShopVisitorFields f = fieldsOf(newVisitor(row));
    stepUntil([&] { return seated(f); }, 3000);
    ASSERT_TRUE(seated(f));

    struct Tick {
      int collection, total, objects, value;
    };
    // The tick of sitting down, then three more, 30 s apart.
    const Tick ticks[] = {{1, 125, 0, 0}, {0, 0, 1, 250}, {1, 125, 1, 250}, {0, 0, 2, 500}};
    for (std::size_t i = 0; i < std::size(ticks); ++i) {
      SCOPED_TRACE(i);
      if (i > 0) {
        steps(kThirtySeconds - 1);
        EXPECT_EQ(pc->*row.collection, ticks[i - 1].collection) << "not before 30 s";
        steps(1);
      }
      EXPECT_EQ(pc->*row.collection, ticks[i].collection);
      EXPECT_EQ(pc->*row.totalCoins, ticks[i].total);
      EXPECT_EQ(objectsOn(row), ticks[i].objects);
      EXPECT_EQ(pc->*row.moneyCount, ticks[i].objects);
      EXPECT_EQ(pileOf(row).kindValue(), ticks[i].value);
      EXPECT_TRUE(pc->isInvoking(row.moneyCall)) << "the tick always re-arms";
    }
    openShop(row, false);
  }
}

// A pile that shows all it may takes the coins of further drops into its value, without an object.
TEST_F(ShopMoneyTest, AFullPileTakesFurtherCoinsIntoItsValueWithoutAnObject) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    shortSeatRoutes(row);
    openShop(row);
    pc->*row.peopleCount = 1;
    zoo::ShopVisitorFields f = fieldsOf(newVisitor(row));
    stepUntil([&] { return seated(f); }, 3000);
    ASSERT_TRUE(seated(f));
    pileOf(row).kindMoney().assign(zoo::kMaxPileObjects, engine::ObjectRef{});
    pileOf(row).kindValue() = 1000;
    const int count = pc->*row.moneyCount;
    steps(kThirtySeconds);  // the tick that would drop an object
    EXPECT_EQ(pileOf(row).kindMoney().size(), zoo::kMaxPileObjects);
    EXPECT_EQ(pc->*row.moneyCount, count);
    EXPECT_EQ(pileOf(row).kindValue(), 1250) << "the coins are kept";
    EXPECT_EQ(pc->*row.totalCoins, 0);
    pileOf(row).kindMoney().clear();
    pileOf(row).kindValue() = 0;
    openShop(row, false);
  }
}

// Three seated visitors: three chains, one shared count; nine ticks in a minute are four objects.
TEST_F(ShopMoneyTest, SeveralChainsShareTheCountSoEveryTickIsWorth125) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    pc->*row.peopleCount = 1;  // no visitor of its own
    openShop(row);
    for (int i = 0; i < 3; ++i) zoo::shops::ShopMoney(*pc, row);
    EXPECT_EQ(objectsOn(row), 1);
    EXPECT_EQ(pc->*row.collection, 1);
    steps(2 * kThirtySeconds);
    EXPECT_EQ(objectsOn(row), 4);
    EXPECT_EQ(pc->*row.collection, 1);
    EXPECT_EQ(pileOf(row).kindValue(), 1000);
    openShop(row, false);
  }
}

TEST_F(ShopMoneyTest, DropsUseTheDropPointsInTurnAndEachColumnGrowsByHalfAUnitInLocalZ) {
  for (const ShopRow& row : rows()) {
    SCOPED_TRACE(row.name);
    pc->*row.peopleCount = 1;
    openShop(row);
    const zoo::Points& points = pc->*row.dropPoints;
    ASSERT_EQ(points.size(), 4u);
    std::vector<Vec3> start;
    for (const zoo::Obj& p : points) start.push_back(p->transform().localPosition());

    for (int tick = 0; tick < 10; ++tick) zoo::shops::ShopMoney(*pc, row);  // five drops
    const zoo::Points& lying = pileOf(row).kindMoney();
    ASSERT_EQ(lying.size(), 5u);
    const int usedPoint[] = {0, 1, 2, 3, 0};
    for (std::size_t k = 0; k < lying.size(); ++k) {
      SCOPED_TRACE(k);
      const engine::Transform& t = lying[k]->transform();
      const Vec3 expected = start[static_cast<std::size_t>(usedPoint[k])] - Vec3(0.0f, 0.0f, k < 4 ? 0.0f : 0.5f);
      EXPECT_LT(engine::math::distance(t.localPosition(), expected), 1e-5f);
      EXPECT_EQ(lying[k]->parent(), (pc->*row.moneyParent).get());
      EXPECT_LT(engine::math::angle(t.localRotation(), engine::math::euler(0.0f, 90.0f, 90.0f)), 0.01f);
      EXPECT_EQ(t.localScale(), Vec3(1.0f));
    }
    EXPECT_NEAR(points[0]->transform().localPosition().z, start[0].z - 1.0f, 1e-5f);
    for (std::size_t p = 1; p < 4; ++p) EXPECT_NEAR(points[p]->transform().localPosition().z, start[p].z - 0.5f, 1e-5f);
    EXPECT_EQ(pc->*row.dropIndex, 1);

    // The keeper collects the shop's pile like the ticket pile: one object per report into the wallet,
    // and the drop points back at their start.
    coins(0);
    standOn(pileOf(row).gameObject().path());
    steps(1 + 5);
    EXPECT_EQ(balance(), 5 * zoo::kMoneyObjectValue);
    EXPECT_TRUE(pileOf(row).kindMoney().empty());
    EXPECT_EQ(pc->*row.moneyCount, 0);
    EXPECT_EQ(pc->*row.dropIndex, 0);
    for (const zoo::Obj& p : points) EXPECT_NEAR(p->transform().localPosition().z, -0.2f, 1e-5f);
    stepOff();
    steps(1);
  }
}

TEST_F(ShopMoneyTest, APileWithoutDropPointsIsReportedOnceAndTheChainGoesOn) {
  const ShopRow& row = rows()[0];
  pc->*row.peopleCount = 1;
  openShop(row);
  (pc->*row.dropPoints).clear();
  zoo::shops::ShopMoney(*pc, row);
  zoo::shops::ShopMoney(*pc, row);
  zoo::shops::ShopMoney(*pc, row);
  EXPECT_EQ(errors(), 1u);
  EXPECT_EQ(services->log.count("PlayerController: CoffeeShopMoney: coffee shop: its pile has no drop point; it does "
                                "nothing while this lasts (reported once)"),
            1u);
  EXPECT_TRUE(pc->isInvoking("CoffeeShopMoney"));
  EXPECT_EQ(objectsOn(row), 0);
}

}  // namespace
