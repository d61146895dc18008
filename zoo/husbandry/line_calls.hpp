#pragma once
// Registers per-line operations on the zoo controller's callable table: every entry once for each line,
// under the name that line's row holds (a line without the thing has an empty name and gets none).
#include <span>

#include "zoo/core/player_controller.hpp"
#include "zoo/husbandry/line_table.hpp"

namespace zoo {

void addLineCalls(engine::MethodTable::Builder<PlayerController>& m, std::span<const LineCall> calls);
void addLineSequences(engine::MethodTable::Builder<PlayerController>& m, std::span<const LineSequence> sequences);

}  // namespace zoo
