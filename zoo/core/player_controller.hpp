#pragma once
// The zoo controller: one component on the keeper (the object tagged "Player"). It is the zoo state
// (zoo_state.hpp) plus what drives it: the fourteen tick sections of every frame in their fixed order,
// the dispatch of the keeper's trigger contacts, the pad popups every pad shares, the HUD pulses, and the
// callable table that carries the delayed calls, timed sequences and button operations of the zoo.
//
// Each subsystem is a file of functions over the controller; the controller calls them in order:
//
//   #  tick section                                   file                         function
//   1  keeper movement                                zoo/core/keeper.cpp          TouchSection
//   2  tutorial steps (tutorial not done)             zoo/core/tutorial.cpp        tutorial::Steps
//   3  post-tutorial reveal (tutorial done)           zoo/core/tutorial.cpp        tutorial::Reveal
//   4  cash-out flag of the carried money             zoo/visitors/money.cpp       money::CashOutFlag
//   5  first seating of the open shops                zoo/visitors/shops.cpp       shops::FirstSeating
//   6  first feeding reminders                        zoo/husbandry/feeding.cpp    feeding::FirstReminders
//   7  shop upgrade price texts                       zoo/visitors/shops.cpp       shops::PriceTexts
//   7  capacity banner, ticket and visitor texts      zoo/visitors/visitors.cpp    visitors::CountersAndTexts
//   8  crate capacity and speed texts                 zoo/husbandry/crates.cpp     crates::UpgradeTexts
//   9  camera zoom and return                         zoo/core/camera_rig.cpp      camera::ZoomSection
//   10 base-animal price texts                        zoo/husbandry/adding.cpp     adding::PriceTexts
//   11 feeding, hunger and ticket price               zoo/husbandry/feeding.cpp    feeding::FedAndHungry
//   12 ticket-falling indicator                       zoo/husbandry/feeding.cpp    feeding::TicketFallingIndicator
//   13 first-open banners                             zoo/husbandry/land.cpp       land::FirstOpenBanners
//   14 shop glows of the enclosure pads               zoo/husbandry/land.cpp       land::PadGlows
//
// The contact handlers are listed with the dispatch in player_controller.cpp; the start routine, which
// restores the saved progress, is zoo/core/start_routine.cpp.
//
// A scene reference that a section needs and the scene leaves empty is a scene error (zoo check-scene
// reports it); at run time the section logs it once and does nothing (docs/scene.md).
#include <set>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/sequence.hpp"
#include "zoo/core/types.hpp"
#include "zoo/core/zoo_state.hpp"

namespace engine {
class Collider;
}

namespace zoo {

// The keeper faces the stick's direction turned by this much of yaw (degrees, subtracted).
inline constexpr float kStickYawDegrees = 20.0f;

class ScreenContainer;

// The fifteen pad tags: entering one arms the pad popups (triggerOff), leaving it disarms them.
bool isPadTag(std::string_view tag);

class PlayerController final : public engine::Component, public ZooState {
  ENGINE_COMPONENT(PlayerController)

  static engine::Ref<PlayerController> Instance;

  // ---- engine hooks ----------------------------------------------------------------------------
  void awake() override;
  void start() override;
  void update() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerStay(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<PlayerController>& m);
  static void resetStatics();

  // ---- the start routine (restores the saved progress) --------------------------------------------
  void StartRoutine();

  // ---- tick section 1 ----------------------------------------------------------------------------
  void TouchSection();

  // ---- what every subsystem shares -----------------------------------------------------------------
  // The HUD registry; throws a null-reference error when the scene has none.
  ScreenContainer& hud() const;

  // Pad popups. Whether the keeper is idle on an armed pad: joystick input below 1e-10 squared and
  // triggerOff set. openPopup shows the popup, enables the input blocker, holds the keeper and hides the
  // keeper canvas; recentreJoystick puts the joystick handle back to its centre.
  bool idleOnPad() const;
  // Whether a pad popup is open: the input blocker's image is enabled.
  bool popupShowing() const;
  void openPopup(Obj popup);
  void recentreJoystick();
  void closeButton();
  void closeButtonAddAnimal();

  // Spawn chains that found the zoo full and wait for a free place (visitors::SpwanPeople). Not stored:
  // each run starts one chain per opened gate again.
  int waitingChains = 0;

  // The ticket markdown an earlier run left ungiven ("ticketMarkdown"): the first feeding of this run
  // gives it back, whatever hunger this run starts meanwhile (feeding::RestoreMarkdown).
  int carriedMarkdown = 0;

  // The merge pad the keeper stood on when a merge board took him out of the world. Coming back he is in
  // its volume again without having left it: that contact does not arm the popups, so the popup the
  // board's close has just closed does not open again under him.
  Obj padUnderBoard;

  // See-through gate: the gate entry's first renderer and those of Walls, Title and Exit.
  void seeThroughGate(engine::Object& gateEntry, bool on);

  // HUD pulses: the caller enables the icon's animator, the stop ends the pulse after sec seconds.
  engine::Sequence coinObject(float sec);
  engine::Sequence peopleObject(float sec);
  engine::Sequence ticketObject(float sec);
  void pulse(Obj icon, engine::Sequence (PlayerController::*stop)(float), float sec);

  // Camera moves (the releases, the holds and the tutorial's pans use them).
  void camTurnStep(Quat target, float factor);  // one linear, normalised step towards a rotation
  void camTurnBack(float factor);               // one step back towards mainCamRot
  void camZoomStep(float target, float maxDelta);
  void setCameraFollow(bool on);
  void setPinchZoom(bool on);

  // Starts one of the zoo's timed sequences (food, markdown, gift boxes, HUD pulses, away earnings, the
  // tutorial's pans). They run on a companion object of the controller that stays active: the merge
  // board of three lines deactivates the keeper, which would otherwise stop every running sequence for
  // good (a fed enclosure would never turn hungry again, a gift box would stay in the air).
  engine::SequenceId runSequence(engine::Sequence seq);
  // The component those sequences run on.
  engine::Component& sequenceHost();

  // Runs f as the part `what` of the frame or of a contact: a missing scene reference (or any other
  // error) is logged the first time and that part does nothing, while the rest of the frame goes on.
  template <class F>
  void guardedPart(std::string_view what, F&& f) {
    try {
      f();
    } catch (...) {
      reportPartError(what);
    }
  }

 private:
  void dispatchEnter(engine::Object& other);
  void dispatchStay(engine::Object& other);
  void dispatchExit(engine::Object& other);
  void reportPartError(std::string_view what);
  void onDestroy() override;

  std::set<std::string, std::less<>> reportedParts_;
  engine::ObjectRef sequenceHost_;  // the companion the zoo's sequences run on
};

}  // namespace zoo
