#pragma once
// Adding animals: the add pads and popups, the purchase of a base animal with its gift box and camera
// close-up, and tick section 10 (the base-animal price texts).
#include "engine/core/reflect.hpp"

namespace zoo {

class PlayerController;
struct SpeciesLine;

namespace adding {

void PriceTexts(PlayerController& pc);                        // tick section 10
void PadStay(PlayerController& pc, const SpeciesLine& line);  // stay test 3: the add popup
// Per line: the purchase, its gray twin, the gift box's settle call and reset sequence.
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace adding
}  // namespace zoo
