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
// The enclosure has room for one more base animal at its land level.
bool roomForAnimal(const PlayerController& pc, const SpeciesLine& line);

// One animal of a tier (1 ... 3) of the line, made from the tier's template under the line's cave where
// the template places it. A purchase then puts it on the spawn point; the restore at start and the
// merge board's return put it on a walk point.
engine::Object* SpawnAnimal(PlayerController& pc, const SpeciesLine& line, int tier);
// Moves an animal to a random walk point of the stage its enclosure shows: stage B the level-1 points,
// stage C the level-2 points; at stage A it stays where it is.
void PlaceOnWalkPoint(PlayerController& pc, const SpeciesLine& line, engine::Object& animal);

// Start routine step 10, after the land level: the stored total, the price of the next base animal
// (the initial price when nothing is stored) in both of the line's price texts, the three tier counts,
// the bought-ever and the merges-done counters.
void RestoreCounts(PlayerController& pc, const SpeciesLine& line);
// Start routine step 5: the visitor interval the lines' first animals shortened ("timePeople",
// "peopleSpawnTime"); without a key, or with one the cuts cannot have made, the scene's value stays.
void RestoreInterval(PlayerController& pc);
// Then the animals the counts stand for, made anew: the tier-1 ones, then tier 3, then tier 2, each
// under the cave and on a walk point of the stage the enclosure shows. A stored count outside
// 0 .. kMostAnimals is damaged; it keeps its value but makes no more animals than an enclosure holds.
void RestoreAnimals(PlayerController& pc, const SpeciesLine& line);
inline constexpr int kMostAnimals = 8;

// Per line: the purchase, its gray twin, the gift box's settle call and reset sequence.
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace adding
}  // namespace zoo
