// Unlock pads in the zoo scene: the drain step of every price band, paying while standing still, the
// empty wallet, completion and the reveal a second later, the restore of half-paid and paid pads, and
// gate completion counted once whatever order the two sides of a report come in.
#include <cmath>
#include <string>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/money_flights.hpp"
#include "zoo_flow_support.hpp"

namespace {

using zoo::UnlockItems;
using zootest::ZooFlowFixture;

constexpr int kRevealSteps = 55;  // a little over the reveal's second, at 50 steps a second

class UnlockPadTest : public ZooFlowFixture {
 protected:
  // n stay reports on the pad (the step after standing on it only enters).
  void stayReports(const std::string& path, int n) {
    standOn(path);
    steps(n + 1);
  }
  std::size_t flyingToThePad(const std::string& path) {
    std::size_t n = 0;
    for (auto* f : world->findObjectsOfType<zoo::MoneyCollide>(true))
      if (f->enabled() && f->obj.get() == &obj(path)) ++n;
    return n;
  }
  std::size_t spentToThePad(const std::string& path) {
    std::size_t n = 0;
    for (auto* f : world->findObjectsOfType<zoo::MoneySpend>(true))
      if (f->enabled() && f->obj.get() == &obj(path)) ++n;
    return n;
  }
};

// The same during the tutorial (its sections run; the zoo is not yet revealed).
class UnlockPadDuringTutorialTest : public UnlockPadTest {
 protected:
  bool afterTutorial() const override { return false; }
};

// The step follows the price the run started with (MainValue): 5000 takes 50 a report, 50000 only 10.
TEST_F(UnlockPadTest, EachPriceBandTakesItsStepFromTheWalletAndThePrice) {
  struct Case {
    int price;
    int step;
  };
  const Case cases[] = {{1000, 10},  {4000, 10},  {4001, 50},    {5000, 50},
                        {49999, 50}, {50000, 10}, {50001, 100}, {100000, 100}};
  const std::string path = "Entrance/GatePads/Gate7Unlock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    UnlockItems& p = pad(path);
    p.ItemValue = p.MainValue = c.price;
    coins(1000000);
    stayReports(path, 2);
    EXPECT_EQ(balance(), 1000000 - 2 * c.step);
    EXPECT_EQ(p.ItemValue, c.price - 2 * c.step);
    EXPECT_EQ(p.moneytext->text, std::to_string(c.price - 2 * c.step));
    stepOff();
    steps(1);
  }
}

TEST_F(UnlockPadTest, AThousandCoinPadTakesExactlyAHundredReportsAndThenOpensWhatItGuards) {
  coins(5000);
  stayReports("CoffeeShopUnlock", 99);
  EXPECT_EQ(pad("CoffeeShopUnlock").ItemValue, 10);
  EXPECT_EQ(balance(), 4010);
  steps(1);
  UnlockItems& p = pad("CoffeeShopUnlock");
  EXPECT_EQ(p.ItemValue, 0);
  EXPECT_EQ(balance(), 4000);
  EXPECT_EQ(stored("gateCoffeeShopUnlock"), 1);
  EXPECT_EQ(p.Count, 1);
  EXPECT_FALSE(obj("CoffeeShopUnlock").getComponent<engine::Collider>()->enabled());
  EXPECT_EQ(services->log.count("balance 4"), 1u);
  // The collider is off: standing on takes nothing more, and a second later the shop opens.
  steps(kRevealSteps);
  EXPECT_EQ(balance(), 4000);
  EXPECT_TRUE(obj("coffeeShop").activeSelf());
  EXPECT_FALSE(obj("CoffeeShopUnlock").activeSelf());
  EXPECT_FALSE(obj("CoffeeShopBarrier").activeSelf());  // Collide; the pad has no OldObj
  EXPECT_FALSE(obj("CoffeeShopUnlock/DollerVfx").activeSelf());
  EXPECT_EQ(services->analytics->count("Unlock_Area_ coffeeShop"), 1u);
  EXPECT_EQ(pc->MaxPeople, 5);
}

TEST_F(UnlockPadTest, EveryStepThrowsAMoneyObjectFromTheKeepersHeadToThePad) {
  coins(1000);
  stayReports("CoffeeShopUnlock", 1);
  engine::Object& head = obj("Keeper/NewPoint");
  ASSERT_EQ(head.childCount(), 1u);
  engine::Object& money = *head.child(0);
  auto* flight = money.getComponent<zoo::MoneyCollide>();
  ASSERT_NE(flight, nullptr);
  EXPECT_TRUE(flight->enabled());
  EXPECT_EQ(flight->obj.get(), &obj("CoffeeShopUnlock"));
  EXPECT_LT(engine::math::angle(money.transform().localRotation(), engine::math::euler(0.0f, 90.0f, 0.0f)), 0.01f);
  EXPECT_TRUE(obj("CoffeeShopUnlock/DollerVfx").activeSelf());
  EXPECT_TRUE(animatorOn(hud().CoinObj));
  EXPECT_TRUE(obj("CoffeeShopUnlock").getComponent<engine::AudioSource>()->isPlaying());
  // Its flight starts at the next frame: it lands on the pad and is gone a second later.
  steps(3);
  EXPECT_EQ(money.parent(), &obj("CoffeeShopUnlock"));
  // Leaving the pad ends the money effect and the coin pulse.
  stepOff();
  steps(1);
  EXPECT_FALSE(obj("CoffeeShopUnlock/DollerVfx").activeSelf());
  EXPECT_FALSE(animatorOn(hud().CoinObj));
  steps(60);
  EXPECT_EQ(obj("CoffeeShopUnlock").childCount(), 3u);  // Price, Caption, DollerVfx
}

TEST_F(UnlockPadTest, WalkingAcrossAPadWithoutStoppingTakesNothing) {
  coins(1000);
  // Along +x through the first gate pad at full speed: the stick for world yaw 90 under the camera's
  // 20-degree turn.
  const float yaw = (90.0f + 20.0f) * engine::math::kDeg2Rad;
  standAt(engine::Vec3(-20.0f, 0.0f, 31.0f));
  pc->playerJoyStick->input = engine::Vec2(-std::sin(yaw), -std::cos(yaw));
  steps(60);
  pc->playerJoyStick->input = engine::Vec2(0.0f);
  EXPECT_GT(pc->transform().position().x, 0.0f);
  EXPECT_EQ(balance(), 1000);
  EXPECT_EQ(pad("Entrance/GatePads/GateUnlock").ItemValue, 100);
  EXPECT_EQ(obj("Keeper/NewPoint").childCount(), 0u);
  EXPECT_EQ(flyingToThePad("Entrance/GatePads/GateUnlock"), 0u);
  // The price is stored in every report all the same.
  EXPECT_EQ(stored("moneyValueGateUnlock"), 100);
}

// A step takes at most what the wallet holds, and the price falls by what was paid; the wallet ends at
// 0, never below, and the same report finds it empty.
TEST_F(UnlockPadTest, ABalanceBelowTheStepIsTakenAsItIsAndTheWalletEndsAtZero) {
  struct Case {
    int balance, price, step;
  };
  const std::string path = "Entrance/GatePads/Gate7Unlock";
  for (Case c : {Case{30, 100000, 100}, Case{40, 5000, 50}, Case{1, 1000, 10}}) {
    SCOPED_TRACE(std::to_string(c.balance) + " coins on a pad of " + std::to_string(c.price));
    UnlockItems& p = pad(path);
    p.ItemValue = p.MainValue = c.price;
    coins(c.balance);
    const std::size_t emptied = services->log.count("not balance 0");
    stayReports(path, 1);
    EXPECT_EQ(balance(), 0);
    EXPECT_EQ(p.ItemValue, c.price - c.balance);
    EXPECT_EQ(p.moneytext->text, std::to_string(c.price - c.balance));
    EXPECT_EQ(stored("moneyValueGate7Unlock"), c.price - c.balance);
    EXPECT_EQ(p.moneyValue, 0);  // the empty wallet ran in the same report
    EXPECT_EQ(services->log.count("not balance 0"), emptied + 1);
    steps(1);
    EXPECT_EQ(balance(), 0);
    EXPECT_EQ(p.ItemValue, c.price - c.balance);
    EXPECT_EQ(services->log.count("not balance 0"), emptied + 2);
    EXPECT_FALSE(animatorOn(hud().CoinObj));
    stepOff();
    steps(1);
  }
}

// A price lowered by a short payment is not overpaid at its end: the last step takes what is left.
TEST_F(UnlockPadTest, TheLastStepTakesOnlyWhatThePriceStillAsks) {
  UnlockItems& p = pad("CoffeeShopUnlock");
  p.ItemValue = p.MainValue = 1000;
  coins(25);
  stayReports("CoffeeShopUnlock", 3);  // 10, 10, then the last 5
  ASSERT_EQ(p.ItemValue, 975);
  stepOff();
  steps(1);
  coins(5000);
  stayReports("CoffeeShopUnlock", 98);
  EXPECT_EQ(p.ItemValue, 0);
  EXPECT_EQ(balance(), 5000 - 975);
  EXPECT_EQ(stored("moneyValueCoffeeShopUnlock"), 0);
}

TEST_F(UnlockPadTest, TheEmptyWalletSendsThePadsPendingMoneyObjectsOffTheCarriedStack) {
  wallet(500);  // two objects on the back, as a start with 500 coins shows
  ASSERT_EQ(pc->CollectedMoney.size(), 2u);
  stayReports("CoffeeShopUnlock", 50);
  EXPECT_EQ(balance(), 0);
  EXPECT_EQ(pad("CoffeeShopUnlock").ItemValue, 500);
  EXPECT_EQ(services->log.count("not balance 2"), 1u);
  EXPECT_EQ(spentToThePad("CoffeeShopUnlock"), 2u);
  EXPECT_TRUE(pc->CollectedMoney.empty());
  EXPECT_EQ(pad("CoffeeShopUnlock").moneyValue, 0);
}

TEST_F(UnlockPadTest, CompletionPaysOutTheCarriedMoneyAndRaisesTheCapacityOnce) {
  wallet(5000);
  ASSERT_EQ(pc->CollectedMoney.size(), 20u);
  UnlockItems& p = pad("MonsterUnlock");
  ASSERT_EQ(p.people, 10);
  p.ItemValue = p.MainValue = 1000;
  stayReports("MonsterUnlock", 100);
  EXPECT_EQ(pc->MaxPeople, 10);
  EXPECT_EQ(p.Count, 1);
  EXPECT_EQ(services->log.count("balance 4"), 1u);
  EXPECT_EQ(spentToThePad("MonsterUnlock"), 4u);
  EXPECT_EQ(pc->CollectedMoney.size(), 16u);
  // A monster pad is no gate.
  EXPECT_EQ(pc->GateCount, 0);
  steps(kRevealSteps);
  EXPECT_EQ(pc->MaxPeople, 10);
  EXPECT_TRUE(obj("MonsterPlace").activeSelf());
  EXPECT_FALSE(obj("MonsterLockedSign").activeSelf());  // OldObj
  EXPECT_FALSE(obj("MonsterBarrier").activeSelf());     // Collide
  EXPECT_EQ(services->analytics->count("Unlock_Area_ MonsterPlace"), 1u);
}

TEST_F(UnlockPadDuringTutorialTest, APadTakesNothingUntilItsTutorialFlagIsSetAndThenStopsItsPulseDuringTheTutorial) {
  coins(1000);
  UnlockItems& p = pad("LionPlace/landShopUnlock");
  ASSERT_FALSE(p.isTutorialDone);
  obj("LionPlace/landShopUnlock").setActive(true);  // shown, as the tutorial's land step shows it
  stayReports("LionPlace/landShopUnlock", 5);
  EXPECT_EQ(balance(), 1000);
  EXPECT_EQ(p.ItemValue, 200);
  EXPECT_TRUE(animatorOn(&obj("LionPlace/landShopUnlock")));
  p.isTutorialDone = true;
  steps(1);
  EXPECT_EQ(balance(), 990);
  EXPECT_FALSE(animatorOn(&obj("LionPlace/landShopUnlock")));
}

// The stored price is the one the wallet's last deduction left, so a restart keeps both halves of every
// step; the drain step then follows the price as restored.
TEST_F(UnlockPadTest, AHalfPaidPadRestoresThePriceItWasLeftAtAndDrainsByItFromThen) {
  coins(10000);
  stayReports("IceCreamShopUnlock", 21);
  EXPECT_EQ(pad("IceCreamShopUnlock").ItemValue, 3950);
  EXPECT_EQ(stored("moneyValueIceCreamShopUnlock"), 3950);  // stored after the last step
  EXPECT_EQ(balance(), 10000 - 1050);
  stepOff();
  steps(1);
  restart();
  coins(10000);
  UnlockItems& p = pad("IceCreamShopUnlock");
  EXPECT_EQ(p.ItemValue, 3950);
  EXPECT_EQ(p.MainValue, 3950);
  EXPECT_EQ(p.moneytext->text, "3950");
  stayReports("IceCreamShopUnlock", 1);
  EXPECT_EQ(p.ItemValue, 3940);

  // Restored at 3950: MainValue 3950, step 10.
  services->prefs.setInt("moneyValueIceCreamShopUnlock", 3950);
  restart();
  coins(10000);
  EXPECT_EQ(pad("IceCreamShopUnlock").MainValue, 3950);
  stayReports("IceCreamShopUnlock", 1);
  EXPECT_EQ(balance(), 9990);
}

TEST_F(UnlockPadTest, APaidPadIsHiddenAtTheNextStartAndShowsWhatItOpened) {
  services->prefs.setInt("gateMonsterUnlock", 1);
  services->prefs.setInt("gateGateUnlock", 1);
  restart();
  EXPECT_EQ(pad("MonsterUnlock").ObjectNumber, 1);
  EXPECT_FALSE(obj("MonsterUnlock").activeSelf());
  EXPECT_TRUE(obj("MonsterPlace").activeSelf());
  EXPECT_FALSE(obj("MonsterLockedSign").activeSelf());
  EXPECT_FALSE(obj("MonsterBarrier").activeSelf());
  // A gate pad has no OldObj: its shutter (Collide) is hidden and its gate shown.
  EXPECT_FALSE(obj("Entrance/GatePads/GateUnlock").activeSelf());
  EXPECT_TRUE(obj("Entrance/Gates/Gate").activeSelf());
  EXPECT_FALSE(obj("Entrance/Shutters/Shutter1").activeSelf());
  EXPECT_TRUE(obj("Entrance/GatePads/Gate2Unlock").activeSelf());
}

TEST_F(UnlockPadTest, APadRestoredAtZeroWithoutItsDoneKeyCompletesInItsFirstReport) {
  services->prefs.setInt("moneyValueCoffeeShopUnlock", 0);
  restart();
  coins(100);
  stayReports("CoffeeShopUnlock", 1);
  EXPECT_EQ(balance(), 100);
  EXPECT_EQ(stored("gateCoffeeShopUnlock"), 1);
  steps(kRevealSteps);
  EXPECT_TRUE(obj("coffeeShop").activeSelf());
}

// ---- gate completion ------------------------------------------------------------------------------

// The seventh gate counts and pulses the people icon but starts no spawn chain; those before do.
TEST_F(UnlockPadTest, TheSeventhGateCountsButStartsNoNewSpawnChain) {
  struct Case {
    int gatesBefore;
    bool spawns;
  };
  for (const Case c : {Case{5, true}, Case{6, false}}) {
    SCOPED_TRACE(c.gatesBefore);
    services->prefs.deleteAll();
    restart();
    pc->GateCount = c.gatesBefore;
    pc->MaxPeople = 100;
    coins(1000);
    UnlockItems& p = pad("Entrance/GatePads/Gate7Unlock");
    p.ItemValue = p.MainValue = 10;
    stayReports("Entrance/GatePads/Gate7Unlock", 1);
    EXPECT_EQ(pc->GateCount, c.gatesBefore + 1);
    EXPECT_EQ(stored("gatecount"), c.gatesBefore + 1);
    EXPECT_TRUE(animatorOn(hud().PeopleObj));
    EXPECT_EQ(obj("Entrance/npcSpawn").childCount(), c.spawns ? 1u : 0u);
    EXPECT_EQ(pc->isInvoking("SpwanPeople"), c.spawns);
    steps(kRevealSteps);
    EXPECT_TRUE(obj("Entrance/Gates/Gate7").activeSelf());
    EXPECT_TRUE(animatorOn(hud().PeopleObj));
    steps(50);  // the people icon pulses for two seconds
    EXPECT_FALSE(animatorOn(hud().PeopleObj));
  }
}

// The engine hands a report to the pad first; the other order must count the gate once too, and no
// later report of the same contact may count it again.
TEST_F(UnlockPadTest, AGateIsCountedOnceWhicheverSideOfTheReportComesFirst) {
  for (bool padFirst : {true, false}) {
    SCOPED_TRACE(padFirst ? "pad first" : "keeper first");
    services->prefs.deleteAll();
    restart();
    pc->MaxPeople = 100;
    coins(1000);
    UnlockItems& p = pad("Entrance/GatePads/GateUnlock");
    engine::Collider& padVolume = *obj("Entrance/GatePads/GateUnlock").getComponent<engine::Collider>();
    engine::Collider& keeper = *pc->characterController;
    p.ItemValue = 10;
    if (padFirst) {
      p.onTriggerStay(keeper);
      pc->onTriggerStay(padVolume);
    } else {
      pc->onTriggerStay(padVolume);
      p.onTriggerStay(keeper);
    }
    EXPECT_EQ(p.ItemValue, 0);
    EXPECT_EQ(pc->GateCount, 1);
    pc->onTriggerStay(padVolume);
    p.onTriggerStay(keeper);
    EXPECT_EQ(pc->GateCount, 1);
    EXPECT_EQ(obj("Entrance/npcSpawn").childCount(), 1u);
  }
}

TEST_F(UnlockPadTest, StandingOnTheFirstGatePadOpensItAndStartsOneSpawnChain) {
  coins(1000);
  stayReports("Entrance/GatePads/GateUnlock", 10);
  EXPECT_EQ(pc->GateCount, 1);
  EXPECT_EQ(pc->MaxPeople, 30);
  EXPECT_EQ(obj("Entrance/npcSpawn").childCount(), 1u);
  steps(kRevealSteps);
  EXPECT_EQ(pc->GateCount, 1);
  EXPECT_TRUE(obj("Entrance/Gates/Gate").activeSelf());
  EXPECT_FALSE(obj("Entrance/Shutters/Shutter1").activeSelf());
  EXPECT_EQ(services->analytics->count("Unlock_Area_ Gate"), 1u);
}

// A paid gate pad that cannot complete (its own flag unset) is seen in every report by the keeper.
TEST_F(UnlockPadTest, APaidGatePadThatCannotCompleteIsCountedOnce) {
  UnlockItems& p = pad("Entrance/GatePads/Gate2Unlock");
  p.ItemValue = 0;
  p.isTutorialDone = false;
  pc->MaxPeople = 100;
  stayReports("Entrance/GatePads/Gate2Unlock", 20);
  EXPECT_EQ(pc->GateCount, 1);
  EXPECT_TRUE(obj("Entrance/GatePads/Gate2Unlock").activeSelf());
}

}  // namespace
