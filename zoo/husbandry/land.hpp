#pragma once
// Enclosure land: the land pads and popups, levels 0 -> 1 -> 2 with stages A, B, C, the first-open
// banners (tick section 13) and the pads' shop glows (tick section 14).
//
// A land purchase advances the line's land level before it tests anything, then buys the step that the
// stage objects and the new level agree on: A -> B at level 1 for P1, B -> C at level 2 for P2. Only a
// step that is bought stores the level ("LionPlace" ...), so one that is not leaves the level one too
// high until the next start restores it; the popup's gray overlays keep the buy button from that.
#include "engine/core/reflect.hpp"

namespace zoo {

class PlayerController;
struct SpeciesLine;

namespace land {

void FirstOpenBanners(PlayerController& pc);                 // tick section 13
void PadGlows(PlayerController& pc);                         // tick section 14
void PadStay(PlayerController& pc, const SpeciesLine& line);  // stay test 3: the land popup

// The land popup's overlays and price texts for the balance and the land level (run before it opens).
void PreparePopup(PlayerController& pc, const SpeciesLine& line);
// The land purchase of one line (UpgradeLionPlace ...).
void BuyLand(PlayerController& pc, const SpeciesLine& line);

// Start: the first-open counters ("monsterUnlock", "unicornUnloack", "dinosourUnloack"), and a line's
// stored land level with the stage objects it shows.
void RestoreBannerCounts(PlayerController& pc);
void RestoreLevel(PlayerController& pc, const SpeciesLine& line);

// Per line: the land purchase and the banner hider; "UnicornCoiilder".
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace land
}  // namespace zoo
