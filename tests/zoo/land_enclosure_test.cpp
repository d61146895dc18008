// Enclosure land in the zoo scene: the land popup's overlays for the balance and the level, the two
// purchases with their price, stage objects, money objects and camera hold, the dinosaur's 10000, the
// unicorn's collider, the first-open banners once per install, the pads' glows, and the restore.
#include <string>

#include "engine/present/camera.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/camera_rig.hpp"
#include "zoo/husbandry/land.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/money_flights.hpp"
#include "zoo_flow_support.hpp"

namespace {

using zoo::SpeciesLine;
using zoo::speciesLine;
using zootest::ZooFlowFixture;

constexpr int kLion = 0, kMonster = 1, kUnicorn = 2, kDinosaur = 3;

class LandTest : public ZooFlowFixture {
 protected:
  const SpeciesLine& line(int i) const { return speciesLine(i); }
  engine::Object& at(zoo::Field f) { return *(pc->*f); }
  engine::Object& hudAt(zoo::HudObj f) { return *(hud().*f); }
  // The stage objects of a land level, as a purchase or the restore leaves them.
  void stage(const SpeciesLine& l, int level) {
    pc->*l.lane = level;
    at(l.stageA).setActive(level == 0);
    at(l.stageB).setActive(level == 1);
    at(l.stageC).setActive(level == 2);
  }
  std::size_t spentTo(const engine::Object& target) {
    std::size_t n = 0;
    for (auto* f : world->findObjectsOfType<zoo::MoneySpend>(true))
      if (f->enabled() && f->obj.get() == &target) ++n;
    return n;
  }
  zoo::CameraFollow& follow() { return *pc->Maincamera->gameObject().getComponent<zoo::CameraFollow>(); }
};

// The same during the tutorial (its sections run; the zoo is not yet revealed).
class LandDuringTutorialTest : public LandTest {
 protected:
  bool afterTutorial() const override { return false; }
};

// ---- the popup -------------------------------------------------------------------------------------

TEST_F(LandTest, ThePopupCoversTheBuyButtonUnlessTheBalanceReachesTheNextPrice) {
  struct Case {
    int line, level, balance;
    bool gray, round, round2, max;
    const char* price;  // both price texts
  };
  const Case cases[] = {
      {kLion, 0, 1500, false, false, false, false, "1000"},  // the scene's text at level 0
      {kLion, 0, 999, true, true, false, false, "1000"},
      {kLion, 1, 1999, true, false, true, false, "2000"},
      {kLion, 1, 2000, false, false, false, false, "2000"},
      {kLion, 2, 0, true, false, true, true, "2000"},
      {kLion, 2, 100000, false, false, true, true, "2000"},
      {kDinosaur, 0, 6000, false, false, false, false, "6000"},
      {kDinosaur, 1, 9999, true, false, true, false, "10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(line(c.line).name) + " level " + std::to_string(c.level) + " with " +
                 std::to_string(c.balance));
    const SpeciesLine& l = line(c.line);
    for (zoo::HudObj o : {l.landGray, l.landGrayRound, l.landGrayRound2, l.landGrayMax}) hudAt(o).setActive(false);
    pc->*l.lane = c.level;
    coins(c.balance);
    zoo::land::PreparePopup(*pc, l);
    EXPECT_EQ(hudAt(l.landGray).activeSelf(), c.gray);
    EXPECT_EQ(hudAt(l.landGrayRound).activeSelf(), c.round);
    EXPECT_EQ(hudAt(l.landGrayRound2).activeSelf(), c.round2);
    EXPECT_EQ(hudAt(l.landGrayMax).activeSelf(), c.max);
    EXPECT_EQ((hud().*l.landPrice)->text, c.price);
    EXPECT_EQ((hud().*l.landPriceGray)->text, c.price);
  }
  // The max overlay is never taken off again.
  pc->lane = 0;
  coins(1500);
  zoo::land::PreparePopup(*pc, line(kLion));
  EXPECT_TRUE(hud().Lion_Upgrade_GrayMax->activeSelf());
}

TEST_F(LandDuringTutorialTest, DuringTheTutorialTheLionLandPadShowsTheHandAndTheBuyHidesIt) {
  ASSERT_FALSE(pc->isTutorialDone);
  obj("LionPlace/lionLandShop").setActive(true);
  standOn("LionPlace/lionLandShop");
  steps(2);
  EXPECT_TRUE(hud().Lion_Upgrade->activeSelf());
  EXPECT_TRUE(hud().LandHand->activeSelf());
  EXPECT_EQ(hud().SecondTutorial->getComponent<engine::Animator>()->getInteger("First"), 1);
  wallet(1000);
  auto* sparkle = obj("LionPlace/lionLandShop/Sparkle").getComponent<engine::ParticleSystem>();
  sparkle->play();  // as the tutorial's step plays it once the pad is shown
  pc->call("UpgradeLionPlace");
  EXPECT_FALSE(hud().LandHand->activeSelf());
  EXPECT_FALSE(sparkle->isPlaying());
}

// ---- the purchase ------------------------------------------------------------------------------------

TEST_F(LandTest, TheFirstLionLandCostsAThousandShowsStageBAndPullsTheCameraBack) {
  wallet(1500);
  ASSERT_EQ(pc->CollectedMoney.size(), 6u);
  pc->call("UpgradeLionPlace");
  EXPECT_EQ(pc->lane, 1);
  EXPECT_EQ(balance(), 500);
  EXPECT_FALSE(obj("LionPlace/lionA").activeSelf());
  EXPECT_TRUE(obj("LionPlace/lionB").activeSelf());
  EXPECT_FALSE(obj("LionPlace/lionC").activeSelf());
  EXPECT_EQ(services->prefs.getInt("LionPlace", -1), 1);
  EXPECT_EQ(services->analytics->count("Unlock_Area_ Lion Land 1"), 1u);
  EXPECT_TRUE(hud().Confiti->isPlaying());
  EXPECT_TRUE(animatorOn(hud().CoinObj));
  EXPECT_FALSE(services->vibration.calls().empty());
  // Four of the six carried objects fly to the land pad; two stay, so the stack is not rebuilt.
  EXPECT_EQ(spentTo(obj("LionPlace/lionLandShop")), 4u);
  EXPECT_EQ(pc->CollectedMoney.size(), 2u);
  // The camera is held for 2.5 s: no follow, pulled back towards size 50.
  EXPECT_TRUE(pc->isZoomOut);
  EXPECT_FALSE(follow().enabled());
  steps(60);
  EXPECT_GT(pc->Maincamera->orthographicSize, 45.0f);
  steps(75);
  EXPECT_FALSE(pc->isZoomOut);
  EXPECT_TRUE(follow().enabled());
}

TEST_F(LandTest, TheSecondStepNeedsTheWholeSecondPriceAndTheLevelAdvancesEvenWhenNothingIsBought) {
  struct Case {
    int line, balance;
    bool bought;
  };
  for (const Case c : {Case{kDinosaur, 9999, false}, Case{kDinosaur, 10000, true}, Case{kLion, 1999, false},
                       Case{kLion, 2000, true}, Case{kMonster, 4000, true}}) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(std::string(l.name) + " with " + std::to_string(c.balance));
    stage(l, 1);
    at(l.background).setActive(true);
    wallet(c.balance);
    pc->call(l.buyLand);
    EXPECT_EQ(pc->*l.lane, 2);
    EXPECT_EQ(balance(), c.bought ? 0 : c.balance);
    EXPECT_EQ(at(l.stageB).activeSelf(), !c.bought);
    EXPECT_EQ(at(l.stageC).activeSelf(), c.bought);
    EXPECT_EQ(at(l.background).activeSelf(), !c.bought);
    EXPECT_EQ(services->analytics->count(std::string("Unlock_Area_ ") + std::string(l.landArea2)), c.bought ? 1u : 0u);
    // The lion's level-2 step shows its price whether or not it is bought.
    if (l.tutorialLine) {
      EXPECT_EQ(hud().lionUpgrade->text, "2000");
    }
    // One more press finds no step to buy: only the level goes up.
    pc->call(l.buyLand);
    EXPECT_EQ(pc->*l.lane, 3);
    EXPECT_EQ(balance(), c.bought ? 0 : c.balance);
    steps(130);  // let the camera hold end
  }
}

TEST_F(LandTest, TheUnicornsLevelTwoHidesItsColliderForTwoAndAHalfSeconds) {
  const SpeciesLine& l = line(kUnicorn);
  obj("UnicornPlace").setActive(true);
  stage(l, 1);
  wallet(6000);
  ASSERT_TRUE(pc->UnicornCCollider->activeSelf());
  pc->call("UpgradeUnicornPlace");
  EXPECT_TRUE(obj("UnicornPlace/UnicornC").activeSelf());
  EXPECT_FALSE(pc->UnicornCCollider->activeSelf());
  steps(120);
  EXPECT_FALSE(pc->UnicornCCollider->activeSelf());
  steps(10);
  EXPECT_TRUE(pc->UnicornCCollider->activeSelf());
}

TEST_F(LandTest, TheStoredLevelRestoresItsStageAtTheNextStart) {
  services->prefs.setInt("LionPlace", 1);
  services->prefs.setInt("DinosourPlace", 2);
  restart();
  EXPECT_EQ(pc->lane, 1);
  EXPECT_EQ(pc->ActiveLand, 1);
  EXPECT_FALSE(obj("LionPlace/lionA").activeSelf());
  EXPECT_TRUE(obj("LionPlace/lionB").activeSelf());
  EXPECT_TRUE(obj("LionPlace/BG").activeSelf());
  EXPECT_EQ(pc->Dinosourlane, 2);
  EXPECT_FALSE(obj("DinosourPlace/DinosourA").activeSelf());
  EXPECT_FALSE(obj("DinosourPlace/DinosourB").activeSelf());
  EXPECT_TRUE(obj("DinosourPlace/DinosourC").activeSelf());
  EXPECT_FALSE(obj("DinosourPlace/DinosourBG").activeSelf());
  // Level 0 leaves the scene's stages.
  EXPECT_EQ(pc->Monsterlane, 0);
  EXPECT_TRUE(obj("MonsterPlace/MonsterA").activeSelf());
}

// ---- first-open banners ------------------------------------------------------------------------------

TEST_F(LandTest, AnEnclosureShowsItsBannerForTwoSecondsTheFirstTimeItIsOpenOnlyOncePerInstall) {
  steps(5);
  EXPECT_FALSE(hud().MonsterUnlock->activeSelf());
  obj("MonsterPlace").setActive(true);
  steps(1);
  EXPECT_TRUE(hud().MonsterUnlock->activeSelf());
  EXPECT_EQ(pc->monsterUnloack, 1);
  EXPECT_EQ(services->prefs.getInt("monsterUnlock", 0), 1);
  EXPECT_FALSE(hud().UnicornUnlock->activeSelf());
  steps(105);
  EXPECT_FALSE(hud().MonsterUnlock->activeSelf());

  // After a restart the enclosure is open from the start (its pad was paid) and shows no banner.
  services->prefs.setInt("gateMonsterUnlock", 1);
  restart();
  ASSERT_TRUE(obj("MonsterPlace").activeInHierarchy());
  EXPECT_EQ(pc->monsterUnloack, 1);
  steps(5);
  EXPECT_FALSE(hud().MonsterUnlock->activeSelf());
  // The dinosaur's banner and key are its own.
  obj("DinosourPlace").setActive(true);
  steps(1);
  EXPECT_TRUE(hud().DinosourUnlock->activeSelf());
  EXPECT_EQ(services->prefs.getInt("dinosourUnloack", 0), 1);
}

// ---- shop glows ------------------------------------------------------------------------------------------

TEST_F(LandTest, TheAddGlowKeepsItsStateWhereNoRuleDecides) {
  struct Case {
    int level, total, balance;
    int expect;  // 1 on, 0 off, -1 whatever it was
  };
  const Case cases[] = {
      {1, 5, 5000, -1}, {1, 4, 1000, 1}, {1, 4, 999, 0}, {1, 6, 5000, 0}, {2, 7, 5000, -1},
      {2, 6, 1000, 1},  {2, 8, 5000, 0}, {0, 0, 5000, -1}, {0, 0, 999, 0},
  };
  const SpeciesLine& l = line(kLion);
  engine::Object& glow = obj("LionPlace/lionAddShop/Glow");
  auto* animator = glow.getComponent<engine::Animator>();
  for (const Case& c : cases)
    for (bool before : {false, true}) {
      SCOPED_TRACE("level " + std::to_string(c.level) + ", " + std::to_string(c.total) + " animals, " +
                   std::to_string(c.balance) + " coins, glow " + (before ? "on" : "off"));
      stage(l, c.level);
      pc->LionBread = c.total;
      coins(c.balance);
      animator->setEnabled(before);
      steps(1);
      EXPECT_EQ(animator->enabled(), c.expect < 0 ? before : c.expect == 1);
    }
}

TEST_F(LandTest, LandAndMergeGlowsFollowTheBalanceTheStageAndTheAnimals) {
  const SpeciesLine& l = line(kMonster);
  obj("MonsterPlace").setActive(true);
  auto* land = obj("MonsterPlace/MonsterLandShop/Glow").getComponent<engine::Animator>();
  auto* merge = obj("MonsterPlace/MonsterMergeShop").getComponent<engine::Animator>();
  struct Case {
    int level, balance, total;
    bool land, merge;
  };
  for (const Case c : {Case{0, 1999, 0, false, false}, Case{0, 2000, 1, true, false}, Case{1, 3999, 2, false, true},
                       Case{1, 4000, 2, true, true}, Case{2, 100000, 1, false, false}}) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " with " + std::to_string(c.balance));
    stage(l, c.level);
    pc->MonsterBread = c.total;
    coins(c.balance);
    steps(1);
    EXPECT_EQ(land->enabled(), c.land);
    EXPECT_EQ(merge->enabled(), c.merge);
  }
  // A land or add glow switched off puts its object back at rest; the merge pad's is not touched.
  engine::Object& glow = obj("MonsterPlace/MonsterLandShop/Glow");
  glow.transform().setLocalScale(engine::Vec3(1.3f));
  glow.transform().setLocalEulerAngles(engine::Vec3(0.0f, 30.0f, 0.0f));
  stage(l, 0);
  coins(0);
  steps(1);
  EXPECT_FALSE(land->enabled());
  EXPECT_EQ(glow.transform().localScale(), engine::Vec3(1.0f));
  EXPECT_EQ(glow.transform().localRotation(), engine::identityQuat());
}

}  // namespace
