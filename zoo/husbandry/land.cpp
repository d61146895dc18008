// Enclosure land. The purchases, banners and glows arrive with the land subsystem; the popup opens.
#include "zoo/husbandry/land.hpp"

#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/line_calls.hpp"
#include "zoo/husbandry/line_table.hpp"

namespace zoo::land {

namespace {

void buyLand(PlayerController&, const SpeciesLine&) {}
void hideUnlockBanner(PlayerController&, const SpeciesLine&) {}
void UnicornCoiilder(PlayerController&) {}

}  // namespace

void FirstOpenBanners(PlayerController&) {}
void PadGlows(PlayerController&) {}

void PadStay(PlayerController& pc, const SpeciesLine& line) { pc.openPopup(pc.hud().*line.landPopup); }

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  static constexpr LineCall kCalls[] = {
      {&SpeciesLine::buyLand, &buyLand},
      {&SpeciesLine::hideUnlockCall, &hideUnlockBanner},
  };
  addLineCalls(m, kCalls);
  m.add("UnicornCoiilder", [](PlayerController& pc) { UnicornCoiilder(pc); });
}

}  // namespace zoo::land
