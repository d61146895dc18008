#include "zoo/visitors/unlock_items.hpp"

#include <algorithm>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/services/analytics_manager.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/money_flights.hpp"
#include "zoo/visitors/visitors.hpp"

namespace zoo {

namespace m = engine::math;

int drainStep(int mainValue) {
  if (mainValue > 50000) return 100;
  if (mainValue == 50000) return 10;
  if (mainValue > 4000) return 50;
  return 10;
}

namespace {

bool isKeeper(const engine::Collider& other) { return other.gameObject().tag == "Player"; }

void setCoinPulse(PlayerController& pc, bool on) {
  if (auto* a = pc.hud().CoinObj->getComponent<engine::Animator>()) a->setEnabled(on);
}

}  // namespace

void UnlockItems::fields(engine::FieldVisitor& v) {
  v("Items", Items);
  v("OldObj", OldObj);
  v.required("ActiveObj", ActiveObj);
  v("Collide", Collide);
  v("ItemValue", ItemValue);
  v("ObjectNumber", ObjectNumber);
  v("peopleNumber", peopleNumber);
  v("people", people);
  v.required("moneytext", moneytext);
  v("moneyValue", moneyValue);
  v("MainValue", MainValue);
  v("Count", Count);
  v("isTutorialDone", isTutorialDone);
  v("timer", timer);
  v("temp", temp);
  v.required("DollerVfx", DollerVfx);
}

void UnlockItems::methods(engine::MethodTable::Builder<UnlockItems>& m) {
  m.add("setValue", &UnlockItems::setValue)
      .add("deactiveObj", &UnlockItems::deactiveObj)
      .add("deactiveDoller", &UnlockItems::deactiveDoller);
}

std::string UnlockItems::gateKey() const { return "gate" + gameObject().name; }
std::string UnlockItems::moneyValueKey() const { return "moneyValue" + gameObject().name; }

// ---- restore --------------------------------------------------------------------------------------

void UnlockItems::awake() {
  engine::Prefs& prefs = world().prefs();
  ObjectNumber = prefs.getInt(gateKey(), 0);
  ItemValue = prefs.getInt(moneyValueKey(), ItemValue);
  moneytext->text = std::to_string(ItemValue);
  if (ObjectNumber == 1) {
    ActiveObj->setActive(true);
    if (OldObj) OldObj->setActive(false);
    if (Collide) Collide->setActive(false);
    gameObject().setActive(false);
  }
  // The drain step of this run follows the price as restored, so a half-paid pad keeps the step of
  // what is left.
  MainValue = ItemValue;
}

// ---- the keeper on the pad ------------------------------------------------------------------------

void UnlockItems::onTriggerEnter(engine::Collider& other) {
  if (isKeeper(other)) temp = 0;
}

void UnlockItems::onTriggerStay(engine::Collider& other) {
  if (!isKeeper(other) || !isTutorialDone) return;
  if (ItemValue > 0) pay();
  if (UserProfile::CoinBalance() <= 0) returnPendingMoney();
  // The report that pays the last step gets here too.
  if (ItemValue <= 0) complete();
}

void UnlockItems::onTriggerExit(engine::Collider& other) {
  if (!isKeeper(other)) return;
  DollerVfx->setActive(false);
  setCoinPulse(*PlayerController::Instance, false);
}

// One drain step while the keeper stands still and the wallet holds anything. The step never takes more
// than the wallet holds, nor more than the pad still asks: the wallet never goes below 0, and a price
// lowered by a short payment is not overpaid by the full step at its end.
void UnlockItems::pay() {
  PlayerController& pc = *PlayerController::Instance;
  if (!pc.isTutorialDone)
    if (auto* pulse = gameObject().getComponent<engine::Animator>()) pulse->setEnabled(false);

  if (UserProfile::CoinBalance() > 0 && m::sqrMagnitude(pc.playerJoyStick->input) < 1e-10f) {
    DollerVfx->setActive(true);
    if (auto* sound = gameObject().getComponent<engine::AudioSource>()) sound->play();
    engine::Object* money = world().instantiate(*pc.MoneyPrefab, &*pc.NewPoint);
    money->transform().setLocalEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
    if (auto* flight = money->getComponent<MoneyCollide>()) {
      flight->obj = &gameObject();
      flight->setEnabled(true);
    } else {
      world().log().error("UnlockItems: money object " + money->name + " has no MoneyCollide; it is removed");
      world().destroy(money);
    }
    const int s = std::min({drainStep(MainValue), UserProfile::CoinBalance(), ItemValue});
    UserProfile::DeductCoins(s);
    ItemValue -= s;  // s is at most ItemValue: the price ends at 0 at the lowest
    moneyValue = m::addClamped(moneyValue, s);
    temp = m::addClamped(temp, s);
    moneytext->text = std::to_string(ItemValue);
    setCoinPulse(pc, true);
  }
  // The price the wallet's deduction leaves: a restart shows the pad as it was left, with the wallet's
  // deduction and the price's fall kept together.
  world().prefs().setInt(moneyValueKey(), ItemValue);
}

// The money objects worth what this pad has been paid since it last took some off the carried stack
// fly to it, and the log says how many.
void UnlockItems::payOutPaidMoney(PlayerController& pc, std::string_view logText) {
  const int c = moneyValue / kMoneyObjectValue;
  world().log().info(std::string(logText) + std::to_string(c));
  money::StackPayoutObjects(pc, c, &gameObject());
}

// The wallet is empty: the carried stack catches up with what was paid.
void UnlockItems::returnPendingMoney() {
  PlayerController& pc = *PlayerController::Instance;
  payOutPaidMoney(pc, "not balance ");
  moneyValue = 0;
  setCoinPulse(pc, false);
}

void UnlockItems::complete() {
  PlayerController& pc = *PlayerController::Instance;
  payOutPaidMoney(pc, "balance ");
  if (Count <= 0) {
    Count = 1;
    pc.MaxPeople = m::addClamped(pc.MaxPeople, people);
  }
  setValue();
  if (auto* volume = gameObject().getComponent<engine::Collider>()) volume->setEnabled(false);
  startSequence(deactiveObj(1.0f));
  // Counted at once, whatever order the two sides of this report come in: had the keeper been handed
  // it first, he saw the price unpaid, and with the collider off no later report reaches him. The
  // keeper's stay dispatch counts a paid gate pad too; GateCompleted counts each pad once.
  if (Items == TypeOfItems::Gate) visitors::GateCompleted(pc, *this);
}

void UnlockItems::setValue() { world().prefs().setInt(gateKey(), 1); }

engine::Sequence UnlockItems::deactiveObj(float sec) {
  co_await engine::wait(sec);
  ScreenContainer& hud = PlayerController::Instance->hud();
  if (auto* a = hud.CoinObj->getComponent<engine::Animator>()) a->setEnabled(false);
  hud.CoinObj->transform().setLocalScale(Vec3(1.0f));
  ActiveObj->setActive(true);
  gameObject().setActive(false);  // this sequence runs to its end; the engine stops it afterwards
  if (OldObj) OldObj->setActive(false);
  if (Collide) Collide->setActive(false);
  DollerVfx->setActive(false);
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get()) analytics->SendUnlockAreaEvent(ActiveObj->name);
}

engine::Sequence UnlockItems::deactiveDoller(float sec) {
  co_await engine::wait(sec);
  DollerVfx->setActive(false);
}

}  // namespace zoo
