// Merging animals in the zoo scene: the merge popup, opening the board, gathering the tokens, dragging
// one onto another (through the engine's pointer and the board's camera), the merge with its counts,
// keys, ticket and event, the top tier, closing the board, per line where the lines differ.
#include <set>
#include <string>

#include "engine/physics/physics.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/input.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/render.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "animals_support.hpp"
#include "zoo/husbandry/merging.hpp"

namespace {

using zoo::SpeciesLine;
using namespace zootest;

class MergingTest : public AnimalsFixture {
 protected:
  void SetUp() override {
    AnimalsFixture::SetUp();
    pc->isTutorialDone = true;  // the tutorial's hooks have a test of their own
  }
  // Opens the board for a line and lets it gather.
  void openBoard(const SpeciesLine& l) {
    pc->call(l.mergeAnimal);
    steps(1);
  }
  void closeBoard() { board().callFunction(); }
  std::vector<engine::Object*> onBoard(const std::string& templateName) {
    std::vector<engine::Object*> out;
    for (const auto& c : board().AnimalPlace->children())
      if (c->name == templateName + "(Clone)" && !c->isDestroyQueued()) out.push_back(c.get());
    return out;
  }
  std::size_t vibrations() const { return services->vibration.calls().size(); }
};

// ---- the merge --------------------------------------------------------------------------------------

TEST_F(MergingTest, TwoOfAKindDraggedTogetherMakeOneOfTheNextTier) {
  struct Case {
    int line, tier, count, ticket;
    int ticketAfter;
    const char* made;  // the next tier's template
    float scale;       // on the board
    const char* mergedKey;
  };
  const Case cases[] = {
      {kLion, 1, 4, 30, 45, "Lioness", 4.0f, "LionMerge"},
      {kLion, 2, 2, 500, 500, "Lion", 4.0f, "LionMerge"},
      {kDinosaur, 1, 2, 100, 115, "TRex", 1.0f, "DinosaurMerge"},
      {kMonster, 2, 3, 0, 15, "Orc", 0.8f, "OrcMerge"},
  };
  for (const Case& c : cases) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(std::string(l.name) + " tier " + std::to_string(c.tier));
    openAt(l, 1);
    emptyLine(l);
    animals(l, c.tier, c.count);
    pc->coins = c.ticket;
    const int merges = pc->*l.mergesEver;
    const std::size_t buzz = vibrations();
    openBoard(l);
    ASSERT_TRUE(pc->FusionArea->activeSelf());
    const std::string kind = at(l.tiers[c.tier - 1].templ).name;
    auto tokens = onBoard(kind);
    ASSERT_EQ(tokens.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(board().fusions.size(), static_cast<std::size_t>(c.count));
    drag(*tokens[0], *tokens[1]);
    EXPECT_EQ(tierCount(l, c.tier), c.count - 2);
    EXPECT_EQ(tierCount(l, c.tier + 1), 1);
    EXPECT_EQ(pc->*l.total, c.count - 1);
    EXPECT_EQ(services->prefs.getInt(l.totalKey, -1), c.count - 1);
    EXPECT_EQ(services->prefs.getInt(l.tiers[c.tier - 1].countKey, -1), c.count - 2);
    EXPECT_EQ(services->prefs.getInt(l.tiers[c.tier].countKey, -1), 1);
    EXPECT_EQ(pc->coins, c.ticketAfter);
    EXPECT_EQ(pc->*l.mergesEver, merges + 1);
    EXPECT_EQ(services->prefs.getInt(c.mergedKey, -1), merges + 1);
    EXPECT_GT(vibrations(), buzz + 1);  // the opening's and the merge's
    EXPECT_TRUE(hud().Confiti->isPlaying());
    EXPECT_EQ(animatorOn(hud().TicketObj), c.ticket != c.ticketAfter);
    // The two are gone; the new one is on the board, at rest once started, at its tier's scale.
    EXPECT_EQ(onBoard(kind).size(), static_cast<std::size_t>(c.count - 2));
    auto made = onBoard(c.made);
    ASSERT_EQ(made.size(), 1u);
    zoo::Fusion& fresh = token(made[0]);
    EXPECT_TRUE(fresh.enabled());
    EXPECT_TRUE(fresh.isTrigger);
    EXPECT_FLOAT_EQ(made[0]->transform().localScale().x, c.scale);
    // A tier-2 token gets its collider from the merge, a top-tier one has its template's.
    EXPECT_TRUE(made[0]->getComponent<engine::Collider>()->enabled());
    EXPECT_EQ(board().fusions.size(), static_cast<std::size_t>(c.count - 1));
    const std::size_t taken = c.tier + 1 == 3 ? board().OccupaidPointsMax.size() : board().OccupaidPoints.size();
    EXPECT_EQ(taken, c.tier + 1 == 3 ? 1u : static_cast<std::size_t>(c.count + 1));
    closeBoard();
    steps(300);
  }
  EXPECT_EQ(services->analytics->count("Animal_Merge_ 1"), 1u);
  EXPECT_EQ(services->analytics->count("Animal_Merge_ 2"), 1u);
  EXPECT_EQ(services->analytics->count("Dinosaur_Merge_ 1"), 1u);
  EXPECT_EQ(services->analytics->count("Monster_Merge_ 1"), 1u);
}

TEST_F(MergingTest, TwoTopTierAnimalsShowTheBannerForTwoSecondsAndStay) {
  const SpeciesLine& l = line(kLion);
  openAt(l, 1);
  animals(l, 3, 2);
  openBoard(l);
  auto lions = onBoard("Lion");
  ASSERT_EQ(lions.size(), 2u);
  EXPECT_EQ(board().OccupaidPointsMax.size(), 2u);
  EXPECT_FLOAT_EQ(lions[0]->transform().localScale().x, 4.0f);
  drag(*lions[0], *lions[1]);
  EXPECT_TRUE(hud().MaxUpgrade->activeSelf());
  EXPECT_EQ(pc->Lion, 2);
  EXPECT_EQ(pc->LionBread, 2);
  EXPECT_EQ(pc->Lion_Merge, 0);
  EXPECT_EQ(onBoard("Lion").size(), 2u);
  steps(80);  // the banner came up halfway through the drag
  EXPECT_TRUE(hud().MaxUpgrade->activeSelf());
  steps(20);
  EXPECT_FALSE(hud().MaxUpgrade->activeSelf());
  EXPECT_EQ(pc->Lion, 2);
}

TEST_F(MergingTest, OnlyARestingTokenOfTheSameKindOnAnOpenBoardMerges) {
  const SpeciesLine& l = line(kLion);
  openAt(l, 1);
  animals(l, 1, 2);
  animals(l, 2, 1);
  openBoard(l);
  auto cats = onBoard("Cat");
  auto lioness = onBoard("Lioness");
  ASSERT_EQ(cats.size(), 2u);
  // A cat onto the lioness: a contact, but not of one kind.
  drag(*cats[0], *lioness[0]);
  EXPECT_EQ(pc->animal, 2);
  EXPECT_EQ(pc->Lioness, 1);
  // While it is dragged the token is not at rest, and a drag onto it makes no merge of its own.
  engine::FingerDriver finger;
  finger.touchDown(screenOf(*cats[1]));
  finger.beforeFrame(*world);
  steps(2);
  EXPECT_FALSE(token(cats[1]).isTrigger);
  EXPECT_TRUE(cats[1]->getComponent<engine::Collider>()->isTrigger);
  finger.touchUp();
  finger.beforeFrame(*world);
  steps(1);
  EXPECT_TRUE(token(cats[1]).isTrigger);
  // Two tokens meeting at rest make one merge, not two: the first to act uses both up.
  for (auto* c : cats) c->getComponent<engine::Collider>()->isTrigger = true;
  cats[0]->transform().setPosition(cats[1]->transform().position());
  steps(2);
  EXPECT_EQ(pc->animal, 0);
  EXPECT_EQ(pc->Lioness, 2);
  EXPECT_EQ(pc->LionBread, 2);
  EXPECT_EQ(pc->Lion_Merge, 1);
  // With the board closed a contact does nothing.
  closeBoard();
  animals(l, 1, 2);
  openBoard(l);
  pc->isMerge = false;
  cats = onBoard("Cat");
  ASSERT_EQ(cats.size(), 2u);
  drag(*cats[0], *cats[1]);
  EXPECT_EQ(pc->animal, 2);
}

TEST_F(MergingTest, ADraggedTokenFollowsThePointerOverTheBoardWithinItsBounds) {
  const SpeciesLine& l = line(kLion);
  openAt(l, 1);
  animals(l, 1, 2);
  openBoard(l);
  engine::Object& cat = *onBoard("Cat")[0];
  engine::Camera& boardCamera = *world->mainCamera();
  ASSERT_NE(&boardCamera, pc->Maincamera.get());
  auto screenAt = [&](float x, float z) {
    engine::Vec3 s = boardCamera.worldToScreenPoint(engine::Vec3(x, 0.0f, z));
    return engine::Vec2(s.x, s.y);
  };
  struct Case {
    float x, z;          // the pointer over this point of the ground
    float wantX, wantZ;  // where the token is held
  };
  const Case cases[] = {
      {-360.0f, 5.0f, -360.0f, 5.0f},
      {-374.0f, -20.0f, -372.0f, -18.0f},  // on the board's floor, past the bounds
      {-363.0f, 22.5f, -354.0f, 0.0f},     // past the floor: no hit, the bounds nearest to x 0, z 0
  };
  engine::FingerDriver finger;
  finger.touchDown(screenOf(cat));
  finger.beforeFrame(*world);
  steps(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
    finger.touchMove(screenAt(c.x, c.z));
    finger.beforeFrame(*world);
    steps(1);
    EXPECT_NEAR(cat.transform().position().x, c.wantX, 0.05f);
    EXPECT_NEAR(cat.transform().position().z, c.wantZ, 0.05f);
    EXPECT_FLOAT_EQ(cat.transform().position().y, 1.0f);  // the height of `pos`
  }
  finger.touchUp();
  finger.beforeFrame(*world);
  steps(1);
}

// ---- opening and closing --------------------------------------------------------------------------

TEST_F(MergingTest, TheBoardOpensForTwoAnimalsOrMore) {
  struct Case {
    int line, t1, t2, t3;
    bool opens;
  };
  const Case cases[] = {
      {kLion, 1, 0, 0, false},    {kLion, 1, 1, 0, true},    {kLion, 0, 0, 2, true},
      {kMonster, 1, 0, 0, false}, {kMonster, 2, 0, 0, true}, {kUnicorn, 0, 1, 0, false},
  };
  for (const Case& c : cases) {
    const SpeciesLine& l = line(c.line);
    SCOPED_TRACE(std::string(l.name) + " " + std::to_string(c.t1) + "/" + std::to_string(c.t2) + "/" +
                 std::to_string(c.t3));
    openAt(l, 1);
    emptyLine(l);
    tierCount(l, 1) = c.t1;
    tierCount(l, 2) = c.t2;
    tierCount(l, 3) = c.t3;
    pc->*l.total = c.t1 + c.t2 + c.t3;
    pc->triggerOff = true;
    const std::size_t buzz = vibrations();
    pc->call(l.mergeAnimal);
    EXPECT_EQ(pc->FusionArea->activeSelf(), c.opens);
    EXPECT_EQ(pc->isMerge, c.opens);
    EXPECT_EQ(pc->*l.mergeShows, c.opens);
    EXPECT_EQ(pc->Maincamera->enabled(), !c.opens);
    // The lion's vibrates and disarms the pads before its test; the others do neither when they stop.
    EXPECT_EQ(vibrations() > buzz, c.opens || l.boardKeepsKeeper);
    EXPECT_EQ(pc->triggerOff, !l.boardKeepsKeeper);
    // Only the lion's board leaves the keeper active.
    EXPECT_EQ(pc->gameObject().activeSelf(), !c.opens || l.boardKeepsKeeper);
    if (c.opens) {
      steps(1);
      closeBoard();
    }
    EXPECT_TRUE(pc->gameObject().activeSelf());
    EXPECT_TRUE(pc->Maincamera->enabled());
    EXPECT_FALSE(pc->FusionArea->activeSelf());
    steps(1);
  }
}

TEST_F(MergingTest, TheShownBoardTakesTheScreen) {
  const SpeciesLine& l = line(kLion);
  animals(l, 1, 2);
  auto* blocker = hud().Transperent->getComponent<engine::Image>();
  blocker->setEnabled(true);
  mainCamera().gameObject().getComponent<zoo::PinchInOut>()->setEnabled(true);
  openBoard(l);
  EXPECT_FALSE(pc->playerCanvas->activeSelf());
  EXPECT_FALSE(blocker->enabled());
  EXPECT_FALSE(mainCamera().gameObject().getComponent<zoo::PinchInOut>()->enabled());
  EXPECT_FALSE(mainCamera().gameObject().getComponent<zoo::CameraFollow>()->enabled());
  EXPECT_EQ(board().count, 1);
  EXPECT_EQ(world->mainCamera()->gameObject().name, "BoardCamera");
}

TEST_F(MergingTest, ClosingPutsEveryTokenOnAWalkPointOfItsEnclosuresStage) {
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    const SpeciesLine& l = line(kUnicorn);
    openAt(l, level);
    emptyLine(l);
    auto made = animals(l, 1, 3);
    openBoard(l);
    for (auto* o : made) {
      ASSERT_EQ(o->parent(), board().AnimalPlace.get());
      EXPECT_FLOAT_EQ(o->transform().localScale().x, 2.0f);
      o->find("FirstParticle")->setActive(true);
    }
    closeBoard();
    const zoo::Points& points = pc->*(level == 1 ? l.walkPoints : l.walkPointsLevel2);
    std::set<engine::Vec3, bool (*)(const engine::Vec3&, const engine::Vec3&)> walk(
        [](const engine::Vec3& a, const engine::Vec3& b) { return std::tie(a.x, a.z) < std::tie(b.x, b.z); });
    for (const auto& p : points) walk.insert(p->transform().position());
    for (auto* o : made) {
      EXPECT_EQ(o->parent(), pc->UnicornCave.get());
      EXPECT_TRUE(walk.count(o->transform().position())) << o->name;
      EXPECT_FLOAT_EQ(o->transform().localScale().x, 1.0f);
      EXPECT_FALSE(token(o).enabled());
      EXPECT_FALSE(o->getComponent<engine::Collider>()->enabled());
      EXPECT_FALSE(o->find("FirstParticle")->activeSelf());
    }
    EXPECT_TRUE(board().OccupaidPoints.empty());
    EXPECT_EQ(board().avilablePoints.size(), 16u);
    EXPECT_FALSE(pc->isMerge);
    EXPECT_FALSE(pc->isUnicornMerge);
    EXPECT_EQ(board().count, 0);  // closeButton ran
    for (auto* o : made) world->destroy(o);
    board().fusions.clear();
    steps(60);
  }
}

// Every line's board closes with the popup close: the keeper gets his speed, his stick and the touches
// back, and the merge popup stays closed though he still stands on its pad (the boards that take him out
// of the world put him back into the pad's volume; that is no stepping onto it).
TEST_F(MergingTest, EveryLinesBoardGivesTheKeeperBackAndItsPopupStaysClosed) {
  const char* pads[] = {"LionPlace/lionMergeShop", "MonsterPlace/MonsterMergeShop", "UnicornPlace/UnicornMergeShop",
                        "DinosourPlace/DinosourMergeShop"};
  for (int i : {kLion, kMonster, kUnicorn, kDinosaur}) {
    const SpeciesLine& l = line(i);
    SCOPED_TRACE(l.name);
    openAt(l, 1);
    animals(l, 1, 2);
    at(l.mergeShop).setActive(true);
    standOn(pads[i]);
    steps(3);
    const engine::Object& popup = *(hud().*l.mergePopup);
    ASSERT_TRUE(popup.activeSelf());
    ASSERT_FLOAT_EQ(pc->PlayerSpeed, 0.0f);
    pc->call(l.mergeAnimal);
    (hud().*l.mergePopup)->setActive(false);  // as the merge button's second binding does
    steps(1);
    ASSERT_TRUE(pc->FusionArea->activeSelf());
    EXPECT_EQ(pc->gameObject().activeSelf(), l.boardKeepsKeeper);
    closeBoard();
    EXPECT_TRUE(pc->gameObject().activeSelf());
    EXPECT_TRUE(pc->Maincamera->enabled());
    EXPECT_FLOAT_EQ(pc->PlayerSpeed, 20.0f);
    EXPECT_TRUE(pc->playerCanvas->activeSelf());
    EXPECT_FALSE(hud().Transperent->getComponent<engine::Image>()->enabled());
    EXPECT_FALSE(pc->triggerOff);
    EXPECT_EQ(board().count, 0);
    steps(30);
    EXPECT_FALSE(popup.activeSelf());
    EXPECT_FALSE(pc->triggerOff);
    EXPECT_FLOAT_EQ(pc->PlayerSpeed, 20.0f);
    stepOff();
    steps(2);
  }
}

// The monster board deactivates the keeper; the zoo's running sequences (a HUD pulse here, the food
// sequences and the gift boxes alike) must not die with him.
TEST_F(MergingTest, TheZoosSequencesRunOnWhileAMonsterBoardHasTheKeeperDeactivated) {
  const SpeciesLine& l = line(kMonster);
  wallet(0);  // nothing else pulses the coin counter meanwhile
  openAt(l, 1);
  animals(l, 1, 2);
  standOn("MonsterPlace/MonsterMergeShop");
  at(l.mergeShop).setActive(true);
  steps(3);
  auto* coinPulse = hud().CoinObj->getComponent<engine::Animator>();
  ASSERT_NE(coinPulse, nullptr);
  pc->pulse(hud().CoinObj, &zoo::PlayerController::coinObject, 1.0f);
  const std::size_t running = world->scheduler().runningSequencesOf(pc->sequenceHost());
  pc->call("MargeMonsterAnimal");
  steps(1);
  ASSERT_FALSE(pc->gameObject().activeSelf());
  closeBoard();
  // and the ticket pulses of the popup close, one for each returned token
  EXPECT_EQ(world->scheduler().runningSequencesOf(pc->sequenceHost()), running + 2);
  steps(60);
  EXPECT_FALSE(coinPulse->enabled()) << "the pulse's stop ran after the board";
}

TEST_F(MergingTest, ALionBoardOpenedTwicePlacesTheAnimalsOfBothOpeningsAtTheSecondClose) {
  const SpeciesLine& l = line(kLion);
  openAt(l, 1);
  animals(l, 1, 2);
  openBoard(l);
  std::size_t buzz = vibrations();
  closeBoard();
  EXPECT_EQ(vibrations() - buzz, 2u);  // the popup close, once for each token
  openBoard(l);
  EXPECT_EQ(board().fusions.size(), 4u);
  buzz = vibrations();
  closeBoard();
  EXPECT_EQ(vibrations() - buzz, 4u);
  EXPECT_EQ(board().fusions.size(), 4u);      // never emptied
  EXPECT_EQ(pc->LionCave->childCount(), 4u);  // the rock, the spawn point and the two cats
}

TEST_F(MergingTest, ABoardWithoutALiveTokenStillCloses) {
  const SpeciesLine& l = line(kLion);
  pc->animal = 2;  // counted, but not in the scene (as after a start that has not made them again)
  pc->LionBread = 2;
  openBoard(l);
  EXPECT_TRUE(board().fusions.empty());
  closeBoard();
  EXPECT_FALSE(pc->FusionArea->activeSelf());
  EXPECT_TRUE(pc->Maincamera->enabled());
  EXPECT_TRUE(pc->playerCanvas->activeSelf());
  EXPECT_FLOAT_EQ(pc->PlayerSpeed, 20.0f);
}

TEST_F(MergingTest, WithNoPlaceLeftAnAnimalStaysHomeAndAMergeTakesTheRestingTokensPlace) {
  const SpeciesLine& l = line(kLion);
  openAt(l, 1);
  board().avilablePoints.resize(2);
  auto cats = animals(l, 1, 3);
  openBoard(l);
  EXPECT_EQ(board().fusions.size(), 2u);
  EXPECT_EQ(onBoard("Cat").size(), 2u);
  EXPECT_EQ(cats[2]->parent(), pc->LionCave.get());
  EXPECT_FALSE(token(cats[2]).enabled());
  EXPECT_EQ(services->log.count(engine::LogLevel::Warning), 1u);
  const engine::Vec3 resting = cats[1]->transform().localPosition();
  drag(*cats[0], *cats[1]);
  auto lioness = onBoard("Lioness");
  ASSERT_EQ(lioness.size(), 1u);
  EXPECT_EQ(lioness[0]->transform().localPosition(), resting);
  EXPECT_EQ(pc->Lioness, 1);
}

// ---- the popup --------------------------------------------------------------------------------------

TEST_F(MergingTest, ThePopupShowsWhichMergeTheCountsAllow) {
  struct Case {
    int t1, t2;
    // Round, Round2, Gray, GrayRound, GrayRound2; -1 keeps what it had
    int round, round2, gray, grayRound, grayRound2;
  };
  const Case cases[] = {
      {2, 0, 1, 0, 0, 0, 0},
      {0, 2, 0, 1, 0, 0, 0},
      {2, 2, 0, 1, 0, 0, 0},
      // nothing can merge, one of each lower tier included: gray, and no merge lit
      {1, 0, 0, 0, 1, 1, -1},
      {0, 0, 0, 0, 1, 1, -1},
      {1, 1, 0, 0, 1, 1, -1},
  };
  const SpeciesLine& l = line(kDinosaur);
  const zoo::HudObj objects[] = {l.mergeRound, l.mergeRound2, l.mergeGray, l.mergeGrayRound, l.mergeGrayRound2};
  for (const Case& c : cases)
    for (bool before : {false, true}) {
      SCOPED_TRACE(std::to_string(c.t1) + " and " + std::to_string(c.t2) + ", before " + (before ? "on" : "off"));
      for (zoo::HudObj o : objects) hudAt(o).setActive(before);
      emptyLine(l);
      tierCount(l, 1) = c.t1;
      tierCount(l, 2) = c.t2;
      pc->*l.total = c.t1 + c.t2;
      zoo::merging::PreparePopup(*pc, l);
      const int want[] = {c.round, c.round2, c.gray, c.grayRound, c.grayRound2};
      for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(hudAt(objects[i]).activeSelf(), want[i] < 0 ? before : want[i] == 1) << "overlay " << i;
    }
}

TEST_F(MergingTest, StandingOnAMergePadClearsTheOtherLinesFlagsAndOpensItsPopup) {
  openAt(line(kLion), 1);
  animals(line(kLion), 1, 2);
  pc->isMonsterMerge = pc->isUnicornMerge = pc->isLionMerge = true;
  obj("LionPlace/lionMergeShop").setActive(true);
  standOn("LionPlace/lionMergeShop");
  steps(2);
  EXPECT_TRUE(hud().Lion_Marge->activeSelf());
  EXPECT_TRUE(pc->isLionMerge);
  EXPECT_FALSE(pc->isMonsterMerge);
  EXPECT_FALSE(pc->isUnicornMerge);
  EXPECT_TRUE(hud().Lion_Marge_Round->activeSelf());
  EXPECT_FALSE(hud().MergeHand->activeSelf());  // after the tutorial
  pc->call("MargeAnimalGray");
  EXPECT_TRUE(hud().AddAnimalText->activeSelf());
}

// ---- the tutorial's hooks -----------------------------------------------------------------------------

TEST_F(MergingTest, DuringTheTutorialTheFirstCatsShowTheArrowUntilTheFirstMerge) {
  pc->isTutorialDone = false;
  const SpeciesLine& l = line(kLion);
  openAt(l, 1);
  animals(l, 1, 2);
  obj("LionPlace/lionMergeShop").setActive(true);
  standOn("LionPlace/lionMergeShop");
  steps(2);
  EXPECT_TRUE(hud().MergeHand->activeSelf());
  auto* sparkle = obj("LionPlace/lionMergeShop/Sparkle").getComponent<engine::ParticleSystem>();
  sparkle->play();
  openBoard(l);
  hud().Lion_Marge->setActive(false);  // as the merge button's second binding does
  EXPECT_FALSE(hud().MergeHand->activeSelf());
  EXPECT_FALSE(sparkle->isPlaying());
  EXPECT_EQ(hud().SevenTutorial->getComponent<engine::Animator>()->getInteger("Second"), 1);
  EXPECT_FALSE(hud().CloseFusion->activeSelf());
  engine::SpriteRenderer* arrow = board().firstTokenArrow();
  ASSERT_NE(arrow, nullptr);
  EXPECT_TRUE(arrow->enabled());
  steps(2);  // the tokens have started
  EXPECT_EQ(arrow->sprite, "tap_arrow");
  EXPECT_GT(services->log.count(engine::LogLevel::Debug), 0u);  // the arrows' distances
  auto cats = onBoard("Cat");
  drag(*cats[0], *cats[1]);
  EXPECT_TRUE(pc->isDone);
  EXPECT_TRUE(hud().CloseFusion->activeSelf());
  EXPECT_EQ(pc->Lioness, 1);
}

// ---- the token's own calls ----------------------------------------------------------------------------

TEST_F(MergingTest, TheTokensBannerHiderAndTicketPulseStop) {
  engine::Object& cat = *animals(line(kLion), 1, 1)[0];
  hud().MaxUpgrade->setActive(true);
  token(&cat).call("deActivePopUp");
  EXPECT_FALSE(hud().MaxUpgrade->activeSelf());
  auto* ticket = hud().TicketObj->getComponent<engine::Animator>();
  ticket->setEnabled(true);
  token(&cat).call("ticketObject", 0.5f);
  steps(20);
  EXPECT_TRUE(ticket->enabled());
  steps(10);
  EXPECT_FALSE(ticket->enabled());
  board().call("CloseButtonMerge");
  EXPECT_FALSE(pc->FusionArea->activeSelf());
}

TEST_F(MergingTest, ThePointerFollowerStaysUnderTheFingerAtItsHeight) {
  const SpeciesLine& l = line(kLion);
  animals(l, 1, 2);
  openBoard(l);
  engine::Object& o = *world->createObject("Follower", board().AnimalPlace.get());
  o.transform().setPosition(engine::Vec3(-360.0f, 0.0f, 10.0f));
  o.addComponent<engine::BoxCollider>()->size = engine::Vec3(2.0f);
  auto* follower = o.addComponent<zoo::Cat>();
  follower->pos = engine::Vec3(0.0f, 2.5f, 0.0f);
  follower->distance = 50.0f;
  engine::Camera& cam = *world->mainCamera();
  engine::FingerDriver finger;
  finger.touchDown(screenOf(o));
  finger.beforeFrame(*world);
  steps(1);
  const engine::Vec3 s = cam.worldToScreenPoint(engine::Vec3(-366.0f, 0.0f, -4.0f));
  finger.touchMove(engine::Vec2(s.x, s.y));
  finger.beforeFrame(*world);
  steps(1);
  EXPECT_NEAR(o.transform().position().x, -366.0f, 0.01f);
  EXPECT_NEAR(o.transform().position().z, -4.0f, 0.01f);
  EXPECT_FLOAT_EQ(o.transform().position().y, 2.5f);
  finger.touchUp();
  finger.beforeFrame(*world);
  steps(1);
}

}  // namespace
