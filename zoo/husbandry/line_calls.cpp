/*
 * Binds each per-line action to its table row and registers the pair under the row's name, so one
 * function serves several lines.
 */
#include "zoo/husbandry/line_calls.hpp"

namespace zoo {

void addLineCalls(engine::MethodTable::Builder<PlayerController>& m, std::span<const LineCall> calls) {
  for (const LineCall& c : calls)
    for (const SpeciesLine& line : speciesLines()) {
      std::string_view name = line.*c.name;
      if (name.empty()) continue;
      // The row is captured by reference and must outlive the callable; the action pointer is
      // copied, so the span need not.
      m.add(name, [action = c.action, &line](PlayerController& pc) { action(pc, line); });
    }
}

void addLineSequences(engine::MethodTable::Builder<PlayerController>& m, std::span<const LineSequence> sequences) {
  for (const LineSequence& s : sequences)
    for (const SpeciesLine& line : speciesLines()) {
      std::string_view name = line.*s.name;
      if (name.empty()) continue;
      m.add(name, [action = s.action, &line](PlayerController& pc, float sec) { return action(pc, line, sec); });
    }
}

}  // namespace zoo
