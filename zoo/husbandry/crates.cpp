// Food crates: pick-up from the shelf into the carried stack, the food-upgrade pad with its capacity and
// speed upgrades, their texts every frame, and the crate settings kept in the preference store.
//
// Prices double with every purchase; the doubling is clamped to the int range, so a price never wraps
// round to a negative one (a price that has reached the largest int stays there).
#include "zoo/husbandry/crates.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/format.hpp"
#include "engine/math/math.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/crate_shelf.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/services/audio_manager.hpp"
#include "zoo/visitors/money.hpp"

namespace zoo::crates {

namespace {

constexpr int kDefaultCapacity = 5;
constexpr float kDefaultTimeUnit = 2.0f;
constexpr int kDefaultPrice = 500;

bool stackHasRoom(const PlayerController& pc) {
  return static_cast<std::int64_t>(pc.CollectedItems.size()) < std::int64_t{pc.FoodCrateStack};
}

std::string text(int v) { return engine::formatInt(v); }

}  // namespace

// ---- tick section 8 -------------------------------------------------------------------------------

// The speed upgrade is sold while it leaves a re-grow time above 0: the twentieth would take the time
// unit to about -3e-7 (the popup showed "-3.129244E-07") and every one after it would buy nothing, since
// a slot re-grows at the next frame from 0 on.
bool SpeedUpgradeLeft(const PlayerController& pc) { return pc.CrateGenerationTime - kSpeedStep > 0.0f; }

void UpgradeTexts(PlayerController& pc) {
  ScreenContainer& hud = pc.hud();
  hud.foodCrateCapacityCoin->text = text(pc.FoodCrateCoin);
  hud.foodCrateCapacityGray->text = text(pc.FoodCrateCoin);
  hud.foodGenerationCoin->text = text(pc.FoodTimeCoin);
  hud.foodGenerationGray->text = text(pc.FoodTimeCoin);
  engine::Prefs& prefs = pc.world().prefs();
  prefs.setInt("foodCrateStack", pc.FoodCrateStack);
  prefs.setFloat("foodGeneration", pc.CrateGenerationTime);
  const int balance = UserProfile::CoinBalance();
  hud.foodStack_Gray->setActive(balance < pc.FoodCrateCoin);
  hud.foodTime_Gray->setActive(balance < pc.FoodTimeCoin || !SpeedUpgradeLeft(pc));
}

// ---- pick-up --------------------------------------------------------------------------------------

void CrateEnter(PlayerController& pc, engine::Object& crate) {
  if (stackHasRoom(pc)) {
    // The slot is found before anything changes: a crate that is in no slot of a shelf is a scene error
    // and stays where it is.
    SpawnCreate* shelf = crate.getComponentInParent<SpawnCreate>();
    if (!shelf) throw std::runtime_error("crate " + crate.path() + " stands on no crate shelf (SpawnCreate)");
    int index = -1;
    for (std::size_t i = 0; i < shelf->crate.size(); ++i)
      if (shelf->crate[i].get() == &crate) index = static_cast<int>(i);
    if (!shelf->hasSlot(index)) throw std::runtime_error("crate " + crate.path() + " is in no slot of the crate shelf");

    if (auto* sound = crate.getComponent<engine::AudioSource>()) sound->play();
    pc.foodcrate = engine::math::addClamped(pc.foodcrate, 1);
    crate.tag = "Untagged";
    shelf->crate[static_cast<std::size_t>(index)] = nullptr;
    shelf->spawnCrate(index);
    SetAndAddItem(pc, &crate);
  }
  if (!stackHasRoom(pc)) {
    const float height = static_cast<float>(std::int64_t{pc.FoodCrateStack} + 1) * kCrateStep;
    pc.Max->transform().setLocalPosition(Vec3(0.0f, height, 0.0f));
    pc.Max->setActive(true);
  }
}

void SetAndAddItem(PlayerController& pc, engine::Object* item) {
  if (!item) {
    pc.world().log().error("PlayerController: SetAndAddItem got no crate");
    return;
  }
  item->setParent(&*pc.SpawnPoint, true);
  item->transform().setLocalPosition(Vec3(0.0f));
  if (!pc.CollectedItems.empty()) {
    const engine::Object* top = pc.CollectedItems.back().get();
    const float y = top ? top->transform().localPosition().y : 0.0f;
    item->transform().setLocalPosition(Vec3(0.0f, y + kCrateStep, 0.0f));
  }
  item->transform().setLocalRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
  AddItem(pc, item);
}

void AddItem(PlayerController& pc, engine::Object* item) {
  if (item) pc.CollectedItems.push_back(item);
}

// ---- the crate settings in the preference store ---------------------------------------------------

void StoreCrateSettings(PlayerController& pc) {
  engine::Prefs& p = pc.world().prefs();
  p.setInt("foodCrateStack", pc.FoodCrateStack);
  p.flush();
  p.setFloat("foodGeneration", pc.CrateGenerationTime);
  p.flush();
}

void RestoreCapacity(PlayerController& pc) {
  const engine::Prefs& p = pc.world().prefs();
  pc.FoodCrateStack = p.getInt("foodCrateStack", kDefaultCapacity);
  pc.hud().foodCrateCapacity->text = text(pc.FoodCrateStack);
  pc.FoodCrateCoin = p.getInt("foodCrateCoins", kDefaultPrice);
  pc.hud().foodCrateCapacityCoin->text = text(pc.FoodCrateCoin);
}

void RestoreSpeed(PlayerController& pc) {
  const engine::Prefs& p = pc.world().prefs();
  pc.CrateGenerationTime = p.getFloat("foodGeneration", kDefaultTimeUnit);
  pc.hud().foodGeneration->text = engine::formatFloat(pc.CrateGenerationTime);
  pc.FoodTimeCoin = p.getInt("foodTimeCoins", kDefaultPrice);
  pc.hud().foodGenerationCoin->text = text(pc.FoodTimeCoin);
  pc.hud().foodGenerationGray->text = text(pc.FoodTimeCoin);
}

// ---- the food-upgrade pad -------------------------------------------------------------------------

void FoodPadStay(PlayerController& pc) {
  pc.recentreJoystick();
  pc.openPopup(pc.hud().FoodAnimal);
}

namespace {

// What a purchase touches in the scene, looked up before anything changes: a scene without one of them
// is reported once (the references are required) and the purchase does not happen.
struct UpgradeScene {
  engine::Object& payTo;
  engine::Object& coinIcon;
  engine::ParticleSystem& confetti;
  engine::Text& value;
  engine::Text& grayPrice;
};

UpgradeScene upgradeScene(PlayerController& pc, TextRef ScreenContainer::*value, TextRef ScreenContainer::*gray) {
  ScreenContainer& hud = pc.hud();
  return UpgradeScene{*pc.foodPopup, *hud.CoinObj, *hud.MoneyConfiti, *(hud.*value), *(hud.*gray)};
}

void payAndCelebrate(PlayerController& pc, const UpgradeScene& s, int price) {
  money::StackPayout(pc, price, &s.payTo);
  money::StackRebuild(pc);
  s.confetti.play();
}

void startCoinPulse(const UpgradeScene& s) {
  if (auto* a = s.coinIcon.getComponent<engine::Animator>()) a->setEnabled(true);
}

}  // namespace

// The capacity button. The coin text of the button follows in the next tick section 8; the gray one
// shows the new price at once.
void FoodCapacity(PlayerController& pc) {
  if (UserProfile::CoinBalance() < pc.FoodCrateCoin) return;
  const UpgradeScene s = upgradeScene(pc, &ScreenContainer::foodCrateCapacity, &ScreenContainer::foodCrateCapacityGray);
  const int price = pc.FoodCrateCoin;
  lightVibrate();
  UserProfile::DeductCoins(price);
  startCoinPulse(s);
  pc.FoodCrateStack = engine::math::addClamped(pc.FoodCrateStack, 1);
  pc.FoodCrateCoin = engine::math::mulClamped(price, 2);
  pc.world().prefs().setInt("foodCrateCoins", pc.FoodCrateCoin);
  payAndCelebrate(pc, s, price);
  s.value.text = text(pc.FoodCrateStack);
  s.grayPrice.text = text(pc.FoodCrateCoin);
  pc.runSequence(pc.coinObject(1.0f));
}

// The speed button. The time unit has no lower limit: after twenty purchases it is just below zero
// (32-bit steps of 0.1 do not sum exactly), and a re-grow then happens at the next frame.
void GenerationRate(PlayerController& pc) {
  if (UserProfile::CoinBalance() < pc.FoodTimeCoin || !SpeedUpgradeLeft(pc)) return;
  const UpgradeScene s = upgradeScene(pc, &ScreenContainer::foodGeneration, &ScreenContainer::foodGenerationGray);
  const int price = pc.FoodTimeCoin;
  lightVibrate();
  UserProfile::DeductCoins(price);
  pc.FoodTimeCoin = engine::math::mulClamped(price, 2);
  pc.CrateGenerationTime -= kSpeedStep;
  startCoinPulse(s);
  pc.world().prefs().setInt("foodTimeCoins", pc.FoodTimeCoin);
  payAndCelebrate(pc, s, price);
  s.value.text = engine::formatFloat(pc.CrateGenerationTime);
  s.grayPrice.text = text(pc.FoodTimeCoin);
  pc.runSequence(pc.coinObject(1.0f));
}

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  m.add("FoodCapacity", [](PlayerController& pc) { FoodCapacity(pc); })
      .add("GenerationRate", [](PlayerController& pc) { GenerationRate(pc); })
      .add("SetAndAddItem", [](PlayerController& pc, engine::Object* item) { SetAndAddItem(pc, item); })
      .add("AddItem", [](PlayerController& pc, engine::Object* item) { AddItem(pc, item); });
}

}  // namespace zoo::crates
