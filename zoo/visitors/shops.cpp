// The coffee and ice-cream shops. Their visitors, ticks and upgrades arrive with the shop subsystem; the
// upgrade popup opens.
#include "zoo/visitors/shops.hpp"

#include "engine/core/object.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"

namespace zoo::shops {

void FirstSeating(PlayerController&) {}
void PriceTexts(PlayerController&) {}

void PadStay(PlayerController& pc, engine::Object& pad) {
  pc.recentreJoystick();
  pc.openPopup(pad.tag == "CoffeeShopUpgrade" ? pc.hud().CoffeeShopUpgrade : pc.hud().IceCreamShopUpgrade);
}

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  m.add("CoffeeShopMoney", [](PlayerController&) {}).add("IceCreamShopMoney", [](PlayerController&) {});
}

}  // namespace zoo::shops
