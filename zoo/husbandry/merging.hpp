#pragma once
// Merging animals: the merge pads and popups and the operations that open the merge board for a line.
// The board and its tokens are merge_board.hpp.
#include "engine/core/reflect.hpp"

namespace zoo {

class PlayerController;
struct SpeciesLine;

namespace merging {

void PadStay(PlayerController& pc, const SpeciesLine& line);  // stay test 3: the merge popup
// The popup's overlays for the line's tier counts, before it opens.
void PreparePopup(PlayerController& pc, const SpeciesLine& line);
// Opens the board for the line (MargeAnimal, MargeMonsterAnimal, ...).
void OpenBoard(PlayerController& pc, const SpeciesLine& line);
// Per line: open the board, and its gray twin.
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace merging
}  // namespace zoo
