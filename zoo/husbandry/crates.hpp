#pragma once
// Food crates: the shelf's crates picked up into the carried stack, the food-upgrade pad and its two
// upgrades, and tick section 8 (their price texts, saving and unaffordable overlays).
#include "engine/core/reflect.hpp"

namespace engine {
class Object;
}

namespace zoo {

class PlayerController;

namespace crates {

void UpgradeTexts(PlayerController& pc);                       // tick section 8
void CrateEnter(PlayerController& pc, engine::Object& crate);  // enter test 2: pick up when there is room
void StoreCrateSettings(PlayerController& pc);                 // enter test 4: a food-crate unlock pad
void FoodPadStay(PlayerController& pc);                        // stay test 4: open FoodAnimal
// FoodCapacity, GenerationRate.
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace crates
}  // namespace zoo
