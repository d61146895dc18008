#pragma once
// The route choice table of the visitors: which routes a new visitor may take, with the index of its
// watch stop, for a gate and the set of open enclosures. The first gate has nine routes botPath1 ..
// botPath9; every further gate K has its own nine, botPath1_GateK .. botPath9_GateK, and its list is the
// first gate's list followed by the same routes of gate K.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "zoo/core/zoo_state.hpp"

namespace zoo {

struct RouteCandidate {
  Points ZooState::*route;
  int watchIndex;
  int gate;         // 1 .. 7
  int routeNumber;  // 1 .. 9
};

// Which of the three consulted enclosures are open (the lion enclosure plays no part).
struct EnclosureState {
  bool monster = false;
  bool unicorn = false;
  bool dinosaur = false;
};

// The seven gate objects, Gate .. Gate7.
inline constexpr std::array<Obj ZooState::*, 7> kGates{
    &ZooState::Gate,  &ZooState::Gate2, &ZooState::Gate3, &ZooState::Gate4,
    &ZooState::Gate5, &ZooState::Gate6, &ZooState::Gate7};

// Route r (1 .. 9) of gate g (1 .. 7).
Points ZooState::*visitorRoute(int gate, int route);

// Waypoint i of a path, or null when i is outside it.
inline Obj waypoint(const Points& path, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= path.size()) return nullptr;
  return path[static_cast<std::size_t>(i)];
}

// "botPath3" for route 3 of the first gate, "botPath3_Gate5" for route 3 of gate 5.
std::string visitorRouteName(int gate, int route);

// The candidates for gate g (1 .. 7) in the given enclosure state, in table order. Empty when the state
// has no row (the dinosaur enclosure open alone) or the gate number is out of range.
std::vector<RouteCandidate> routeCandidates(int gate, EnclosureState open);

// The enclosure state of the zoo: each enclosure root counts as open while it is active in the hierarchy.
EnclosureState openEnclosures(const ZooState& pc);

// Whether any of the seven gates is active in the hierarchy.
bool anyGateOpen(const ZooState& pc);

}  // namespace zoo
