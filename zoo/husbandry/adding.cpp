// Adding animals, written once over a line-table row. A purchase takes the price, raises the ticket
// price, puts a new base animal on the enclosure's spawn point with a gift box falling beside it, holds
// the camera on it for a few seconds and stores the new counts.
#include "zoo/husbandry/adding.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/sequence.hpp"
#include "engine/core/world.hpp"
#include "engine/math/format.hpp"
#include "engine/math/math.hpp"
#include "engine/math/random.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/camera_rig.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/feeding.hpp"
#include "zoo/husbandry/line_calls.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/services/analytics_manager.hpp"
#include "zoo/services/audio_manager.hpp"
#include "zoo/visitors/money.hpp"

namespace zoo::adding {

namespace {

// An enclosure holds up to 6 animals before its second land purchase and up to 8 after it: a purchase
// needs the total at most this.
constexpr int kLastTotalBelowLevel2 = 5;
constexpr int kLastTotalAtLevel2 = 7;
// What each animal adds to the ticket price while it is at most kTicketRiseLimit.
constexpr int kTicketRise = 10;
// The first animal of a line shortens the visitor interval by this much.
constexpr float kIntervalCut = 0.5f;
constexpr float kShortestCutInterval = 1.0f;
// The gift box is put back up here once it has been opened.
constexpr float kBoxRestHeight = 5.0f;

void show(const Obj& o, bool on) { o->setActive(on); }
// The next base animal's price in the add popup's two price texts.
void showAddPrice(PlayerController& pc, const SpeciesLine& line) {
  const std::string text = std::to_string(pc.*line.addCoin);
  (pc.hud().*line.addPrice)->text = text;
  (pc.hud().*line.addPriceGray)->text = text;
}
bool atLevel2(const PlayerController& pc, const SpeciesLine& line) { return pc.*line.lane >= 2; }

void ticketEvent(int price) {
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) analytics->SendTicketPriceEvent(price);
}

// The price the purchase takes: the lion's is fixed (its field only shows it), the others' field.
int priceOf(const PlayerController& pc, const SpeciesLine& line) {
  return line.addCoinDoublingLimit == 0 ? line.initialAddCoin : pc.*line.addCoin;
}

// Step 2, before any other check: the first animal of a line shortens the visitor interval, and the
// lion's first one also brings a ticket bonus. A call that then buys nothing keeps this.
void firstAnimal(PlayerController& pc, const SpeciesLine& line) {
  engine::Prefs& prefs = pc.world().prefs();
  if (line.firstAnimalTicketBonus != 0) {
    if (feeding::hasAnimal(pc, line)) return;
    pc.coins = engine::math::addClamped(pc.coins, line.firstAnimalTicketBonus);
  } else if (pc.*line.total >= 1 ||
             !(pc.TimerPeople > kShortestCutInterval && pc.peopleSpawnTime > kShortestCutInterval)) {
    return;
  }
  pc.TimerPeople -= kIntervalCut;
  pc.peopleSpawnTime -= kIntervalCut;
  prefs.setFloat("timePeople", pc.TimerPeople);
  prefs.setFloat("peopleSpawnTime", pc.peopleSpawnTime);
  if (line.firstAnimalTicketBonus != 0) ticketEvent(pc.coins);
}

// ---- the delayed calls and sequences of the gift box ---------------------------------------------

void settleBox(PlayerController& pc, const SpeciesLine& line) {
  if (auto* body = (pc.*line.box)->getComponent<engine::Rigidbody>()) {
    body->useGravity = false;
    body->isKinematic = true;
  }
}

engine::Sequence resetBoxSequence(PlayerController& pc, const SpeciesLine& line, float sec) {
  co_await engine::wait(line.boxResetTakesArgument ? sec : line.boxResetWait);
  engine::Object& box = *(pc.*line.box);
  const Vec3 p = box.transform().position();
  box.transform().setPosition(Vec3(p.x, kBoxRestHeight, p.z));
  box.setActive(false);
}

// Step 7: the counts, the next price and the keys.
void count(PlayerController& pc, const SpeciesLine& line) {
  const TierRow& base = line.tiers[0];
  pc.*base.count = engine::math::addClamped(pc.*base.count, 1);
  pc.*line.total = engine::math::addClamped(pc.*line.total, 1);
  int& price = pc.*line.addCoin;
  if (line.addCoinDoublingLimit != 0 && price <= line.addCoinDoublingLimit)
    price = engine::math::mulClamped(price, 2);
  if (line.addConfetti) pc.hud().Confiti->play();
  engine::Prefs& prefs = pc.world().prefs();
  prefs.setInt(line.totalKey, pc.*line.total);
  prefs.setInt(base.countKey, pc.*base.count);
  if (line.addCoinDoublingLimit != 0) prefs.setInt(line.addCoinKey, price);
  prefs.flush();
  pc.*line.boughtEver = engine::math::addClamped(pc.*line.boughtEver, 1);
  prefs.setInt(line.boughtKey, pc.*line.boughtEver);
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get())
    (analytics->*line.animalEvent)(pc.*line.boughtEver);
}

// Step 9: the camera holds on the new animal, close up, until "cameraSize" ends the hold.
void closeUp(PlayerController& pc, const SpeciesLine& line, const engine::Object& animal) {
  pc.setCameraFollow(false);
  pc.isZoomIn = true;
  engine::Camera& cam = *pc.Maincamera;
  cam.orthographicSize = camera::kCloseUpSize;
  cam.transform().lookAt(animal.transform().position());
  pc.invoke("cameraSize", atLevel2(pc, line) ? line.closeUpDelayLevel2 : line.closeUpDelay);
}

// Step 10: the box shows and falls; it settles, and later goes back up out of sight.
void dropBox(PlayerController& pc, const SpeciesLine& line) {
  engine::Object& box = *(pc.*line.box);
  box.setActive(true);
  if (auto* body = box.getComponent<engine::Rigidbody>()) {
    body->useGravity = true;
    body->isKinematic = false;
  }
  const bool level2 = atLevel2(pc, line);
  pc.invoke(line.settleBoxCall, level2 ? line.boxSettleDelayLevel2 : line.boxSettleDelay);
  pc.runSequence(resetBoxSequence(pc, line, level2 ? line.boxResetWaitLevel2 : line.boxResetWait));
}

void addGray(PlayerController& pc, const SpeciesLine& line) {
  if (pc.*line.lane == 0) show(pc.hud().UpgradLandText, true);
}

}  // namespace

// ---- the popup ------------------------------------------------------------------------------------

void PreparePopup(PlayerController& pc, const SpeciesLine& line) {
  ScreenContainer& hud = pc.hud();
  const int balance = UserProfile::CoinBalance();
  const int price = pc.*line.addCoin;
  const int level = pc.*line.lane;
  const int total = pc.*line.total;
  const bool landBought = level >= 1 && level <= 3;
  const bool b = (pc.*line.stageB)->activeSelf();
  const bool c = (pc.*line.stageC)->activeSelf();
  const Obj& gray = hud.*line.addGray;
  const Obj& grayMax = hud.*line.addGrayMax;
  const Obj& roundGray = hud.*line.addRoundGray;
  if (balance < price || !landBought) {
    show(gray, true);
    show(grayMax, false);
    show(roundGray, true);
  }
  if (balance >= price && landBought && total <= kLastTotalAtLevel2) {
    show(gray, false);
    show(grayMax, false);
    show(roundGray, false);
  }
  if ((total > kLastTotalBelowLevel2 && b && !c) || (total > kLastTotalAtLevel2 && c && !b)) {
    show(grayMax, true);
    show(roundGray, true);
  }
}

void PadStay(PlayerController& pc, const SpeciesLine& line) {
  if (line.tutorialLine && !pc.isTutorialDone) show(pc.hud().AddAnimalHand, true);
  PreparePopup(pc, line);
  pc.openPopup(pc.hud().*line.addPopup);
}

// ---- the purchase ---------------------------------------------------------------------------------

bool roomForAnimal(const PlayerController& pc, const SpeciesLine& line) {
  return pc.*line.total <= (atLevel2(pc, line) ? kLastTotalAtLevel2 : kLastTotalBelowLevel2);
}

void AddAnimal(PlayerController& pc, const SpeciesLine& line) {
  ScreenContainer& hud = pc.hud();
  // 1. No pinch while the purchase holds the camera (the next camera release gives it back).
  pc.setPinchZoom(false);
  if (line.tutorialLine && !pc.isTutorialDone) {
    show(hud.AddAnimalHand, false);
    if (auto* sparkle = (pc.*line.addShop)->getComponentInChildren<engine::ParticleSystem>(true)) sparkle->stop();
  }
  // 2.
  firstAnimal(pc, line);
  // 3. Room in the enclosure and the price in the wallet.
  const int price = priceOf(pc, line);
  if (!roomForAnimal(pc, line) || UserProfile::CoinBalance() < price) return;
  if (atLevel2(pc, line) && line.addHidesGrayAtLevel2) show(hud.*line.addGray, false);
  // 4. The ticket price. (The lion's purchase sets isZoomIn here too; every line's close-up sets it in step
  //    9 of this same call, before anything reads it, so it is set there alone.)
  if (pc.coins <= kTicketRiseLimit) {
    pc.coins += kTicketRise;
    ticketEvent(pc.coins);
    pc.pulse(hud.TicketObj, &PlayerController::ticketObject, 2.0f);
  }
  // 5. and 6. The payment, with its money objects flying to the add pad.
  lightVibrate();
  UserProfile::DeductCoins(price);
  pc.pulse(hud.CoinObj, &PlayerController::coinObject, 1.0f);
  money::StackPayout(pc, price, (pc.*line.addShop).get());
  money::StackRebuild(pc);
  // 7.
  count(pc, line);
  // 8. The new animal on the spawn point; it walks once its enclosure has walk points.
  engine::Object& animal = *SpawnAnimal(pc, line, 1);
  animal.transform().setLocalPosition((pc.*line.spawn)->transform().localPosition());
  // 9. and 10.
  closeUp(pc, line, animal);
  dropBox(pc, line);
}

engine::Object* SpawnAnimal(PlayerController& pc, const SpeciesLine& line, int tier) {
  const TierRow& row = line.tiers.at(static_cast<std::size_t>(std::clamp(tier, 1, 3) - 1));
  return pc.world().instantiate(*(pc.*row.templ), (pc.*line.cave).get());
}

void PlaceOnWalkPoint(PlayerController& pc, const SpeciesLine& line, engine::Object& animal) {
  auto moveTo = [&](const Points& points) {
    if (points.empty()) return;
    const int i = pc.world().random().rangeClosed(0, static_cast<int>(points.size()) - 1);
    animal.transform().setPosition(points[static_cast<std::size_t>(i)]->transform().position());
  };
  if ((pc.*line.stageB)->activeSelf()) moveTo(pc.*line.walkPoints);
  if ((pc.*line.stageC)->activeSelf()) moveTo(pc.*line.walkPointsLevel2);
}

// The cuts are stored but were never read back, so a restart brought the slower starting interval back
// for good (the first animals that made the cuts are not bought again). A stored value is taken only
// from the range the cuts reach (at least one cut above the floor they stop at, at most the scene's
// value); anything else, a damaged 0 that would spawn a visitor every frame included, keeps the scene's.
void RestoreInterval(PlayerController& pc) {
  engine::Prefs& prefs = pc.world().prefs();
  auto restore = [&](const char* key, float& field) {
    if (!prefs.hasKey(key)) return;
    const float sceneValue = field;
    const float v = prefs.getFloat(key, field);
    if (std::isfinite(v) && v >= kShortestCutInterval - kIntervalCut && v <= sceneValue) {
      field = v;
      return;
    }
    pc.world().log().warning("PlayerController: the stored visitor interval \"" + std::string(key) + "\" (" +
                             engine::formatFloat(v) + ") is not one the game makes; " + engine::formatFloat(field) +
                             " is kept");
  };
  restore("timePeople", pc.TimerPeople);
  restore("peopleSpawnTime", pc.peopleSpawnTime);
}

void RestoreCounts(PlayerController& pc, const SpeciesLine& line) {
  const engine::Prefs& prefs = pc.world().prefs();
  pc.*line.total = prefs.getInt(line.totalKey, 0);
  int& price = pc.*line.addCoin;
  price = prefs.getInt(line.addCoinKey, line.initialAddCoin);
  showAddPrice(pc, line);
  for (const TierRow& row : line.tiers) pc.*row.count = prefs.getInt(row.countKey, 0);
  pc.*line.boughtEver = prefs.getInt(line.boughtKey, 0);
  pc.*line.mergesEver = prefs.getInt(line.mergesKey, 0);
}

void RestoreAnimals(PlayerController& pc, const SpeciesLine& line) {
  // The counts are the truth; the animals are made from them, without their former places.
  for (const int tier : {1, 3, 2}) {
    const TierRow& row = line.tiers.at(static_cast<std::size_t>(tier - 1));
    const int stored = pc.*row.count;
    const int made = std::clamp(stored, 0, kMostAnimals);
    if (made != stored)
      pc.world().log().warning("PlayerController: the stored count \"" + std::string(row.countKey) + "\" is " +
                               std::to_string(stored) + ", outside 0 .. " + std::to_string(kMostAnimals) +
                               "; " + std::to_string(made) + " re-created");
    for (int i = 0; i < made; ++i) PlaceOnWalkPoint(pc, line, *SpawnAnimal(pc, line, tier));
  }
}

// ---- tick section 10 ------------------------------------------------------------------------------

void PriceTexts(PlayerController& pc) {
  for (const SpeciesLine& line : speciesLines()) showAddPrice(pc, line);
}

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  static constexpr LineCall kCalls[] = {
      {&SpeciesLine::addAnimal, &AddAnimal},
      {&SpeciesLine::addGray_, &addGray},
      {&SpeciesLine::settleBoxCall, &settleBox},
  };
  static constexpr LineSequence kSequences[] = {
      {&SpeciesLine::boxSequence, &resetBoxSequence},
  };
  addLineCalls(m, kCalls);
  addLineSequences(m, kSequences);
}

}  // namespace zoo::adding
