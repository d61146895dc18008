#pragma once
// The two shops, coffee and ice-cream, as rows of one table: per shop the names of every field, key,
// tag, HUD object, operation, delayed call and analytics area, and the few behaviours in which the ice-
// cream shop differs from the coffee shop. Every shop action is written once over a row of this table.
#include <array>
#include <string_view>

#include "zoo/core/types.hpp"
#include "zoo/core/zoo_state.hpp"
#include "zoo/visitors/collect_money.hpp"

namespace zoo {

class ScreenContainer;

struct ShopRow {
  int index;              // 0 coffee, 1 ice-cream
  std::string_view name;  // "coffee", "icecream"

  // The shop and its visitors.
  Obj ZooState::*shop;                         // open while active in the scene hierarchy
  std::array<Points ZooState::*, 3> visitors;  // templates of the shop itself, of table 1 and of table 2
  int ZooState::*peopleCount;                  // 1 once the shop's visitors were created in this run
  std::array<Points ZooState::*, 12> seatRoutes;

  // Tables and their prices.
  int ZooState::*table;  // table level 0 .. 2
  std::string_view tableKey;
  int ZooState::*upgradeCoin;  // price of the next table
  std::string_view upgradeCoinKey;
  int upgradeCoinDefault;
  std::array<Obj ZooState::*, 2> tables;         // shown from table level 1 and 2 on
  std::array<Obj ZooState::*, 2> cameraTargets;  // what the camera looks at after buying table 1 or 2
  Obj ZooState::*upgradePopup;                   // where the carried money flies when a table is bought

  // The shop's money pile: its kind and the controller's counters of that kind.
  typeOfCollactable pileKind;
  int ZooState::*collection;  // shop money ticks since the last drop
  int ZooState::*totalCoins;  // the coins they stand for
  int ZooState::*moneyCount;  // money objects lying on the shop's piles
  Points ZooState::*dropPoints;
  int ZooState::*dropIndex;  // index of the next drop point
  Obj ZooState::*moneyParent;

  // The upgrade pad and its popup.
  std::string_view padTag;
  Obj ScreenContainer::*popup;
  Obj ScreenContainer::*buy;      // the buy button
  Obj ScreenContainer::*buyGray;  // shown instead while the next table is not affordable
  Obj ScreenContainer::*buyMax;   // shown instead once no table is left
  TextRef ScreenContainer::*price;
  TextRef ScreenContainer::*priceGray;

  // Operations and delayed calls by name.
  std::array<std::string_view, 3> spawnCalls;  // create the visitors of the shop, of table 1, of table 2
  std::string_view moneyCall;                  // the shop money tick, re-arming itself every 30 s
  std::string_view upgradeCall;                // the popup's buy button

  std::string_view visitorType;  // the shop visitor component
  std::string_view analyticsArea;

  // Where the ice-cream shop differs.
  bool storesTableAgain;   // the coffee upgrade stores the table key a second time with the new table
  bool walkAnimOnAdvance;  // the ice-cream visitor switches to walking whenever its index advances
};

// The shops in the order coffee, ice-cream.
const std::array<ShopRow, 2>& shopRows();
const ShopRow& coffeeShopRow();
const ShopRow& iceCreamShopRow();

}  // namespace zoo
