// The zoo controller's frame, contact dispatch and callable table. The behaviour of each tick section
// and contact handler lives in its subsystem's file (the list is in player_controller.hpp).
#include "zoo/core/player_controller.hpp"

#include <algorithm>
#include <array>
#include <exception>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/animator.hpp"
#include "engine/services/log.hpp"
#include "zoo/core/camera_rig.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/core/tutorial.hpp"
#include "zoo/husbandry/adding.hpp"
#include "zoo/husbandry/crates.hpp"
#include "zoo/husbandry/feeding.hpp"
#include "zoo/husbandry/land.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/husbandry/merging.hpp"
#include "zoo/visitors/collect_money.hpp"
#include "zoo/visitors/money.hpp"
#include "zoo/visitors/shops.hpp"
#include "zoo/visitors/unlock_items.hpp"
#include "zoo/visitors/visitors.hpp"

namespace zoo {

engine::Ref<PlayerController> PlayerController::Instance;

void PlayerController::resetStatics() { Instance = nullptr; }

namespace {

constexpr std::array<std::string_view, 15> kPadTags{
    "FoodUpgrade",   "CoffeeShopUpgrade", "IceCreamShopUpgrade", "LionUpgrade",   "LionAnimal",
    "LionMarge",     "MonsterUpgrade",    "MonsterAnimal",       "MonsterMerge",  "UnicornUpgrade",
    "UnicornAnimal", "UnicornMerge",      "DinosourUpgrade",     "DinosourAnimal", "DinosourMerge"};

// One tick section: when it runs (evaluated when the section is reached) and what it does.
struct TickSection {
  std::string_view name;
  bool (*runs)(const PlayerController& pc);
  void (*run)(PlayerController& pc);
};

bool always(const PlayerController&) { return true; }

// The fourteen sections in their fixed order (section 7 has the shops' part and the visitors' part).
const std::array<TickSection, 15> kTickSections{{
    {"tick section 1 (keeper movement)", always, [](PlayerController& pc) { pc.TouchSection(); }},
    {"tick section 2 (tutorial steps)", [](const PlayerController& pc) { return !pc.isTutorialDone; },
     tutorial::Steps},
    // Reached after section 2, so it also runs in the frame in which the tutorial completes.
    {"tick section 3 (post-tutorial reveal)", [](const PlayerController& pc) { return pc.isTutorialDone; },
     tutorial::Reveal},
    {"tick section 4 (cash-out flag)", always, money::CashOutFlag},
    {"tick section 5 (first shop seating)", always, shops::FirstSeating},
    {"tick section 6 (first feeding reminders)", always, feeding::FirstReminders},
    {"tick section 7 (shop upgrade prices)", always, shops::PriceTexts},
    {"tick section 7 (capacity banner, ticket and visitor texts)", always, visitors::CountersAndTexts},
    {"tick section 8 (crate upgrade texts)", always, crates::UpgradeTexts},
    {"tick section 9 (camera zoom)", always, camera::ZoomSection},
    {"tick section 10 (base-animal prices)", always, adding::PriceTexts},
    {"tick section 11 (feeding and hunger)", always, feeding::FedAndHungry},
    {"tick section 12 (ticket-falling indicator)", always, feeding::TicketFallingIndicator},
    {"tick section 13 (first-open banners)", always, land::FirstOpenBanners},
    {"tick section 14 (pad glows)", always, land::PadGlows},
}};

}  // namespace

bool isPadTag(std::string_view tag) {
  return std::find(kPadTags.begin(), kPadTags.end(), tag) != kPadTags.end();
}

ScreenContainer& PlayerController::hud() const {
  ScreenContainer* s = ScreenContainer::Instance.get();
  if (!s) throw engine::NullReferenceError("there is no HUD registry (ScreenContainer) in the scene");
  return *s;
}

// ---- creation and frame ---------------------------------------------------------------------------

void PlayerController::awake() {
  Instance = this;
  if (engine::Object* joystick = world().findWithTag("Joystick")) {
    playerJoyStick = joystick->getComponent<PlayerJoystick>();
  } else {
    world().log().error("PlayerController: no active object is tagged \"Joystick\"");
  }
  anim = gameObject().getComponentInChildren<engine::Animator>();
}

void PlayerController::start() { StartRoutine(); }

namespace {
// Hosts the zoo controller's timed sequences (PlayerController::runSequence).
class ZooSequences final : public engine::Component {
  ENGINE_COMPONENT(ZooSequences)
};
}  // namespace

engine::Component& PlayerController::sequenceHost() {
  if (!sequenceHost_) {
    sequenceHost_ = world().createObject(gameObject().name + " sequences");
    sequenceHost_->addComponent<ZooSequences>();
  }
  return *sequenceHost_->getComponent<ZooSequences>();
}

engine::SequenceId PlayerController::runSequence(engine::Sequence seq) { return sequenceHost().startSequence(std::move(seq)); }

// The companion goes with the controller, and its sequences with it.
void PlayerController::onDestroy() {
  if (sequenceHost_) world().destroy(sequenceHost_.get());
}

void PlayerController::update() {
  for (const TickSection& s : kTickSections)
    if (s.runs(*this)) guardedPart(s.name, [&] { s.run(*this); });
}

void PlayerController::reportPartError(std::string_view what) {
  std::string reason;
  try {
    throw;
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    reason = "unknown error";
  }
  if (reportedParts_.count(what)) return;
  reportedParts_.emplace(what);
  world().log().error("PlayerController: " + std::string(what) + ": " + reason +
                      "; it does nothing while this lasts (reported once)");
}

// ---- trigger contacts -----------------------------------------------------------------------------
// Each handler tests the other object in this order; several tests can match one contact.

void PlayerController::onTriggerEnter(engine::Collider& other) { dispatchEnter(other.gameObject()); }
void PlayerController::onTriggerStay(engine::Collider& other) { dispatchStay(other.gameObject()); }
void PlayerController::onTriggerExit(engine::Collider& other) { dispatchExit(other.gameObject()); }

void PlayerController::dispatchEnter(engine::Object& other) {
  // 1. see-through gate (popups.cpp)
  if (other.tag == "GateEntry") guardedPart("enter GateEntry", [&] { seeThroughGate(other, true); });
  // 2. a crate on the shelf (husbandry/crates.cpp)
  if (other.tag == "FoodCreate") guardedPart("enter FoodCreate", [&] { crates::CrateEnter(*this, other); });
  // 3. a pad arms the popups, unless the keeper is only back on the merge pad a board took him from
  if (isPadTag(other.tag)) {
    if (padUnderBoard.get() == &other)
      padUnderBoard = nullptr;
    else
      triggerOff = true;
  }
  // 4. an unlock pad of the food crates stores the crate settings (husbandry/crates.cpp)
  if (auto* pad = other.getComponent<UnlockItems>(); pad && pad->Items == TypeOfItems::FoodCrate)
    guardedPart("enter food-crate unlock pad", [&] { crates::StoreCrateSettings(*this); });
}

void PlayerController::dispatchStay(engine::Object& other) {
  // 1. a money pile (visitors/money.cpp)
  if (auto* pile = other.getComponent<CollectMoney>())
    guardedPart("stay on a money pile", [&] { money::PileStay(*this, *pile); });
  // 2. a feeding spot (husbandry/feeding.cpp)
  for (const SpeciesLine& line : speciesLines())
    if (other.tag == line.foodTag) guardedPart("stay in a feeding spot", [&] { feeding::SpotStay(*this, line, other); });
  // 3. a land, add or merge pad of a line, when idle on it (husbandry/land.cpp, adding.cpp, merging.cpp)
  for (const SpeciesLine& line : speciesLines()) {
    if (!idleOnPad()) break;
    if (other.tag == line.landTag) guardedPart("stay on a land pad", [&] { land::PadStay(*this, line); });
    else if (other.tag == line.addTag) guardedPart("stay on an add pad", [&] { adding::PadStay(*this, line); });
    else if (other.tag == line.mergeTag) guardedPart("stay on a merge pad", [&] { merging::PadStay(*this, line); });
  }
  // 4. the food-upgrade pad, when idle on it (husbandry/crates.cpp)
  if (other.tag == "FoodUpgrade" && idleOnPad()) guardedPart("stay on the food-upgrade pad", [&] { crates::FoodPadStay(*this); });
  // 5. a shop upgrade pad, when idle on it (visitors/shops.cpp)
  if ((other.tag == "CoffeeShopUpgrade" || other.tag == "IceCreamShopUpgrade") && idleOnPad())
    guardedPart("stay on a shop upgrade pad", [&] { shops::PadStay(*this, other); });
  // 6. a paid gate pad (visitors/visitors.cpp)
  if (auto* pad = other.getComponent<UnlockItems>(); pad && pad->Items == TypeOfItems::Gate && pad->ItemValue <= 0)
    guardedPart("stay on a paid gate pad", [&] { visitors::GateCompleted(*this, *pad); });
}

void PlayerController::dispatchExit(engine::Object& other) {
  // 1. see-through gate off (popups.cpp)
  if (other.tag == "GateEntry") guardedPart("leave GateEntry", [&] { seeThroughGate(other, false); });
  // 2. a feeding spot ends the visit (husbandry/feeding.cpp)
  for (const SpeciesLine& line : speciesLines())
    if (other.tag == line.foodTag) feeding::SpotExit(*this, line);
  // 3. a pad disarms the popups
  if (isPadTag(other.tag)) triggerOff = false;
  if (padUnderBoard.get() == &other) padUnderBoard = nullptr;
}

// ---- reflection and the callable table --------------------------------------------------------------

void PlayerController::fields(engine::FieldVisitor& v) { visitFields(v); }

void PlayerController::methods(engine::MethodTable::Builder<PlayerController>& m) {
  using PC = PlayerController;
  m.add("StartRoutine", &PC::StartRoutine)
      .add("TouchSection", &PC::TouchSection)
      .add("idleOnPad", &PC::idleOnPad)
      .add("openPopup", &PC::openPopup)
      .add("recentreJoystick", &PC::recentreJoystick)
      .add("closeButton", &PC::closeButton)
      .add("closeButtonAddAnimal", &PC::closeButtonAddAnimal)
      .add("coinObject", &PC::coinObject)
      .add("peopleObject", &PC::peopleObject)
      .add("ticketObject", &PC::ticketObject)
      .add("camTurnBack", &PC::camTurnBack)
      .add("setCameraFollow", &PC::setCameraFollow)
      .add("setPinchZoom", &PC::setPinchZoom);
  // Each subsystem names its own operations, delayed calls and sequences (per line: one entry each,
  // registered for every line of the line table).
  camera::registerCalls(m);
  tutorial::registerCalls(m);
  visitors::registerCalls(m);
  money::registerCalls(m);
  shops::registerCalls(m);
  crates::registerCalls(m);
  feeding::registerCalls(m);
  land::registerCalls(m);
  adding::registerCalls(m);
  merging::registerCalls(m);
}

}  // namespace zoo
