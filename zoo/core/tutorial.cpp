// The tutorial director. Tick section 2 is fourteen steps, re-evaluated in order every frame while the
// tutorial is not done; each is a condition on the world (a pad not yet paid, an object that has
// appeared, a counter) and its effects: the next arrow and HUD panel, the next unlock pad accepting
// payment, and the first time a camera pan towards the next goal. The director holds no step number: the
// player's purchases change the world and the steps follow. Tick section 3 keeps the later goals visible
// once the coffee shop has opened and the tutorial is done.
//
// Steps that start a sequence start it anew in every frame in which they apply, so a pan is many
// overlapping sequences whose single camera steps add up to a smooth turn out and back (camera_rig.hpp).
#include "zoo/core/tutorial.hpp"

#include <array>

#include "engine/core/object.hpp"
#include "engine/core/sequence.hpp"
#include "engine/core/world.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/particles.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/camera_rig.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/feeding.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/visitors/unlock_items.hpp"

namespace zoo::tutorial {

namespace {

using PC = PlayerController;

void show(const Obj& o) { o->setActive(true); }
void hide(const Obj& o) { o->setActive(false); }
bool active(const Obj& o) { return o->activeInHierarchy(); }

UnlockItems& pad(const Obj& o) {
  auto* u = o->getComponent<UnlockItems>();
  if (!u) throw engine::NullReferenceError(o->name + " has no UnlockItems");
  return *u;
}
// A pad counts as unpaid while more than 10 of its price is left and it was not completed in an earlier
// run. (A pad completed by an earlier version of the game restores the price it had before its last
// step, up to 100: counted as unpaid, the reveal would show it again after every restart, and it would
// take its last step and open its gate again.)
bool unpaid(const Obj& o) {
  const UnlockItems& p = pad(o);
  return p.ItemValue > 10 && p.ObjectNumber != 1;
}
void acceptPayment(const Obj& o) { pad(o).isTutorialDone = true; }

constexpr engine::AnimatorKey kFirst{"First"}, kMoney{"Money"}, kSecond{"Second"}, kMerge{"Merge"};
void setStep(const Obj& panel, const engine::AnimatorKey& parameter) {
  if (auto* a = panel->getComponent<engine::Animator>()) a->setInteger(parameter, 1);
}
void curve(const Obj& o, bool on) {
  if (auto* a = o->getComponent<engine::Animator>()) a->setEnabled(on);
}
void particles(const Obj& under, bool play) {
  if (auto* p = under->getComponentInChildren<engine::ParticleSystem>()) play ? p->play() : p->stop();
}

constexpr std::array<Obj ZooState::*, 6> kArrowBoards{&ZooState::ArrowBoard1, &ZooState::ArrowBoard2,
                                                      &ZooState::ArrowBoard3, &ZooState::ArrowBoard4,
                                                      &ZooState::ArrowBoard5, &ZooState::ArrowBoard6};

// The gate and enclosure pads the reveal keeps in view, in its order.
constexpr std::array<Obj ZooState::*, 9> kRevealPads{&ZooState::Gate2Unlock,   &ZooState::Gate3Unlock,
                                                     &ZooState::Gate4Unlock,   &ZooState::Gate5Unlock,
                                                     &ZooState::Gate6Unlock,   &ZooState::Gate7Unlock,
                                                     &ZooState::MonsterUnlock, &ZooState::UnicornUnlock,
                                                     &ZooState::DinosaurUnlock};

void hideArrows(PC& pc) {
  for (auto a : kArrows) hide(pc.*a);
}

float dt(PC& pc) { return pc.world().deltaTime(); }
void store(PC& pc, const char* key) { pc.world().prefs().setInt(key, 1); }

// A pan's hold: the keeper stands (he still turns with the stick) and the follow camera lets go.
void hold(PC& pc) {
  pc.PlayerSpeed = 0.0f;
  pc.setCameraFollow(false);
}
// The end of a pan: the keeper walks again, the camera takes one step back and follows again.
void release(PC& pc, float turnBackFactor) {
  pc.PlayerSpeed = 20.0f;
  pc.camTurnBack(turnBackFactor);
  pc.setCameraFollow(true);
}

// ---- the return and delayed pan sequences --------------------------------------------------------

engine::Sequence camMoveBack(PC& pc, float sec) {
  co_await engine::wait(sec);
  pc.PlayerSpeed = 20.0f;
  pc.FirstTutorialUnlock = true;
  pc.camTurnBack(2.0f * dt(pc));
  pc.setCameraFollow(true);
  store(pc, "FirstTutorialUnlock");
  hide(pc.hud().FirstTutorial);
  show(pc.hud().SecondTutorial);
}

engine::Sequence camMoveBackThird(PC& pc, float sec) {
  co_await engine::wait(sec);
  pc.camTurnBack(dt(pc));
  pc.setCameraFollow(true);
  pc.PlayerSpeed = 20.0f;
  show(pc.hud().FourthTutorial);
  store(pc, "ThirdTutorialUnlock");
}

engine::Sequence moveCamDelay(PC& pc, float sec) {
  co_await engine::wait(sec);
  hold(pc);
  pc.camTurnStep(camera::panTarget(3), dt(pc));
  pc.ThirdTutorialUnlock = true;
  pc.runSequence(camMoveBackThird(pc, 3.0f));
  hide(pc.hud().ThirdTutorial);
}

engine::Sequence camMoveBackFourth(PC& pc, float sec) {
  co_await engine::wait(sec);
  pc.FourthTutorialUnlock = true;
  pc.PlayerSpeed = 20.0f;
  pc.camZoomStep(camera::kRestingSize, 5.0f * dt(pc));
  pc.camTurnBack(2.0f * dt(pc));
  pc.setCameraFollow(true);
  store(pc, "FourthTutorialUnlock");
  hide(pc.hud().FourthTutorial);
  show(pc.hud().FifthTutorial);
}

engine::Sequence camMoveBackFifth(PC& pc, float sec) {
  co_await engine::wait(sec);
  pc.FifthTutorialUnlock = true;
  release(pc, 2.0f * dt(pc));
  store(pc, "FifthTutorialUnlock");
  hide(pc.hud().FifthTutorial);
  show(pc.hud().SixthTutorial);
}

engine::Sequence camMoveBackSixth(PC& pc, float sec) {
  co_await engine::wait(sec);
  release(pc, 2.0f * dt(pc));
  store(pc, "SixthTutorialUnlock");
  hide(pc.hud().SixthTutorial);
  show(pc.hud().SevenTutorial);
}

engine::Sequence camMoveDelay2(PC& pc, float sec) {
  co_await engine::wait(sec);
  hold(pc);
  pc.SixthTutorialUnlock = true;
  pc.camTurnStep(camera::panTarget(6), 2.0f * dt(pc));
  pc.runSequence(camMoveBackSixth(pc, 2.0f));
}

engine::Sequence camMoveBackSeven(PC& pc, float sec) {
  co_await engine::wait(sec);
  release(pc, 2.0f * dt(pc));
  store(pc, "SevenTutorialUnlock");
  hide(pc.hud().SevenTutorial);
  show(pc.hud().EightTutorial);
}

engine::Sequence camMoveDelay3(PC& pc, float sec) {
  co_await engine::wait(sec);
  hold(pc);
  pc.SeventhTutorialUnlock = true;
  pc.camTurnStep(camera::panTarget(7), 2.0f * dt(pc));
  pc.runSequence(camMoveBackSeven(pc, 3.0f));
}

engine::Sequence mapActive(PC& pc, float sec) {
  co_await engine::wait(sec);
  show(pc.hud().Map);
  pc.isMap = true;
}

}  // namespace

// ---- tick section 2 ---------------------------------------------------------------------------------

void Steps(PC& pc) {
  ScreenContainer& hud = pc.hud();
  const SpeciesLine& lion = speciesLine(0);

  // 1. Gate closed.
  if (!active(pc.Gate)) show(hud.FirstTutorial);

  // 2. Land pad.
  if (active(pc.Gate) && unpaid(pc.landShopUnlock)) {
    setStep(hud.FirstTutorial, kFirst);
    hide(pc.GateTutorial);
    show(pc.LandShopTutorial);
    show(pc.landShopUnlock);
    if (!pc.FirstTutorialUnlock && !pc.ThirdTutorialUnlock) {
      hold(pc);
      pc.camTurnStep(camera::panTarget(1), 2.0f * dt(pc));
    }
    pc.runSequence(camMoveBack(pc, 1.0f));
    acceptPayment(pc.landShopUnlock);
  }

  // 3. Land shop open.
  if (active(pc.lionLandShop)) {
    hide(hud.SecondTutorialImage1);
    show(hud.SecondTutorialImage2);
    curve(pc.LandCurve, true);
    if (pc.count < 1) {
      particles(pc.lionLandShop, true);
      pc.count += 1;
    }
    hide(pc.GateTutorial);
    hide(pc.LandShopTutorial);
  }

  // 4. Land bought.
  if (pc.lane > 0 && unpaid(pc.AnimalShopUnlock)) {
    hide(hud.LandHand);
    show(hud.LandClose);
    curve(pc.LandCurve, false);
    particles(pc.lionLandShop, false);
    show(hud.Lion_Upgrade_Gray);
    show(hud.Lion_Upgrade_GrayRound);
    hide(hud.Lion_Upgrade_Button);
    hide(pc.LandTutorial);
    show(pc.AnimalShopTutorial);
    show(pc.AnimalShopUnlock);
    hide(pc.GateTutorial);
    acceptPayment(pc.AnimalShopUnlock);
    show(hud.ThirdTutorial);
  }

  // 5. Add shop open.
  if (active(pc.lionAddShop)) {
    hide(hud.SecondTutorial);
    curve(pc.LandCurve, false);
    curve(pc.AnimalCurve, true);
    hide(hud.ThirdTutorialImage1);
    show(hud.ThirdTutorialImage2);
    if (pc.countAdd < 1) {
      particles(pc.lionAddShop, true);
      pc.countAdd += 1;
    }
    hide(pc.LandTutorial);
    hide(pc.AnimalShopTutorial);
    hide(pc.GateTutorial);
  }

  // 6. First cat.
  if (pc.animal == 1 && unpaid(pc.CollectMoneyUnlock)) {
    curve(pc.LandCurve, false);
    hide(hud.ThirdTutorialImage2);
    show(hud.ThirdTutorialImage3);
  }

  // 7. Second cat.
  if (pc.animal > 1 && unpaid(pc.CollectMoneyUnlock)) {
    hide(hud.AddAnimalHand);
    show(hud.AddAnimalClose);
    curve(pc.LandCurve, false);
    curve(pc.AnimalCurve, false);
    particles(pc.lionAddShop, false);
    show(hud.Lion_Animal_Gray);
    show(hud.Lion_Animal_RoundGray);
    hide(hud.Lion_Animal_Add);
    hide(pc.LandTutorial);
    hide(pc.AnimalTutorial);
    show(pc.MoneyShopTutorial);
    show(pc.CollectMoneyUnlock);
    hide(pc.GateTutorial);
    setStep(hud.ThirdTutorial, kFirst);
    if (!pc.ThirdTutorialUnlock) pc.runSequence(moveCamDelay(pc, 4.0f));
    acceptPayment(pc.CollectMoneyUnlock);
  }

  // 8. Money area open.
  if (active(pc.MoneyShop) && unpaid(pc.FoodShopUnlock)) {
    curve(pc.LandCurve, false);
    curve(pc.AnimalCurve, false);
    setStep(hud.FourthTutorial, kMoney);
    hide(pc.AnimalTutorial);
    hide(pc.LandTutorial);
    hide(pc.MoneyShopTutorial);
    show(pc.FoodShopTutorial);
    show(pc.FoodShopUnlock);
    hide(pc.GateTutorial);
    if (!pc.FourthTutorialUnlock) {
      hold(pc);
      pc.camTurnStep(camera::panTarget(4), 5.0f * dt(pc));
      pc.camZoomStep(13.0f, 5.0f * dt(pc));
    }
    pc.runSequence(camMoveBackFourth(pc, 2.0f));
    acceptPayment(pc.FoodShopUnlock);
  }

  // 9. Food shop open.
  if (active(pc.FoodShop) && pc.FoodTutorialCount < 1) {
    curve(pc.LandCurve, false);
    curve(pc.AnimalCurve, false);
    hide(hud.FifthTutorialImage1);
    show(hud.FifthTutorialImage2);
    hide(pc.LandTutorial);
    hide(pc.AnimalTutorial);
    hide(pc.FoodShopTutorial);
    show(pc.CollectCtrateTutorial);
    hide(pc.GateTutorial);
    // The lion's first reminder comes from here during the tutorial, a second after the food shop opens.
    if (feeding::hasAnimal(pc, lion) && !(pc.*lion.fed) && pc.*lion.foodStartCount < 1)
      feeding::ScheduleFirstReminder(pc, lion, 1.0f);
  }

  // 10. Crates carried.
  if (!pc.CollectedItems.empty() && pc.FoodTutorialCount < 1) {
    curve(pc.LandCurve, false);
    curve(pc.AnimalCurve, false);
    hide(pc.LandTutorial);
    hide(pc.AnimalTutorial);
    hide(pc.CollectCtrateTutorial);
    show(pc.ThrowCtrateTutorial);
    show(pc.FoodThrowUnlock);
    hide(pc.GateTutorial);
    setStep(hud.FifthTutorial, kMoney);
    if (!pc.FifthTutorialUnlock) {
      hold(pc);
      pc.camTurnStep(camera::panTarget(5), dt(pc));
    }
    pc.runSequence(camMoveBackFifth(pc, 2.0f));
  }

  // 11. Lion fed.
  if (!(pc.*lion.foodList).empty() && unpaid(pc.MergeShopUnlock)) {
    pc.FoodTutorialCount += 1;
    curve(pc.LandCurve, false);
    curve(pc.AnimalCurve, false);
    setStep(hud.SixthTutorial, kSecond);
    hide(pc.LandTutorial);
    hide(pc.AnimalTutorial);
    hide(pc.CollectCtrateTutorial);
    hide(pc.ThrowCtrateTutorial);
    show(pc.MergeShopTutorial);
    show(pc.MergeShopUnlock);
    hide(pc.GateTutorial);
    acceptPayment(pc.MergeShopUnlock);
    if (!pc.SixthTutorialUnlock) pc.runSequence(camMoveDelay2(pc, 1.0f));
  }

  // 12. Merge shop open.
  if (active(pc.lionMergeShop)) {
    curve(pc.LandCurve, false);
    curve(pc.AnimalCurve, false);
    hide(hud.SevenTutorialImage1);
    show(hud.SevenTutorialImage2);
    curve(pc.MergeCurve, true);
    hide(pc.LandTutorial);
    hide(pc.AnimalTutorial);
    hide(pc.CollectCtrateTutorial);
    hide(pc.MergeShopTutorial);
    hide(pc.GateTutorial);
  }

  // 13. Lioness made (suspended while the merge board is open).
  if (pc.Lioness > 0 && unpaid(pc.CoffeeShopUnlock) && !pc.FusionArea->activeSelf()) {
    hide(hud.MergeHand);
    hide(hud.MergeClose);
    curve(pc.LandCurve, false);
    curve(pc.AnimalCurve, false);
    curve(pc.MergeCurve, false);
    hide(hud.SevenTutorial);
    hide(pc.MergeTutorial);
    show(pc.CoffeeShopTutorial);
    show(pc.CoffeeShopUnlock);
    if (!pc.SeventhTutorialUnlock) pc.runSequence(camMoveDelay3(pc, 1.0f));
  }

  // 14. Coffee shop open: the tutorial is complete.
  if (active(pc.coffeeShop)) {
    curve(pc.LandCurve, false);
    curve(pc.AnimalCurve, false);
    curve(pc.MergeCurve, false);
    if (!pc.isMap) pc.runSequence(mapActive(pc, 1.0f));
    setStep(hud.EightTutorial, kMerge);
    hide(pc.CoffeeShopTutorial);
    pc.isTutorialDone = true;
    store(pc, "TutorialDone");
    hideArrows(pc);
    show(hud.Lion_Upgrade_Button);
    show(hud.Lion_Animal_Add);
    show(pc.FoodThrowUnlock);
    show(pc.FoodCapacityUnlock);
    for (auto b : kArrowBoards) show(pc.*b);
    for (auto p : kRevealPads) show(pc.*p);
    show(pc.CircusUnlock);
  }
}

// ---- tick section 3 ---------------------------------------------------------------------------------

void Reveal(PC& pc) {
  ScreenContainer& hud = pc.hud();
  show(hud.LandClose);
  show(hud.AddAnimalClose);
  show(hud.MergeClose);
  curve(pc.LandCurve, false);
  curve(pc.AnimalCurve, false);
  curve(pc.MergeCurve, false);
  hide(hud.Tutorials);
  pc.peopleSpawnTime = pc.TimerPeople;
  hideArrows(pc);
  show(pc.FoodThrowUnlock);
  show(pc.FoodCapacityUnlock);
  for (auto b : kArrowBoards) show(pc.*b);
  // A paid pad is left as its own completion left it.
  for (auto p : kRevealPads)
    if (unpaid(pc.*p)) show(pc.*p);
}

// ---- start routine steps 3 and 4 ---------------------------------------------------------------------

void Restore(PC& pc) {
  engine::Prefs& prefs = pc.world().prefs();
  pc.isTutorialDone = prefs.getInt("TutorialDone", 0) != 0;
  pc.FirstTutorialUnlock = prefs.getInt("FirstTutorialUnlock", 0) != 0;
  pc.ThirdTutorialUnlock = prefs.getInt("ThirdTutorialUnlock", 0) != 0;
  pc.FourthTutorialUnlock = prefs.getInt("FourthTutorialUnlock", 0) != 0;
  pc.FifthTutorialUnlock = prefs.getInt("FifthTutorialUnlock", 0) != 0;
  pc.SixthTutorialUnlock = prefs.getInt("SixthTutorialUnlock", 0) != 0;
  pc.SeventhTutorialUnlock = prefs.getInt("SevenTutorialUnlock", 0) != 0;

  ScreenContainer& hud = pc.hud();
  if (!pc.isTutorialDone) {
    hide(pc.FoodThrowUnlock);
    for (auto p : {&ZooState::Gate2Unlock, &ZooState::Gate3Unlock, &ZooState::Gate4Unlock, &ZooState::Gate5Unlock,
                   &ZooState::Gate6Unlock, &ZooState::Gate7Unlock, &ZooState::CoffeeShopUnlock,
                   &ZooState::MonsterUnlock, &ZooState::UnicornUnlock, &ZooState::DinosaurUnlock,
                   &ZooState::FoodCapacityUnlock, &ZooState::landShopUnlock, &ZooState::AnimalShopUnlock,
                   &ZooState::MergeShopUnlock, &ZooState::FoodShopUnlock})
      hide(pc.*p);
    for (auto b : kArrowBoards) hide(pc.*b);
    hide(pc.CircusUnlock);
    hide(pc.CollectMoneyUnlock);
    hide(hud.LandClose);
    hide(hud.AddAnimalClose);
    hide(hud.MergeClose);
  } else {
    show(hud.LandClose);
    show(hud.AddAnimalClose);
    show(hud.MergeClose);
    // The map was shown when the tutorial ended; a later start shows it again (it is a scene object
    // that starts hidden, and nothing else would bring it back).
    pc.isMap = true;
    show(hud.Map);
    hide(hud.Tutorials);
    hideArrows(pc);
  }
}

// The panels are not stored, and most of them are shown by a pan's return sequence, which does not run
// again once its pan has: a restart in the middle of the tutorial left the player with an arrow and no
// instruction. The panel of the step the world has reached is shown again; the steps take over from it
// as the player goes on. The gate and land-pad steps show their own panels every frame, so they need none.
void RestorePanel(PC& pc) {
  if (pc.isTutorialDone) return;
  ScreenContainer& hud = pc.hud();
  Obj panel;
  if (pc.Lioness > 0)
    panel = hud.EightTutorial;
  else if (pc.lionMergeShop->activeSelf())
    panel = hud.SevenTutorial;
  else if (pc.FoodShop->activeSelf())
    panel = hud.FifthTutorial;
  else if (pc.MoneyShop->activeSelf())
    return;  // step 8 shows the fifth panel every frame until the food shop is paid
  else if (pc.animal > 1)
    panel = pc.ThirdTutorialUnlock ? hud.FourthTutorial : hud.ThirdTutorial;
  else if (pc.lane > 0 || pc.lionAddShop->activeSelf())
    panel = hud.ThirdTutorial;
  else if (pc.lionLandShop->activeSelf())
    panel = hud.SecondTutorial;
  else
    return;
  for (const Obj& p : {hud.FirstTutorial, hud.SecondTutorial, hud.ThirdTutorial, hud.FourthTutorial, hud.FifthTutorial,
                       hud.SixthTutorial, hud.SevenTutorial, hud.EightTutorial})
    p->setActive(p.get() == panel.get());
}

void registerCalls(engine::MethodTable::Builder<PC>& m) {
  m.add("camMoveBack", [](PC& pc, float s) { return camMoveBack(pc, s); })
      .add("moveCamDelay", [](PC& pc, float s) { return moveCamDelay(pc, s); })
      .add("camMoveBackThird", [](PC& pc, float s) { return camMoveBackThird(pc, s); })
      .add("camMoveBackFourth", [](PC& pc, float s) { return camMoveBackFourth(pc, s); })
      .add("camMoveBackFifth", [](PC& pc, float s) { return camMoveBackFifth(pc, s); })
      .add("camMoveDelay2", [](PC& pc, float s) { return camMoveDelay2(pc, s); })
      .add("camMoveBackSixth", [](PC& pc, float s) { return camMoveBackSixth(pc, s); })
      .add("camMoveDelay3", [](PC& pc, float s) { return camMoveDelay3(pc, s); })
      .add("camMoveBackSeven", [](PC& pc, float s) { return camMoveBackSeven(pc, s); })
      .add("mapActive", [](PC& pc, float s) { return mapActive(pc, s); });
}

}  // namespace zoo::tutorial
