/*
 * Picks, by the pile's kind, the one list and the one value that the pile uses, and hands them out
 * as references, so PileStay pops objects and subtracts shares directly in the pile's own fields.
 */
#include "zoo/visitors/collect_money.hpp"

namespace zoo {

void CollectMoney::fields(engine::FieldVisitor& v) {
  v("collactable", collactable);
  v("money", money);
  v("Coffeemoney", Coffeemoney);
  v("IceCreammoney", IceCreammoney);
  v("moneyValue", moneyValue);
  v("CoffeemoneyValue", CoffeemoneyValue);
  v("IceCreamMoneyValue", IceCreamMoneyValue);
}

Points& CollectMoney::kindMoney() {
  switch (collactable) {
    case typeOfCollactable::coffee:
      return Coffeemoney;
    case typeOfCollactable::Icecream:
      return IceCreammoney;
    case typeOfCollactable::Money:
      break;
  }
  // Money leaves the switch by break, so the ticket list is also the fallback.
  return money;
}

int& CollectMoney::kindValue() {
  switch (collactable) {
    case typeOfCollactable::coffee:
      return CoffeemoneyValue;
    case typeOfCollactable::Icecream:
      return IceCreamMoneyValue;
    case typeOfCollactable::Money:
      break;
  }
  return moneyValue;
}

}  // namespace zoo
