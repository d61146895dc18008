// The merge board and its tokens (see merge_board.hpp).
#include "zoo/husbandry/merge_board.hpp"

#include <algorithm>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/sequence.hpp"
#include "engine/core/world.hpp"
#include "engine/math/format.hpp"
#include "engine/math/math.hpp"
#include "engine/math/random.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/input.hpp"
#include "engine/present/particles.hpp"
#include "engine/present/render.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/adding.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/services/analytics_manager.hpp"
#include "zoo/services/audio_manager.hpp"

namespace zoo {

namespace {

namespace em = engine::math;

// A merge raises the ticket price by this while it is at most kTicketRiseLimit.
constexpr int kTicketRise = 15;
constexpr float kTicketPulseSeconds = 1.0f;
// The top-tier banner shows this long.
constexpr float kBannerSeconds = 2.0f;
// The tutorial's arrow rests here above its token and slides to the next token at this speed.
constexpr Vec3 kArrowRest{0.0f, 1.69f, 1.47f};
constexpr float kArrowSpeed = 10.0f;

void setColliderEnabled(engine::Object& o, bool on) {
  if (auto* c = o.getComponent<engine::Collider>()) c->setEnabled(on);
}

// A token's kind decides its place on the board: its scale there, no rotation.
void settleOnBoard(Fusion& token, const SpeciesLine& line) {
  engine::Transform& t = token.transform();
  t.setLocalScale(Vec3(line.boardScale.at(static_cast<std::size_t>(tierOf(token.Animals) - 1))));
  t.setLocalRotation(engine::identityQuat());
}

}  // namespace

// ---- the token ------------------------------------------------------------------------------------

void Fusion::fields(engine::FieldVisitor& v) {
  v("Animals", Animals);
  v("animal", animal);
  v("layerMask", layerMask);
  v("distance", distance);
  v("pos", pos);
  v("isTrigger", isTrigger);
  v("fusion", fusion);
  v("newAnimal", newAnimal);
  v("Arrow", Arrow);
  v("tapArrow", tapArrow);
  v("FirstParticle", FirstParticle);
  v("SecondParticle", SecondParticle);
}

void Fusion::methods(engine::MethodTable::Builder<Fusion>& m) {
  m.add("deActivePopUp", &Fusion::deActivePopUp).add("ticketObject", &Fusion::ticketObject);
}

// The first time the token is enabled (on the board) it is at rest, and during the tutorial the arrow
// over the first token takes its picture.
void Fusion::start() {
  isTrigger = true;
  const PlayerController* pc = PlayerController::Instance.get();
  if (!pc || pc->isTutorialDone) return;
  if (const AnimalFusion* board = AnimalFusion::Instance.get())
    if (engine::SpriteRenderer* arrow = board->firstTokenArrow()) arrow->sprite = tapArrow;
}

void Fusion::update() {
  if (PlayerController* pc = PlayerController::Instance.get();
      pc && !pc->isTutorialDone && Animals == TypeOfAnimals::Cat)
    followTutorialArrow(*pc);
}

// During the tutorial the arrow of each cat on the board slides to the arrow over the second token of
// the board and starts again from its own token: once for every merge token in the scene, each frame.
void Fusion::followTutorialArrow(PlayerController&) {
  const AnimalFusion* board = AnimalFusion::Instance.get();
  if (!board || board->fusions.size() < 2 || !Arrow) return;
  const Fusion* second = board->fusions[1].get();
  if (!second || !second->Arrow) return;
  engine::Transform& arrow = Arrow->transform();
  const engine::Transform& target = second->Arrow->transform();
  const std::size_t tokens = world().findObjectsOfType<Fusion>().size();
  const float step = kArrowSpeed * world().deltaTime();
  for (std::size_t i = 0; i < tokens; ++i) {
    const float d = em::distance(arrow.position(), target.position());
    world().log().debug(engine::formatFloat(d));
    if (d <= em::kEpsilon)
      arrow.setLocalPosition(kArrowRest);
    else
      arrow.setPosition(em::moveTowards(arrow.position(), target.position(), step));
  }
}

void Fusion::onMouseDown() {
  if (auto* c = gameObject().getComponent<engine::Collider>()) c->isTrigger = true;
}

// The token follows the pointer over the board at the height of `pos`. The ray goes through the
// pointer's screen point from the camera the board is seen through (a depth along the ray, such as
// `distance`, does not change the ray); without a hit the token goes to the edge nearest to x 0, z 0.
void Fusion::onMouseDrag() {
  isTrigger = false;
  Vec3 hit(0.0f);
  if (const engine::Camera* cam = world().mainCamera()) {
    const engine::geom::Ray ray = cam->screenPointToRay(world().input().mousePosition());
    if (auto h = world().physics().raycast(ray, kDragRayLength, static_cast<std::uint32_t>(layerMask))) hit = h->point;
  }
  transform().setPosition(Vec3(std::clamp(hit.x, kMinX, kMaxX), pos.y, std::clamp(hit.z, kMinZ, kMaxZ)));
}

void Fusion::onMouseUp() { isTrigger = true; }

// Only a token at rest acts on a contact (a dragged one has isTrigger clear), only while the board is
// open, and only with a token of its own kind. Tokens already used up by a merge in this frame take no
// part in another one: when two resting tokens meet, the first to act merges them and the second
// finds both used.
void Fusion::onTriggerEnter(engine::Collider& other) {
  if (!isTrigger) return;
  PlayerController* pc = PlayerController::Instance.get();
  if (!pc || !pc->isMerge) return;
  Fusion* o = other.gameObject().getComponent<Fusion>();
  if (!o || o == this || o->Animals != Animals) return;
  if (usedUp_ || o->usedUp_) return;
  fusion = o;
  merge(*pc, *o);
}

void Fusion::merge(PlayerController& pc, Fusion& other) {
  ScreenContainer& hud = *ScreenContainer::Instance;
  AnimalFusion& board = *AnimalFusion::Instance;
  const SpeciesLine& line = speciesLine(lineOf(Animals));
  const int tier = tierOf(Animals);
  engine::Prefs& prefs = world().prefs();

  // 1.
  if (line.tutorialLine && tier == 1) {
    if (!pc.isTutorialDone)
      if (engine::SpriteRenderer* arrow = board.firstTokenArrow()) arrow->setEnabled(false);
    if (!hud.CloseFusion->activeSelf()) hud.CloseFusion->setActive(true);
  }
  // 2. and 3. Two top-tier animals cannot merge: the banner shows for a moment and both stay.
  if (tier == 3) {
    hud.MaxUpgrade->setActive(true);
    invoke("deActivePopUp", kBannerSeconds);
    return;
  }
  const engine::Object& nextTier = *animal;  // a token without its next tier's template changes nothing
  const TierRow& used = line.tiers.at(static_cast<std::size_t>(tier - 1));
  pc.*used.count = em::addClamped(pc.*used.count, -2);
  pc.*line.total = em::addClamped(pc.*line.total, -2);
  prefs.setInt(line.totalKey, pc.*line.total);
  prefs.setInt(used.countKey, pc.*used.count);

  // 4.
  lightVibrate();
  hud.Confiti->play();
  engine::Object& made = *world().instantiate(nextTier, board.AnimalPlace.get());
  newAnimal = &made;
  const int newTier = tier + 1;

  // 5. The ticket price, the merge counter and its event.
  if (line.tutorialLine && newTier == 2 && !pc.isTutorialDone) pc.isDone = true;
  if (pc.coins <= kTicketRiseLimit) {
    pc.coins += kTicketRise;
    if (auto* a = hud.TicketObj->getComponent<engine::Animator>()) a->setEnabled(true);
    startSequence(ticketObject(kTicketPulseSeconds));
  }
  pc.*line.mergesEver = em::addClamped(pc.*line.mergesEver, 1);
  prefs.setInt(line.mergesKey, pc.*line.mergesEver);
  if (AnalyticsManager* analytics = AnalyticsManager::Instance.get())
    (analytics->*line.mergeEvent)(pc.*line.mergesEver);

  // 6. The new token on a free place of its tier. With none left it takes this token's place (which,
  //    like the other token's, stays taken until the board closes).
  Fusion* token = made.getComponent<Fusion>();
  if (Obj place = board.takePlace(newTier))
    made.transform().setLocalPosition(place->transform().localPosition());
  else
    made.transform().setLocalPosition(transform().localPosition());
  if (token) token->setEnabled(true);
  if (newTier == 2) setColliderEnabled(made, true);
  if (token) settleOnBoard(*token, line);

  // 7.
  const TierRow& next = line.tiers.at(static_cast<std::size_t>(newTier - 1));
  pc.*next.count = em::addClamped(pc.*next.count, 1);
  pc.*line.total = em::addClamped(pc.*line.total, 1);
  prefs.setInt(line.totalKey, pc.*line.total);
  prefs.setInt(next.countKey, pc.*next.count);

  // 8.
  if (token) board.fusions.emplace_back(token);
  usedUp_ = other.usedUp_ = true;
  world().destroy(&other.gameObject());
  world().destroy(&gameObject());
}

void Fusion::deActivePopUp() { ScreenContainer::Instance->MaxUpgrade->setActive(false); }

engine::Sequence Fusion::ticketObject(float sec) {
  co_await engine::wait(sec);
  if (auto* a = ScreenContainer::Instance->TicketObj->getComponent<engine::Animator>()) a->setEnabled(false);
}

// ---- the pointer follower -------------------------------------------------------------------------

void Cat::fields(engine::FieldVisitor& v) {
  v("distance", distance);
  v("pos", pos);
}

void Cat::onMouseDrag() {
  const engine::Camera* cam = world().mainCamera();
  if (!cam) return;
  const Vec3 p = cam->screenToWorldPoint(Vec3(world().input().mousePosition(), distance));
  transform().setPosition(Vec3(p.x, pos.y, p.z));
}

// ---- the board ------------------------------------------------------------------------------------

engine::Ref<AnimalFusion> AnimalFusion::Instance;

void AnimalFusion::resetStatics() { Instance = nullptr; }

void AnimalFusion::awake() { Instance = this; }

void AnimalFusion::fields(engine::FieldVisitor& v) {
  v.required("AnimalPlace", AnimalPlace);
  v.required("lionPlace", lionPlace);
  v.required("MonsterPlace", MonsterPlace);
  v.required("UnicornPlace", UnicornPlace);
  v.required("DinosourPlace", DinosourPlace);
  v("fusions", fusions);
  v.required("avilablePoints", avilablePoints);
  v("OccupaidPoints", OccupaidPoints);
  v.required("avilablePointsMax", avilablePointsMax);
  v("OccupaidPointsMax", OccupaidPointsMax);
  v("count", count);
  v.required("PlayerCanvas", PlayerCanvas);
}

void AnimalFusion::methods(engine::MethodTable::Builder<AnimalFusion>& m) {
  m.add("callFunction", &AnimalFusion::callFunction).add("CloseButtonMerge", &AnimalFusion::CloseButtonMerge);
}

// The board takes the screen: no keeper canvas, no input blocker, no pinch.
void AnimalFusion::onEnable() {
  PlayerCanvas->setActive(false);
  if (ScreenContainer* hud = ScreenContainer::Instance.get())
    if (auto* blocker = hud->Transperent->getComponent<engine::Image>()) blocker->setEnabled(false);
  if (PlayerController* pc = PlayerController::Instance.get()) pc->setPinchZoom(false);
}

void AnimalFusion::update() {
  std::erase_if(fusions, [](const engine::Ref<Fusion>& f) { return !f; });
  if (count != 0) return;
  count = 1;
  gather(*PlayerController::Instance);
}

Obj AnimalFusion::takePlace(int tier) {
  Points& free = tier == 3 ? avilablePointsMax : avilablePoints;
  Points& taken = tier == 3 ? OccupaidPointsMax : OccupaidPoints;
  if (free.empty()) return {};
  const int i = world().random().rangeClosed(0, static_cast<int>(free.size()) - 1);
  Obj place = free[static_cast<std::size_t>(i)];
  free.erase(free.begin() + i);
  taken.push_back(place);
  return place;
}

engine::SpriteRenderer* AnimalFusion::firstTokenArrow() const {
  if (fusions.empty() || !fusions.front()) return nullptr;
  return fusions.front()->gameObject().getComponentInChildren<engine::SpriteRenderer>(true);
}

// Every animal of the line the board shows comes onto a free place of its tier. An animal for which no
// place is left stays in its enclosure, out of the game on this board.
void AnimalFusion::gather(PlayerController& pc) {
  ScreenContainer& hud = *ScreenContainer::Instance;
  for (Fusion* token : world().findObjectsOfType<Fusion>()) {
    const SpeciesLine& line = speciesLine(lineOf(token->Animals));
    if (!(pc.*line.mergeShows)) continue;
    const int tier = tierOf(token->Animals);
    const Obj place = takePlace(tier);
    if (!place) {
      world().log().warning("AnimalFusion: no free " + std::string(tier == 3 ? "top" : "regular") +
                            " place on the board for " + token->gameObject().name + "; it stays in its enclosure");
      continue;
    }
    token->setEnabled(true);
    if (tier < 3) setColliderEnabled(token->gameObject(), true);
    token->gameObject().setParent(AnimalPlace.get());
    token->transform().setLocalPosition(place->transform().localPosition());
    settleOnBoard(*token, line);
    fusions.emplace_back(token);
    if (line.tutorialLine && tier == 1 && !pc.isTutorialDone && !pc.isDone) {
      hud.CloseFusion->setActive(false);
      if (engine::SpriteRenderer* arrow = firstTokenArrow()) arrow->setEnabled(true);
    }
  }
}

Obj AnimalFusion::returnParent(const SpeciesLine& line) const {
  const Obj* parents[] = {&lionPlace, &MonsterPlace, &UnicornPlace, &DinosourPlace};
  return *parents[static_cast<std::size_t>(line.index)];
}

// Every token the board ever gathered goes back, line by line: `fusions` is not emptied, so a token
// gathered at two openings is placed twice. The camera, the keeper and the popup close come back with
// each token; the last step of each hides the board. The popup close runs for every line's tokens: it is
// what gives the keeper back his speed, his stick and the input blocker's touches, so a board closed
// without it would leave him held on the pad under the popup.
void AnimalFusion::callFunction() {
  PlayerController& pc = *PlayerController::Instance;
  pc.isMerge = false;
  for (const SpeciesLine& line : speciesLines()) pc.*line.mergeShows = false;
  pc.setCameraFollow(true);
  pc.setPinchZoom(true);

  avilablePoints.insert(avilablePoints.end(), OccupaidPoints.begin(), OccupaidPoints.end());
  OccupaidPoints.clear();
  avilablePointsMax.insert(avilablePointsMax.end(), OccupaidPointsMax.begin(), OccupaidPointsMax.end());
  OccupaidPointsMax.clear();

  auto comeBack = [&] {
    pc.Maincamera->setEnabled(true);
    pc.gameObject().setActive(true);
    pc.closeButton();
    gameObject().setActive(false);
  };
  // A board that holds no live token (its animals were never there to gather) still closes.
  if (std::none_of(fusions.begin(), fusions.end(), [](const engine::Ref<Fusion>& f) { return bool(f); })) {
    comeBack();
    return;
  }
  const std::vector<engine::Ref<Fusion>> tokens = fusions;
  for (const SpeciesLine& line : speciesLines()) {
    for (const engine::Ref<Fusion>& ref : tokens) {
      Fusion* token = ref.get();
      if (!token || lineOf(token->Animals) != line.index) continue;
      engine::Object& o = token->gameObject();
      o.setParent(returnParent(line).get());
      if (token->FirstParticle) token->FirstParticle->setActive(false);
      if (token->SecondParticle) token->SecondParticle->setActive(false);
      adding::PlaceOnWalkPoint(pc, line, o);
      o.transform().setLocalRotation(Quat(0.0f, 0.0f, 0.0f, 0.0f));  // as written; read as no rotation
      o.transform().setLocalScale(Vec3(line.returnScale));
      token->setEnabled(false);
      setColliderEnabled(o, false);
      comeBack();
    }
  }
}

}  // namespace zoo
