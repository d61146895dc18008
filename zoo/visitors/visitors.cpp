// Visitors: spawn chains, the counting of paid visitors, gate completion, and the visitors' part of tick
// section 7 (capacity banner, ticket and visitor texts, and the saving of "ticketPrice" and "MaxPeople").
#include "zoo/visitors/visitors.hpp"

#include <cstdint>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/math/random.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/unlock_items.hpp"

namespace zoo {

namespace {

bool blockerEnabled(const ScreenContainer& hud) {
  const engine::Image* image = hud.Transperent->getComponent<engine::Image>();
  return image && image->enabled();
}

}  // namespace

namespace visitors {

// One step of a spawn chain. A full zoo holds the chain: nothing is created and nothing re-armed, and
// the chain waits for a free place (ResumeWaitingChains). Had it ended there, a zoo filled once would
// get no visitor again until the next gate or the next start: a new player who looks around for a few
// minutes after the first gate would be left with no income at all.
void SpwanPeople(PlayerController& pc) {
  if (pc.PeopleCount >= pc.MaxPeople) {
    pc.waitingChains = engine::math::addClamped(pc.waitingChains, 1);
    return;
  }
  // Both are required of the scene: without them the chain ends here, logged.
  if (pc.npc.empty()) throw engine::NullReferenceError("npc holds no visitor template; the spawn chain ends");
  const int pick = pc.world().random().rangeClosed(0, static_cast<int>(pc.npc.size()) - 1);
  const engine::Object& visitorTemplate = *pc.npc[static_cast<std::size_t>(pick)];
  engine::Object* visitor = pc.world().instantiate(visitorTemplate, &*pc.npcSpawn);
  const int x = pc.world().random().rangeClosed(-49, 28);
  Vec3 p = visitor->transform().position();
  p.x = static_cast<float>(x);
  visitor->transform().setPosition(p);
  pc.invoke("SpwanPeople", pc.TimerPeople);
  showPeopleCount(pc);
}

// Every waiting chain goes on as soon as a place is free (a visitor left, or a pad raised the capacity):
// its next step runs at once, at least one interval after the step that found the zoo full, and it
// re-arms itself with the same interval as before. A chain is either armed or waiting, never both, so
// the number of chains stays the one the gates started.
void ResumeWaitingChains(PlayerController& pc) {
  while (pc.waitingChains > 0 && pc.PeopleCount < pc.MaxPeople) {
    --pc.waitingChains;
    SpwanPeople(pc);
  }
}

// A visitor's ticket stop has ended: it is counted, then pays.
void timeing(PlayerController& pc) {
  pc.PeopleCount = engine::math::addClamped(pc.PeopleCount, 1);
  money::Addcoin(pc);
}

void showPeopleCount(PlayerController& pc) {
  pc.hud().People->text = std::to_string(pc.PeopleCount) + " / " + std::to_string(pc.MaxPeople);
}

// Tick section 7, the visitors' part (the shops' price texts come first, visitors/shops.cpp).
void CountersAndTexts(PlayerController& pc) {
  ScreenContainer& hud = pc.hud();
  ResumeWaitingChains(pc);

  // Capacity banner: shown when full (after the tutorial, with no popup open), hidden again only when
  // at least six places are free, so it does not flicker at the limit.
  if (pc.PeopleCount >= pc.MaxPeople && pc.isTutorialDone && !blockerEnabled(hud)) {
    pc.maxPeople = true;
    hud.maxPeople->setActive(true);
    hud.peoplecapacityFull->setActive(true);
  }
  if (std::int64_t{pc.PeopleCount} < std::int64_t{pc.MaxPeople} - 5 && pc.maxPeople) {
    pc.maxPeople = false;
    hud.maxPeople->setActive(false);
    hud.peoplecapacityFull->setActive(false);
  }

  // Ticket price and visitor texts, and their keys.
  hud.Ticket->text = std::to_string(pc.coins);
  pc.world().prefs().setInt("ticketPrice", pc.coins);
  showPeopleCount(pc);
  pc.world().prefs().setInt("MaxPeople", pc.MaxPeople);
}

// A completed gate pad: count it, pulse the people icon, and start one more spawn chain while fewer
// than seven gates are open. Both sides of the completing report call this (the pad and the keeper's
// stay dispatch), and a pad whose price is paid but that cannot complete would be seen in every report:
// each pad counts once.
void GateCompleted(PlayerController& pc, UnlockItems& pad) {
  if (pad.gateCounted) return;
  pad.gateCounted = true;
  pc.GateCount = engine::math::addClamped(pc.GateCount, 1);
  pc.world().prefs().setInt("gatecount", pc.GateCount);
  pc.pulse(pc.hud().PeopleObj, &PlayerController::peopleObject, 2.0f);
  if (pc.GateCount <= 6) SpwanPeople(pc);
}

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  m.add("SpwanPeople", [](PlayerController& pc) { SpwanPeople(pc); })
      .add("timeing", [](PlayerController& pc) { timeing(pc); });
}

}  // namespace visitors

}  // namespace zoo
