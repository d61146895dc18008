// The money side of the zoo: ticket payment, away earnings, pick-up from the money piles, the carried
// money stack with its payout and rebuild, and the cash-out flag (tick section 4).
//
// The carried stack is a picture of the wallet: the balance lives only in UserProfile, and a money
// object carries no value once it is on the stack.
#include "zoo/visitors/money.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/present/audio_source.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/services/game_manager.hpp"
#include "zoo/visitors/collect_money.hpp"
#include "zoo/visitors/money_flights.hpp"

namespace zoo {

namespace {

using PC = ZooState;

// The controller's counters of one kind of pile: ticket, coffee, ice-cream.
struct MoneyKind {
  int PC::*count;      // money objects lying on piles of this kind
  Points PC::*points;  // drop points
  int PC::*next;       // index of the next drop point
  Obj PC::*sound;      // object whose sound plays on pick-up
  int minValue;        // the least pile value that can be picked up
};

const MoneyKind& moneyKind(typeOfCollactable k) {
  static const MoneyKind ticket{&PC::moneycount, &PC::moneyCollectPoint, &PC::noOfMoney, &PC::moneyCollect, 0};
  static const MoneyKind coffee{&PC::Coffeemoneycount, &PC::CoffeeMoneyCollectPoint, &PC::noOfCoffeeMoney,
                                &PC::CoffeeCollect, 1};
  static const MoneyKind iceCream{&PC::IceCreammoneycount, &PC::IceCreamMoneyCollectPoint, &PC::noOfIceCreamMoney,
                                  &PC::IceCreamCollect, 1};
  switch (k) {
    case typeOfCollactable::coffee:
      return coffee;
    case typeOfCollactable::Icecream:
      return iceCream;
    case typeOfCollactable::Money:
      break;
  }
  return ticket;
}

// Pick-up restores drop points 0 to 3 of a kind to this local z.
constexpr float kDropPointRestZ = -0.2f;
// Objects dropped on one point pile up along its local z in steps of this.
constexpr float kDropPointStep = 0.5f;

std::vector<CollectMoney*> ticketPiles(const engine::World& world) {
  std::vector<CollectMoney*> piles = world.findObjectsOfType<CollectMoney>();
  std::erase_if(piles, [](const CollectMoney* p) { return p->collactable != typeOfCollactable::Money; });
  return piles;
}

}  // namespace

int awayHoursAtStart(const engine::World&) {
  GameManager* clock = GameManager::Instance.get();
  return clock ? clock->awayHours() : 0;
}

int awayEarnings(int hours) { return engine::math::clampToInt(std::int64_t{hours} * std::int64_t{kAwayCoinsPerHour}); }

// ---- dropping on the ticket pile ------------------------------------------------------------------

namespace {

// One money object onto the next drop point of the ticket pile; on a pile that shows all it may, its
// coins go into the pile's value only.
void dropOneOnTicketPile(PlayerController& pc, CollectMoney& pile) {
  if (pile.money.size() >= kMaxPileObjects) {
    pile.moneyValue = engine::math::addClamped(pile.moneyValue, kMoneyObjectValue);
    pc.totalCoins = engine::math::addClamped(pc.totalCoins, -kMoneyObjectValue);
    pc.MoneyCollection = 0;
    return;
  }
  engine::Object* money = pc.world().instantiate(*pc.MoneyPrefab, pc.collection.get());
  pile.money.push_back(money);
  pile.moneyValue = engine::math::addClamped(pile.moneyValue, kMoneyObjectValue);
  pc.moneycount = engine::math::addClamped(pc.moneycount, 1);
  pc.totalCoins = engine::math::addClamped(pc.totalCoins, -kMoneyObjectValue);
  money::placeOnDropPoint(*money, pc.moneyCollectPoint[static_cast<std::size_t>(pc.noOfMoney)].get());
  pc.MoneyCollection = 0;
  pc.noOfMoney += 1;
}

// n repetitions of the drop step: one object per repetition while totalCoins holds 250, on the drop
// points in turn. At most kMaxDropsAtOnce objects are created; the coins of the repetitions beyond them
// go into the pile's value, so the objects that lie there pay them out when picked up.
void dropOnTicketPile(PlayerController& pc, CollectMoney& pile, int n, bool logEachDrop) {
  if (n <= 0) return;
  // Both are required of the scene; checked before anything changes, so a scene without them drops
  // nothing and keeps the count of visitors (logged once, as a missing reference is).
  const engine::Object& prefab = *pc.MoneyPrefab;
  (void)prefab;
  const int points = static_cast<int>(std::min<std::size_t>(pc.moneyCollectPoint.size(), std::numeric_limits<int>::max()));
  if (points == 0) throw engine::NullReferenceError("moneyCollectPoint holds no drop point");
  if (pc.noOfMoney < 0) pc.noOfMoney = 0;

  const int repetitions = std::min(n, kMaxDropsAtOnce);
  int dropped = 0;
  for (int i = 0; i < repetitions; ++i) {
    if (pc.totalCoins < kMoneyObjectValue) continue;
    if (pc.noOfMoney < points) {
      if (logEachDrop) pc.world().log().info("noOfMoney " + std::to_string(pc.noOfMoney));
      dropOneOnTicketPile(pc, pile);
      ++dropped;
    } else {
      pc.MoneyCollection = 0;
    }
    if (pc.noOfMoney >= points) pc.noOfMoney = 0;
  }
  // Every repetition past the first finds a free drop point, so each one beyond the cap would have
  // dropped one object worth 250.
  if (n > repetitions && dropped > 0) {
    const std::int64_t rest = std::min<std::int64_t>(std::int64_t{n - repetitions} * kMoneyObjectValue,
                                                     std::max<std::int64_t>(0, std::int64_t{pc.totalCoins}));
    pile.moneyValue = engine::math::clampToInt(std::int64_t{pile.moneyValue} + rest);
    pc.totalCoins = engine::math::clampToInt(std::int64_t{pc.totalCoins} - rest);
  }
}

// The ticket payment, once per paid visitor. A drop resets the count of visitors, so what stays below
// 250 is not carried over; below 250 the count keeps growing.
}  // namespace

namespace money {

void Addcoin(PlayerController& pc) {
  for (CollectMoney* pile : ticketPiles(pc.world())) {
    pc.MoneyCollection = engine::math::addClamped(pc.MoneyCollection, 1);
    // A ticket marked down below 0 pays nothing; it owes nothing either.
    pc.totalCoins = std::max(0, engine::math::mulClamped(pc.coins, pc.MoneyCollection));
    if (pc.totalCoins < kMoneyObjectValue) continue;
    dropOnTicketPile(pc, *pile, pc.totalCoins / kMoneyObjectValue, false);
  }
}

// The away earnings drop into the ticket pile.
engine::Sequence StartCash(PlayerController& pc, float sec) {
  co_await engine::wait(sec);
  for (CollectMoney* pile : ticketPiles(pc.world())) {
    pc.world().log().info("Money " + std::to_string(pc.totalCoins));
    const int n = pc.totalCoins / kMoneyObjectValue;
    pc.world().log().info("CoinMesure " + std::to_string(n));
    dropOnTicketPile(pc, *pile, n, true);
  }
}

// ---- pick-up --------------------------------------------------------------------------------------

// One money object per stay report: its share of the pile's value goes into the wallet and the object
// onto the carried stack (or away, once the stack is full).
void PileStay(PlayerController& pc, CollectMoney& pile) {
  const MoneyKind& kind = moneyKind(pile.collactable);
  int& count = pc.*kind.count;
  int& value = pile.kindValue();
  Points& lying = pile.kindMoney();
  // The counters of a kind are shared by its piles; a pile with nothing on it gives nothing, so no
  // coins are paid for an object that is not there.
  if (value < kind.minValue || count < 1 || lying.empty()) return;

  if (const Obj& sound = pc.*kind.sound)
    if (auto* source = sound->getComponent<engine::AudioSource>()) source->play();

  const int share = value / count;
  UserProfile::AddCoins(share);

  Obj money = lying.back();
  lying.pop_back();
  if (money) {
    if (pc.CollectedMoney.size() < static_cast<std::size_t>(kMaxCarriedMoney))
      SetAndAddMoney(pc, money.get());
    else
      pc.world().destroy(money.get());
  }
  value -= share;

  pc.pulse(pc.hud().CoinObj, &PlayerController::coinObject, 1.0f);

  count -= 1;
  Points& points = pc.*kind.points;
  for (std::size_t i = 0; i < 4 && i < points.size(); ++i) {
    if (engine::Object* point = points[i].get()) {
      Vec3 p = point->transform().localPosition();
      p.z = kDropPointRestZ;
      point->transform().setLocalPosition(p);
    }
  }
  pc.*kind.next = 0;
}

// ---- the carried money stack ----------------------------------------------------------------------

void SetAndAddMoney(PlayerController& pc, engine::Object* money) {
  if (!money) {
    pc.world().log().error("PlayerController: SetAndAddMoney got no money object");
    return;
  }
  const std::size_t s = pc.CollectedMoney.size();
  const std::size_t column = s / kStackColumnHeight;  // the column the new object joins
  static constexpr Obj PC::*kColumns[] = {&PC::MoneySpawnPoint, &PC::MoneySpawnPoint2, &PC::MoneySpawnPoint3,
                                          &PC::MoneySpawnPoint4, &PC::MoneySpawnPoint5};
  if (column < std::size(kColumns))
    if (engine::Object* anchor = (pc.*kColumns[column]).get()) money->setParent(anchor, true);
  money->transform().setLocalPosition(Vec3(0.0f));

  if (s > 0) {
    // The first object of a column was placed at the next height of the previous column; it drops to
    // the foot of its own column when the second one arrives.
    if (s == 26 || s == 51 || s == 76 || s == 101)
      if (engine::Object* first = pc.CollectedMoney[s - 1].get()) first->transform().setLocalPosition(Vec3(0.0f));
    const engine::Object* top = pc.CollectedMoney[s - 1].get();
    const float y = top ? top->transform().localPosition().y : 0.0f;
    money->transform().setLocalPosition(Vec3(0.0f, y + kStackStep, 0.0f));
  }
  money->transform().setLocalEulerAngles(Vec3(0.0f, 90.0f, 0.0f));
  money->transform().setLocalScale(Vec3(0.5f));
  if (pc.CollectedMoney.size() < static_cast<std::size_t>(kMaxCarriedMoney)) AddMoney(pc, money);
}

void AddMoney(PlayerController& pc, engine::Object* money) {
  if (money) pc.CollectedMoney.push_back(money);
}

// Tick section 4: whether the carried stack may pay out, and the pending away earnings under
// "TotalCash" while the ticket pile's area is open.
void CashOutFlag(PlayerController& pc) {
  pc.CashBalance = UserProfile::CoinBalance() / kMoneyObjectValue;
  const std::size_t carried = pc.CollectedMoney.size();
  pc.isCashOut = carried >= 10 || static_cast<std::int64_t>(carried) >= std::int64_t{pc.CashBalance};
  if (pc.MoneyShop && pc.MoneyShop->activeInHierarchy()) pc.world().prefs().setInt("TotalCash", pc.totalCoins);
}

void StackPayout(PlayerController& pc, int price, engine::Object* target) {
  StackPayoutObjects(pc, price >= kMoneyObjectValue ? price / kMoneyObjectValue : 0, target);
}

// isCashOut is the value of the last tick and does not change during the payout; the purchase has
// already taken the price from the wallet, so this only moves pictures.
void StackPayoutObjects(PlayerController& pc, int count, engine::Object* target) {
  if (!pc.isCashOut || count <= 0) return;
  const std::size_t n = std::min(static_cast<std::size_t>(count), pc.CollectedMoney.size());
  for (std::size_t i = 0; i < n; ++i) {
    Obj money = pc.CollectedMoney.back();
    pc.CollectedMoney.pop_back();
    if (!money) continue;
    if (auto* flight = money->getComponent<MoneySpend>()) {
      flight->obj = target;
      flight->setEnabled(true);
    } else {
      pc.world().log().error("PlayerController: money object " + money->name + " has no MoneySpend; it is removed");
      pc.world().destroy(money.get());
    }
  }
}

void placeOnDropPoint(engine::Object& money, engine::Object* point) {
  if (point) {
    Vec3 p = point->transform().localPosition();
    money.transform().setLocalPosition(p);
    p.z -= kDropPointStep;
    point->transform().setLocalPosition(p);
  }
  money.transform().setLocalEulerAngles(Vec3(0.0f, 90.0f, 90.0f));
  money.transform().setLocalScale(Vec3(1.0f));
}

void StackRebuild(PlayerController& pc) {
  const int balance = UserProfile::CoinBalance();
  if (balance < 1 || !pc.CollectedMoney.empty()) return;
  const engine::Object& prefab = *pc.MoneyPrefab;
  const int steps = std::min(balance / kMoneyObjectValue, kMaxCarriedMoney);
  for (int i = 0; i < steps; ++i) SetAndAddMoney(pc, pc.world().instantiate(prefab));
}

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  m.add("Addcoin", [](PlayerController& pc) { Addcoin(pc); })
      .add("StartCash", [](PlayerController& pc, float sec) { return StartCash(pc, sec); })
      .add("SetAndAddMoney", [](PlayerController& pc, engine::Object* money) { SetAndAddMoney(pc, money); })
      .add("AddMoney", [](PlayerController& pc, engine::Object* money) { AddMoney(pc, money); })
      .add("StackRebuild", [](PlayerController& pc) { StackRebuild(pc); });
}

}  // namespace money

}  // namespace zoo
