#pragma once
// Feeding and hunger of the four lines: delivery of the carried crates in a feeding spot, the food
// sequences that eat them, hunger with its banner and indicators, the ticket markdown and its add-back
// (tick sections 6, 11 and 12).
#include "engine/core/reflect.hpp"

namespace zoo {

class PlayerController;
struct SpeciesLine;

namespace feeding {

void FirstReminders(PlayerController& pc);          // tick section 6
void FedAndHungry(PlayerController& pc);            // tick section 11
void TicketFallingIndicator(PlayerController& pc);  // tick section 12
void SpotStay(PlayerController& pc, const SpeciesLine& line);  // stay test 2: deliver the carried crates
void SpotExit(PlayerController& pc, const SpeciesLine& line);  // exit test 2: the visit ends
// Per line: the first reminder, the banner hider, the feed-indicator hider and the food sequence;
// shared: the markdown sequence ReduceCoins.
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace feeding
}  // namespace zoo
