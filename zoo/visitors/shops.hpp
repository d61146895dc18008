#pragma once
// The coffee and ice-cream shops: shop visitors seated at tables, the shop money ticks, the upgrade pads
// and popups, tick section 5 (first seating) and the shops' part of tick section 7 (price texts).
#include "engine/core/reflect.hpp"

namespace engine {
class Object;
}

namespace zoo {

class PlayerController;

namespace shops {

void FirstSeating(PlayerController& pc);                   // tick section 5
void PriceTexts(PlayerController& pc);                     // tick section 7, first part
void PadStay(PlayerController& pc, engine::Object& pad);   // stay test 5: the shop upgrade popup
// The shop money ticks "CoffeeShopMoney", "IceCreamShopMoney".
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace shops
}  // namespace zoo
