#pragma once
// A money pile: a trigger volume on which money objects lie until the keeper collects them. This
// header holds the pile's kinds and its fields in their declared order; dropping and collecting are
// operations of the zoo controller (visitors/money.cpp), which owns the counters of each kind.
#include <array>

#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

enum class typeOfCollactable { Money = 0, coffee = 1, Icecream = 2 };

class CollectMoney final : public engine::Component {
  ENGINE_COMPONENT(CollectMoney)

  typeOfCollactable collactable = typeOfCollactable::Money;
  Points money;
  Points Coffeemoney;
  Points IceCreammoney;
  int moneyValue = 0;
  int CoffeemoneyValue = 0;
  int IceCreamMoneyValue = 0;

  void fields(engine::FieldVisitor& v) override;

  // The list and the value of this pile's own kind (the other two stay unused).
  Points& kindMoney();
  int& kindValue();
};

}  // namespace zoo

template <>
struct engine::EnumNames<zoo::typeOfCollactable> {
  static constexpr std::array<EnumEntry, 3> entries{{{"Money", 0}, {"coffee", 1}, {"Icecream", 2}}};
};
