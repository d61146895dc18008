#pragma once
// Enclosure land: the land pads and popups, levels 0 -> 1 -> 2 with stages A, B, C, the first-open
// banners (tick section 13) and the pads' shop glows (tick section 14).
#include "engine/core/reflect.hpp"

namespace zoo {

class PlayerController;
struct SpeciesLine;

namespace land {

void FirstOpenBanners(PlayerController& pc);                 // tick section 13
void PadGlows(PlayerController& pc);                         // tick section 14
void PadStay(PlayerController& pc, const SpeciesLine& line);  // stay test 3: the land popup
// Per line: the land purchase and the banner hider; "UnicornCoiilder".
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace land
}  // namespace zoo
