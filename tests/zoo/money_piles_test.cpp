// Tickets and money piles: ticket payment and its drops, away earnings, pick-up from the pile.
#include <climits>
#include <string>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/services/log.hpp"
#include "visitors_support.hpp"
#include "zoo/visitors/money.hpp"

namespace {

using engine::Vec3;
using zoo::UserProfile;
using zootest::VisitorsFixture;

// Each test begins with the game already started. Tests put coins on the pile through the ticket
// payment, the delayed away earnings or by hand, then move the keeper onto the trigger and count
// frames, since pick-up advances by one object per physics report.
class MoneyPileTest : public VisitorsFixture {
 protected:
  void SetUp() override {
    VisitorsFixture::SetUp();
    // The start routine runs in here, so the one-second wait before the away earnings drop has
    // already begun when a test body starts.
    begin();
  }
  // Drops move the points and a pick-up puts them back, so the result holds only for the moment of
  // the call.
  Vec3 pointLocal(int i) { return obj("MoneyArea/Collection/P" + std::to_string(i)).transform().localPosition(); }
  // The keeper steps into the pile's trigger volume; the first physics step reports the entry only.
  void standOnPile() {
    const Vec3 p = obj("MoneyArea/Pile").transform().position();
    pc->transform().setPosition(Vec3(p.x, 1.0f, p.z));
    steps(1);
  }
  // Drops n objects of 250 at a ticket price of 250.
  void dropObjects(int n) {
    // At exactly 250 a payment gives one object and leaves no remainder, so n calls give n
    // objects.
    pc->coins = 250;
    for (int i = 0; i < n; ++i) zoo::money::Addcoin(*pc);
  }
  std::size_t logCount(const std::string& line) const { return services->log.count(line); }
};

// Payments add up in MoneyCollection. Once it reaches 250, the whole multiples of 250 become
// objects and the rest is discarded. At price 600 a payment gives 2 objects and loses 100;
// carrying that over would make 7 objects after three payments, not 6.
TEST_F(MoneyPileTest, TicketPaymentsDropOneObjectPer250CoinsAndADropResetsTheCount) {
  struct Payment {
    int price;
    std::size_t objectsAfter;
  };
  struct Case {
    const char* name;
    std::vector<Payment> payments;
  };
  // A payment at price 0 counts as 20. Ten of them make 200, two real payments of 20 bring 240,
  // and the thirteenth payment reaches 260 and drops the object.
  std::vector<Payment> freeThenTwenty(10, Payment{0, 0});
  freeThenTwenty.insert(freeThenTwenty.end(), {{20, 0}, {20, 0}, {20, 1}});  // 20 x 13 = 260 drops one
  const std::vector<Case> cases{
      // 300 drops one object; the remaining 50 are lost and the count starts again at 0.
      {"price 100", {{100, 0}, {100, 0}, {100, 1}, {100, 1}, {100, 1}, {100, 2}}},
      {"price 600", {{600, 2}, {600, 4}, {600, 6}}},
      {"price 300", {{300, 1}, {300, 2}, {300, 3}}},
      {"price 0, then 20", freeThenTwenty},
      {"a negative price", {{-500, 0}, {-500, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scene for each case, because the pile, the counters and the moved drop points would
    // carry over. The new scene has to be started again as well.
    reload();
    begin();
    int payment = 0;
    for (const Payment& p : c.payments) {
      ++payment;
      const std::size_t before = pile->money.size();
      pc->coins = p.price;
      zoo::money::Addcoin(*pc);
      EXPECT_EQ(pile->money.size(), p.objectsAfter) << "payment " << payment;
      if (pile->money.size() > before) {
        EXPECT_EQ(pc->MoneyCollection, 0) << "payment " << payment;
      }
    }
    // The discarded remainders are not part of the pile's value: it is worth exactly 250 for each
    // object lying there.
    EXPECT_EQ(pile->moneyValue, 250 * static_cast<int>(pile->money.size()));
    EXPECT_EQ(pc->moneycount, static_cast<int>(pile->money.size()));
  }
}

TEST_F(MoneyPileTest, DropsUseTheDropPointsInTurnAndPileUpAlongTheirZ) {
  // The positions are copied before the first drop, because each drop lowers the point it used.
  const std::vector<Vec3> start{pointLocal(0), pointLocal(1), pointLocal(2), pointLocal(3)};
  dropObjects(6);
  ASSERT_EQ(pile->money.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    const engine::Object& m = *pile->money[k];
    // Drop k uses point k % 4, already lowered by 0.5 for each earlier round. The sixth drop (k =
    // 5) lands at point 1, 0.5 below its starting z.
    const Vec3 expected = start[k % 4] - Vec3(0.0f, 0.0f, 0.5f * static_cast<float>(k / 4));
    EXPECT_EQ(m.parent(), &obj("MoneyArea/Collection")) << k;
    EXPECT_EQ(m.transform().localPosition(), expected) << k;
    EXPECT_LT(engine::math::angle(m.transform().localRotation(), engine::math::euler(0.0f, 90.0f, 90.0f)), 0.01f);
    EXPECT_EQ(m.transform().localScale(), Vec3(1.0f));
  }
  for (int i = 0; i < 4; ++i) {
    // Six drops use points 0 and 1 twice and points 2 and 3 once, which lowers them by 1.0 and
    // 0.5. The next point is then 6 % 4 = 2.
    const float lowered = i < 2 ? 1.0f : 0.5f;
    EXPECT_FLOAT_EQ(pointLocal(i).z, start[static_cast<std::size_t>(i)].z - lowered) << "drop point " << i;
  }
  EXPECT_EQ(pc->noOfMoney, 2);
}

TEST_F(MoneyPileTest, AHugeTicketPriceDropsAtMostTheCapOfObjectsThatCarryEveryCoin) {
  pc->coins = 1000000;  // 4000 objects' worth from one visitor
  static_assert(1000000 / 250 > zoo::kMaxDropsAtOnce);
  zoo::money::Addcoin(*pc);
  EXPECT_EQ(pile->money.size(), static_cast<std::size_t>(zoo::kMaxDropsAtOnce));
  EXPECT_EQ(pc->moneycount, zoo::kMaxDropsAtOnce);
  // The cap limits the objects, not the money: the coins of the objects left out are added to the
  // pile's value.
  EXPECT_EQ(pile->moneyValue, 1000000);
  EXPECT_EQ(pc->totalCoins, 0);
  // The largest price there is: the product is clamped, not wrapped.
  pc->coins = INT_MAX;
  // The pile already holds 1,000,000. Adding the 2,147,483,500 that divide by 250 would pass
  // INT_MAX, and the 147 left over stay in totalCoins.
  zoo::money::Addcoin(*pc);
  EXPECT_EQ(pile->moneyValue, INT_MAX) << "the pile's value is clamped";
  EXPECT_EQ(pc->totalCoins, INT_MAX % 250);
}

// 2147483 hours give 2,147,483,000, which still fits an int; one hour more does not and is held at
// INT_MAX. Negative hours give negative earnings and are not raised to 0.
TEST(AwayEarnings, HoursTimes1000ComputedWideAndClamped) {
  struct Case {
    int hours;
    int coins;
  };
  for (Case c : {Case{3, 3000}, Case{0, 0}, Case{-2, -2000}, Case{2147483, 2147483000}, Case{2147484, INT_MAX},
                 Case{INT_MAX, INT_MAX}, Case{INT_MIN, INT_MIN}}) {
    EXPECT_EQ(zoo::awayEarnings(c.hours), c.coins) << c.hours << " hours";
  }
}

TEST_F(MoneyPileTest, ThreeHoursAwayDropTwelveObjectsOneSecondAfterStart) {
  EXPECT_EQ(logCount("Cash 0"), 1u) << "the start routine logs the away earnings it computed";
  // The delayed drop reads totalCoins when it fires, so a value set after the start routine but
  // within the first second is the one paid out.
  pc->totalCoins = zoo::awayEarnings(3);
  steps(47);  // 0.96 s after the start frame
  EXPECT_TRUE(pile->money.empty());
  steps(4);
  ASSERT_EQ(pile->money.size(), 12u);
  EXPECT_EQ(pile->moneyValue, 12 * 250);

  EXPECT_EQ(pc->moneycount, 12);
  EXPECT_EQ(pc->totalCoins, 0);
  EXPECT_EQ(logCount("Money 3000"), 1u);
  EXPECT_EQ(logCount("CoinMesure 12"), 1u);
  // Twelve drops go round the four points three times, so each index is logged three times.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(logCount("noOfMoney " + std::to_string(i)), 3u);
}

TEST_F(MoneyPileTest, AWeekAwayStillDropsOneObjectFor250Coins) {
  pc->totalCoins = zoo::awayEarnings(7 * 24);
  steps(52);
  // 168 hours earn 168,000 coins, or 672 objects, which is still within the cap.
  ASSERT_EQ(pile->money.size(), 672u);
  EXPECT_EQ(pile->moneyValue, 672 * 250);
  EXPECT_EQ(pc->moneycount, 672);
  EXPECT_EQ(pc->totalCoins, 0);
}

TEST_F(MoneyPileTest, ElevenDaysAwayPayEveryHourWithTheObjectsCapped) {
  pc->totalCoins = zoo::awayEarnings(264);  // 264 000 coins, 1056 objects' worth
  steps(52);
  ASSERT_EQ(pile->money.size(), static_cast<std::size_t>(zoo::kMaxDropsAtOnce));
  EXPECT_EQ(pile->moneyValue, 264000);
  EXPECT_EQ(pc->totalCoins, 0);
}

TEST_F(MoneyPileTest, AnAbsurdClockDropsNoMoreThanTheCapAndKeepsEveryCoin) {
  pc->totalCoins = zoo::awayEarnings(INT_MAX);
  steps(52);
  // The log shows the count before the cap: INT_MAX / 250 = 8589934.
  EXPECT_EQ(logCount("CoinMesure 8589934"), 1u);
  ASSERT_EQ(pile->money.size(), static_cast<std::size_t>(zoo::kMaxDropsAtOnce));
  EXPECT_EQ(pile->moneyValue, INT_MAX - INT_MAX % 250);
  EXPECT_EQ(pc->totalCoins, INT_MAX % 250);
  standOnPile();
  // One object is taken per step. The bound ends the loop if collecting stalls, with five steps to
  // spare.
  for (int i = 0; i < zoo::kMaxDropsAtOnce + 5 && !pile->money.empty(); ++i) steps(1);
  EXPECT_TRUE(pile->money.empty());
  EXPECT_EQ(pile->moneyValue, 0);
  // A pick-up pays the value divided by the count, rounded down, and the last object pays all that
  // remains, so rounding loses nothing.
  EXPECT_EQ(UserProfile::CoinBalance(), INT_MAX - INT_MAX % 250) << "every coin reached the wallet";
  // The carried stack holds at most 125 objects; pick-ups beyond that pay without adding to it.
  EXPECT_EQ(pc->CollectedMoney.size(), 125u);
}

TEST_F(MoneyPileTest, APileOfThreeObjectsWorth750GivesOneObjectPerStayReport) {
  dropObjects(3);
  ASSERT_EQ(pile->moneyValue, 750);
  // This must be a copy, since collecting removes the references from the pile's own list.
  const std::vector<engine::ObjectRef> lying = pile->money;
  standOnPile();
  EXPECT_EQ(UserProfile::CoinBalance(), 0) << "entering is not a stay report";
  for (int k = 1; k <= 3; ++k) {
    steps(1);
    EXPECT_EQ(UserProfile::CoinBalance(), 250 * k);
    EXPECT_EQ(pc->moneycount, 3 - k);
    EXPECT_EQ(pile->moneyValue, 750 - 250 * k);
  }
  steps(3);
  EXPECT_EQ(UserProfile::CoinBalance(), 750) << "an empty pile ignores the keeper";
  // The newest object first, onto the carried stack.
  ASSERT_EQ(pc->CollectedMoney.size(), 3u);
  EXPECT_EQ(pc->CollectedMoney[0], lying[2]);
  EXPECT_EQ(pc->CollectedMoney[2], lying[0]);
  // A pick-up puts all four drop points back to z -0.2 and the turn back to point 0, even while
  // objects still lie on the pile.
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(pointLocal(i).z, -0.2f) << "drop point " << i;
  EXPECT_EQ(pc->noOfMoney, 0);
  EXPECT_TRUE(obj("MoneyArea/Sound").getComponent<engine::AudioSource>()->isPlaying());
  EXPECT_TRUE(obj("HUD/CoinObj").getComponent<engine::Animator>()->enabled());
  steps(55);
  EXPECT_FALSE(obj("HUD/CoinObj").getComponent<engine::Animator>()->enabled()) << "the pulse stops after 1 s";
}

TEST_F(MoneyPileTest, MoneyDroppedAfterAPickUpStartsAgainAtDropPoint0) {
  dropObjects(3);
  standOnPile();
  steps(1);
  // The keeper leaves the trigger before the next drop; staying would collect more objects and
  // spoil the count of 2 + 1.
  pc->transform().setPosition(Vec3(0.0f, 1.0f, 0.0f));
  steps(1);
  dropObjects(1);
  ASSERT_EQ(pile->money.size(), 3u);
  const Vec3 p0 = pointLocal(0);
  EXPECT_EQ(pile->money.back()->transform().localPosition(), Vec3(p0.x, p0.y, -0.2f));
  // The object was placed at -0.2 and the point then moved on by 0.5.
  EXPECT_FLOAT_EQ(p0.z, -0.7f);
}

TEST_F(MoneyPileTest, WithAFullCarriedStackAPickUpStillPaysAndTheObjectIsRemoved) {
  UserProfile::SetDirectCoins(125 * 250);
  // The stack is rebuilt from the balance at one object per 250 coins, which fills it to 125.
  zoo::money::StackRebuild(*pc);
  ASSERT_EQ(pc->CollectedMoney.size(), 125u);
  dropObjects(1);
  // This reference becomes empty when the object is destroyed, which is how the removal is seen
  // below.
  engine::ObjectRef picked = pile->money[0];
  standOnPile();
  steps(1);
  EXPECT_EQ(UserProfile::CoinBalance(), 126 * 250);
  EXPECT_EQ(pc->CollectedMoney.size(), 125u);
  EXPECT_FALSE(picked) << "destroyed at the end of the frame";
}

TEST_F(MoneyPileTest, EveryKindOfPileIsCollectedWithItsOwnCountersAndLeast) {
  struct Case {
    const char* area;
    int value;
    int objects;
    // -1 means the pile is below its least value and nothing is picked up, unlike 0, where an
    // object is taken but pays nothing.
    int paidByFirstReport;
  };
  // A ticket pile goes on from a value of 0, a shop pile from 1; both pay value div count.
  for (Case c : {Case{"MoneyArea", 0, 1, 0}, Case{"CoffeeArea", 0, 1, -1}, Case{"CoffeeArea", 601, 2, 300},
                 Case{"MoneyArea", 601, 2, 300}}) {
    SCOPED_TRACE(std::string(c.area) + " worth " + std::to_string(c.value));
    reload();
    begin();
    auto& p = *obj(std::string(c.area) + "/Pile").getComponent<zoo::CollectMoney>();
    const bool coffee = p.collactable == zoo::typeOfCollactable::coffee;
    // The pile is filled by hand, without the drop code, so its value and the shared count must be
    // set to match.
    for (int i = 0; i < c.objects; ++i) p.kindMoney().push_back(world->instantiate(*world->findTemplate("Money")));
    p.kindValue() = c.value;
    (coffee ? pc->Coffeemoneycount : pc->moneycount) = c.objects;
    (coffee ? pc->noOfCoffeeMoney : pc->noOfMoney) = 3;
    const Vec3 at = p.transform().position();
    pc->transform().setPosition(Vec3(at.x, 1.0f, at.z));
    // The first step reports the entry, the second is the first stay report.
    steps(2);
    const bool picked = c.paidByFirstReport >= 0;
    EXPECT_EQ(UserProfile::CoinBalance(), picked ? c.paidByFirstReport : 0);
    EXPECT_EQ(static_cast<int>(p.kindMoney().size()), picked ? c.objects - 1 : c.objects);
    EXPECT_EQ(coffee ? pc->Coffeemoneycount : pc->moneycount, picked ? c.objects - 1 : c.objects);
    // The turn was set to 3 beforehand so that its reset to 0 by a pick-up can be told from no
    // pick-up.
    EXPECT_EQ(coffee ? pc->noOfCoffeeMoney : pc->noOfMoney, picked ? 0 : 3);
    EXPECT_EQ(obj(std::string(c.area) + "/Sound").getComponent<engine::AudioSource>()->isPlaying(), picked);
    steps(1);
    if (c.objects == 2) {
      // With 601 on two objects the first pays 601 / 2 = 300 and the last 301.
      EXPECT_EQ(UserProfile::CoinBalance(), c.value) << "the last object takes what is left";
    }
  }
}

TEST_F(MoneyPileTest, TicketPaymentsDropOnTicketPilesOnly) {
  dropObjects(4);
  EXPECT_EQ(pile->money.size(), 4u);
  const auto& coffee = *obj("CoffeeArea/Pile").getComponent<zoo::CollectMoney>();
  EXPECT_TRUE(coffee.money.empty());
  EXPECT_TRUE(coffee.Coffeemoney.empty());
  EXPECT_EQ(coffee.CoffeemoneyValue, 0);
  EXPECT_EQ(pc->Coffeemoneycount, 0);
  // Dropped objects become children of their area's Collection, so an unchanged four shows that
  // none landed here.
  EXPECT_EQ(obj("CoffeeArea/Collection").childCount(), 4u);
}

// The pile's own object list decides. Going by the count and value alone would pay 500 / 2 = 250
// at the first stay report.
TEST_F(MoneyPileTest, APileWithNothingOnItPaysNothingEvenWhenTheSharedCountSaysOtherwise) {
  pc->moneycount = 2;  // the counters of a kind are shared by all its piles
  pile->moneyValue = 500;
  standOnPile();
  steps(3);
  EXPECT_EQ(UserProfile::CoinBalance(), 0);
  EXPECT_EQ(pc->moneycount, 2);
}

}  // namespace
