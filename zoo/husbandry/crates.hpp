#pragma once
// Food crates: the shelf's crates picked up into the carried stack, the food-upgrade pad and its two
// upgrades, and tick section 8 (their price texts, saving and unaffordable overlays). The shelf and the
// flight of a delivered crate are components (crate_shelf.hpp); the delivery is feeding.cpp's.
#include "engine/core/reflect.hpp"

namespace engine {
class Object;
}

namespace zoo {

class PlayerController;

namespace crates {

// Carried crates stand in a column this far apart, the first at the keeper's SpawnPoint; the full-stack
// marker stands one step above where the next crate would go.
inline constexpr float kCrateStep = 0.45f;
// What each upgrade takes off the re-grow time unit (a 32-bit subtraction, repeated per purchase).
inline constexpr float kSpeedStep = 0.1f;
// Whether one more speed upgrade leaves a re-grow time above 0 (it is not sold otherwise).
bool SpeedUpgradeLeft(const PlayerController& pc);

void UpgradeTexts(PlayerController& pc);                       // tick section 8
void CrateEnter(PlayerController& pc, engine::Object& crate);  // enter test 2: pick up when there is room
void StoreCrateSettings(PlayerController& pc);                 // enter test 4: a food-crate unlock pad
void FoodPadStay(PlayerController& pc);                        // stay test 4: open FoodAnimal

// The start routine's steps 7 (capacity and its price) and 9 (time unit and its price).
void RestoreCapacity(PlayerController& pc);
void RestoreSpeed(PlayerController& pc);

// The two buy buttons of the FoodAnimal popup.
void FoodCapacity(PlayerController& pc);
void GenerationRate(PlayerController& pc);

// Places a crate on top of the carried stack (SetAndAddItem) / appends it to the list (AddItem).
void SetAndAddItem(PlayerController& pc, engine::Object* item);
void AddItem(PlayerController& pc, engine::Object* item);

// FoodCapacity, GenerationRate, SetAndAddItem, AddItem.
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace crates
}  // namespace zoo
