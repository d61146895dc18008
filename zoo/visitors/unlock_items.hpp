#pragma once
// Unlock pads: a marked area that drains coins while the keeper stands still on it and opens what it
// guards when paid.
//
// A pad restores itself when it is created: its remaining price from "moneyValue" + its object's name
// (the scene's price when absent), and, once "gate" + name holds 1, it shows what it opened, hides what
// that replaces and hides itself. While the keeper stands still on it and the wallet holds coins, every
// stay report takes one drain step from the wallet (drainStep; never more than the wallet holds or the
// pad still asks) and a money object jumps from the keeper to the pad; the remaining price is stored
// after the step, so it matches the wallet that paid it. When the price reaches 0 the pad raises the
// visitor capacity once, stores that it is done, switches its collider off and, a second later, shows
// ActiveObj and disappears.
//
// A paid gate pad is counted once as an opened gate (visitors::GateCompleted), by whichever of the two
// handlers of the completing report runs first: the keeper's stay dispatch or the pad's own completion.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/sequence.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

class PlayerController;

enum class TypeOfItems {
  Gate = 0,
  LionLand = 1,
  LionAdd = 2,
  LionFusion = 3,
  FoodCrate = 4,
  CoffeeShop = 5,
  Monster = 6,
  MonsterLand = 7,
  MonsterAdd = 8,
  MonsterFusion = 9,
  Unicorn = 10,
  UnicornLand = 11,
  UnicornAdd = 12,
  UnicornFusion = 13,
  Dinosour = 14,
  DinosourLand = 15,
  DinosourAdd = 16,
  DinosourFusion = 17,
  CollectMoney = 18,
  IceCreeam = 19,
};

// Coins one stay report takes, from the price the pad had when the run started (MainValue): 100 above
// 50000, 10 at exactly 50000, 50 above 4000, 10 for 4000 or less.
int drainStep(int mainValue);

class UnlockItems final : public engine::Component {
  ENGINE_COMPONENT(UnlockItems)

  TypeOfItems Items = TypeOfItems::Gate;
  Obj OldObj;
  Obj ActiveObj;
  Obj Collide;
  int ItemValue = 0;
  int ObjectNumber = 0;
  int peopleNumber = 0;
  int people = 0;
  TextRef moneytext;
  int moneyValue = 0;
  int MainValue = 0;
  int Count = 0;
  bool isTutorialDone = false;
  float timer = 0.0f;
  int temp = 0;
  Obj DollerVfx;

  // Set when this pad has been counted as an opened gate; not a scene value and not stored (the count
  // itself is, under "gatecount").
  bool gateCounted = false;

  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<UnlockItems>& m);

  void awake() override;  // restore
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerStay(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;

  // Stores that the pad is done ("gate" + name = 1).
  void setValue();
  // The reveal, sec seconds after completion.
  engine::Sequence deactiveObj(float sec);
  // Hides the money effect after sec seconds.
  engine::Sequence deactiveDoller(float sec);

  std::string gateKey() const;
  std::string moneyValueKey() const;

 private:
  void pay();
  void payOutPaidMoney(PlayerController& pc, std::string_view logText);
  void returnPendingMoney();
  void complete();
};

}  // namespace zoo

template <>
struct engine::EnumNames<zoo::TypeOfItems> {
  static constexpr std::array<EnumEntry, 20> entries{{
      {"Gate", 0}, {"LionLand", 1}, {"LionAdd", 2}, {"LionFusion", 3}, {"FoodCrate", 4},
      {"CoffeeShop", 5}, {"Monster", 6}, {"MonsterLand", 7}, {"MonsterAdd", 8}, {"MonsterFusion", 9},
      {"Unicorn", 10}, {"UnicornLand", 11}, {"UnicornAdd", 12}, {"UnicornFusion", 13}, {"Dinosour", 14},
      {"DinosourLand", 15}, {"DinosourAdd", 16}, {"DinosourFusion", 17}, {"CollectMoney", 18}, {"IceCreeam", 19},
  }};
};
