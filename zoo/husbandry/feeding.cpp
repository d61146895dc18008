// Feeding and hunger. The delivery, the food sequences and hunger arrive with the feeding subsystem;
// the names and the end of a visit are in place.
#include "zoo/husbandry/feeding.hpp"

#include "engine/core/sequence.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/husbandry/line_calls.hpp"
#include "zoo/husbandry/line_table.hpp"

namespace zoo::feeding {

namespace {

void startFeed(PlayerController&, const SpeciesLine&) {}
void hideHungry(PlayerController&, const SpeciesLine&) {}
void hideFeedIndicator(PlayerController&, const SpeciesLine&) {}
engine::Sequence foodSequence(PlayerController&, const SpeciesLine&, float) { co_return; }
engine::Sequence ReduceCoins(PlayerController&, float) { co_return; }

}  // namespace

void FirstReminders(PlayerController&) {}
void FedAndHungry(PlayerController&) {}
void TicketFallingIndicator(PlayerController&) {}
void SpotStay(PlayerController&, const SpeciesLine&) {}

// Leaving any feeding spot ends the visit: the next stay may deliver again.
void SpotExit(PlayerController& pc, const SpeciesLine& line) {
  pc.timer = 0.0f;
  pc.*line.inFeedingSpot = false;
  pc.isCount = false;
}

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  static constexpr LineCall kCalls[] = {
      {&SpeciesLine::startFeedCall, &startFeed},
      {&SpeciesLine::hideHungryCall, &hideHungry},
      {&SpeciesLine::hideFeedIndicator, &hideFeedIndicator},
  };
  static constexpr LineSequence kSequences[] = {
      {&SpeciesLine::foodSequence, &foodSequence},
  };
  addLineCalls(m, kCalls);
  addLineSequences(m, kSequences);
  m.add("ReduceCoins", [](PlayerController& pc, float sec) { return ReduceCoins(pc, sec); });
}

}  // namespace zoo::feeding
