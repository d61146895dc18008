#include "zoo/core/player_controller.hpp"

#include <algorithm>
#include <array>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/render.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/merge_board.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/services/audio_manager.hpp"
#include "zoo/visitors/collect_money.hpp"
#include "zoo/visitors/unlock_items.hpp"

namespace zoo {

engine::Ref<PlayerController> PlayerController::Instance;

void PlayerController::resetStatics() { Instance = nullptr; }

namespace {

constexpr std::array<std::string_view, 15> kPadTags{
    "FoodUpgrade",   "CoffeeShopUpgrade", "IceCreamShopUpgrade", "LionUpgrade",   "LionAnimal",
    "LionMarge",     "MonsterUpgrade",    "MonsterAnimal",       "MonsterMerge",  "UnicornUpgrade",
    "UnicornAnimal", "UnicornMerge",      "DinosourUpgrade",     "DinosourAnimal", "DinosourMerge"};

ScreenContainer& hud() {
  ScreenContainer* s = ScreenContainer::Instance.get();
  if (!s) throw engine::NullReferenceError("there is no HUD registry (ScreenContainer) in the scene");
  return *s;
}

}  // namespace

bool isPadTag(std::string_view tag) {
  return std::find(kPadTags.begin(), kPadTags.end(), tag) != kPadTags.end();
}

bool isSpeciesPadTag(std::string_view tag) {
  for (const SpeciesLine& l : speciesLines())
    if (tag == l.landTag || tag == l.addTag || tag == l.mergeTag) return true;
  return false;
}

bool isFeedingSpotTag(std::string_view tag) {
  for (const SpeciesLine& l : speciesLines())
    if (tag == l.foodTag) return true;
  return false;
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

void PlayerController::update() {
  TouchSection();
  if (!isTutorialDone) TutorialSteps();
  // Evaluated after section 2, so it also runs in the frame in which the tutorial completes.
  if (isTutorialDone) PostTutorialReveal();
  CashOutSection();
  FirstShopSeating();
  FirstFeedingReminders();
  CountersAndTexts();
  CrateUpgradeTexts();
  CameraZoomSection();
  BaseAnimalPriceTexts();
  FeedingAndHunger();
  TicketFallingIndicator();
  FirstOpenBanners();
  PadGlows();
}

// ---- trigger contacts -----------------------------------------------------------------------------

void PlayerController::onTriggerEnter(engine::Collider& other) { dispatchEnter(other.gameObject(), other); }
void PlayerController::onTriggerStay(engine::Collider& other) { dispatchStay(other.gameObject(), other); }
void PlayerController::onTriggerExit(engine::Collider& other) { dispatchExit(other.gameObject(), other); }

void PlayerController::dispatchEnter(engine::Object& other, engine::Collider&) {
  // Every test runs; several may match one contact.
  if (other.tag == "GateEntry") seeThroughGate(other, true);
  if (other.tag == "FoodCreate") CrateEnter(other);
  if (isPadTag(other.tag)) triggerOff = true;
  if (auto* pad = other.getComponent<UnlockItems>(); pad && pad->Items == TypeOfItems::FoodCrate) {
    engine::Prefs& p = world().prefs();
    p.setInt("foodCrateStack", FoodCrateStack);
    p.setFloat("foodGeneration", CrateGenerationTime);
    p.flush();
  }
}

void PlayerController::dispatchStay(engine::Object& other, engine::Collider&) {
  if (auto* pile = other.getComponent<CollectMoney>()) MoneyPileStay(*pile);
  for (const SpeciesLine& line : speciesLines())
    if (other.tag == line.foodTag) FeedingSpotStay(line);
  for (const SpeciesLine& line : speciesLines()) {
    if (!idleOnPad()) break;
    if (other.tag == line.landTag) LandPadStay(line);
    else if (other.tag == line.addTag) AddPadStay(line);
    else if (other.tag == line.mergeTag) MergePadStay(line);
  }
  if (other.tag == "FoodUpgrade" && idleOnPad()) FoodPadStay();
  if ((other.tag == "CoffeeShopUpgrade" || other.tag == "IceCreamShopUpgrade") && idleOnPad())
    ShopPadStay(other.tag == "CoffeeShopUpgrade");
  if (auto* pad = other.getComponent<UnlockItems>(); pad && pad->Items == TypeOfItems::Gate && pad->ItemValue <= 0)
    GateCompleted(*pad);
}

void PlayerController::dispatchExit(engine::Object& other, engine::Collider&) {
  if (other.tag == "GateEntry") seeThroughGate(other, false);
  for (const SpeciesLine& line : speciesLines()) {
    if (other.tag != line.foodTag) continue;
    timer = 0.0f;
    this->*line.inFeedingSpot = false;
    isCount = false;
  }
  if (isPadTag(other.tag)) triggerOff = false;
}

// A completed gate pad: count it, pulse the people icon, and start one more spawn chain while fewer
// than seven gates are open.
void PlayerController::GateCompleted(UnlockItems&) {
  GateCount += 1;
  world().prefs().setInt("gatecount", GateCount);
  pulse(hud().PeopleObj, &PlayerController::peopleObject, 2.0f);
  if (GateCount <= 6) SpwanPeople();
}

// ---- pad popups -----------------------------------------------------------------------------------

bool PlayerController::idleOnPad() const {
  const PlayerJoystick* stick = playerJoyStick.get();
  Vec2 in = stick ? stick->input : Vec2(0.0f);
  return engine::math::sqrMagnitude(in) < 1e-10f && triggerOff;
}

void PlayerController::openPopup(Obj popup) {
  popup->setActive(true);
  if (auto* blocker = hud().Transperent->getComponent<engine::Image>()) blocker->setEnabled(true);
  PlayerSpeed = 0.0f;
  playerCanvas->setActive(false);
}

void PlayerController::recentreJoystick() { playerJoyStick->handle->anchoredPosition = Vec2(0.0f); }

void PlayerController::LandPadStay(const SpeciesLine& line) {
  PrepareLandPopup(line);
  openPopup(hud().*line.landPopup);
}

void PlayerController::AddPadStay(const SpeciesLine& line) {
  PrepareAddPopup(line);
  openPopup(hud().*line.addPopup);
}

void PlayerController::MergePadStay(const SpeciesLine& line) {
  PrepareMergePopup(line);
  openPopup(hud().*line.mergePopup);
}

void PlayerController::FoodPadStay() {
  PrepareFoodPopup();
  openPopup(hud().FoodAnimal);
  recentreJoystick();
}

void PlayerController::ShopPadStay(bool coffee) {
  PrepareShopPopup(coffee);
  openPopup(coffee ? hud().CoffeeShopUpgrade : hud().IceCreamShopUpgrade);
  recentreJoystick();
}

void PlayerController::closeButton() {
  if (AudioManager* audio = AudioManager::Instance.get()) audio->LightVibrate();
  for (const SpeciesLine& line : speciesLines()) this->*line.mergeShows = false;
  triggerOff = false;
  hud().AddAnimalText->setActive(false);
  hud().UpgradLandText->setActive(false);
  playerCanvas->setActive(true);
  playerJoyStick->input = Vec2(0.0f);
  playerJoyStick->handle->anchoredPosition = Vec2(0.0f);
  PlayerSpeed = 20.0f;
  if (auto* board = FusionArea->getComponent<AnimalFusion>()) board->count = 0;
  if (auto* blocker = hud().Transperent->getComponent<engine::Image>()) blocker->setEnabled(false);
  startSequence(ticketObject(2.0f));
  invoke("cameraSize", 1.0f);
}

// The add popup's own close: steps 3, 4, 6, 5, 7, 8 and 9 of closeButton, in that order.
void PlayerController::closeButtonAddAnimal() {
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
  if (GateMeterial) GateMeterial->color = engine::Color(1.0f, 1.0f, 1.0f, on ? 0.25f : 1.0f);
}

// ---- HUD pulses -----------------------------------------------------------------------------------

void PlayerController::pulse(Obj icon, engine::Sequence (PlayerController::*stop)(float), float sec) {
  if (auto* a = icon->getComponent<engine::Animator>()) a->setEnabled(true);
  startSequence((this->*stop)(sec));
}

namespace {
void endPulse(Obj icon) {
  if (!icon) return;
  if (auto* a = icon->getComponent<engine::Animator>()) a->setEnabled(false);
  icon->transform().setLocalScale(Vec3(1.0f));
}
}  // namespace

engine::Sequence PlayerController::coinObject(float sec) {
  co_await engine::wait(sec);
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

// ---- reflection -----------------------------------------------------------------------------------

void PlayerController::fields(engine::FieldVisitor& v) {
#define ZOO_VISIT_PLAYER_FIELD(type, name, init) v(#name, name);
  ZOO_PLAYER_FIELDS(ZOO_VISIT_PLAYER_FIELD)
#undef ZOO_VISIT_PLAYER_FIELD
}

void PlayerController::methods(engine::MethodTable::Builder<PlayerController>& m) {
  using PC = PlayerController;
  m.add("StartRoutine", &PC::StartRoutine)
      .add("TouchSection", &PC::TouchSection)
      .add("TutorialSteps", &PC::TutorialSteps)
      .add("PostTutorialReveal", &PC::PostTutorialReveal)
      .add("CashOutSection", &PC::CashOutSection)
      .add("FirstShopSeating", &PC::FirstShopSeating)
      .add("FirstFeedingReminders", &PC::FirstFeedingReminders)
      .add("CountersAndTexts", &PC::CountersAndTexts)
      .add("CrateUpgradeTexts", &PC::CrateUpgradeTexts)
      .add("CameraZoomSection", &PC::CameraZoomSection)
      .add("BaseAnimalPriceTexts", &PC::BaseAnimalPriceTexts)
      .add("FeedingAndHunger", &PC::FeedingAndHunger)
      .add("TicketFallingIndicator", &PC::TicketFallingIndicator)
      .add("FirstOpenBanners", &PC::FirstOpenBanners)
      .add("PadGlows", &PC::PadGlows)
      .add("idleOnPad", &PC::idleOnPad)
      .add("openPopup", &PC::openPopup)
      .add("camTurnBack", &PC::camTurnBack)
      .add("setCameraFollow", &PC::setCameraFollow)
      .add("setPinchZoom", &PC::setPinchZoom)
      .add("closeButton", &PC::closeButton)
      .add("closeButtonAddAnimal", &PC::closeButtonAddAnimal)
      .add("coinObject", &PC::coinObject)
      .add("peopleObject", &PC::peopleObject)
      .add("ticketObject", &PC::ticketObject)
      .add("SpwanPeople", &PC::SpwanPeople)
      .add("timeing", &PC::timeing)
      .add("Addcoin", &PC::Addcoin)
      .add("StartCash", &PC::StartCash)
      .add("SetAndAddMoney", &PC::SetAndAddMoney)
      .add("AddMoney", &PC::AddMoney)
      .add("StackRebuild", &PC::StackRebuild)
      .add("lionStartFeed", &PC::lionStartFeed)
      .add("monsterStartFeed", &PC::monsterStartFeed)
      .add("unicornStartFeed", &PC::unicornStartFeed)
      .add("dinosaurStartFeed", &PC::dinosaurStartFeed)
      .add("deActiveHungryLion", &PC::deActiveHungryLion)
      .add("deActiveHungryMonster", &PC::deActiveHungryMonster)
      .add("deActiveHungryUnicorn", &PC::deActiveHungryUnicorn)
      .add("deActiveHungryDinosour", &PC::deActiveHungryDinosour)
      .add("deactiveMonsterUnlock", &PC::deactiveMonsterUnlock)
      .add("deactiveUnicornUnlock", &PC::deactiveUnicornUnlock)
      .add("deactiveDinosourUnlock", &PC::deactiveDinosourUnlock)
      .add("deactivelionBox", &PC::deactivelionBox)
      .add("deactiveMonsterBox", &PC::deactiveMonsterBox)
      .add("deactiveUnicornBox", &PC::deactiveUnicornBox)
      .add("deactiveDinosourBox", &PC::deactiveDinosourBox)
      .add("UnicornCoiilder", &PC::UnicornCoiilder)
      .add("cameraSize", &PC::cameraSize)
      .add("pitchOut", &PC::pitchOut)
      .add("CoffeeShopMoney", &PC::CoffeeShopMoney)
      .add("IceCreamShopMoney", &PC::IceCreamShopMoney);
}

}  // namespace zoo
