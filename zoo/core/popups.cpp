// What every pad and purchase of the zoo shares: the pad popups with their two close operations, the
// see-through gate and the HUD pulses.
#include <array>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/render.hpp"
#include "engine/present/ui.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/merge_board.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/services/audio_manager.hpp"

namespace zoo {

// ---- pad popups -----------------------------------------------------------------------------------

bool PlayerController::idleOnPad() const {
  const PlayerJoystick* stick = playerJoyStick.get();
  // A missing joystick counts as zero input, so the result then rests on triggerOff alone.
  Vec2 in = stick ? stick->input : Vec2(0.0f);
  // The limit is on the squared length, so it means a deflection of 1e-5: an input of (0.001, 0)
  // squares to 1e-6 and already counts as moving.
  return engine::math::sqrMagnitude(in) < 1e-10f && triggerOff;
}

void PlayerController::openPopup(Obj popup) {
  popup->setActive(true);
  if (auto* blocker = hud().Transperent->getComponent<engine::Image>()) blocker->setEnabled(true);
  // The earlier speed is not kept; both close operations set a fixed 20 again.
  PlayerSpeed = 0.0f;
  playerCanvas->setActive(false);
}

void PlayerController::recentreJoystick() { playerJoyStick->handle->anchoredPosition = Vec2(0.0f); }

bool PlayerController::popupShowing() const {
  // Reads back the state that openPopup sets and both closes clear, so no separate flag has to be
  // kept in step. Without an Image the answer is false.
  const auto* blocker = hud().Transperent->getComponent<engine::Image>();
  return blocker && blocker->enabled();
}

void PlayerController::closeButton() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->LightVibrate();
  for (const SpeciesLine& line : speciesLines()) this->*line.mergeShows = false;
  // The keeper still stands on the pad and his input is zeroed below, so this flag alone keeps
  // idleOnPad false after the close.
  triggerOff = false;
  hud().AddAnimalText->setActive(false);
  hud().UpgradLandText->setActive(false);
  playerCanvas->setActive(true);
  playerJoyStick->input = Vec2(0.0f);
  playerJoyStick->handle->anchoredPosition = Vec2(0.0f);
  PlayerSpeed = 20.0f;
  if (auto* board = FusionArea->getComponent<AnimalFusion>()) board->count = 0;
  if (auto* blocker = hud().Transperent->getComponent<engine::Image>()) blocker->setEnabled(false);
  // Only the stop half of a pulse: two seconds from now it ends whatever ticket pulse is then
  // running.
  runSequence(ticketObject(2.0f));
  invoke("cameraSize", 1.0f);
}

// The add popup's own close: steps 3, 4, 6, 5, 7, 8 and 9 of closeButton, in that order.
void PlayerController::closeButtonAddAnimal() {
  // Unlike closeButton, this path leaves the lines' mergeShows flags alone and starts neither the
  // ticket stop nor the cameraSize call.
  triggerOff = false;
  hud().AddAnimalText->setActive(false);
  hud().UpgradLandText->setActive(false);
  playerJoyStick->input = Vec2(0.0f);
  playerJoyStick->handle->anchoredPosition = Vec2(0.0f);
  playerCanvas->setActive(true);
  PlayerSpeed = 20.0f;
  if (auto* board = FusionArea->getComponent<AnimalFusion>()) board->count = 0;
  if (auto* blocker = hud().Transperent->getComponent<engine::Image>()) blocker->setEnabled(false);
}

// ---- see-through gate -----------------------------------------------------------------------------

void PlayerController::seeThroughGate(engine::Object& gateEntry, bool on) {
  const MaterialRef& material = on ? GateMeterial : MainMeterial;
  std::array<engine::Object*, 4> holders{&gateEntry, Walls.get(), Title.get(), Exit.get()};
  for (engine::Object* o : holders) {
    if (!o) continue;
    if (auto* r = o->getComponentInChildren<engine::MeshRenderer>()) r->material = material;
  }
  // The alpha is written to GateMeterial itself, not per renderer, and goes back to 1 when the
  // gate turns solid.
  if (GateMeterial) GateMeterial->color = engine::Color(1.0f, 1.0f, 1.0f, on ? 0.25f : 1.0f);
}

// ---- HUD pulses -----------------------------------------------------------------------------------

void PlayerController::pulse(Obj icon, engine::Sequence (PlayerController::*stop)(float), float sec) {
  if (auto* a = icon->getComponent<engine::Animator>()) a->setEnabled(true);
  // Stops are not tied to their own pulse: with sec = 2, a pulse started again at t = 1 ends at t
  // = 2, when the first stop fires.
  runSequence((this->*stop)(sec));
}

namespace {
void endPulse(Obj icon) {
  if (!icon) return;
  if (auto* a = icon->getComponent<engine::Animator>()) a->setEnabled(false);
  // Disabling the animator leaves the icon at whatever scale the animation had reached, so the
  // resting size is set by hand.
  icon->transform().setLocalScale(Vec3(1.0f));
}
}  // namespace

engine::Sequence PlayerController::coinObject(float sec) {
  co_await engine::wait(sec);
  // The icon is looked up after the wait, so the stop acts on the registry's reference at that
  // moment.
  endPulse(hud().CoinObj);
}

engine::Sequence PlayerController::peopleObject(float sec) {
  co_await engine::wait(sec);
  endPulse(hud().PeopleObj);
}

engine::Sequence PlayerController::ticketObject(float sec) {
  co_await engine::wait(sec);
  endPulse(hud().TicketObj);
}

}  // namespace zoo
