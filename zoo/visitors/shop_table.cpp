/*
 * Describes the coffee and ice-cream shops as two constant rows, so that one piece of code can
 * serve either shop. A row holds no game state: its pointers to members pick fields of ZooState
 * and ScreenContainer, and a caller applies them to a live object with .* or ->*, which reads or
 * changes that object's own counter. The strings carry the keys, tags and call names that go with
 * those fields. Callers reach a row through the whole table or through the two accessors at the
 * end, which rely on the row order.
 */
#include "zoo/visitors/shop_table.hpp"

#include "zoo/core/screen_container.hpp"

namespace zoo {

namespace {
using PC = ZooState;
using SC = ScreenContainer;
}  // namespace

// A row's place in the array equals its index field, 0 for coffee and 1 for ice-cream; reordering
// the rows would make the accessors below return the wrong shop.
const std::array<ShopRow, 2>& shopRows() {
  // Built once, on the first call. The designators must stay in the order in which ShopRow
  // declares its fields, and a pointer left out would be null without a compile error. moneyCount,
  // dropPoints and dropIndex name the same ZooState fields as moneyKind in money.cpp, so a pick-up
  // lowers the count and resets the index that the row refers to; change both places together.
  static const std::array<ShopRow, 2> rows{{
      {
          .index = 0,
          .name = "coffee",
          .shop = &PC::coffeeShop,
          .visitors = {&PC::NPC_Coffee, &PC::NPC_Coffee2, &PC::NPC_Coffee3},
          .peopleCount = &PC::coffeePeopleCount,
          .seatRoutes = {&PC::coffeePath1, &PC::coffeePath2, &PC::coffeePath3, &PC::coffeePath4, &PC::coffeePath5,
                         &PC::coffeePath6, &PC::coffeePath7, &PC::coffeePath8, &PC::coffeePath9, &PC::coffeePath10,
                         &PC::coffeePath11, &PC::coffeePath12},
          .table = &PC::coffeeTable,
          .tableKey = "coffeeTable",
          .upgradeCoin = &PC::coffeeUpgradeCoin,
          .upgradeCoinKey = "coffeeUpgradeCoin",
          .upgradeCoinDefault = 1000,
          .tables = {&PC::CoffeeTable1, &PC::CoffeeTable2},
          .cameraTargets = {&PC::CoffeeTableChild1, &PC::CoffeeTableChild2},
          .upgradePopup = &PC::CoffeeUpgradePopup,
          .pileKind = typeOfCollactable::coffee,
          .collection = &PC::CoffeeCollection,
          .totalCoins = &PC::CoffeeTotalCoins,
          .moneyCount = &PC::Coffeemoneycount,
          .dropPoints = &PC::CoffeeMoneyCollectPoint,
          .dropIndex = &PC::noOfCoffeeMoney,
          .moneyParent = &PC::Coffeecollection,
          .padTag = "CoffeeShopUpgrade",
          .popup = &SC::CoffeeShopUpgrade,
          .buy = &SC::coffeeUpgrade,
          .buyGray = &SC::coffeeUpgradeGray,
          .buyMax = &SC::coffeeUpgradeMax,
          .price = &SC::coffeecoin,
          .priceGray = &SC::coffeecoinGray,
          .spawnCalls = {"SpawnCoffeePeople", "SpawnCoffeePeople2", "SpawnCoffeePeople3"},
          .moneyCall = "CoffeeShopMoney",
          .upgradeCall = "CoffeeUpgrade",
          .visitorType = "BotPlayer_Coffee",
          .analyticsArea = "Coffee Shop Table",
          .storesTableAgain = true,
          .walkAnimOnAdvance = false,
      },
      {
          .index = 1,
          .name = "icecream",
          .shop = &PC::IceCreamShop,
          .visitors = {&PC::NPC_IceCream, &PC::NPC_IceCream2, &PC::NPC_IceCream3},
          .peopleCount = &PC::iceCreamPeopleCount,
          .seatRoutes = {&PC::IceCreamPath1, &PC::IceCreamPath2, &PC::IceCreamPath3, &PC::IceCreamPath4,
                         &PC::IceCreamPath5, &PC::IceCreamPath6, &PC::IceCreamPath7, &PC::IceCreamPath8,
                         &PC::IceCreamPath9, &PC::IceCreamPath10, &PC::IceCreamPath11, &PC::IceCreamPath12},
          .table = &PC::IcecreamTable,
          .tableKey = "IcecreamTable",
          .upgradeCoin = &PC::IcecreamUpgradeCoin,
          .upgradeCoinKey = "IcecreamUpgradeCoin",
          .upgradeCoinDefault = 2000,
          .tables = {&PC::IceCreamTable1, &PC::IceCreamTable2},
          // The ice-cream camera looks at the tables themselves.
          .cameraTargets = {&PC::IceCreamTable1, &PC::IceCreamTable2},
          .upgradePopup = &PC::IceCreamUpgradePopup,
          .pileKind = typeOfCollactable::Icecream,
          .collection = &PC::IceCreamCollection,
          .totalCoins = &PC::IceCreamTotalCoins,
          .moneyCount = &PC::IceCreammoneycount,
          .dropPoints = &PC::IceCreamMoneyCollectPoint,
          .dropIndex = &PC::noOfIceCreamMoney,
          .moneyParent = &PC::IceCreamcollection,
          .padTag = "IceCreamShopUpgrade",
          .popup = &SC::IceCreamShopUpgrade,
          .buy = &SC::IceCreamUpgrade,
          .buyGray = &SC::IceCreamUpgradeGray,
          .buyMax = &SC::IceCreamUpgradeMax,
          .price = &SC::IceCreamcoin,
          .priceGray = &SC::IceCreamcoinGray,
          .spawnCalls = {"SpawnIceCreamPeople", "SpawnIceCreamPeople2", "SpawnIceCreamPeople3"},
          .moneyCall = "IceCreamShopMoney",
          .upgradeCall = "IceCreamUpgrade",
          .visitorType = "BotPlayer_IceCream",
          .analyticsArea = "IceCream Shop Table",
          .storesTableAgain = false,
          .walkAnimOnAdvance = true,
      },
  }};
  // The table has static storage, so references to its rows stay valid after the call.
  return rows;
}

// Both accessors go through shopRows(), so the table is built before a row is read, even when the
// first call comes during static initialization.
const ShopRow& coffeeShopRow() { return shopRows()[0]; }
const ShopRow& iceCreamShopRow() { return shopRows()[1]; }

}  // namespace zoo
