// The zoo controller's visitor side: spawn chains, the counting of paid visitors, and tick section 7
// (capacity banner, ticket and visitor texts, and the saving of "ticketPrice" and "MaxPeople").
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

namespace zoo {

namespace {

void show(const Obj& o, bool on) {
  if (o) o->setActive(on);
}

bool blockerEnabled(const ScreenContainer& hud) {
  if (!hud.Transperent) return false;
  const engine::Image* image = hud.Transperent->getComponent<engine::Image>();
  return image && image->enabled();
}

}  // namespace

// One step of a spawn chain. A full zoo ends the chain: nothing is created and nothing re-armed.
void PlayerController::SpwanPeople() {
  if (PeopleCount >= MaxPeople) return;
  if (npc.empty()) {
    world().log().error("PlayerController: npc holds no visitor template; the spawn chain ends");
    return;
  }
  const int pick = world().random().rangeClosed(0, static_cast<int>(npc.size()) - 1);
  const engine::Object* visitorTemplate = npc[static_cast<std::size_t>(pick)].get();
  if (!visitorTemplate) {
    world().log().error("PlayerController: npc[" + std::to_string(pick) + "] is empty; the spawn chain ends");
    return;
  }
  if (!npcSpawn) world().log().error("PlayerController: npcSpawn is not set; the visitor starts at the scene root");
  engine::Object* visitor = world().instantiate(*visitorTemplate, npcSpawn.get());
  const int x = world().random().rangeClosed(-49, 28);
  Vec3 p = visitor->transform().position();
  p.x = static_cast<float>(x);
  visitor->transform().setPosition(p);
  invoke("SpwanPeople", TimerPeople);
  showPeopleCount();
}

// A visitor's ticket stop has ended: it is counted, then pays.
void PlayerController::timeing() {
  PeopleCount = engine::math::addClamped(PeopleCount, 1);
  Addcoin();
}

void PlayerController::showPeopleCount() {
  ScreenContainer* hud = ScreenContainer::Instance.get();
  if (!hud || !hud->People) return;
  hud->People->text = std::to_string(PeopleCount) + " / " + std::to_string(MaxPeople);
}

// Tick section 7.
void PlayerController::CountersAndTexts() {
  ScreenContainer* hud = ScreenContainer::Instance.get();

  // (The shop upgrade price texts of the coffee and ice-cream shops come first in this section; they
  // arrive with the shops.)

  // Capacity banner: shown when full (after the tutorial, with no popup open), hidden again only when
  // at least six places are free, so it does not flicker at the limit.
  const bool popupOpen = hud && blockerEnabled(*hud);
  if (PeopleCount >= MaxPeople && isTutorialDone && !popupOpen) {
    maxPeople = true;
    if (hud) {
      show(hud->maxPeople, true);
      show(hud->peoplecapacityFull, true);
    }
  }
  if (std::int64_t{PeopleCount} < std::int64_t{MaxPeople} - 5 && maxPeople) {
    maxPeople = false;
    if (hud) {
      show(hud->maxPeople, false);
      show(hud->peoplecapacityFull, false);
    }
  }

  // Ticket price and visitor texts, and their keys.
  if (hud && hud->Ticket) hud->Ticket->text = std::to_string(coins);
  world().prefs().setInt("ticketPrice", coins);
  showPeopleCount();
  world().prefs().setInt("MaxPeople", MaxPeople);
}

}  // namespace zoo
