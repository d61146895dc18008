#include "zoo/husbandry/crate_shelf.hpp"

#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "engine/tween/tween.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/husbandry/line_table.hpp"

namespace zoo {

namespace {

PlayerController& controller() {
  PlayerController* pc = PlayerController::Instance.get();
  if (!pc) throw engine::NullReferenceError("there is no zoo controller (PlayerController) in the scene");
  return *pc;
}

// The slot's fill image and its bar: the first of each under the slot's bar object, disabled ones too.
engine::Image* slotImage(engine::Object& bar) { return bar.getComponentInChildren<engine::Image>(true); }
CrateBar* slotBar(engine::Object& bar) { return bar.getComponentInChildren<CrateBar>(true); }

}  // namespace

// ---- the shelf ------------------------------------------------------------------------------------

engine::Ref<SpawnCreate> SpawnCreate::Instance;

void SpawnCreate::resetStatics() { Instance = nullptr; }

void SpawnCreate::awake() { Instance = this; }

// Every slot re-grows where its first crate stood. A slot the scene leaves empty keeps the position the
// scene gives it.
void SpawnCreate::start() {
  if (createPos.size() < crate.size()) createPos.resize(crate.size(), Vec3(0.0f));
  for (std::size_t i = 0; i < crate.size(); ++i)
    if (const engine::Object* c = crate[i].get()) createPos[i] = c->transform().position();
}

void SpawnCreate::fields(engine::FieldVisitor& v) {
  // The crate entries are emptied while their slots re-grow, so an empty entry is no scene error.
  v("crate", crate);
  v.required("crateBar", crateBar);
  v("createPos", createPos);
  v.required("ItemPref", ItemPref);
  v.required("parent", parent);
}

void SpawnCreate::methods(engine::MethodTable::Builder<SpawnCreate>& m) {
  m.add("spawnCrate", &SpawnCreate::spawnCrate);
}

bool SpawnCreate::hasSlot(int index) const {
  if (index < 0) return false;
  const auto i = static_cast<std::size_t>(index);
  return i < crate.size() && i < crateBar.size() && i < createPos.size();
}

void SpawnCreate::spawnCrate(int index) {
  if (!hasSlot(index)) {
    world().log().error("SpawnCreate: there is no slot " + std::to_string(index) + " (" + std::to_string(crate.size()) +
                        " crates, " + std::to_string(crateBar.size()) + " bars, " + std::to_string(createPos.size()) +
                        " positions)");
    return;
  }
  engine::Object& bar = *crateBar[static_cast<std::size_t>(index)];
  if (engine::Image* fill = slotImage(bar)) fill->setEnabled(true);
  if (CrateBar* refill = slotBar(bar)) refill->setEnabled(true);
  const PlayerController& pc = controller();
  startSequence(newCrate(index, pc.CrateGenerationTime * static_cast<float>(pc.foodcrate)));
}

engine::Sequence SpawnCreate::newCrate(int index, float sec) {
  co_await engine::wait(sec);
  if (!hasSlot(index)) co_return;  // the lists were changed meanwhile; spawnCrate said so when it began
  const auto i = static_cast<std::size_t>(index);
  engine::Object* fresh = world().instantiate(*ItemPref, parent.get());
  crate[i] = fresh;
  fresh->transform().setPosition(createPos[i]);
  engine::Object& bar = *crateBar[i];
  if (engine::Image* fill = slotImage(bar)) {
    fill->fillAmount = 0.0f;
    fill->setEnabled(false);
  }
  if (CrateBar* refill = slotBar(bar)) {
    refill->setEnabled(false);
    refill->count = 0.0f;
  }
  PlayerController& pc = controller();
  pc.foodcrate -= 1;
}

// ---- the refill bar -------------------------------------------------------------------------------

// The fill time is taken once, the first time the bar is shown; later re-grows of the slot keep it.
void CrateBar::start() {
  const PlayerController& pc = controller();
  multiple = pc.CrateGenerationTime * static_cast<float>(pc.foodcrate);
}

// A bar whose fill time is zero or negative stays where it is: count is never below it.
void CrateBar::update() {
  if (!(count < multiple)) return;
  count += world().deltaTime() / multiple;
  if (auto* image = gameObject().getComponent<engine::Image>()) image->fillAmount = count;
}

void CrateBar::fields(engine::FieldVisitor& v) {
  v("count", count);
  v("multiple", multiple);
}

// ---- a delivered crate ----------------------------------------------------------------------------

void AnimalFeed::start() {
  PlayerController& pc = controller();
  if (engine::Object* target = animal.get()) {
    world().tweens().jump(gameObject(), target->transform().position() + Vec3(0.0f, stackLift, 0.0f), kCrateJumpHeight,
                          kCrateJumps, kCrateJumpSeconds);
  } else {
    // Nowhere to fly: the crate still leaves the stack and is eaten where it is.
    world().log().error("AnimalFeed: crate " + gameObject().name + " has no target animal");
  }
  if (!pc.CollectedItems.empty()) pc.CollectedItems.erase(pc.CollectedItems.begin());
  if (engine::Object* target = animal.get()) {
    gameObject().setParent(target, true);
    transform().setLocalRotation(Quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
  for (const SpeciesLine& line : speciesLines()) {
    if (this->*line.crateFlag) {
      (pc.*line.foodList).push_back(&gameObject());
      break;
    }
  }
}

void AnimalFeed::fields(engine::FieldVisitor& v) {
  v("animal", animal);
  v("isLion", isLion);
  v("isMonster", isMonster);
  v("isUnicorn", isUnicorn);
  v("isDinosour", isDinosour);
}

}  // namespace zoo
