// The crate shelf and the carried crates: pick-up up to the capacity with the full-stack marker, the
// re-grow delays and refill bars, the two upgrades with their prices, texts and gray overlays, the crate
// settings in the preference store, and the small shop components of the food area.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/math/math.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/prefs.hpp"
#include "food_support.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/husbandry/shop_items.hpp"

namespace {

using engine::Vec3;
using zoo::UserProfile;
namespace crates = zoo::crates;

// Drives the crate shelf, the carried stack and the two food upgrades, either by calling the crate
// functions directly or by moving the player and stepping frames. A picked-up crate leaves its
// shelf slot, joins pc->CollectedItems and raises pc->foodcrate, the number of slots waiting to
// re-grow; that number times pc->CrateGenerationTime is the delay of the slot just emptied.
// Upgrades spend the wallet in UserProfile and change the capacity or the time unit, while some
// HUD texts, the gray overlays and the stored settings catch up on a later frame, so many checks
// need a step first.
class FoodCratesTest : public zootest::FoodFixture {
 protected:
  // The base fixture has to be set up before begin() runs. The restore tests further down leave
  // begin() out because they must write preferences before the first frame.
  void SetUp() override {
    FoodFixture::SetUp();
    begin();
  }
  engine::Object& max() { return *pc->Max; }
  const std::string& text(const zoo::TextRef& t) { return t->text; }
};

// The capacity is tested before the crate is taken, and the marker is decided on the count
// afterwards. With capacity 5 and 4 carried, the crate goes in at height 4 x 0.45 = 1.8 and the
// marker appears at once, without waiting for a refused crate. With capacity 0 the first crate is
// refused and the marker stands at 0.45.
TEST_F(FoodCratesTest, APickUpTakesTheCrateOnlyBelowTheCapacityAndShowsTheMarkerWhenFull) {
  struct Case {
    int capacity;
    int carried;
    bool taken;
    bool marker;
  };
  // Capacity 5 with 5 carried is the sixth crate: it stays, the marker stands at 6 x 0.45.
  const Case cases[] = {
      {5, 0, true, false}, {5, 4, true, true}, {5, 5, false, true}, {1, 0, true, true}, {0, 0, false, true}};
  // Each case uses the next shelf crate, since a taken one leaves its slot empty and no time
  // passes here for it to re-grow.
  int crateNumber = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", " + std::to_string(c.carried) + " carried");
    // The stack of the previous case is destroyed as well as cleared from the list, so that the
    // carried count starts from zero.
    for (const zoo::Obj& carried : pc->CollectedItems) world->destroy(carried.get());
    pc->CollectedItems.clear();
    // The second case leaves the marker shown; without hiding it, a later case could pass on the
    // old state.
    max().setActive(false);
    pc->FoodCrateStack = c.capacity;
    carry(c.carried);
    // The waiting count is not reset between cases, so the check compares against its value just
    // before the pick-up.
    const int waiting = pc->foodcrate;
    engine::Object& crate = shelfCrate(crateNumber);
    const int slot = crateNumber - 1;
    ++crateNumber;

    // Calling the pick-up directly keeps the frame clock still, so nothing re-grows and the
    // waiting count can only rise by this crate.
    crates::CrateEnter(*pc, crate);

    EXPECT_EQ(crate.tag, c.taken ? "Untagged" : "FoodCreate");
    EXPECT_EQ(shelf().crate[static_cast<std::size_t>(slot)].get(), c.taken ? nullptr : &crate);
    EXPECT_EQ(pc->foodcrate, waiting + (c.taken ? 1 : 0));
    EXPECT_EQ(pc->CollectedItems.size(), static_cast<std::size_t>(c.carried + (c.taken ? 1 : 0)));
    if (c.taken) {
      EXPECT_EQ(crate.parent(), pc->SpawnPoint.get());
      EXPECT_FLOAT_EQ(crate.transform().localPosition().y, 0.45f * static_cast<float>(c.carried));
      EXPECT_TRUE(crate.getComponent<engine::AudioSource>()->isPlaying());
      const engine::Object& bar = *shelf().crateBar[static_cast<std::size_t>(slot)];
      EXPECT_TRUE(bar.find("Bar")->getComponent<engine::Image>()->enabled());
      EXPECT_TRUE(bar.find("Bar")->getComponent<zoo::CrateBar>()->enabled());
    }
    EXPECT_EQ(max().activeSelf(), c.marker);
    if (c.marker) {
      EXPECT_NEAR(max().transform().localPosition().y, 0.45f * static_cast<float>(c.capacity + 1), 1e-5f);
    }
  }
}

// The delay is fixed at the moment of each pick-up as 2 s times the crates then waiting: 1, 2 and
// 3 waiting give 2, 4 and 6 s.
TEST_F(FoodCratesTest, WalkingIntoShelfCratesStacksThemInAColumnAndTheirSlotsRegrowAfter2_4And6Seconds) {
  double taken[3];
  for (int i = 0; i < 3; ++i) {
    standAt(shelfCrate(i + 1));
    steps(1);
    taken[i] = now();
    ASSERT_EQ(pc->CollectedItems.size(), static_cast<std::size_t>(i + 1));
  }
  // The player leaves the shelf before the slots re-grow; standing on a slot would pick the new
  // crate up again and upset the counts below.
  toPlaza();
  for (int i = 0; i < 3; ++i) {
    const engine::Object& c = *pc->CollectedItems[static_cast<std::size_t>(i)];
    EXPECT_EQ(c.transform().localPosition(), Vec3(0.0f, 0.45f * static_cast<float>(i), 0.0f)) << i;
    EXPECT_LT(engine::math::angle(c.transform().localRotation(), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f)), 0.01f);
  }
  EXPECT_EQ(pc->foodcrate, 3);
  EXPECT_EQ(pc->anim->getInteger("player"), 2);  // standing with crates

  const Vec3 slot3 = shelf().createPos[2];
  for (int i = 0; i < 3; ++i) {
    // Each slot counts from its own pick-up time, not from the last one. The 0.05 s on either side
    // leaves room for the frame length while still pinning the moment.
    const double due = taken[i] + 2.0 * (i + 1);
    runUntil(due - 0.05);
    EXPECT_EQ(shelf().crate[static_cast<std::size_t>(i)].get(), nullptr) << "slot " << i << " too early";
    runUntil(due + 0.05);
    const engine::Object* fresh = shelf().crate[static_cast<std::size_t>(i)].get();
    ASSERT_NE(fresh, nullptr) << "slot " << i;
    EXPECT_EQ(fresh->tag, "FoodCreate");
    EXPECT_EQ(fresh->parent(), &obj("FoodShop/CrateShelf/Crates"));
    // A re-grown slot no longer waits, so the count falls 3, 2, 1, 0 as the slots come back in
    // order.
    EXPECT_EQ(pc->foodcrate, 2 - i);
  }
  EXPECT_EQ(shelf().crate[2]->transform().position(), slot3);
  // The bar of slot 3 was shown for its 6 s and is hidden and emptied again.
  const engine::Object& bar3 = *shelf().crateBar[2]->find("Bar");
  EXPECT_FALSE(bar3.getComponent<engine::Image>()->enabled());
  EXPECT_FLOAT_EQ(bar3.getComponent<engine::Image>()->fillAmount, 0.0f);
  EXPECT_FLOAT_EQ(bar3.getComponent<zoo::CrateBar>()->count, 0.0f);
  EXPECT_FLOAT_EQ(bar3.getComponent<zoo::CrateBar>()->multiple, 6.0f);
}

TEST_F(FoodCratesTest, ARefillBarFillsInItsFirstFillTimeAndKeepsIt) {
  engine::Object& barObject = *shelf().crateBar[0]->find("Bar");
  auto* bar = barObject.getComponent<zoo::CrateBar>();
  auto* image = barObject.getComponent<engine::Image>();
  crates::CrateEnter(*pc, shelfCrate(1));  // one crate waiting: 2 s
  // At about 0.02 s a frame, 51 steps are 1.02 s, which is 0.51 of the 2 s and lies within the
  // tolerance.
  steps(51);
  EXPECT_FLOAT_EQ(bar->multiple, 2.0f);
  EXPECT_NEAR(image->fillAmount, 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(image->fillAmount, bar->count);
  // This passes the 2 s mark (1.02 + 1.2 = 2.22 s), so slot 1 holds a fresh crate and no slot is
  // waiting any more.
  runUntil(now() + 1.2);
  EXPECT_FALSE(bar->enabled());
  // The next re-grow of the slot waits longer (two crates waiting), the bar keeps its 2 s.
  crates::CrateEnter(*pc, shelfCrate(2));
  // The crate is read from the slot again because the first one is now in the carried stack. It is
  // the second one waiting, so its slot takes 4 s, yet the bar still fills in 2 s.
  crates::CrateEnter(*pc, *shelf().crate[0]);
  steps(2);
  EXPECT_EQ(pc->foodcrate, 2);
  EXPECT_FLOAT_EQ(bar->multiple, 2.0f);
}

// Nineteen speed upgrades take the time unit to 0.09999969; the twentieth would take it below 0 and buy
// nothing, so it is not sold: the button does nothing and its gray overlay shows, whatever the wallet.
TEST_F(FoodCratesTest, TheSpeedUpgradeStopsAtTheLastOneThatLeavesATimeAboveZero) {
  // The wallet must cover nineteen doubling prices, 500 x (2^19 - 1) = 262143500, and still hold
  // the twentieth, 500 x 2^19 = 262144000. Only then does the refusal below show the time limit
  // and not a lack of coins.
  UserProfile::SetDirectCoins(2000000000);
  struct Step {
    int upgrades;
    const char* text;
  };
  int done = 0;
  // The purchases add up across the steps: 1, then 9 more, then 9 more. The expected texts carry
  // the rounding of repeated float subtraction, so 0.9999998 stands where exact arithmetic would
  // give 1.
  for (Step s : {Step{1, "1.9"}, Step{10, "0.9999998"}, Step{19, "0.09999969"}}) {
    for (; done < s.upgrades; ++done) crates::GenerationRate(*pc);
    EXPECT_EQ(text(hud().foodGeneration), s.text) << s.upgrades;
  }
  // The overlay is refreshed by the frame, not by the purchase, so one step is needed before it
  // can be read.
  steps(1);
  EXPECT_TRUE(hud().foodTime_Gray->activeSelf()) << "nothing left to buy, though the wallet holds its price";
  const int balance = UserProfile::CoinBalance();
  EXPECT_EQ(balance, 2000000000 - 500 * ((1 << 19) - 1));
  EXPECT_GE(balance, pc->FoodTimeCoin);
  crates::GenerationRate(*pc);
  EXPECT_GT(pc->CrateGenerationTime, 0.0f);
  EXPECT_EQ(text(hud().foodGeneration), "0.09999969");
  EXPECT_EQ(pc->FoodTimeCoin, 500 << 19);
  EXPECT_EQ(UserProfile::CoinBalance(), balance);

  // A slot re-grows after its time unit x the crates carried: a tenth of a second for the first.
  crates::CrateEnter(*pc, shelfCrate(4));
  ASSERT_EQ(shelf().crate[3].get(), nullptr);
  // One frame of about 0.02 s is short of the 0.1 s delay; the six that follow bring it to about
  // 0.14 s.
  steps(1);
  EXPECT_EQ(shelf().crate[3].get(), nullptr);
  steps(6);
  EXPECT_NE(shelf().crate[3].get(), nullptr);
}

// The member pointers let one table run both upgrades through the same checks. From 700 coins the
// first purchase costs 500 and leaves 200, and the doubled price of 1000 then makes the second
// attempt a refusal.
TEST_F(FoodCratesTest, EachUpgradeDoublesItsOwnPriceAndTheButtonsPriceTextFollowsAFrameLater) {
  struct Case {
    const char* name;
    void (*buy)(zoo::PlayerController&);
    int zoo::ZooState::*price;
    zoo::TextRef zoo::ScreenContainer::*coinText;
    zoo::TextRef zoo::ScreenContainer::*grayText;
    zoo::TextRef zoo::ScreenContainer::*valueText;
    const char* value;
    const char* key;
  };
  using SC = zoo::ScreenContainer;
  const Case cases[] = {
      {"capacity", crates::FoodCapacity, &zoo::ZooState::FoodCrateCoin, &SC::foodCrateCapacityCoin,
       &SC::foodCrateCapacityGray, &SC::foodCrateCapacity, "6", "foodCrateCoins"},
      {"speed", crates::GenerationRate, &zoo::ZooState::FoodTimeCoin, &SC::foodGenerationCoin, &SC::foodGenerationGray,
       &SC::foodGeneration, "1.9", "foodTimeCoins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserProfile::SetDirectCoins(700);
    ASSERT_EQ(pc->*c.price, 500);
    // The recorded vibration calls pile up over both cases, so the count before the purchase
    // serves as the base.
    const std::size_t pulses = services->vibration.calls().size();
    c.buy(*pc);
    EXPECT_EQ(UserProfile::CoinBalance(), 200);
    EXPECT_EQ(pc->*c.price, 1000);
    EXPECT_EQ(services->prefs.getInt(c.key), 1000);
    EXPECT_EQ(text(hud().*c.valueText), c.value);
    EXPECT_EQ(text(hud().*c.grayText), "1000");
    // The gray text is written by the purchase itself, while the button's text still shows the old
    // price until the next frame.
    EXPECT_EQ(text(hud().*c.coinText), "500");
    EXPECT_EQ(services->vibration.calls().size(), pulses + 1);
    EXPECT_TRUE(hud().CoinObj->getComponent<engine::Animator>()->enabled());
    EXPECT_TRUE(hud().MoneyConfiti->isPlaying());
    steps(1);
    EXPECT_EQ(text(hud().*c.coinText), "1000");
    // Too few coins now: nothing at all happens.
    c.buy(*pc);
    EXPECT_EQ(UserProfile::CoinBalance(), 200);
    EXPECT_EQ(pc->*c.price, 1000);
    EXPECT_EQ(services->vibration.calls().size(), pulses + 1);
    // The coin animation is switched off again about a second after the purchase; 51 more steps
    // take it past that point.
    steps(51);
    EXPECT_FALSE(hud().CoinObj->getComponent<engine::Animator>()->enabled());
  }
  EXPECT_EQ(pc->FoodCrateStack, 6);
  EXPECT_NEAR(pc->CrateGenerationTime, 1.9f, 1e-6f);
  // Tick section 8 keeps both in the store.
  EXPECT_EQ(services->prefs.getInt("foodCrateStack"), 6);
  EXPECT_FLOAT_EQ(services->prefs.getFloat("foodGeneration"), pc->CrateGenerationTime);
}

// Doubling 1500000000 would give 3000000000, which no int holds, so the price stays at 2147483647.
// The purchase leaves 647483647 coins, too few for the second upgrade, whose price therefore
// remains as it was set.
TEST_F(FoodCratesTest, ADoubledPriceStopsAtTheLargestInt) {
  UserProfile::SetDirectCoins(INT_MAX);
  pc->FoodCrateCoin = 1500000000;
  pc->FoodTimeCoin = INT_MAX;
  crates::FoodCapacity(*pc);
  crates::GenerationRate(*pc);  // the balance is now below INT_MAX: refused
  EXPECT_EQ(pc->FoodCrateCoin, INT_MAX);
  EXPECT_EQ(pc->FoodTimeCoin, INT_MAX);
  EXPECT_EQ(UserProfile::CoinBalance(), INT_MAX - 1500000000);
}

// The balances sit right on the edges: 999 is one short of 1000, while exactly 1000 is enough and
// hides the overlay. The closing 0 shows that hidden overlays come back when the wallet empties.
TEST_F(FoodCratesTest, AGrayOverlayShowsExactlyWhileTheBalanceIsBelowItsPrice) {
  pc->FoodCrateCoin = 1000;
  pc->FoodTimeCoin = 4000;
  struct Case {
    int balance;
    bool stackGray;
    bool timeGray;
  };
  for (Case c : {Case{999, true, true}, Case{1000, false, true}, Case{3999, false, true}, Case{4000, false, false},
                 Case{0, true, true}}) {
    UserProfile::SetDirectCoins(c.balance);
    steps(1);
    EXPECT_EQ(hud().foodStack_Gray->activeSelf(), c.stackGray) << c.balance;
    EXPECT_EQ(hud().foodTime_Gray->activeSelf(), c.timeGray) << c.balance;
  }
  // The prices were written straight into the fields without a purchase, so these texts must come
  // from the frame's own refresh.
  EXPECT_EQ(text(hud().foodCrateCapacityCoin), "1000");
  EXPECT_EQ(text(hud().foodCrateCapacityGray), "1000");
  EXPECT_EQ(text(hud().foodGenerationCoin), "4000");
  EXPECT_EQ(text(hud().foodGenerationGray), "4000");
}

TEST_F(FoodCratesTest, StandingStillOnTheFoodUpgradePadOpensItsPopupWithTheJoystickCentred) {
  // The handle starts off centre so that the check for zero below proves it was reset.
  pc->playerJoyStick->handle->anchoredPosition = engine::Vec2(40.0f, 10.0f);
  standAt(obj("FoodShop/FoodUpgradePad"));
  steps(2);
  EXPECT_TRUE(hud().FoodAnimal->activeSelf());
  EXPECT_EQ(pc->playerJoyStick->handle->anchoredPosition, engine::Vec2(0.0f));
  EXPECT_FLOAT_EQ(pc->PlayerSpeed, 0.0f);
}

// The stray crate carries the same tag as a shelf crate but belongs to no slot. The pick-up stops
// before it changes the tag, the stack or the waiting count, and standing on it for two frames
// logs a single error.
TEST_F(FoodCratesTest, ACrateInNoSlotOfAShelfIsAnErrorAndStaysWhereItIs) {
  engine::Object* stray =
      world->instantiate(*world->findTemplate("Crate"), Vec3(5.0f, 0.0f, 5.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  standAt(*stray);
  steps(2);
  EXPECT_EQ(stray->tag, "FoodCreate");
  EXPECT_TRUE(pc->CollectedItems.empty());
  EXPECT_EQ(pc->foodcrate, 0);
  EXPECT_EQ(errors(), 1u);
}

// No begin() here: the first step of the test is what runs the start routine, after the
// preferences have been written.
class FoodCratesRestoreTest : public zootest::FoodFixture {};

TEST_F(FoodCratesRestoreTest, TheStartRoutineRestoresCapacitySpeedAndPricesWithTheirDefaults) {
  struct Case {
    bool stored;
    int capacity;
    float unit;
    int capacityPrice;
    int speedPrice;
    const char* unitText;
  };
  for (Case c : {Case{false, 5, 2.0f, 500, 500, "2"}, Case{true, 8, 1.5f, 4000, 2000, "1.5"}}) {
    SCOPED_TRACE(c.stored ? "stored" : "fresh install");
    // The fixture has already built a world by now. Each case drops it and its services and builds
    // anew, so the first case reads an empty store and the second only what it writes itself.
    world.reset();
    services.reset();
    FoodFixture::SetUp();
    if (c.stored) {
      services->prefs.setInt("foodCrateStack", c.capacity);
      services->prefs.setFloat("foodGeneration", c.unit);
      services->prefs.setInt("foodCrateCoins", c.capacityPrice);
      services->prefs.setInt("foodTimeCoins", c.speedPrice);
    }
    steps(1);
    EXPECT_EQ(pc->FoodCrateStack, c.capacity);
    EXPECT_FLOAT_EQ(pc->CrateGenerationTime, c.unit);
    EXPECT_EQ(pc->FoodCrateCoin, c.capacityPrice);
    EXPECT_EQ(pc->FoodTimeCoin, c.speedPrice);
    auto& h = *zoo::ScreenContainer::Instance;
    EXPECT_EQ(h.foodCrateCapacity->text, std::to_string(c.capacity));
    EXPECT_EQ(h.foodGeneration->text, c.unitText);
    EXPECT_EQ(h.foodCrateCapacityCoin->text, std::to_string(c.capacityPrice));
    EXPECT_EQ(h.foodGenerationGray->text, std::to_string(c.speedPrice));
  }
}

// The shop pieces no flow calls: a shop makes its item at its spawn point, a bin piles items up.
TEST_F(FoodCratesTest, TheShopComponentMakesItsItemAtItsSpawnPointAndTheDustbinPilesItemsUp) {
  engine::Object* shopObject = world->createObject("TestShop");
  auto* shop = shopObject->addComponent<zoo::ShopComponent>();
  engine::Object* spawn = world->createObject("ShopSpawn", shopObject);
  spawn->transform().setPosition(Vec3(3.0f, 1.0f, -2.0f));
  // The quarter turn tells position and rotation apart: the item takes the spawn point's position
  // but not its rotation.
  spawn->transform().setEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
  shop->SpawnPoint = spawn;
  // Without a template no item is made, and taking before anything was made gives null as well.
  EXPECT_EQ(shop->GenerateItem(), nullptr);
  EXPECT_EQ(shop->TakeItem(), nullptr);
  shop->ItemPref = world->findTemplate("Crate");
  engine::Object* item = shop->GenerateItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->transform().position(), Vec3(3.0f, 1.0f, -2.0f));
  EXPECT_LT(engine::math::angle(item->transform().rotation(), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f)), 0.01f);
  EXPECT_EQ(shop->TakeItem(), item);

  auto* bin = world->createObject("TestBin")->addComponent<zoo::Dustbin>();
  bin->SpwanPoint = world->createObject("BinPoint", &bin->gameObject());
  // Both start outside the expected range of -0.5 to 0.5, so the first item replaces them.
  float lowest = 1.0f;
  float highest = -1.0f;
  // The heights vary from item to item, so many are needed to see the spread. If they fall evenly
  // over the range, the chance that none of 200 lands in the lowest tenth is 0.9^200, below one in
  // a billion.
  for (int i = 0; i < 200; ++i) {
    engine::Object* o = world->createObject("Rubbish" + std::to_string(i));
    bin->AddBinItem(o);
    ASSERT_EQ(o->parent(), bin->SpwanPoint.get());
    const Vec3 p = o->transform().localPosition();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    lowest = std::min(lowest, p.y);
    highest = std::max(highest, p.y);
    const Vec3 e = o->transform().localEulerAngles();
    // The turn about the vertical axis is a whole number of degrees from 0 to 359.
    EXPECT_NEAR(e.y, std::round(e.y), 0.01f);
    EXPECT_LT(e.y, 359.5f);
    EXPECT_NEAR(e.x, 0.0f, 0.01f);
  }
  EXPECT_GE(lowest, -0.5f);
  EXPECT_LE(highest, 0.5f);
  EXPECT_LT(lowest, -0.4f);
  EXPECT_GT(highest, 0.4f);
  EXPECT_EQ(bin->BinItems.size(), 200u);
}

}  // namespace
