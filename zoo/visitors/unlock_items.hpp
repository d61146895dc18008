#pragma once
// Unlock pads: a marked area that drains coins while the keeper stands still on it and opens what it
// guards when paid. This header holds the pad's kinds and its fields in their declared order; the
// paying behaviour lives with the pads' subsystem.
#include <array>

#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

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

  void fields(engine::FieldVisitor& v) override;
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
