#pragma once
// Visitors on the zoo controller's side: the spawn chains, the counting of paid visitors, gate
// completion, and the visitors' part of tick section 7. The visitor itself is bot_player.hpp, its
// routes visitor_routes.hpp.
#include "engine/core/reflect.hpp"

namespace zoo {

class PlayerController;
class UnlockItems;

namespace visitors {

// One step of a spawn chain ("SpwanPeople"): a visitor at the entrance, re-armed after TimerPeople
// while the zoo is not full; a full zoo makes the chain wait (PlayerController::waitingChains).
void SpwanPeople(PlayerController& pc);
// Tick section 7, first: every waiting chain takes its next step once a place is free.
void ResumeWaitingChains(PlayerController& pc);
// A visitor's ticket stop has ended: it is counted and pays (money::Addcoin).
void timeing(PlayerController& pc);
// The People text: paid visitors " / " capacity.
void showPeopleCount(PlayerController& pc);
// Tick section 7, the visitors' part: waiting chains, capacity banner, ticket and visitor texts, their keys.
void CountersAndTexts(PlayerController& pc);
// Stay test 6 (and the gate pad's own completion): a gate pad whose price is paid counts the gate and
// starts a spawn chain, once per pad.
void GateCompleted(PlayerController& pc, UnlockItems& pad);
// "SpwanPeople", "timeing".
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace visitors
}  // namespace zoo
