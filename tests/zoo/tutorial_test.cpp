// The tutorial director on the zoo scene: its steps follow the world (no step number), each pan runs once
// across restarts, the merge board suspends step 13, the coffee shop completes the tutorial, and the
// reveal keeps the later goals in view.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/math/math.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/camera.hpp"
#include "zoo/core/camera_rig.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo_flow_support.hpp"

namespace {

using namespace zootest;

class TutorialTest : public ZooFlowFixture {
 protected:
  bool afterTutorial() const override { return false; }

  engine::Object& o(const zoo::Obj& r) { return *r; }
  bool shown(const zoo::Obj& r) const { return r->activeSelf(); }
  // Whether a step that shows `marker` applies this frame: the marker is hidden, and a frame later the
  // step has shown it again.
  bool applies(const zoo::Obj& marker) {
    marker->setActive(false);
    steps(1);
    return marker->activeSelf();
  }
  void openGate() {
    pc->Gate->setActive(true);
    steps(1);
  }
  void setPrice(const zoo::Obj& padObject, int price) {
    auto* p = padObject->getComponent<zoo::UnlockItems>();
    p->ItemValue = p->MainValue = price;
  }
  int panel(const zoo::Obj& p, const char* parameter) { return p->getComponent<engine::Animator>()->getInteger(parameter); }
};

TEST_F(TutorialTest, ANewGameShowsTheFirstPanelAndHidesTheGoalsItHasNotReached) {
  steps(1);  // the first frame of play after Play
  EXPECT_FALSE(pc->isTutorialDone);
  EXPECT_TRUE(shown(hud().FirstTutorial));
  EXPECT_TRUE(shown(pc->GateTutorial));
  for (const zoo::Obj* hidden : {&pc->landShopUnlock, &pc->AnimalShopUnlock, &pc->CollectMoneyUnlock,
                                 &pc->FoodShopUnlock, &pc->MergeShopUnlock, &pc->CoffeeShopUnlock, &pc->Gate2Unlock,
                                 &pc->Gate7Unlock, &pc->MonsterUnlock, &pc->DinosaurUnlock, &pc->CircusUnlock,
                                 &pc->ArrowBoard1, &pc->FoodThrowUnlock, &pc->FoodCapacityUnlock})
    EXPECT_FALSE(shown(*hidden)) << (*hidden)->name;
  for (const zoo::Obj* closes : {&hud().LandClose, &hud().AddAnimalClose, &hud().MergeClose})
    EXPECT_FALSE(shown(*closes)) << (*closes)->name;
}

// A pad is unpaid while more than 10 of its price is left: at 11 its step still applies, at 10 not.
TEST_F(TutorialTest, AStepWaitsForItsPadUntilTenOrLessIsLeft) {
  openGate();
  EXPECT_TRUE(shown(pc->landShopUnlock));
  EXPECT_TRUE(pc->landShopUnlock->getComponent<zoo::UnlockItems>()->isTutorialDone) << "it takes payment now";
  EXPECT_EQ(panel(hud().FirstTutorial, "First"), 1);
  for (int price : {200, 11}) {
    setPrice(pc->landShopUnlock, price);
    EXPECT_TRUE(applies(pc->LandShopTutorial)) << price;
  }
  setPrice(pc->landShopUnlock, 10);
  EXPECT_FALSE(applies(pc->LandShopTutorial));
}

TEST_F(TutorialTest, TheFirstPanRunsOnceAcrossRestartsAndReleasesTheKeeper) {
  engine::Transform& cam = pc->Maincamera->transform();
  const engine::Quat start = cam.rotation();
  openGate();
  EXPECT_FLOAT_EQ(pc->PlayerSpeed, 0.0f) << "the pan holds the keeper";
  steps(25);
  EXPECT_GT(engine::math::angle(cam.rotation(), start), 1.0f) << "turning towards the land pad";
  steps(60);
  EXPECT_TRUE(pc->FirstTutorialUnlock);
  EXPECT_EQ(stored("FirstTutorialUnlock"), 1);
  EXPECT_FALSE(shown(hud().FirstTutorial));
  EXPECT_TRUE(shown(hud().SecondTutorial));
  // The return sequences go on while the land step applies; each releases the keeper.
  EXPECT_FLOAT_EQ(pc->PlayerSpeed, 20.0f);

  restart();
  const engine::Quat again = pc->Maincamera->transform().rotation();
  openGate();
  steps(30);
  EXPECT_TRUE(pc->FirstTutorialUnlock);
  EXPECT_LT(engine::math::angle(pc->Maincamera->transform().rotation(), again), 0.5f) << "no second pan";
}

TEST_F(TutorialTest, TheFirstCatShowsTheThirdImageAndTheSecondLeadsToTheMoneyAreaAndPanThree) {
  pc->animal = 1;
  steps(1);
  EXPECT_TRUE(shown(hud().ThirdTutorialImage3));
  EXPECT_FALSE(shown(pc->CollectMoneyUnlock));
  pc->animal = 2;
  steps(1);
  EXPECT_TRUE(shown(pc->MoneyShopTutorial));
  EXPECT_TRUE(shown(pc->CollectMoneyUnlock));
  EXPECT_TRUE(pc->CollectMoneyUnlock->getComponent<zoo::UnlockItems>()->isTutorialDone);
  EXPECT_FALSE(shown(hud().Lion_Animal_Add)) << "the tutorial takes the buy button away after two cats";
  EXPECT_EQ(panel(hud().ThirdTutorial, "First"), 1);
  steps(180);  // 3.6 s: no pan yet
  EXPECT_FALSE(pc->ThirdTutorialUnlock);
  steps(25);  // past 4 s
  EXPECT_TRUE(pc->ThirdTutorialUnlock);
  EXPECT_FALSE(shown(hud().ThirdTutorial));
  EXPECT_FLOAT_EQ(pc->PlayerSpeed, 0.0f) << "held while the camera looks at the money area";
  steps(160);
  EXPECT_EQ(stored("ThirdTutorialUnlock"), 1);
  EXPECT_TRUE(shown(hud().FourthTutorial));
}

// Steps 9 and 10 stop applying from the frame after step 11 first applies, and apply again after a
// restart (their counter is not stored) until step 11 applies again.
TEST_F(TutorialTest, TheCrateStepsEndWithTheFirstFeedingUntilTheNextStart) {
  const zoo::SpeciesLine& lion = zoo::speciesLine(0);
  pc->FoodShop->setActive(true);
  EXPECT_TRUE(applies(pc->CollectCtrateTutorial));
  (pc->*lion.foodList).push_back(pc->Gate);  // a crate in the lion's food list: the lions were fed
  steps(1);
  EXPECT_EQ(pc->FoodTutorialCount, 1);
  EXPECT_TRUE(shown(pc->MergeShopUnlock));
  EXPECT_FALSE(applies(pc->CollectCtrateTutorial));
  (pc->*lion.foodList).clear();

  setPrice(pc->MergeShopUnlock, 500);
  restart();
  pc->FoodShop->setActive(true);
  EXPECT_EQ(pc->FoodTutorialCount, 0);
  EXPECT_TRUE(applies(pc->CollectCtrateTutorial));
}

TEST_F(TutorialTest, TheMergeBoardSuspendsTheLionessStepUntilItCloses) {
  pc->Lioness = 1;
  pc->FusionArea->setActive(true);
  pc->CoffeeShopTutorial->setActive(false);
  steps(5);
  EXPECT_FALSE(shown(pc->CoffeeShopTutorial));
  pc->FusionArea->setActive(false);
  steps(1);
  EXPECT_TRUE(shown(pc->CoffeeShopTutorial));
  EXPECT_TRUE(shown(pc->CoffeeShopUnlock));
}

TEST_F(TutorialTest, TheCoffeeShopCompletesTheTutorialAndTheRevealKeepsTheUnpaidPadsInView) {
  setPrice(pc->Gate3Unlock, 10);  // as good as paid
  pc->coffeeShop->setActive(true);
  steps(1);
  EXPECT_TRUE(pc->isTutorialDone);
  EXPECT_EQ(stored("TutorialDone"), 1);
  for (const zoo::Obj* arrow : {&pc->GateTutorial, &pc->LandShopTutorial, &pc->CoffeeShopTutorial})
    EXPECT_FALSE(shown(*arrow)) << (*arrow)->name;
  for (const zoo::Obj* revealed : {&pc->Gate2Unlock, &pc->Gate3Unlock, &pc->Gate7Unlock, &pc->MonsterUnlock,
                                   &pc->DinosaurUnlock, &pc->CircusUnlock, &pc->ArrowBoard6, &pc->FoodCapacityUnlock})
    EXPECT_TRUE(shown(*revealed)) << (*revealed)->name;
  EXPECT_TRUE(shown(hud().Lion_Upgrade_Button));
  EXPECT_FALSE(shown(hud().Tutorials)) << "hidden by the reveal in the same frame";
  steps(60);
  EXPECT_TRUE(shown(hud().Map));

  // From now on the reveal shows unpaid pads only; the circus sign keeps the state the last step gave it.
  pc->Gate2Unlock->setActive(false);
  pc->Gate3Unlock->setActive(false);
  pc->CircusUnlock->setActive(false);
  steps(1);
  EXPECT_TRUE(shown(pc->Gate2Unlock));
  EXPECT_FALSE(shown(pc->Gate3Unlock));
  EXPECT_FALSE(shown(pc->CircusUnlock));
}

// A restart in the middle of the tutorial shows the panel of the step the world is at, also where the
// pan that showed it in the first place has run and does not run again. Each stage adds its keys to
// those of the stages before it; every pan has run.
TEST_F(TutorialTest, ARestartInTheMiddleShowsThePanelOfTheStepReached) {
  using SC = zoo::ScreenContainer;
  using Keys = std::vector<std::pair<const char*, int>>;
  struct Stage {
    const char* name;
    Keys keys;
    zoo::Obj SC::*panel;
  };
  const Stage stages[] = {
      {"land pad paid", {{"gateGateUnlock", 1}, {"gatelandShopUnlock", 1}}, &SC::SecondTutorial},
      {"add pad paid, one cat",
       {{"LionPlace", 1}, {"gateAnimalShopUnlock", 1}, {"Cat", 1}, {"LionBread", 1}},
       &SC::ThirdTutorial},
      {"two cats", {{"Cat", 2}, {"LionBread", 2}}, &SC::FourthTutorial},
      {"food shop open", {{"gateCollectMoneyUnlock", 1}, {"gateFoodShopUnlock", 1}}, &SC::FifthTutorial},
      {"merge pad paid", {{"gateMergeShopUnlock", 1}}, &SC::SevenTutorial},
      {"a lioness made", {{"Cat", 0}, {"lioness", 1}, {"LionBread", 1}}, &SC::EightTutorial},
  };
  const zoo::Obj SC::*all[] = {&SC::FirstTutorial, &SC::SecondTutorial, &SC::ThirdTutorial, &SC::FourthTutorial,
                               &SC::FifthTutorial, &SC::SixthTutorial,  &SC::SevenTutorial, &SC::EightTutorial};
  for (const char* pan : {"FirstTutorialUnlock", "ThirdTutorialUnlock", "FourthTutorialUnlock", "FifthTutorialUnlock",
                          "SixthTutorialUnlock", "SevenTutorialUnlock"})
    services->prefs.setInt(pan, 1);
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    for (const auto& [key, value] : stage.keys) services->prefs.setInt(key, value);
    restart();
    steps(30);  // half a second of play: the steps have run, no pan has
    for (const zoo::Obj SC::*p : all) EXPECT_EQ(shown(hud().*p), p == stage.panel) << (hud().*p)->name;
  }
}

TEST_F(TutorialTest, ARestartAfterCompletionShowsNoArrowAndNoTutorialButTheMap) {
  pc->coffeeShop->setActive(true);
  steps(2);
  restart();
  EXPECT_TRUE(pc->isTutorialDone);
  EXPECT_TRUE(pc->isMap);
  EXPECT_TRUE(shown(hud().Map)) << "the map button comes back with a game past its tutorial";
  EXPECT_FALSE(shown(hud().Tutorials));
  for (const zoo::Obj* arrow : {&pc->GateTutorial, &pc->MergeTutorial, &pc->CoffeeShopTutorial})
    EXPECT_FALSE(shown(*arrow)) << (*arrow)->name;
  EXPECT_TRUE(shown(hud().LandClose));
}

// A pad completed in an earlier run restores the price it had before its last step: 50 for a pad of
// 5000. Counted as unpaid the reveal would show it after every restart and it would open its gate again.
TEST_F(TutorialTest, APadPaidInAnEarlierRunStaysPaidAfterARestart) {
  pc->coffeeShop->setActive(true);
  steps(2);
  const std::string name = pc->Gate3Unlock->name;
  services->prefs.setInt("gate" + name, 1);
  services->prefs.setInt("moneyValue" + name, 50);
  services->prefs.setInt("gatecount", 2);
  restart();
  steps(5);
  EXPECT_FALSE(shown(pc->Gate3Unlock));
  EXPECT_EQ(pc->GateCount, 2);
}

}  // namespace
