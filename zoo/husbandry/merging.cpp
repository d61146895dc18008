// Merging animals. Opening the board arrives with the merging subsystem; the popup opens.
#include "zoo/husbandry/merging.hpp"

#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/line_calls.hpp"
#include "zoo/husbandry/line_table.hpp"

namespace zoo::merging {

namespace {

void openBoard(PlayerController&, const SpeciesLine&) {}
void mergeGray(PlayerController&, const SpeciesLine&) {}

}  // namespace

void PadStay(PlayerController& pc, const SpeciesLine& line) { pc.openPopup(pc.hud().*line.mergePopup); }

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  static constexpr LineCall kCalls[] = {
      {&SpeciesLine::mergeAnimal, &openBoard},
      {&SpeciesLine::mergeGray_, &mergeGray},
  };
  addLineCalls(m, kCalls);
}

}  // namespace zoo::merging
