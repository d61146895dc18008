// Food crates. The shelf, the pick-up and the upgrades arrive with the crate subsystem; what is here is
// the saving the controller already does on entering a food-crate unlock pad, and the pad's popup.
#include "zoo/husbandry/crates.hpp"

#include "engine/core/world.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"

namespace zoo::crates {

void UpgradeTexts(PlayerController&) {}

void CrateEnter(PlayerController&, engine::Object&) {}

void StoreCrateSettings(PlayerController& pc) {
  engine::Prefs& p = pc.world().prefs();
  p.setInt("foodCrateStack", pc.FoodCrateStack);
  p.flush();
  p.setFloat("foodGeneration", pc.CrateGenerationTime);
  p.flush();
}

void FoodPadStay(PlayerController& pc) {
  pc.recentreJoystick();
  pc.openPopup(pc.hud().FoodAnimal);
}

void registerCalls(engine::MethodTable::Builder<PlayerController>&) {}

}  // namespace zoo::crates
