#pragma once
// Adding animals: the add pads and popups, the purchase of a base animal with its gift box and camera
// close-up, and tick section 10 (the base-animal price texts).
#include "engine/core/reflect.hpp"

namespace engine {
class Object;
}

namespace zoo {

class PlayerController;
struct SpeciesLine;

namespace adding {

void PriceTexts(PlayerController& pc);                        // tick section 10
void PadStay(PlayerController& pc, const SpeciesLine& line);  // stay test 3: the add popup
// The popup's overlays for the balance, the land level and the room left, before it opens.
void PreparePopup(PlayerController& pc, const SpeciesLine& line);
// The purchase of one base animal (AddAnimal, AddMonsterAnimal, ...).
void AddAnimal(PlayerController& pc, const SpeciesLine& line);

// One animal of a tier (1 ... 3) of the line, made from the tier's template under the line's cave where
// the template places it. A purchase then puts it on the spawn point; the restore at start and the
// merge board's return put it on a walk point.
engine::Object* SpawnAnimal(PlayerController& pc, const SpeciesLine& line, int tier);
// Moves an animal to a random walk point of the stage its enclosure shows: stage B the level-1 points,
// stage C the level-2 points; at stage A it stays where it is.
void PlaceOnWalkPoint(PlayerController& pc, const SpeciesLine& line, engine::Object& animal);

// The price of the next base animal as stored (the initial price when nothing is), in both of the
// line's price texts: part of the start routine's step 10.
void RestorePrice(PlayerController& pc, const SpeciesLine& line);

// Per line: the purchase, its gray twin, the gift box's settle call and reset sequence.
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace adding
}  // namespace zoo
