// Saved progress on the zoo scene: what the start routine rebuilds from the preference store after a
// restart (every line's land, counts, price texts and animals on the walk points of its stage; the
// ticket price and capacity; a half-paid pad; the tutorial's pans), the values written every tick, a
// damaged count, a step that meets a broken scene reference, and pads whose keys no other value uses.
//
// Elsewhere: the carried stack from 249 / 250 / 40 000 coins (money_stack_test), the crate and shop
// texts of steps 7 to 9 (food_crates_test, shops_upgrade_test), the away earnings (away_earnings.zoo,
// services_reminders_test) and the whole zoo compared before and after a restart
// (saved_whole_zoo_restart.zoo).
#include <cmath>
#include <functional>
#include <set>
#include <string_view>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/math/math.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/husbandry/adding.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo_flow_support.hpp"

namespace {

using namespace zootest;
using zoo::SpeciesLine;

class SavedProgressTest : public ZooFlowFixture {
 protected:
  const SpeciesLine& line(int i) const { return zoo::speciesLine(i); }

  // The app quits and starts again (the zoo controller starts in its first frame), and the player
  // presses Play and the game plays one frame.
  void restartAndPlay() {
    restart();
    steps(1);
  }
  // A restart in which `change` alters the scene just loaded, before anything starts.
  void restartChanged(const std::function<void()>& change) {
    world.reset();
    auto load = engine::loadSceneFile(sourceDir() / "assets" / "scenes" / "zoo.json", services->platform(), 1);
    ASSERT_TRUE(load.ok()) << engine::formatProblems(load.problems);
    world = std::move(load.world);
    pc = zoo::PlayerController::Instance.get();
    change();
    steps(1);
    pressPlay();
  }
  // The animals under a line's cave, in the order they were made.
  std::vector<engine::Object*> animals(const SpeciesLine& l) {
    std::vector<engine::Object*> found;
    for (const auto& child : (pc->*l.cave)->children())
      if (child->name.find("(Clone)") != std::string::npos) found.push_back(child.get());
    return found;
  }
  static bool onAPointOf(const engine::Object& animal, const zoo::Points& points) {
    for (const auto& p : points)
      if (engine::math::distance(animal.transform().position(), p->transform().position()) < 1e-3f) return true;
    return false;
  }
  // The enclosure's unlock pad paid in an earlier run, so the enclosure is open at the start.
  void openedBefore(const SpeciesLine& l) {
    if (l.hasEnclosureUnlock) services->prefs.setInt("gate" + (pc->*l.unlockPad)->name, 1);
  }
};

// ---- step 10 ----------------------------------------------------------------------------------------

// Each line comes back with its land stage, its counts, the price of its next base animal in both
// texts, and its animals made anew under the cave: tier 1, then tier 3, then tier 2, on the walk points
// of the stage the land shows (level 1 the level-1 points, level 2 the level-2 points); at level 0 they
// stay where their template puts them.
TEST_F(SavedProgressTest, EveryLineComesBackWithItsLandCountsPriceAndAnimalsOnTheWalkPointsOfItsStage) {
  struct Case {
    int line, level;
  };
  for (const Case c : {Case{0, 0}, Case{0, 1}, Case{0, 2}, Case{1, 1}, Case{2, 2}, Case{3, 1}}) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(std::string(l.name) + " at land level " + std::to_string(c.level));
    services->prefs.deleteAll();
    openedBefore(l);
    engine::Prefs& p = services->prefs;
    p.setInt(l.landKey, c.level);
    p.setInt(l.tiers[0].countKey, 2);
    p.setInt(l.tiers[1].countKey, 1);
    p.setInt(l.tiers[2].countKey, 1);
    p.setInt(l.totalKey, 4);
    p.setInt(l.addCoinKey, 4000);
    p.setInt(l.boughtKey, 6);
    p.setInt(l.mergesKey, 3);
    restartAndPlay();

    EXPECT_EQ(pc->*l.lane, c.level);
    EXPECT_EQ(pc->*l.activeLand, c.level);
    EXPECT_EQ((pc->*l.stageA)->activeSelf(), c.level == 0);
    EXPECT_EQ((pc->*l.stageB)->activeSelf(), c.level == 1);
    EXPECT_EQ((pc->*l.stageC)->activeSelf(), c.level == 2);
    EXPECT_EQ((pc->*l.background)->activeSelf(), c.level != 2);
    EXPECT_EQ(pc->*l.tiers[0].count, 2);
    EXPECT_EQ(pc->*l.tiers[1].count, 1);
    EXPECT_EQ(pc->*l.tiers[2].count, 1);
    EXPECT_EQ(pc->*l.total, 4);
    EXPECT_EQ(pc->*l.boughtEver, 6);
    EXPECT_EQ(pc->*l.mergesEver, 3);
    EXPECT_EQ(pc->*l.addCoin, 4000);
    EXPECT_EQ((hud().*l.addPrice)->text, "4000");
    EXPECT_EQ((hud().*l.addPriceGray)->text, "4000");

    const std::vector<engine::Object*> made = animals(l);
    ASSERT_EQ(made.size(), 4u);
    const std::string t1 = (pc->*l.tiers[0].templ)->name + "(Clone)";
    const std::string t2 = (pc->*l.tiers[1].templ)->name + "(Clone)";
    const std::string t3 = (pc->*l.tiers[2].templ)->name + "(Clone)";
    EXPECT_EQ(made[0]->name, t1);
    EXPECT_EQ(made[1]->name, t1);
    EXPECT_EQ(made[2]->name, t3);
    EXPECT_EQ(made[3]->name, t2);
    for (const engine::Object* a : made) {
      if (c.level == 1) {
        EXPECT_TRUE(onAPointOf(*a, pc->*l.walkPoints)) << a->name;
      } else if (c.level == 2) {
        EXPECT_TRUE(onAPointOf(*a, pc->*l.walkPointsLevel2)) << a->name;
      }
    }
    if (c.level == 0) {
      EXPECT_EQ(made[0]->transform().localPosition(), (pc->*l.tiers[0].templ)->transform().localPosition());
      EXPECT_EQ(made[2]->transform().localPosition(), (pc->*l.tiers[2].templ)->transform().localPosition());
    }
  }
}

// The unicorn line's base animal is a donkey whatever the land it is bought on: its count is stored as
// "Donkey" at level 2 too, and the restart makes it again on the points of that level.
TEST_F(SavedProgressTest, AUnicornBaseAnimalBoughtAtEitherLandLevelIsStoredAsADonkeyAndComesBack) {
  const SpeciesLine& unicorn = line(2);
  for (const int level : {1, 2}) {
    SCOPED_TRACE(level);
    services->prefs.deleteAll();
    openedBefore(unicorn);
    services->prefs.setInt(unicorn.landKey, level);
    restartAndPlay();
    wallet(10000);
    zoo::adding::AddAnimal(*pc, unicorn);
    EXPECT_EQ(stored("Donkey"), 1);
    EXPECT_EQ(stored("UnicornBread"), 1);
    EXPECT_EQ(stored("Donkey_unicorn"), 1);
    EXPECT_EQ(stored("UnicornAddCoin"), 4000);

    restartAndPlay();
    EXPECT_EQ(pc->Unicornanimal, 1);
    EXPECT_EQ(pc->UnicornBread, 1);
    EXPECT_EQ(pc->Donkey_Unicorn, 1);
    EXPECT_EQ(pc->UnicornAddCoin, 4000);
    const std::vector<engine::Object*> made = animals(unicorn);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->name, "Donkey(Clone)");
    EXPECT_TRUE(onAPointOf(*made[0], level == 1 ? pc->UnicornPath : pc->UnicornPath_New));
  }
}

// A stored count that no enclosure can hold is damaged: it keeps its value (nothing stored is lost) but
// makes no more animals than an enclosure holds, and says so; a negative one makes none.
TEST_F(SavedProgressTest, ADamagedCountMakesNoMoreAnimalsThanAnEnclosureHolds) {
  services->prefs.setInt("LionPlace", 1);
  services->prefs.setInt("Cat", 1000000);
  services->prefs.setInt("lioness", -3);
  restartAndPlay();
  EXPECT_EQ(pc->animal, 1000000);
  EXPECT_EQ(pc->Lioness, -3);
  EXPECT_EQ(animals(line(0)).size(), static_cast<std::size_t>(zoo::adding::kMostAnimals));
  EXPECT_EQ(services->log.count("PlayerController: the stored count \"Cat\" is 1000000, outside 0 .. 8; 8 re-created"), 1u);
  EXPECT_EQ(services->log.count("PlayerController: the stored count \"lioness\" is -3, outside 0 .. 8; 0 re-created"), 1u);
}

// A step that meets a missing scene reference logs it once and restores nothing more, and the steps
// after it still run: the other lines come back and the spawn chains start.
TEST_F(SavedProgressTest, AStepThatMeetsABrokenReferenceLogsOnceAndTheOtherStepsStillRun) {
  openedBefore(line(1));
  openedBefore(line(3));
  services->prefs.setInt("LionPlace", 1);
  services->prefs.setInt("Cat", 1);
  services->prefs.setInt("MonsterPlace", 1);
  services->prefs.setInt("MonsterAdd", 2);
  services->prefs.setInt("DinosourPlace", 1);
  services->prefs.setInt("DinosourAdd", 1);
  services->prefs.setInt("gatecount", 1);
  services->prefs.setInt("MaxPeople", 30);
  restartChanged([&] { pc->Popy = nullptr; });  // the monster's base-animal template, gone from the scene
  steps(60);
  EXPECT_EQ(errors(), 1u);
  EXPECT_EQ(services->log.count(engine::LogLevel::Error), 1u);
  bool named = false;
  for (const auto& l : services->log.lines())
    named = named || l.text.find("start routine step 10 (monster line)") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_EQ(pc->Monsteranimal, 2) << "the counts come before the animals";
  EXPECT_TRUE(animals(line(1)).empty());
  EXPECT_EQ(animals(line(0)).size(), 1u);
  EXPECT_EQ(animals(line(3)).size(), 1u);
  EXPECT_GE(obj("Entrance/npcSpawn").childCount(), 1u) << "step 11 ran";
}

// ---- the values written every tick ------------------------------------------------------------------

// The ticket price, the visitor capacity, the crate capacity and time are written every frame, so a
// restart always brings back the last ones shown; the away earnings still to drop are written while the
// money area is open, but nothing reads them.
TEST_F(SavedProgressTest, TheValuesWrittenEveryTickComeBackAsLastShown) {
  pc->coins = 57;
  pc->MaxPeople = 23;
  pc->FoodCrateStack = 9;
  pc->CrateGenerationTime = 1.7f;
  pc->totalCoins = 750;
  steps(1);
  EXPECT_EQ(stored("ticketPrice"), 57);
  EXPECT_EQ(stored("MaxPeople"), 23);
  EXPECT_EQ(stored("foodCrateStack"), 9);
  EXPECT_FLOAT_EQ(services->prefs.getFloat("foodGeneration", 0.0f), 1.7f);
  EXPECT_EQ(stored("TotalCash"), -1) << "the money area is closed";
  pc->MoneyShop->setActive(true);
  steps(1);
  EXPECT_EQ(stored("TotalCash"), 750);

  restartAndPlay();
  EXPECT_EQ(pc->coins, 57);
  EXPECT_EQ(pc->MaxPeople, 23);
  EXPECT_EQ(pc->FoodCrateStack, 9);
  EXPECT_FLOAT_EQ(pc->CrateGenerationTime, 1.7f);
  EXPECT_EQ(pc->totalCoins, 0);
  steps(1);
  EXPECT_EQ(hud().Ticket->text, "57");
  EXPECT_EQ(hud().People->text, "0 / 23");
  EXPECT_EQ(hud().foodCrateCapacity->text, "9");
  EXPECT_EQ(hud().foodGeneration->text, "1.7");
}

// The visitor interval the first animals of the lines shortened comes back; a stored value the cuts
// cannot make (the scene's interval is 4 s, the cuts stop above 1 s) keeps the scene's, with a warning.
TEST_F(SavedProgressTest, TheShortenedVisitorIntervalComesBackAndADamagedOneKeepsTheScenes) {
  struct Case {
    float stored;
    float restored;
    bool warned;
  };
  for (Case c : {Case{3.0f, 3.0f, false}, Case{2.0f, 2.0f, false}, Case{0.5f, 0.5f, false}, Case{0.0f, 4.0f, true},
                 Case{-1.0f, 4.0f, true}, Case{9.0f, 4.0f, true}, Case{NAN, 4.0f, true}}) {
    SCOPED_TRACE(c.stored);
    services->prefs.setFloat("timePeople", c.stored);
    services->prefs.setFloat("peopleSpawnTime", c.stored);
    const std::size_t warnings = services->log.count(engine::LogLevel::Warning);
    restartAndPlay();
    EXPECT_FLOAT_EQ(pc->TimerPeople, c.restored);
    EXPECT_FLOAT_EQ(pc->peopleSpawnTime, c.restored);
    EXPECT_EQ(services->log.count(engine::LogLevel::Warning) - warnings, c.warned ? 2u : 0u);
  }
  // Without the keys (a new game) the scene's interval.
  services->prefs.deleteAll();
  restartAndPlay();
  EXPECT_FLOAT_EQ(pc->TimerPeople, 4.0f);
}

// The first animal of a line takes half a second off the interval, and a restart keeps it: the chains
// of the opened gates spawn at the shorter interval.
TEST_F(SavedProgressTest, AFirstAnimalsShorterIntervalOutlastsARestart) {
  coins(10000);
  const SpeciesLine& monster = line(1);
  pc->*monster.lane = 1;
  zoo::adding::AddAnimal(*pc, monster);
  ASSERT_EQ(pc->*monster.total, 1);
  ASSERT_FLOAT_EQ(pc->TimerPeople, 3.5f);
  services->prefs.setInt("gatecount", 1);
  services->prefs.setInt("MaxPeople", 30);
  restartAndPlay();
  EXPECT_FLOAT_EQ(pc->TimerPeople, 3.5f);
  EXPECT_EQ(pc->npcSpawn->childCount(), 1u);
  steps(170);  // 3.4 s
  EXPECT_EQ(pc->npcSpawn->childCount(), 1u);
  steps(10);
  EXPECT_EQ(pc->npcSpawn->childCount(), 2u);
}

// ---- unlock pads --------------------------------------------------------------------------------------

// The remaining price is stored after each drain step: a keeper taken off the pad right after a step
// finds the pad at the price that step left, and the wallet keeps what the step took.
TEST_F(SavedProgressTest, APadLeftRightAfterAStepComesBackAtThePriceThatStepLeft) {
  struct Case {
    int price, step;
  };
  const std::string path = "IceCreamShopUnlock";
  for (const Case c : {Case{420, 10}, Case{60000, 100}}) {
    SCOPED_TRACE(c.price);
    services->prefs.deleteAll();
    services->prefs.setInt("moneyValue" + path, c.price);
    restartAndPlay();
    coins(100000);
    zoo::UnlockItems& p = pad(path);
    standOn(path);
    steps(2);  // enters, then one stay report
    EXPECT_EQ(p.ItemValue, c.price - c.step);
    EXPECT_EQ(stored("moneyValue" + path), c.price - c.step);
    stepOff();
    steps(1);
    restartAndPlay();
    EXPECT_EQ(pad(path).ItemValue, c.price - c.step);
    EXPECT_EQ(pad(path).MainValue, c.price - c.step);
    EXPECT_EQ(pad(path).moneytext->text, std::to_string(c.price - c.step));
    EXPECT_EQ(balance(), 100000 - c.step);
  }
}

// A pad's keys are "gate" and "moneyValue" followed by its object's name: two pads of one name would share
// their progress, and a pad named "count" would write the gate count. Every pad of the scene has keys of
// its own.
TEST_F(SavedProgressTest, EveryPadOfTheSceneHasKeysNoOtherValueUses) {
  std::set<std::string> others = {
      "TutorialDone", "FirstTutorialUnlock", "ThirdTutorialUnlock", "FourthTutorialUnlock", "FifthTutorialUnlock",
      "SixthTutorialUnlock", "SevenTutorialUnlock", "gatecount", "MaxPeople", "ticketPrice", "TotalCash",
      "foodCrateStack", "foodGeneration", "foodCrateCoins", "foodTimeCoins", "coffeeTable", "coffeeUpgradeCoin",
      "IcecreamTable", "IcecreamUpgradeCoin", "timePeople", "peopleSpawnTime", "TotalCoins",
      "Collection_LifeTime_Money", "Collection_LifeTime_Money_Last", "PlayerName", "IsMusicOff", "IsVibrateOff",
      "sysString", "LastShopRewardRedeemed"};
  for (const SpeciesLine& l : zoo::speciesLines()) {
    for (std::string_view key : {l.landKey, l.totalKey, l.addCoinKey, l.boughtKey, l.mergesKey, l.unlockBannerKey})
      if (!key.empty()) others.emplace(key);
    for (const zoo::TierRow& t : l.tiers) others.emplace(t.countKey);
  }
  std::set<std::string> padKeys;
  for (const zoo::UnlockItems* p : world->findObjectsOfType<zoo::UnlockItems>(true)) {
    for (const std::string& key : {p->gateKey(), p->moneyValueKey()}) {
      EXPECT_TRUE(padKeys.insert(key).second) << key << " belongs to two pads";
      EXPECT_EQ(others.count(key), 0u) << key << " is a pad's and another value's";
      EXPECT_FALSE(key.starts_with("Power_")) << key;
    }
  }
  EXPECT_FALSE(padKeys.empty());
}

// ---- the tutorial -------------------------------------------------------------------------------------

class SavedTutorialTest : public SavedProgressTest {
 protected:
  bool afterTutorial() const override { return false; }
};

// A restart during the tutorial brings back the world the tutorial reads (two cats, the gate, the lion's
// land) and its stored pans: the money step applies again, and the third pan runs again only if it had
// not been stored.
TEST_F(SavedTutorialTest, ARestartDuringTheTutorialRunsNoStoredPanAgain) {
  for (const bool panStored : {true, false}) {
    SCOPED_TRACE(panStored ? "third pan stored" : "third pan not stored");
    services->prefs.deleteAll();
    // Paid pads, each with the price it had before its last step.
    for (const char* name : {"GateUnlock", "landShopUnlock", "AnimalShopUnlock"}) {
      services->prefs.setInt(std::string("gate") + name, 1);
      services->prefs.setInt(std::string("moneyValue") + name, 10);
    }
    services->prefs.setInt("FirstTutorialUnlock", 1);
    services->prefs.setInt("gatecount", 1);
    services->prefs.setInt("LionPlace", 1);
    services->prefs.setInt("Cat", 2);
    services->prefs.setInt("LionBread", 2);
    if (panStored) services->prefs.setInt("ThirdTutorialUnlock", 1);
    restartAndPlay();
    EXPECT_FALSE(pc->isTutorialDone);
    EXPECT_EQ(pc->animal, 2);
    EXPECT_EQ(animals(line(0)).size(), 2u);
    steps(1);
    EXPECT_TRUE(pc->MoneyShopTutorial->activeSelf()) << "the second-cat step applies from the restored world";
    EXPECT_TRUE(pc->CollectMoneyUnlock->activeSelf());
    const engine::Quat start = pc->Maincamera->transform().rotation();
    steps(225);  // 4.5 s: the delayed pan starts 4 s after the step first applies
    EXPECT_EQ(pc->ThirdTutorialUnlock, true);
    EXPECT_EQ(engine::math::angle(pc->Maincamera->transform().rotation(), start) > 0.5f, !panStored);
    EXPECT_EQ(pc->PlayerSpeed == 0.0f, !panStored) << "a pan holds the keeper";
  }
}

}  // namespace
