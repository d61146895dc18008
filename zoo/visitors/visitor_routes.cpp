/*
 * Picks rows from fixed tables by enclosure state and turns them into route candidates. Routes are
 * held as pointers to ZooState members, so the tables need no zoo instance and a caller applies a
 * pointer to its own ZooState to reach the path. openEnclosures supplies the state that
 * routeCandidates matches to a row, and visitorRoute resolves each route number in that row.
 */
#include "zoo/visitors/visitor_routes.hpp"

#include <span>

#include "engine/core/object.hpp"

namespace zoo {

namespace {

using PC = ZooState;

// clang-format off
constexpr std::array<std::array<Points PC::*, 9>, 7> kRoutes{{
    {&PC::botPath1, &PC::botPath2, &PC::botPath3, &PC::botPath4, &PC::botPath5,
     &PC::botPath6, &PC::botPath7, &PC::botPath8, &PC::botPath9},
    {&PC::botPath1_Gate2, &PC::botPath2_Gate2, &PC::botPath3_Gate2, &PC::botPath4_Gate2, &PC::botPath5_Gate2,
     &PC::botPath6_Gate2, &PC::botPath7_Gate2, &PC::botPath8_Gate2, &PC::botPath9_Gate2},
    {&PC::botPath1_Gate3, &PC::botPath2_Gate3, &PC::botPath3_Gate3, &PC::botPath4_Gate3, &PC::botPath5_Gate3,
     &PC::botPath6_Gate3, &PC::botPath7_Gate3, &PC::botPath8_Gate3, &PC::botPath9_Gate3},
    {&PC::botPath1_Gate4, &PC::botPath2_Gate4, &PC::botPath3_Gate4, &PC::botPath4_Gate4, &PC::botPath5_Gate4,
     &PC::botPath6_Gate4, &PC::botPath7_Gate4, &PC::botPath8_Gate4, &PC::botPath9_Gate4},
    {&PC::botPath1_Gate5, &PC::botPath2_Gate5, &PC::botPath3_Gate5, &PC::botPath4_Gate5, &PC::botPath5_Gate5,
     &PC::botPath6_Gate5, &PC::botPath7_Gate5, &PC::botPath8_Gate5, &PC::botPath9_Gate5},
    {&PC::botPath1_Gate6, &PC::botPath2_Gate6, &PC::botPath3_Gate6, &PC::botPath4_Gate6, &PC::botPath5_Gate6,
     &PC::botPath6_Gate6, &PC::botPath7_Gate6, &PC::botPath8_Gate6, &PC::botPath9_Gate6},
    {&PC::botPath1_Gate7, &PC::botPath2_Gate7, &PC::botPath3_Gate7, &PC::botPath4_Gate7, &PC::botPath5_Gate7,
     &PC::botPath6_Gate7, &PC::botPath7_Gate7, &PC::botPath8_Gate7, &PC::botPath9_Gate7},
}};
// clang-format on

struct Entry {
  // Must stay in range: routeCandidates does not check the pointer it gets from visitorRoute, so
  // another number would put a null route in the list.
  int route;  // 1 .. 9
  // Kept per row because it can change with the state: route 8 has 11 in kMonsterDinosaur but 12
  // in kAll.
  int watchIndex;
};

constexpr Entry kNoEnclosure[]{{1, 9}, {2, 18}};
constexpr Entry kMonster[]{{1, 9}, {2, 18}, {3, 7}, {4, 15}};
constexpr Entry kMonsterUnicorn[]{{1, 9}, {2, 18}, {3, 7}, {4, 15}, {5, 13}};
constexpr Entry kUnicorn[]{{1, 9}, {2, 18}, {6, 15}};
constexpr Entry kUnicornDinosaur[]{{1, 9}, {2, 18}, {6, 15}, {9, 9}};
constexpr Entry kMonsterDinosaur[]{{1, 9}, {2, 18}, {3, 7}, {4, 15}, {8, 11}};
constexpr Entry kAll[]{{1, 9}, {2, 18}, {3, 7}, {4, 15}, {5, 13}, {6, 15}, {7, 9}, {8, 12}, {9, 9}};

// The first gate's list for an enclosure state; empty when the state has no row.
std::span<const Entry> firstGateRow(EnclosureState s) {
  // Larger combinations are tested first; with the single tests on top, monster plus unicorn would
  // stop at kMonster and lose route 5.
  if (s.monster && s.unicorn && s.dinosaur) return kAll;
  if (s.monster && s.unicorn) return kMonsterUnicorn;
  if (s.monster && s.dinosaur) return kMonsterDinosaur;
  if (s.unicorn && s.dinosaur) return kUnicornDinosaur;
  if (s.monster) return kMonster;
  if (s.unicorn) return kUnicorn;
  if (s.dinosaur) return {};  // the dinosaur enclosure alone has no row
  return kNoEnclosure;
}

bool active(const Obj& o) { return o && o->activeInHierarchy(); }

}  // namespace

Points ZooState::*visitorRoute(int gate, int route) {
  // Checked before the casts, since gate 0 would wrap to a huge unsigned index. Gate 3, route 5
  // reads kRoutes[2][4], botPath5_Gate3.
  if (gate < 1 || gate > 7 || route < 1 || route > 9) return nullptr;
  return kRoutes[static_cast<std::size_t>(gate - 1)][static_cast<std::size_t>(route - 1)];
}

std::string visitorRouteName(int gate, int route) {
  std::string name = "botPath" + std::to_string(route);
  if (gate > 1) name += "_Gate" + std::to_string(gate);
  return name;
}

std::vector<RouteCandidate> routeCandidates(int gate, EnclosureState open) {
  std::vector<RouteCandidate> out;
  if (gate < 1 || gate > 7) return out;
  const std::span<const Entry> row = firstGateRow(open);
  // With only the monster enclosure open, gate 3 gets eight candidates: routes 1 to 4 of gate 1,
  // then the same four of gate 3.
  for (const Entry& e : row) out.push_back({visitorRoute(1, e.route), e.watchIndex, 1, e.route});
  if (gate > 1)
    for (const Entry& e : row) out.push_back({visitorRoute(gate, e.route), e.watchIndex, gate, e.route});
  return out;
}

EnclosureState openEnclosures(const ZooState& pc) {
  // Positional, so the order must match the fields of EnclosureState; all are bool, and a swap
  // would still compile.
  return {active(pc.MonsterPlace), active(pc.UnicornPlace), active(pc.DinosourPlace)};
}

bool anyGateOpen(const ZooState& pc) {
  for (Obj ZooState::*g : kGates)
    if (active(pc.*g)) return true;
  return false;
}

}  // namespace zoo
