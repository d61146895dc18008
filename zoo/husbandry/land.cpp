// Enclosure land: the land popups and purchases, the first-open banners and the pads' shop glows.
#include "zoo/husbandry/land.hpp"

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/core/stored_values.hpp"
#include "zoo/husbandry/line_calls.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/services/analytics_manager.hpp"
#include "zoo/services/audio_manager.hpp"
#include "zoo/visitors/money.hpp"

namespace zoo::land {

namespace {

constexpr float kPullBackSeconds = 2.5f;  // the land pull-back holds the camera this long
constexpr float kBannerSeconds = 2.0f;
constexpr float kUnicornColliderSeconds = 2.5f;

void show(const Obj& o, bool on) { o->setActive(on); }

void showPrice(PlayerController& pc, const SpeciesLine& line, int price) {
  const std::string text = std::to_string(price);
  (pc.hud().*line.landPrice)->text = text;
  (pc.hud().*line.landPriceGray)->text = text;
}

// What the two levels' steps share: the cues, the stored level, the payment with its money objects
// flying to the land pad, and the camera pulled back for a look at the new land.
void payStep(PlayerController& pc, const SpeciesLine& line, int price) {
  lightVibrate();
  pc.hud().Confiti->play();
  engine::Prefs& prefs = pc.world().prefs();
  prefs.setInt(line.landKey, pc.*line.lane);
  prefs.flush();
  UserProfile::DeductCoins(price);
  pc.pulse(pc.hud().CoinObj, &PlayerController::coinObject, 1.0f);
  money::StackPayout(pc, price, (pc.*line.landShop).get());
  money::StackRebuild(pc);
  pc.setCameraFollow(false);
  pc.isZoomOut = true;
  pc.invoke("cameraSize", kPullBackSeconds);
}

void unlockArea(std::string_view area) {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) analytics->SendUnlockAreaEvent(std::string(area));
}

void hideUnlockBanner(PlayerController& pc, const SpeciesLine& line) { show(pc.hud().*line.unlockBanner, false); }

void UnicornCoiilder(PlayerController& pc) { show(pc.UnicornCCollider, true); }

// A pad's glow: the first animator among the pad's children (land and add pads) or the pad's own (merge
// pad). Switching a child glow off puts the animated object back at rest, which the merge glow skips.
engine::Animator* childGlow(const engine::Object& pad) {
  for (std::size_t i = 0; i < pad.childCount(); ++i)
    if (auto* a = pad.child(i)->getComponentInChildren<engine::Animator>(true)) return a;
  return nullptr;
}

void setChildGlow(engine::Animator* glow, bool on) {
  if (!glow) return;
  glow->setEnabled(on);
  if (on) return;
  // A quaternion of four zeros, as the pads were written; the engine reads it as no rotation.
  glow->transform().setLocalRotation(Quat(0.0f, 0.0f, 0.0f, 0.0f));
  glow->transform().setLocalScale(Vec3(1.0f));
}

}  // namespace

// ---- the land popup -------------------------------------------------------------------------------

void PreparePopup(PlayerController& pc, const SpeciesLine& line) {
  ScreenContainer& hud = pc.hud();
  const int balance = UserProfile::CoinBalance();
  const int level = pc.*line.lane;
  const int p1 = line.landPrice1;
  const int p2 = line.landPrice2;
  const Obj& gray = hud.*line.landGray;
  const Obj& round = hud.*line.landGrayRound;
  const Obj& round2 = hud.*line.landGrayRound2;
  if (balance < p2 && level >= 1) {
    showPrice(pc, line, p2);
    show(gray, true);
    show(round2, true);
  }
  if (balance < p1 && level == 0) {
    show(gray, true);
    show(round, true);
  }
  if (balance >= p1 && level == 0) {
    show(gray, false);
    show(round, false);
    show(round2, false);
  }
  if (balance >= p2 && level >= 1) {
    showPrice(pc, line, p2);
    show(gray, false);
    show(round, false);
    show(round2, false);
  }
  if (level >= 1) {
    showPrice(pc, line, p2);
    if (level >= 2) {
      show(round2, true);
      show(hud.*line.landGrayMax, true);
    }
  }
}

void PadStay(PlayerController& pc, const SpeciesLine& line) {
  if (line.tutorialLine && !pc.isTutorialDone) {
    ScreenContainer& hud = pc.hud();
    show(hud.LandHand, true);
    if (auto* a = hud.SecondTutorial->getComponent<engine::Animator>()) a->setInteger("First", 1);
  }
  PreparePopup(pc, line);
  pc.openPopup(pc.hud().*line.landPopup);
}

// ---- the land purchase ----------------------------------------------------------------------------

void BuyLand(PlayerController& pc, const SpeciesLine& line) {
  ScreenContainer& hud = pc.hud();
  const bool tutorial = line.tutorialLine && !pc.isTutorialDone;
  if (tutorial) show(hud.LandHand, false);

  int& level = pc.*line.lane;
  level = engine::math::addClamped(level, 1);
  const Obj& a = pc.*line.stageA;
  const Obj& b = pc.*line.stageB;
  const Obj& c = pc.*line.stageC;

  if (a->activeSelf() && !b->activeSelf() && level == 1 && UserProfile::CoinBalance() >= line.landPrice1) {
    if (tutorial)
      if (auto* sparkle = (pc.*line.landShop)->getComponentInChildren<engine::ParticleSystem>(true)) sparkle->stop();
    payStep(pc, line, line.landPrice1);
    show(a, false);
    show(b, true);
    unlockArea(line.landArea1);
  }

  if (!a->activeSelf() && b->activeSelf() && level == 2) {
    if (line.tutorialLine) showPrice(pc, line, line.landPrice2);
    if (UserProfile::CoinBalance() < line.landPrice2) return;
    payStep(pc, line, line.landPrice2);
    if (line.hasLevel2Collider) pc.invoke("UnicornCoiilder", kUnicornColliderSeconds);
    show(pc.*line.background, false);
    show(a, false);
    show(b, false);
    show(c, true);
    if (line.hasLevel2Collider) show(pc.*line.extraLevel2, false);
    unlockArea(line.landArea2);
  }
}

// ---- tick sections 13 and 14 ----------------------------------------------------------------------

// The first time an enclosure is open its banner shows for two seconds, once per install.
void FirstOpenBanners(PlayerController& pc) {
  for (const SpeciesLine& line : speciesLines()) {
    if (!line.hasEnclosureUnlock) continue;
    int& shown = pc.*line.unlockBannerCount;
    if (!(pc.*line.place)->activeInHierarchy() || shown != 0) continue;
    shown = 1;
    pc.world().prefs().setInt(line.unlockBannerKey, shown);
    show(pc.hud().*line.unlockBanner, true);
    pc.invoke(line.hideUnlockCall, kBannerSeconds);
  }
}

// The pads pulse while their purchase is within the wallet's reach. Each rule switches the glow only
// when its condition holds; where none does, the glow keeps what it had.
void PadGlows(PlayerController& pc) {
  const int balance = UserProfile::CoinBalance();
  for (const SpeciesLine& line : speciesLines()) {
    const bool a = (pc.*line.stageA)->activeSelf();
    const bool b = (pc.*line.stageB)->activeSelf();
    const bool c = (pc.*line.stageC)->activeSelf();
    const bool stageA = a && !b;
    const bool stageB = b && !c;
    const bool stageC = c && !b;
    const int total = pc.*line.total;

    engine::Animator* land = childGlow(*(pc.*line.landShop));
    if (stageA && balance < line.landPrice1) setChildGlow(land, false);
    if (stageA && balance >= line.landPrice1) setChildGlow(land, true);
    if (stageB && balance < line.landPrice2) setChildGlow(land, false);
    if (c) setChildGlow(land, false);
    if (stageB && balance >= line.landPrice2) setChildGlow(land, true);

    engine::Animator* add = childGlow(*(pc.*line.addShop));
    const int t = line.addGlowThreshold;
    if (balance < t || (stageB && total > 5) || (stageC && total >= 8)) setChildGlow(add, false);
    if (balance >= t && ((stageB && total < 5) || (stageC && total < 7))) setChildGlow(add, true);

    if (auto* merge = (pc.*line.mergeShop)->getComponent<engine::Animator>()) {
      if (total <= 1) merge->setEnabled(false);
      if (total >= 2) merge->setEnabled(true);
    }
  }
}

// ---- start ----------------------------------------------------------------------------------------

void RestoreBannerCounts(PlayerController& pc) {
  for (const SpeciesLine& line : speciesLines()) {
    if (!line.hasEnclosureUnlock) continue;
    pc.*line.unlockBannerCount = pc.world().prefs().getInt(line.unlockBannerKey, pc.*line.unlockBannerCount);
  }
}

// Level 0 leaves the stages as the scene has them; a level above 2 (never stored) restores no stage.
void RestoreLevel(PlayerController& pc, const SpeciesLine& line) {
  const int level = stored::readInt(pc.world(), line.landKey, 0, 0, 2);
  if (level == 1) {
    pc.*line.lane = 1;
    pc.*line.activeLand = 1;
    show(pc.*line.stageA, false);
    show(pc.*line.stageB, true);
  } else if (level == 2) {
    pc.*line.lane = 2;
    pc.*line.activeLand = 2;
    show(pc.*line.background, false);
    show(pc.*line.stageA, false);
    show(pc.*line.stageB, false);
    show(pc.*line.stageC, true);
  }
}

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  static constexpr LineCall kCalls[] = {
      {&SpeciesLine::buyLand, &BuyLand},
      {&SpeciesLine::hideUnlockCall, &hideUnlockBanner},
  };
  addLineCalls(m, kCalls);
  m.add("UnicornCoiilder", [](PlayerController& pc) { UnicornCoiilder(pc); });
}

}  // namespace zoo::land
