// The carried money stack: its five columns, the cash-out flag, stack payout and rebuild, the rebuild at
// start, and the three money flights.
#include <climits>
#include <string>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/services/prefs.hpp"
#include "visitors_support.hpp"
#include "zoo/visitors/money_flights.hpp"

namespace {

using engine::Vec3;
using zoo::UserProfile;
using zootest::VisitorsFixture;

class MoneyStackTest : public VisitorsFixture {
 protected:
  void SetUp() override {
    VisitorsFixture::SetUp();
    begin();
  }
  // The object comes without a parent, which the test of the 125 limit relies on.
  engine::Object* newMoney() { return world->instantiate(*world->findTemplate("Money")); }
  // Adds through SetAndAddMoney one at a time, so position, parent and column follow the same
  // rules as for any other object put on the stack.
  void carry(int n) {
    for (int i = 0; i < n; ++i) zoo::money::SetAndAddMoney(*pc, newMoney());
  }
  // Columns are numbered from 1, Keeper/Stack1 to Keeper/Stack5.
  engine::Object* column(int c) { return &obj("Keeper/Stack" + std::to_string(c)); }
};

TEST_F(MoneyStackTest, TheStackIsFiveColumnsOf25AndANewColumnsFirstObjectDropsToItsFoot) {
  carry(25);
  zoo::money::SetAndAddMoney(*pc, newMoney());  // the 26th: second column, at the height after the 25th
  // Index 25 is the 26th object. It already belongs to the second column but still hangs at 25 x
  // 0.25 = 6.25, and only the next addition moves it down.
  engine::Object* first = pc->CollectedMoney[25].get();
  EXPECT_EQ(first->parent(), column(2));
  EXPECT_FLOAT_EQ(first->transform().localPosition().y, 25 * 0.25f);
  zoo::money::SetAndAddMoney(*pc, newMoney());  // the 27th: the 26th drops to the foot
  EXPECT_EQ(first->transform().localPosition(), Vec3(0.0f));
  EXPECT_EQ(pc->CollectedMoney[26]->transform().localPosition(), Vec3(0.0f, 0.25f, 0.0f));

  carry(125 - 27);
  ASSERT_EQ(pc->CollectedMoney.size(), 125u);
  // With the stack full, each column's first object has been followed by another and so has
  // reached the foot. Example: k = 49 is in column 49 / 25 + 1 = 2 at height 24 x 0.25 = 6.
  for (int k = 0; k < 125; ++k) {
    const engine::Object& m = *pc->CollectedMoney[static_cast<std::size_t>(k)];
    EXPECT_EQ(m.parent(), column(k / 25 + 1)) << k;
    EXPECT_EQ(m.transform().localPosition(), Vec3(0.0f, 0.25f * static_cast<float>(k % 25), 0.0f)) << k;
    EXPECT_LT(engine::math::angle(m.transform().localRotation(), engine::math::euler(0.0f, 90.0f, 0.0f)), 0.01f);
    EXPECT_EQ(m.transform().localScale(), Vec3(0.5f));
  }
  // Never more than 125: a further object keeps its parent and is not appended.
  engine::Object* extra = newMoney();
  zoo::money::SetAndAddMoney(*pc, extra);
  EXPECT_EQ(pc->CollectedMoney.size(), 125u);
  EXPECT_EQ(extra->parent(), nullptr);
}

TEST_F(MoneyStackTest, TheCashOutFlagComparesTheCarriedStackWithTheBalance) {
  struct Case {
    int carried;
    int balance;
    int cashBalance;
    bool isCashOut;
  };
  // CashBalance is the balance in whole 250s. Ten carried objects are enough even against 4000,
  // nine are not enough against 10, and below ten the stack has to hold at least CashBalance
  // objects. An empty stack therefore passes at 249 (0) and at -750 (-3), but not at 250 (1).
  for (Case c : {Case{10, 1000000, 4000, true}, Case{9, 2500, 10, false}, Case{3, 500, 2, true}, Case{0, 0, 0, true},
                 Case{0, 249, 0, true}, Case{0, 250, 1, false}, Case{0, -750, -3, true}}) {
    SCOPED_TRACE(std::to_string(c.carried) + " carried, balance " + std::to_string(c.balance));
    // Empties only the list, so each case counts just the objects it carries itself.
    pc->CollectedMoney.clear();
    carry(c.carried);
    UserProfile::SetDirectCoins(c.balance);
    // Both values are worked out during a frame, so they are stale until a step has run after the
    // balance changed.
    steps(1);
    EXPECT_EQ(pc->CashBalance, c.cashBalance);
    EXPECT_EQ(pc->isCashOut, c.isCashOut);
  }
}

TEST_F(MoneyStackTest, TotalCashIsWrittenWhileTheTicketPilesAreaIsOpen) {
  pc->totalCoins = 1234;
  steps(1);
  EXPECT_EQ(services->prefs.getInt("TotalCash", -1), 1234);
  // With the area closed the stored value must stay at 1234 although totalCoins is now 99. The
  // default of -1 would show a key that was not written at all.
  open("MoneyArea", false);
  pc->totalCoins = 99;
  steps(1);
  EXPECT_EQ(services->prefs.getInt("TotalCash", -1), 1234);
}

TEST_F(MoneyStackTest, APurchasePaysOutFromTheStackOnlyWhileCashOutHolds) {
  struct Case {
    int carried;
    int balance;
    int price;
    std::size_t flown;
  };
  // 3 carried with a balance of 5000 (CashBalance 20): no cash-out. 12 carried pay 1000 with four.
  for (Case c : {Case{3, 5000, 1000, 0}, Case{12, 5000, 1000, 4}, Case{12, 5000, 249, 0}, Case{12, 5000, 100000, 12},
                 Case{30, 1000000, 2600, 10}, Case{12, 5000, -1000, 0}}) {
    SCOPED_TRACE(std::to_string(c.carried) + " carried, price " + std::to_string(c.price));
    reload();
    begin();
    carry(c.carried);
    UserProfile::SetDirectCoins(c.balance);
    steps(1);  // the cash-out flag of the frame before the purchase
    // Payout shortens the carried list, so the references are copied first to follow the flying
    // objects afterwards.
    const std::vector<engine::ObjectRef> before = pc->CollectedMoney;
    engine::Object& target = obj("Entrance");
    // No step runs between the deduction and the payout, so the payout still sees the flag worked
    // out from the balance before the purchase.
    UserProfile::DeductCoins(c.price);
    zoo::money::StackPayout(*pc, c.price, &target);
    ASSERT_EQ(pc->CollectedMoney.size(), before.size() - c.flown);
    for (std::size_t k = 0; k < before.size(); ++k) {
      const auto* flight = before[k]->getComponent<zoo::MoneySpend>();
      // With 12 carried and 4 flown, indexes 8 to 11 fly and 0 to 7 keep their flight disabled.
      const bool flies = k >= before.size() - c.flown;  // from the top of the stack
      EXPECT_EQ(flight->enabled(), flies) << k;
      if (flies) {
        EXPECT_EQ(flight->obj.get(), &target) << k;
      }
    }
    // 52 steps of 0.02 s are 1.04 s, just past the second after which a flown object is destroyed.
    steps(52);
    for (std::size_t k = before.size() - c.flown; k < before.size(); ++k) EXPECT_FALSE(before[k]) << "destroyed " << k;
  }
}

TEST_F(MoneyStackTest, StackRebuildRefillsAnEmptyStackFromTheBalanceUpTo125) {
  struct Case {
    int balance;
    int carriedBefore;
    std::size_t carriedAfter;
  };
  // 40000 would be 160 objects and is cut to 125. With two objects already carried, a balance of
  // 5000 adds nothing: the rebuild fills only an empty stack and does not top one up.
  for (Case c : {Case{249, 0, 0}, Case{250, 0, 1}, Case{1000, 0, 4}, Case{40000, 0, 125}, Case{INT_MAX, 0, 125},
                 Case{5000, 2, 2}, Case{0, 0, 0}}) {
    SCOPED_TRACE("balance " + std::to_string(c.balance));
    // Clearing the list would leave the objects in the world, so they are destroyed first.
    for (const engine::ObjectRef& m : pc->CollectedMoney) world->destroy(m.get());
    pc->CollectedMoney.clear();
    carry(c.carriedBefore);
    UserProfile::SetDirectCoins(c.balance);
    zoo::money::StackRebuild(*pc);
    EXPECT_EQ(pc->CollectedMoney.size(), c.carriedAfter);
    if (c.carriedAfter > 0) {
      // The last index is one less than the count: (125 - 1) / 25 + 1 gives column 5, where 125 /
      // 25 + 1 would name a sixth.
      EXPECT_EQ(pc->CollectedMoney.back()->parent(), column(static_cast<int>(c.carriedAfter - 1) / 25 + 1));
    }
  }
}

TEST_F(MoneyStackTest, TheStartRoutineRebuildsTheStackFromTheBalance) {
  struct Case {
    int balance;
    std::size_t carried;
  };
  for (Case c : {Case{249, 0}, Case{250, 1}, Case{40000, 125}}) {
    reload();
    // The balance has to be set between reload and begin, because begin runs the start routine
    // that reads it.
    UserProfile::SetDirectCoins(c.balance);
    begin();
    EXPECT_EQ(pc->CollectedMoney.size(), c.carried) << "balance " << c.balance;
  }
}

// ---- the three flights ------------------------------------------------------------------------------

TEST_F(MoneyStackTest, EachMoneyFlightJumpsToItsTargetWithItsHeightAndDuration) {
  struct Case {
    const char* component;
    float height;
    float duration;
    bool destroyed;
  };
  for (Case c : {Case{"MoneySpend", 5.0f, 0.5f, true}, Case{"MoneyCollide", 8.0f, 0.25f, true},
                 Case{"MoneyCollect", 3.0f, 1.0f, false}}) {
    SCOPED_TRACE(c.component);
    pc->CollectedMoney.clear();
    // Two carried objects make it visible whether the flight removes one entry; the flying object
    // itself is not on the stack.
    carry(2);
    engine::Object* money = newMoney();
    money->transform().setPosition(Vec3(20.0f, 0.0f, 0.0f));
    engine::ObjectRef ref(money);
    engine::Object& target = obj("Entrance");
    auto* flight = static_cast<zoo::MoneyFlight*>(money->getComponent(c.component));
    ASSERT_NE(flight, nullptr);
    // The target is set before enabling, since enabling starts the flight and a flight without a
    // target only reports an error.
    flight->obj = &target;
    flight->setEnabled(true);

    float peak = 0.0f;
    // Steps are 0.02 s long, and adding 0.5 rounds to the nearest whole frame: 0.25 s is 12.5
    // frames and becomes 13. The loop below runs two frames more so that the landing is included.
    const int flightFrames = static_cast<int>(c.duration / 0.02f + 0.5f);
    for (int i = 0; i < flightFrames + 2; ++i) {
      steps(1);
      peak = std::max(peak, money->transform().position().y);
    }
    EXPECT_EQ(money->transform().position(), target.transform().position());
    EXPECT_EQ(money->parent(), &target);
    // The height is sampled once per frame and may miss the exact top, so 95 percent of it is
    // accepted; the upper bound allows only for rounding.
    EXPECT_GT(peak, 0.95f * c.height);
    EXPECT_LE(peak, c.height + 1e-4f);
    EXPECT_EQ(pc->CollectedMoney.size(), std::string(c.component) == "MoneyCollect" ? 1u : 2u)
        << "only the collect flight takes the top entry off the carried stack";
    // Together with the loop this makes 54 steps, or 1.08 s, for every flight whatever its
    // duration.
    steps(52 - flightFrames);
    EXPECT_EQ(!ref, c.destroyed) << "1 s after the flight started";
  }
}

TEST_F(MoneyStackTest, AFlightWithoutATargetSaysSoAndStillRemovesItsObject) {
  engine::Object* money = newMoney();
  engine::ObjectRef ref(money);
  money->getComponent<zoo::MoneySpend>()->setEnabled(true);
  steps(2);
  // Exactly one error after two steps: the missing target is reported once, not every frame.
  EXPECT_EQ(errors(), 1u);
  steps(52);
  EXPECT_FALSE(ref);
}

}  // namespace
