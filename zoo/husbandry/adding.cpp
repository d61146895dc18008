// Adding animals. The purchase arrives with the adding subsystem; the popup opens.
#include "zoo/husbandry/adding.hpp"

#include "engine/core/sequence.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/line_calls.hpp"
#include "zoo/husbandry/line_table.hpp"

namespace zoo::adding {

namespace {

void addAnimal(PlayerController&, const SpeciesLine&) {}
void addGray(PlayerController&, const SpeciesLine&) {}
void settleBox(PlayerController&, const SpeciesLine&) {}
engine::Sequence resetBox(PlayerController&, const SpeciesLine&, float) { co_return; }

}  // namespace

void PriceTexts(PlayerController&) {}

void PadStay(PlayerController& pc, const SpeciesLine& line) { pc.openPopup(pc.hud().*line.addPopup); }

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  static constexpr LineCall kCalls[] = {
      {&SpeciesLine::addAnimal, &addAnimal},
      {&SpeciesLine::addGray_, &addGray},
      {&SpeciesLine::settleBoxCall, &settleBox},
  };
  static constexpr LineSequence kSequences[] = {
      {&SpeciesLine::boxSequence, &resetBox},
  };
  addLineCalls(m, kCalls);
  addLineSequences(m, kSequences);
}

}  // namespace zoo::adding
