#pragma once
// The coffee and ice-cream shops on the zoo controller's side: creating the shop visitors (tick section
// 5 and the table upgrades), the shop money ticks, the upgrade pads with their popups, the table
// purchases, the price texts (the shops' part of tick section 7) and the restore of tables and prices.
// Both shops are rows of the shop table (shop_table.hpp); the visitors are shop_visitor.hpp.
#include "engine/core/reflect.hpp"

namespace engine {
class Object;
}

namespace zoo {

class PlayerController;
struct ShopRow;

namespace shops {

// What a shop money tick is worth and how often a seated visitor's tick comes; the tables to buy.
inline constexpr int kTickCoins = 125;        // what one shop money tick stands for
inline constexpr float kTickSeconds = 30.0f;  // every seated visitor's tick repeats this often
inline constexpr int kTables = 2;             // tables that can be bought beyond the first

void FirstSeating(PlayerController& pc);                  // tick section 5
void PriceTexts(PlayerController& pc);                    // tick section 7, first part
void PadStay(PlayerController& pc, engine::Object& pad);  // stay test 5: the shop upgrade popup

// Creates the visitors of the shop (level 0), of table 1 or of table 2, in array order, under the
// entrance ("SpawnCoffeePeople", "SpawnCoffeePeople2", "SpawnCoffeePeople3" and the ice-cream ones).
void SpawnPeople(PlayerController& pc, const ShopRow& row, int level);
// One shop money tick ("CoffeeShopMoney", "IceCreamShopMoney"): 125 coins counted, a money object of 250
// on the shop's pile every second tick; it re-arms itself after 30 s.
void ShopMoney(PlayerController& pc, const ShopRow& row);
// The popup's buy button ("CoffeeUpgrade", "IceCreamUpgrade"): the next table.
void Upgrade(PlayerController& pc, const ShopRow& row);
// Start routine: the table levels show their tables, the next prices their texts.
void RestoreTables(PlayerController& pc);

void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace shops
}  // namespace zoo
