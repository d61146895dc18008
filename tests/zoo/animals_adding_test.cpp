// Adding animals in the zoo scene: the add popup's overlays, the purchase with its price, ticket,
// interval, counts, keys, spawn, camera close-up and gift box, per line where the lines differ.
#include <string>

#include "engine/math/math.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/visitors/money_flights.hpp"
#include "animals_support.hpp"

namespace {

using zoo::SpeciesLine;
using namespace zootest;

// Shared base for the purchase and popup tests. Each test sets the land level, the counts and the
// wallet first, then buys, then moves time on with steps(), because the close-up and the gift box
// finish later than the call that starts them.
class AddingTest : public AnimalsFixture {
 protected:
  // Calls the line's add method by name, so neither the pad nor the popup takes part and no
  // overlay can hold a purchase back.
  void buy(const SpeciesLine& l) { pc->call(l.addAnimal); }
  engine::Rigidbody& boxBody(const SpeciesLine& l) { return *at(l.box).getComponent<engine::Rigidbody>(); }
  bool pinchOn() { return mainCamera().gameObject().getComponent<zoo::PinchInOut>()->enabled(); }
};

// The same during the tutorial (its sections run; the zoo is not yet revealed).
class AddingDuringTutorialTest : public AddingTest {
 protected:
  bool afterTutorial() const override { return false; }
};

// ---- the purchase -----------------------------------------------------------------------------------

TEST_F(AddingTest, TheFirstLionOfANewGameCostsAThousandAndBringsTicketThirty) {
  ASSERT_EQ(pc->coins, 0);
  wallet(5000);
  // Read before the purchase, since the checks below are relative to the starting interval.
  const float interval = pc->TimerPeople;
  buy(line(kLion));  // at land level 0: only the popup's overlay keeps a player from it
  EXPECT_EQ(balance(), 4000);
  // 0 + 20 for the line's first animal + 10 for the purchase = 30. The two steps also send their
  // own events, checked below as Ticket_20 and Ticket_30.
  EXPECT_EQ(pc->coins, 30);
  EXPECT_EQ(pc->animal, 1);
  EXPECT_EQ(pc->LionBread, 1);
  EXPECT_EQ(pc->Cat_Animal, 1);
  // Fields and stored values are checked apart, because the keys are not spelled like the fields.
  EXPECT_EQ(services->prefs.getInt("LionBread", 0), 1);
  EXPECT_EQ(services->prefs.getInt("Cat", 0), 1);
  EXPECT_EQ(services->prefs.getInt("Cat_animal", 0), 1);
  EXPECT_FALSE(services->prefs.hasKey("animalAddCoin"));  // the lion's price is fixed, never stored
  EXPECT_FLOAT_EQ(pc->TimerPeople, interval - 0.5f);
  EXPECT_FLOAT_EQ(services->prefs.getFloat("timePeople", 0.0f), interval - 0.5f);
  EXPECT_FLOAT_EQ(services->prefs.getFloat("peopleSpawnTime", 0.0f), pc->peopleSpawnTime);
  // The bonus's ticket event, then the purchase's; the line's animal event with the bought-ever count.
  EXPECT_EQ(services->analytics->count("Ticket_20"), 1u);
  EXPECT_EQ(services->analytics->count("Ticket_30"), 1u);
  EXPECT_EQ(services->analytics->count("Animal_ 1"), 1u);
  EXPECT_TRUE(animatorOn(hud().TicketObj));
  EXPECT_TRUE(animatorOn(hud().CoinObj));
  EXPECT_TRUE(hud().Confiti->isPlaying());
  EXPECT_FALSE(services->vibration.calls().empty());
  // Four of the twenty carried money objects fly to the add pad.
  std::size_t flying = 0;
  // Counts only flights that are switched on and aimed at the lion's pad, so objects that are
  // still carried do not count.
  for (auto* f : world->findObjectsOfType<zoo::MoneySpend>(true))
    if (f->enabled() && f->obj.get() == pc->lionAddShop.get()) ++flying;
  EXPECT_EQ(flying, 4u);
  // 20 - 4 = 16: a money object that flies off also leaves the carried list.
  EXPECT_EQ(pc->CollectedMoney.size(), 16u);
}

TEST_F(AddingTest, TheAnimalAppearsOnTheSpawnPointAndTheCameraHoldsOnItForTheLinesDelay) {
  struct Case {
    int line, level;
    int releaseSteps;  // "cameraSize" after the close-up delay, in 0.02 s steps
  };
  // At 0.02 s a step, 250 steps are 5 s and 200 are 4 s, so the lion's close-up is a second
  // shorter at level 2.
  for (const Case c : {Case{kLion, 1, 250}, Case{kLion, 2, 200}, Case{kUnicorn, 2, 250}}) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(std::string(l.name) + " at level " + std::to_string(c.level));
    openAt(l, c.level);
    // The lion is bought in two cases. A zero total keeps room in the enclosure whatever came
    // before.
    pc->*l.total = 0;
    wallet(100000);
    const std::size_t before = at(l.cave).childCount();
    buy(l);
    ASSERT_EQ(at(l.cave).childCount(), before + 1);
    // A new child goes to the end, so the old child count is the index of the new animal.
    engine::Object& animal = *at(l.cave).child(before);
    EXPECT_EQ(animal.name, at(l.tiers[0].templ).name + "(Clone)");
    EXPECT_EQ(animal.transform().localPosition(), at(l.spawn).transform().localPosition());
    EXPECT_TRUE(pc->isZoomIn);
    EXPECT_FLOAT_EQ(mainCamera().orthographicSize, zoo::camera::kCloseUpSize);
    EXPECT_FALSE(mainCamera().gameObject().getComponent<zoo::CameraFollow>()->enabled());
    EXPECT_FALSE(pinchOn());
    // The camera looks at the new animal.
    engine::Vec3 toAnimal =
        engine::math::normalized(animal.transform().position() - mainCamera().transform().position());
    // Both vectors have unit length, so a dot product above 0.999 means the camera points within
    // about 2.6 degrees of the animal.
    EXPECT_GT(engine::math::dot(toAnimal, mainCamera().transform().forward()), 0.999f);
    // Checks both sides of the release, five steps (0.1 s) before it and five after. For 250 steps
    // the close-up must still hold at 245 and be over at 255.
    steps(c.releaseSteps - 5);
    EXPECT_TRUE(pc->isZoomIn);
    steps(10);
    EXPECT_FALSE(pc->isZoomIn);
    steps(200);  // the size back at 30, pinch back
  }
}

TEST_F(AddingTest, AFullEnclosureOrAShortWalletRefusesTheAnimal) {
  struct Case {
    int line, level, total, balance;
    bool bought;
  };
  // The rows sit on the limits: six animals fit at level 1 and eight at level 2, and 999 is one
  // coin short of 1000. Order matters for the monster, whose price doubles with a purchase: only
  // one of its rows buys, so 1000 is still its price there.
  const Case cases[] = {
      {kLion, 1, 5, 1000, true},    {kLion, 1, 6, 100000, false},  // the seventh below level 2
      {kLion, 2, 7, 1000, true},    {kLion, 2, 8, 100000, false},  // the ninth at level 2
      {kLion, 1, 0, 999, false},    {kMonster, 1, 0, 999, false},
      {kMonster, 2, 7, 1000, true}, {kDinosaur, 2, 8, 100000, false},
  };
  for (const Case& c : cases) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(std::string(l.name) + " at level " + std::to_string(c.level) + " with " + std::to_string(c.total) +
                 " animals and " + std::to_string(c.balance) + " coins");
    openAt(l, c.level);
    emptyLine(l);
    pc->*l.total = c.total;
    tierCount(l, 1) = c.total;
    // The rows with a total of 0 also expect no bonus, so a zero total alone does not make a
    // purchase the line's first; the tier counts matter.
    tierCount(l, 3) = 1;  // not the line's first animal: no bonus
    pc->coins = 100;
    wallet(c.balance);
    // Switched on by hand so that finding it off after the call shows that the call itself did it,
    // even when the animal was refused.
    mainCamera().gameObject().getComponent<zoo::PinchInOut>()->setEnabled(true);
    const std::size_t before = at(l.cave).childCount();
    buy(l);
    EXPECT_EQ(pc->*l.total, c.total + (c.bought ? 1 : 0));
    EXPECT_EQ(balance(), c.balance - (c.bought ? 1000 : 0));
    // Only the purchase's ten is added, 100 to 110; the first-animal bonus of 20 stays out because
    // of the tier 3 animal above.
    EXPECT_EQ(pc->coins, c.bought ? 110 : 100);
    EXPECT_EQ(at(l.cave).childCount(), before + (c.bought ? 1 : 0));
    EXPECT_EQ(at(l.box).activeSelf(), c.bought);
    EXPECT_FALSE(pinchOn());  // step 1 was taken either way
    // 300 steps are 6 s, longer than the 5 s close-up, so one row's sequences do not run into the
    // next.
    steps(300);
  }
}

TEST_F(AddingTest, TheTicketRisesByTenUpTo499) {
  // The limit is tested on the value before the step and the result is not clamped: 499 still
  // gains ten and ends at 509, while 500 stays.
  for (const auto& [before, after] : {std::pair{499, 509}, std::pair{500, 500}, std::pair{0, 10}}) {
    SCOPED_TRACE(before);
    openAt(line(kMonster), 1);
    pc->Monsteranimal = 1;  // not its first animal: no interval step
    pc->MonsterBread = 1;
    pc->coins = before;
    wallet(5000);
    buy(line(kMonster));
    EXPECT_EQ(pc->coins, after);
    // An unchanged ticket sends no event. The three end values differ, so counts left from earlier
    // rows cannot mix.
    EXPECT_EQ(services->analytics->count("Ticket_" + std::to_string(after)), before == after ? 0u : 1u);
    steps(300);
  }
}

TEST_F(AddingTest, PricesDoubleUpToEachLinesCap) {
  struct Case {
    int line;
    std::vector<int> prices;  // the price of each purchase in turn
  };
  // The last price is repeated to show the cap: the monster doubles five times, 1000 to 32000, and
  // the next purchase costs 32000 again. The lion's price does not move.
  const Case cases[] = {
      {kMonster, {1000, 2000, 4000, 8000, 16000, 32000, 32000}},
      {kUnicorn, {2000, 4000, 8000, 16000, 32000, 64000, 64000}},
      {kDinosaur, {5000, 10000, 20000, 40000, 80000, 160000, 160000}},
      {kLion, {1000, 1000, 1000}},
  };
  for (const Case& c : cases) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(l.name);
    openAt(l, 1);
    for (int price : c.prices) {
      EXPECT_EQ(pc->*l.addCoin, price);
      // Seven purchases would pass the six that fit at level 1, so the total is cleared before
      // each one.
      pc->*l.total = 0;
      // The wallet holds exactly the expected price. A lower charge would leave coins over and a
      // higher one would refuse the purchase, so a balance of 0 proves the amount.
      wallet(price);
      buy(l);
      EXPECT_EQ(balance(), 0) << "the purchase at " << price;
      // A limit of 0 marks a line with a fixed price, which has no stored price to compare.
      if (l.addCoinDoublingLimit != 0) {
        EXPECT_EQ(services->prefs.getInt(l.addCoinKey, 0), pc->*l.addCoin);
      }
    }
    // Clearing the total leaves this count alone, so it ends at the number of purchases: seven for
    // the doubling lines, three for the lion.
    EXPECT_EQ(pc->*l.boughtEver, static_cast<int>(c.prices.size()));
    EXPECT_EQ(services->prefs.getInt(l.boughtKey, 0), static_cast<int>(c.prices.size()));
  }
}

TEST_F(AddingTest, ConfettiOnlyForTheLionAndTheMonster) {
  for (int i : {kLion, kMonster, kUnicorn, kDinosaur}) {
    const SpeciesLine& l = line(i);
    SCOPED_TRACE(l.name);
    openAt(l, 1);
    // Confetti still playing from the line before would otherwise be taken for this line's.
    hud().Confiti->stop();
    wallet(10000);
    buy(l);
    EXPECT_EQ(hud().Confiti->isPlaying(), l.addConfetti);
    // Ties the table's flag to the named lines; the check above alone would still pass if flag and
    // behaviour changed together.
    EXPECT_EQ(l.addConfetti, i == kLion || i == kMonster);
  }
}

TEST_F(AddingDuringTutorialTest, TheFirstAnimalOfALineShortensTheVisitorIntervalOnce) {
  struct Case {
    int line;
    float timer, spawn;
    int totalBefore;
    float expected;  // both values after the purchase
  };
  // An expected value of -1 means that both values stay as they were. The unicorn row has only the
  // timer at 1, and that is enough to block the step. The dinosaur's goes from 1.2 to 0.7, so the
  // limit applies to the value before the step, not to the result.
  const Case cases[] = {
      {kLion, 4.0f, 4.0f, 0, 3.5f},     {kLion, 4.0f, 4.0f, 1, 4.0f},      // once: the line's first only
      {kLion, 1.0f, 1.0f, 0, 0.5f},     {kMonster, 4.0f, 4.0f, 0, 3.5f},   // the lion's has no floor
      {kMonster, 4.0f, 4.0f, 2, 4.0f},  {kUnicorn, 1.0f, 4.0f, 0, -1.0f},  // not while one is at 1 or below
      {kDinosaur, 1.2f, 1.2f, 0, 0.7f},
  };
  for (const Case& c : cases) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(std::string(l.name) + " with " + std::to_string(c.totalBefore) + " animals");
    openAt(l, 1);
    emptyLine(l);
    pc->*l.total = c.totalBefore;
    // The animals are put in tier 2, so the rows also show that owning a higher tier alone rules
    // out the first-animal step.
    tierCount(l, 2) = c.totalBefore;
    pc->TimerPeople = c.timer;
    pc->peopleSpawnTime = c.spawn;
    wallet(10000);
    buy(l);
    if (c.expected < 0.0f) {
      EXPECT_FLOAT_EQ(pc->TimerPeople, c.timer);
      EXPECT_FLOAT_EQ(pc->peopleSpawnTime, c.spawn);
    } else {
      EXPECT_FLOAT_EQ(pc->TimerPeople, c.expected);
      EXPECT_FLOAT_EQ(pc->peopleSpawnTime, c.expected);
    }
    steps(300);
  }
  // A purchase that is refused still takes the first-animal step.
  const SpeciesLine& lion = line(kLion);
  emptyLine(lion);
  pc->TimerPeople = pc->peopleSpawnTime = 4.0f;
  pc->coins = 0;
  wallet(999);
  buy(lion);
  EXPECT_EQ(pc->LionBread, 0);
  EXPECT_FLOAT_EQ(pc->TimerPeople, 3.5f);
  // The bonus of 20 without the purchase's ten, as no lion was bought with 999 coins.
  EXPECT_EQ(pc->coins, 20);
}

TEST_F(AddingTest, TheGiftBoxFallsSettlesAndGoesBackUpOnTheLinesTimes) {
  struct Case {
    int line, level;
    int settleSteps, resetSteps;  // 0.02 s steps
  };
  // In seconds, settling and reset come at 1.0 and 1.5 for the lion at level 1, 1.5 and 1.7 at
  // level 2. The monster's reset, at 1.2, comes before its settling time of 1.5.
  for (const Case c : {Case{kLion, 1, 50, 75}, Case{kLion, 2, 75, 85}, Case{kMonster, 1, 75, 60}}) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(std::string(l.name) + " at level " + std::to_string(c.level));
    openAt(l, c.level);
    pc->*l.total = 0;
    wallet(10000);
    engine::Object& box = at(l.box);
    const engine::Vec3 start = box.transform().position();
    buy(l);
    EXPECT_TRUE(box.activeSelf());
    EXPECT_TRUE(boxBody(l).useGravity);
    EXPECT_FALSE(boxBody(l).isKinematic);
    // Stops three steps short of whichever event comes first, while the box is still falling:
    // min(50, 75) - 3 = 47 for the first case.
    const int first = std::min(c.settleSteps, c.resetSteps) - 3;
    steps(first);
    EXPECT_LT(box.transform().position().y, start.y);  // it falls
    int done = first;
    // `done` holds the steps run since the purchase, so each pass runs only the difference. The
    // first case goes 47, then 6 more to 53 for the settling, then 25 more to 78 for the reset.
    for (int s : {c.settleSteps, c.resetSteps}) {
      steps(s + 3 - done);
      done = s + 3;
      if (s == c.settleSteps) {
        EXPECT_TRUE(boxBody(l).isKinematic) << "settled at " << s;
        EXPECT_FALSE(boxBody(l).useGravity);
      }
      if (s == c.resetSteps) {
        EXPECT_FALSE(box.activeSelf()) << "put back at " << s;
        // The height is compared with a fixed 5, while x must be where the box stood before the
        // purchase.
        EXPECT_FLOAT_EQ(box.transform().position().y, 5.0f);
        EXPECT_FLOAT_EQ(box.transform().position().x, start.x);
      }
    }
    steps(300);
  }
  // The lion's reset takes its wait; the others' wait their own 1.2 s whatever they are given.
  for (int i : {kLion, kMonster}) {
    const SpeciesLine& l = line(i);
    at(l.box).setActive(true);
    // Started directly with a wait of 0.1 s, or 5 steps. After 10 steps the lion's box is gone and
    // the monster's is not; after 65 steps, 1.3 s, the monster's 1.2 s have passed too.
    pc->call(l.boxSequence, 0.1f);
    steps(10);
    EXPECT_EQ(at(l.box).activeSelf(), i != kLion) << l.name;
    steps(55);
    EXPECT_FALSE(at(l.box).activeSelf()) << l.name;
  }
}

TEST_F(AddingTest, TheMonsterAtLevelTwoTakesItsGrayButtonAway) {
  for (int i : {kMonster, kUnicorn}) {
    const SpeciesLine& l = line(i);
    openAt(l, 2);
    // Shown by hand so that only the purchase can hide it. The unicorn, bought under the same
    // conditions, keeps its button.
    hudAt(l.addGray).setActive(true);
    wallet(100000);
    buy(l);
    EXPECT_EQ(hudAt(l.addGray).activeSelf(), i != kMonster) << l.name;
  }
}

// ---- the popup --------------------------------------------------------------------------------------

TEST_F(AddingTest, ThePopupsOverlaysFollowTheWalletTheLandAndTheRoomLeft) {
  struct Case {
    int line, level, total, balance;
    bool gray, grayMax, roundGray;
  };
  const Case cases[] = {
      {kLion, 0, 0, 5000, true, false, true},    // no land yet
      {kLion, 1, 0, 999, true, false, true},     // short of the price
      {kLion, 1, 0, 1000, false, false, false},  // free
      {kLion, 1, 5, 1000, false, false, false},  // the sixth still fits
      {kLion, 1, 6, 1000, false, true, true},    // full at stage B
      {kLion, 2, 7, 1000, false, false, false},
      {kLion, 2, 8, 1000, true, true, true},  // full at stage C: the gray one stays from before
      {kMonster, 1, 0, 1999, false, false, false},
      {kMonster, 1, 6, 500, true, true, true},
  };
  for (const Case& c : cases) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(std::string(l.name) + " at level " + std::to_string(c.level) + " with " + std::to_string(c.total) +
                 " animals and " + std::to_string(c.balance) + " coins");
    // The gray overlay starts on just in the rows that expect it, so those rows check that it is
    // kept. The other two start off, so PreparePopup must turn them on itself.
    for (zoo::HudObj o : {l.addGray, l.addGrayMax, l.addRoundGray}) hudAt(o).setActive(c.gray && o == l.addGray);
    openAt(l, c.level);
    pc->*l.total = c.total;
    coins(c.balance);
    zoo::adding::PreparePopup(*pc, l);
    EXPECT_EQ(hudAt(l.addGray).activeSelf(), c.gray);
    EXPECT_EQ(hudAt(l.addGrayMax).activeSelf(), c.grayMax);
    EXPECT_EQ(hudAt(l.addRoundGray).activeSelf(), c.roundGray);
  }
}

TEST_F(AddingDuringTutorialTest, StandingOnTheAddPadOpensThePopupWithTheTutorialsHand) {
  ASSERT_FALSE(pc->isTutorialDone);
  openAt(line(kLion), 1);
  wallet(1000);
  obj("LionPlace/lionAddShop").setActive(true);
  standOn("LionPlace/lionAddShop");
  steps(2);
  EXPECT_TRUE(hud().Lion_Animal->activeSelf());
  EXPECT_TRUE(hud().AddAnimalHand->activeSelf());
  EXPECT_FALSE(hud().Lion_Animal_Gray->activeSelf());
  auto* sparkle = obj("LionPlace/lionAddShop/Sparkle").getComponent<engine::ParticleSystem>();
  // Started here so that its stop below can be put down to the AddAnimal call.
  sparkle->play();
  pc->call("AddAnimal");
  EXPECT_FALSE(hud().AddAnimalHand->activeSelf());
  EXPECT_FALSE(sparkle->isPlaying());
  // After the tutorial the hand stays away.
  pc->closeButtonAddAnimal();
  // The keeper leaves the pad first, so the popup checked below comes from a new arrival.
  stepOff();
  steps(2);
  pc->isTutorialDone = true;
  standOn("LionPlace/lionAddShop");
  steps(2);
  EXPECT_TRUE(hud().Lion_Animal->activeSelf());
  EXPECT_FALSE(hud().AddAnimalHand->activeSelf());
}

TEST_F(AddingTest, TheGrayButtonAsksForLandOnlyBeforeTheFirstLandLevel) {
  for (int level : {0, 1}) {
    // Hidden on each pass, or the text shown for level 0 would still be there at level 1.
    hud().UpgradLandText->setActive(false);
    pc->Unicornlane = level;
    pc->call("AddUnicornGray");
    EXPECT_EQ(hud().UpgradLandText->activeSelf(), level == 0) << level;
  }
}

TEST_F(AddingTest, ThePriceTextsShowEachLinesPriceEveryFrameAndTheStoredPriceAtStart) {
  steps(1);
  EXPECT_EQ(hud().Monster_Add_Coin->text, "1000");
  EXPECT_EQ(hud().Unicorn_Add_Coin_Gray->text, "2000");
  EXPECT_EQ(hud().Dinosour_Add_Coin->text, "5000");
  EXPECT_EQ(hud().Lion_Animal_Add_Coin->text, "1000");
  // Only the field changes, with no purchase, so the new text must come from the next frame's
  // refresh.
  pc->DinosourAddCoin = 20000;
  steps(1);
  EXPECT_EQ(hud().Dinosour_Add_Coin->text, "20000");
  EXPECT_EQ(hud().Dinosour_Add_Coin_Gray->text, "20000");
  services->prefs.setInt("MonsterAddCoin", 8000);
  restart();
  EXPECT_EQ(pc->MonsterAddCoin, 8000);
  EXPECT_EQ(hud().Monster_Add_Coin->text, "8000");
  // The 20000 above was set in the field and never stored, so the restart brings back the starting
  // price, while the monster's stored 8000 is kept.
  EXPECT_EQ(pc->DinosourAddCoin, 5000);
}

}  // namespace
