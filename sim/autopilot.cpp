#include "sim/autopilot.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/input.hpp"
#include "engine/present/ui.hpp"
#include "sim/zoo_view.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/core/tutorial.hpp"
#include "zoo/husbandry/adding.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/husbandry/merge_board.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/visitors/collect_money.hpp"
#include "zoo/visitors/unlock_items.hpp"

namespace zoosim {

namespace {

using zoo::PlayerController;
using zoo::ScreenContainer;
using zoo::SpeciesLine;
using PC = PlayerController;

constexpr float kCornerReach = 0.6f;  // a path corner counts as passed this close (the keeper runs 1/3 m a frame)
constexpr int kCrateGoal = 8;          // crate capacity worth buying: a line fed longer per trip
constexpr float kCrateTimeGoal = 1.75f;  // re-grow time worth buying
constexpr int kStoreStep = 1000;      // coins one press of the store's coin-plus button gives
constexpr double kRefusal = 120.0;    // game seconds a pad that sold nothing is left alone
constexpr int kTicketMargin = 15;     // the most one purchase raises the ticket price (a merge)
constexpr double kLandFenceSeconds = 3.5;  // the unicorn's second-land fence comes 2.5 s after the purchase
constexpr double kGapSeconds = 5.0;   // game seconds a vanished wall must stay away to be walked through
constexpr int kNoWayFrames = 30;      // frames before a goal with no way to it is searched for again

constexpr std::array<zoo::Obj zoo::ZooState::*, 3> kCurves{&zoo::ZooState::LandCurve, &zoo::ZooState::AnimalCurve,
                                                          &zoo::ZooState::MergeCurve};
constexpr std::array<zoo::Obj ScreenContainer::*, 3> kHands{&ScreenContainer::LandHand, &ScreenContainer::AddAnimalHand,
                                                           &ScreenContainer::MergeHand};

int balance() { return zoo::UserProfile::CoinBalance(); }
bool shown(const engine::Object* o) { return o && o->activeInHierarchy(); }
bool shown(const zoo::Obj& o) { return shown(o.get()); }

// The number a button's label shows (its price), or 0 when it shows none.
int priceOn(const engine::Button& b) {
  std::vector<engine::Text*> texts;
  b.gameObject().getComponentsInChildren<engine::Text>(texts);
  for (engine::Text* t : texts) {
    long long v = 0;
    bool digits = false;
    for (char ch : t->text) {
      if (std::isdigit(static_cast<unsigned char>(ch))) {
        v = std::min<long long>(v * 10 + (ch - '0'), std::numeric_limits<int>::max());
        digits = true;
      }
    }
    if (digits) return static_cast<int>(v);
  }
  return 0;
}

int tierCount(const PC& pc, const SpeciesLine& line, int tier) { return pc.*line.tiers.at(static_cast<std::size_t>(tier - 1)).count; }
bool mergeable(const PC& pc, const SpeciesLine& line) { return tierCount(pc, line, 1) >= 2 || tierCount(pc, line, 2) >= 2; }
int landPrice(const PC& pc, const SpeciesLine& line) { return pc.*line.lane == 0 ? line.landPrice1 : line.landPrice2; }
// The line can be fed: it has animals, and its cave is there where the line needs one.
bool feedable(const PC& pc, const SpeciesLine& line) {
  return pc.*line.total >= 1 && (!line.feedingNeedsCave || shown(pc.*line.cave)) && shown(pc.FoodShop);
}
bool eatenUp(const PC& pc, const SpeciesLine& line) { return !(pc.*line.fed) || (pc.*line.foodList).empty(); }

}  // namespace

Vec2 stickFor(Vec2 dir) {
  // He faces the stick's (-h, -v) turned by -20 degrees of yaw: the stick is the direction turned back.
  const float a = std::atan2(dir.x, dir.y) + zoo::kStickYawDegrees * engine::math::kDeg2Rad;
  return Vec2(-std::sin(a), -std::cos(a));
}

Autopilot::Autopilot(AutopilotOptions options) : options_(std::move(options)), draws_(options_.seed) {}

double Autopilot::now() const { return world_ ? world_->timeAsDouble() : 0.0; }

Vec2 Autopilot::keeperAt(const PC& pc) const { return groundOf(pc.gameObject()); }

void Autopilot::attach(engine::World& world) {
  world_ = &world;
  fingers_.reset();
  grid_ = NavGrid{};
  task_ = Task{};
  drag_ = Drag{};
  path_.clear();
  uiWait_ = storeWanted_ = 0;
  popupSeen_ = popupDone_ = pressed_ = false;
  refused_.clear();
  ticketTop_ = std::numeric_limits<int>::max();
  gapSince_ = -1.0;
  openedAtBuild_ = 0;
  landFenceUntil_ = -1.0;
  noWayUntil_ = 0;
  // A new world starts its clock again: so do the profile's pauses (the draws go on).
  thinkUntil_ = 0.0;
  nextRest_ = restUntil_ = nextForget_ = forgetUntil_ = -1.0;
}

void Autopilot::beforeFrame(engine::World& world) {
  if (world_ != &world) attach(world);
  ++frame_;
  world.guarded(nullptr, "autopilot", [&] { decide(); });
  fingers_.beforeFrame(world);
  stepDrag();
}

void Autopilot::liftFingers(engine::World& world) {
  fingers_.liftAll(world);
  if (drag_.active) world.input().touchUp(kDragFinger, drag_.end);
  drag_ = Drag{};
}

void Autopilot::stand() { fingers_.releaseStick(); }

void Autopilot::tap(engine::Button& b) {
  stand();
  world_->events().refreshCanvases();
  if (fingers_.tap(screenCentre(b.gameObject()))) ++taps_;
  uiWait_ = std::max(uiWait_, 3);
}

// ---- the frame --------------------------------------------------------------------------------------

void Autopilot::decide() {
  if (drag_.active) return;
  if (uiWait_ > 0) {
    --uiWait_;
    return;
  }
  ScreenContainer* hud = ScreenContainer::Instance.get();
  if (!hud) {
    doing_ = "looking for the game's screen";
    return;
  }
  if (menus(*hud)) return;
  PC* pc = PC::Instance.get();
  // The merge board of the monster, unicorn and dinosaur lines puts the keeper himself away while it is open.
  if (pc && pc->started() && board(*pc)) return;
  if (!pc || !pc->isActiveAndEnabled() || !pc->started()) {
    doing_ = "waiting for the zoo";
    return;
  }
  keepGrid(*pc);
  if (popup(*pc)) return;
  if (now() < landFenceUntil_) {
    doing_ = "waiting for the new land's fence";
    stand();
    return;
  }

  for (int attempt = 0; attempt < 3; ++attempt) {
    if (task_.job == Job::None && pausing()) break;
    if (task_.job == Job::None) {
      task_ = choose(*pc);
      task_.since = now();
      task_.startSignature = signature(*pc);
      task_.startTicket = pc->coins;
      popupDone_ = false;
      path_.clear();
      replans_ = 0;
    }
    if (run(*pc, task_)) return;
    // A pad whose popup did not open, or whose button bought nothing, is left alone for a while.
    if (task_.job == Job::Shop && task_.target && signature(*pc) == task_.startSignature)
      refused_.push_back({task_.target, now() + kRefusal});
    // An animal bought or merged that did not raise the ticket price: it does not rise from that price on.
    if (task_.job == Job::Shop && (task_.want == Want::Add || task_.want == Want::Merge) &&
        signature(*pc) != task_.startSignature && pc->coins <= task_.startTicket)
      ticketTop_ = std::min(ticketTop_, task_.startTicket);
    task_ = Task{};
    thinkUntil_ = now() + options_.player.reactionSeconds;
  }
  stand();
}

void Autopilot::keepGrid(PC& pc) {
  engine::CharacterController* cc = pc.characterController.get();
  if (!cc) return;
  if (!grid_.built()) {
    grid_.build(*world_, *cc, kKeeperClearance);
    openedAtBuild_ = openedBarriers();
    return;
  }
  if (frame_ % 30 != 0) return;
  // A wall that appears counts at once, and so does a barrier that goes with a paid unlock pad. Any other
  // wall that vanishes counts only once it has stayed away a while: a fence that is gone for a moment (the
  // unicorn's, while its second land is bought) is no way through.
  const NavGrid::Change change = grid_.changes(*world_);
  if (!change.vanished) gapSince_ = -1.0;
  else if (gapSince_ < 0.0) gapSince_ = now();
  // Only a barrier that went with its paid pad (the pad's Collide, now hidden) opens the way at once.
  // (Trusting any gap once some pad had been paid since the last build let a fence that is down for a
  // moment while a land is bought lead the keeper into the enclosure that it closes again.)
  const int opened = openedBarriers();
  if (change.appeared || (change.vanished && (opened > openedAtBuild_ || now() - gapSince_ >= kGapSeconds))) {
    grid_.build(*world_, *cc, kKeeperClearance);
    gapSince_ = -1.0;
    openedAtBuild_ = opened;
  } else if (!change.vanished) {
    openedAtBuild_ = opened;  // a barrier gone without a wall of the grid: no gap later is its
  }
}

int Autopilot::openedBarriers() const {
  int n = 0;
  for (zoo::UnlockItems* u : world_->findObjectsOfType<zoo::UnlockItems>(true))
    n += u->ItemValue <= 0 && u->Collide && !u->Collide->activeInHierarchy() ? 1 : 0;
  return n;
}

std::uint64_t Autopilot::signature(const PC& pc) const {
  // A hash (unsigned, so it wraps) of the wallet and every tier's count.
  std::uint64_t s = static_cast<std::uint32_t>(zoo::UserProfile::CoinBalance());
  for (const SpeciesLine& line : zoo::speciesLines())
    for (const zoo::TierRow& tier : line.tiers) s = s * 1099511628211ull + static_cast<std::uint32_t>(pc.*tier.count);
  return s;
}

bool Autopilot::isRefused(const engine::Object* pad) {
  std::erase_if(refused_, [&](const Refusal& r) { return !r.pad || r.until <= now(); });
  return std::any_of(refused_.begin(), refused_.end(), [&](const Refusal& r) { return r.pad.get() == pad; });
}

bool Autopilot::pausing() {
  const PlayerProfile& p = options_.player;
  const double t = now();
  if (p.idleEverySeconds > 0.0) {
    if (nextRest_ < 0.0) nextRest_ = t + draws_.waiting(p.idleEverySeconds);
    if (t >= nextRest_) {
      restUntil_ = t + draws_.uniform(p.idleMinSeconds, p.idleMaxSeconds);
      nextRest_ = restUntil_ + draws_.waiting(p.idleEverySeconds);
    }
    if (t < restUntil_) {
      doing_ = "resting";
      return true;
    }
  }
  if (t < thinkUntil_) {
    doing_ = "thinking";
    return true;
  }
  return false;
}

bool Autopilot::forgetsFeeding() {
  const PlayerProfile& p = options_.player;
  if (p.forgetEverySeconds <= 0.0) return false;
  const double t = now();
  if (nextForget_ < 0.0) nextForget_ = t + draws_.waiting(p.forgetEverySeconds);
  if (t >= nextForget_) {
    forgetUntil_ = t + draws_.uniform(p.forgetMinSeconds, p.forgetMaxSeconds);
    nextForget_ = forgetUntil_ + draws_.waiting(p.forgetEverySeconds);
  }
  return t < forgetUntil_;
}

// ---- screens, the board and popups -------------------------------------------------------------------

bool Autopilot::menus(ScreenContainer& hud) {
  engine::World& w = *world_;
  if (shown(hud.StartScreen)) {
    doing_ = "pressing start";
    if (auto* b = pressableCalling(w, *hud.StartScreen, "OnStartButtonPressed")) tap(*b);
    return true;
  }
  if (shown(hud.StoreScreen)) {
    if (storeWanted_ > 0) {
      doing_ = "taking coins in the store";
      if (auto* b = pressableCalling(w, *hud.StoreScreen, "OnCoinPlusButtonPressed")) {
        tap(*b);
        storeWanted_ -= kStoreStep;
        storeCoins_ += kStoreStep;
        uiWait_ = 6;
      }
    } else if (auto* b = pressableCalling(w, *hud.StoreScreen, "OnCloseButtonPressed")) {
      doing_ = "closing the store";
      tap(*b);
    }
    return true;
  }
  if (shown(hud.SettingScreen)) {
    doing_ = "closing the settings";
    if (auto* b = pressableCalling(w, *hud.SettingScreen, "OnCloseButtonPressed")) tap(*b);
    return true;
  }
  for (const zoo::Obj* screen : {&hud.LevelCompleteScreen, &hud.LevelFailedScreen}) {
    if (!shown(*screen)) continue;
    doing_ = "leaving the level screen";
    for (const char* m : {"OnNextbuttonPressed", "OnHomeButtonPressed", "OnReloadButtonPressed"})
      if (auto* b = pressableCalling(w, **screen, m)) {
        tap(*b);
        break;
      }
    return true;
  }
  if (shown(hud.LoadingScreen)) {
    doing_ = "loading";
    return true;
  }
  return false;
}

bool Autopilot::board(PC& pc) {
  engine::Object* area = pc.FusionArea.get();
  if (!shown(area)) {
    boardIdle_ = 0;
    return false;
  }
  stand();
  auto* fusion = area->getComponent<zoo::AnimalFusion>();
  if (!fusion || fusion->count == 0) {
    doing_ = "waiting for the merge board";
    return true;
  }
  // Tokens at rest on the board, by kind; tier-3 tokens cannot merge. The board's list keeps the tokens of
  // earlier openings too, so one token can stand in it more than once.
  std::array<std::vector<zoo::Fusion*>, 12> byKind;
  for (const auto& ref : fusion->fusions) {
    zoo::Fusion* f = ref.get();
    if (!f || !f->isActiveAndEnabled() || !f->isTrigger || f->gameObject().isDestroyQueued()) continue;
    auto& same = byKind.at(static_cast<std::size_t>(f->Animals));
    if (std::find(same.begin(), same.end(), f) != same.end()) continue;
    if (f->gameObject().parent() != fusion->AnimalPlace.get() || zoo::tierOf(f->Animals) >= 3) continue;
    byKind.at(static_cast<std::size_t>(f->Animals)).push_back(f);
  }
  for (auto& kind : byKind)
    if (kind.size() >= 2) {
      doing_ = "merging two tier-" + std::to_string(zoo::tierOf(kind[0]->Animals)) + " animals of the " +
               std::string(zoo::speciesLine(zoo::lineOf(kind[0]->Animals)).name) + " line";
      startDrag(kind[0]->gameObject(), kind[1]->gameObject());
      boardIdle_ = 0;
      return true;
    }
  // Nothing left to merge: let the last merge settle, then close the board.
  if (++boardIdle_ < 20) return true;
  doing_ = "closing the merge board";
  if (auto* b = pressableCalling(*world_, *area, "callFunction")) tap(*b);
  return true;
}

bool Autopilot::popup(PC& pc) {
  engine::Object* p = openPopup(pc);
  if (!p) {
    if (popupSeen_) popupDone_ = true;
    popupSeen_ = false;
    pressed_ = false;
    return false;
  }
  popupSeen_ = true;
  stand();
  doing_ = "in the popup " + p->name;
  engine::World& w = *world_;
  // A press that changed nothing is not made again in this popup.
  const bool useless = pressed_ && signature(pc) == pressSignature_;
  auto press = [&](engine::Button& b) {
    pressed_ = true;
    pressSignature_ = signature(pc);
    tap(b);
    uiWait_ = 20;
    return true;
  };
  // What the task came for, checked again before every press.
  if (!useless && task_.job == Job::Shop && !task_.press.empty() && wanted(pc, task_.want, task_.line))
    if (auto* b = pressableCalling(w, *p, task_.press); b && balance() >= priceOn(*b)) {
      // A second land whose fence comes a moment later (the unicorn's) closes around whatever ground the
      // keeper crosses meanwhile: he stays put until it stands.
      if (task_.want == Want::Land && task_.line->hasLevel2Collider && pc.*task_.line->lane == 1)
        landFenceUntil_ = now() + kLandFenceSeconds;
      return press(*b);
    }
  // The tutorial's hand points at the button to press.
  ScreenContainer& hud = pc.hud();
  for (auto hand : kHands) {
    engine::Object* h = (hud.*hand).get();
    if (useless || !shown(h) || !h->isChildOf(*p)) continue;
    if (auto* b = buttonUnderHand(w, *p, *h); b && balance() >= priceOn(*b)) return press(*b);
  }
  for (const char* close : {"closeButton", "closeButtonAddAnimal"})
    if (auto* b = pressableCalling(w, *p, close)) {
      tap(*b);
      uiWait_ = 10;
      return true;
    }
  // No close button yet: the tutorial shows it once its step is done.
  return true;
}

bool Autopilot::wanted(PC& pc, Want want, const SpeciesLine* line) const {
  const int coins = balance();
  switch (want) {
    case Want::Land: return line && pc.*line->lane < 2 && coins >= landPrice(pc, *line);
    case Want::Add: return line && pc.*line->lane >= 1 && zoo::adding::roomForAnimal(pc, *line) && coins >= pc.*line->addCoin;
    case Want::Merge: return line && mergeable(pc, *line);
    case Want::FoodCapacity: return pc.FoodCrateStack < kCrateGoal && coins >= pc.FoodCrateCoin;
    case Want::FoodSpeed: return pc.CrateGenerationTime > kCrateTimeGoal && coins >= pc.FoodTimeCoin;
    case Want::CoffeeTable: return pc.coffeeTable <= 1 && coins >= pc.coffeeUpgradeCoin;
    case Want::IceCreamTable: return pc.IcecreamTable <= 1 && coins >= pc.IcecreamUpgradeCoin;
    case Want::Nothing: break;
  }
  return false;
}

// ---- planning ---------------------------------------------------------------------------------------

Autopilot::Task Autopilot::choose(PC& pc) {
  if (!pc.isTutorialDone)
    if (auto t = tutorialTask(pc)) return *t;
  return greedyTask(pc);
}

std::optional<Autopilot::Task> Autopilot::tutorialTask(PC& pc) {
  for (auto arrow : zoo::tutorial::kArrows) {
    engine::Object* a = (pc.*arrow).get();
    if (!shown(a)) continue;
    if (auto t = taskAt(pc, groundOf(*a), "the tutorial's arrow")) return t;
  }
  // Between arrows the guide curves point at the pad to use.
  for (auto curve : kCurves) {
    engine::Object* c = (pc.*curve).get();
    auto* anim = c ? c->getComponent<engine::Animator>() : nullptr;
    if (!shown(c) || !anim || !anim->enabled()) continue;
    if (auto t = taskAt(pc, groundOf(*c), "the tutorial's curve")) return t;
  }
  return std::nullopt;
}

std::optional<Autopilot::Task> Autopilot::taskAt(PC& pc, Vec2 point, const std::string& why) {
  engine::World& w = *world_;
  constexpr float kNear = 6.0f;
  enum class Kind { Pad, Shop, Spot, Crate, Pile };
  engine::Object* best = nullptr;
  Kind bestKind = Kind::Pad;
  float bestD = kNear;
  auto consider = [&](engine::Object* o, Kind k) {
    if (!shown(o)) return;
    const float d = glm::distance(point, areaOf(*o).centre());
    if (d < bestD) bestD = d, best = o, bestKind = k;
  };
  for (zoo::UnlockItems* u : openUnlockPads(w)) consider(&u->gameObject(), Kind::Pad);
  // The pads and spots of every line, then the upgrade pads, all found in one walk over the scene.
  std::vector<std::string_view> tags;
  std::vector<Kind> kinds;
  for (const SpeciesLine& line : zoo::speciesLines()) {
    for (std::string_view tag : {line.landTag, line.addTag, line.mergeTag}) tags.push_back(tag), kinds.push_back(Kind::Shop);
    tags.push_back(line.foodTag), kinds.push_back(Kind::Spot);
  }
  for (std::string_view tag : {"FoodUpgrade", "CoffeeShopUpgrade", "IceCreamShopUpgrade"}) tags.push_back(tag), kinds.push_back(Kind::Shop);
  const std::vector<std::vector<engine::Object*>> tagged = findAllWithTags(w, tags);
  for (std::size_t t = 0; t < tagged.size(); ++t)
    for (engine::Object* o : tagged[t]) consider(o, kinds[t]);
  for (engine::Object* o : shelfCrates()) consider(o, Kind::Crate);
  for (zoo::CollectMoney* pile : w.findObjectsOfType<zoo::CollectMoney>()) consider(&pile->gameObject(), Kind::Pile);
  if (!best) return std::nullopt;

  switch (bestKind) {
    case Kind::Pad: return payTask(pc, *best, why);
    case Kind::Shop: return shopTask(pc, *best, why);
    case Kind::Spot: {
      for (const SpeciesLine& line : zoo::speciesLines())
        if (best->tag == line.foodTag) return feedTask(pc, &line, why);
      return std::nullopt;
    }
    case Kind::Crate: return feedTask(pc, nullptr, why);
    case Kind::Pile: {
      auto* pile = best->getComponent<zoo::CollectMoney>();
      if (!pile || moneyLyingOn(pc, *pile) == 0) return std::nullopt;
      Task t;
      t.job = Job::Collect;
      t.target = best;
      t.what = "collecting money (" + why + ")";
      return t;
    }
  }
  return std::nullopt;
}

bool Autopilot::incomeInSight(PC& pc) const {
  for (zoo::CollectMoney* pile : world_->findObjectsOfType<zoo::CollectMoney>())
    if (moneyLyingOn(pc, *pile) > 0) return true;
  // Visitors pay a ticket through an open gate into the open ticket pile; open shops pay on their own.
  return (shown(pc.Gate) && shown(pc.MoneyShop) && pc.coins > 0) || shown(pc.coffeeShop) || shown(pc.IceCreamShop);
}

std::optional<Autopilot::Task> Autopilot::moneyFor(PC& pc, int price, bool partialOk) {
  const int coins = balance();
  if (coins >= price) return std::nullopt;
  // Money lying on a pile: the nearest.
  const Vec2 at = keeperAt(pc);
  engine::Object* nearest = nullptr;
  float nearestD = std::numeric_limits<float>::max();
  for (zoo::CollectMoney* pile : world_->findObjectsOfType<zoo::CollectMoney>()) {
    if (moneyLyingOn(pc, *pile) == 0) continue;
    const float d = glm::distance(at, areaOf(pile->gameObject()).centre());
    if (d < nearestD) nearestD = d, nearest = &pile->gameObject();
  }
  Task t;
  if (nearest) {
    t.job = Job::Collect;
    t.target = nearest;
    t.what = "collecting money for " + std::to_string(price);
    return t;
  }
  if (partialOk && coins > 0) return std::nullopt;
  if (!incomeInSight(pc) && options_.storeCoins) {
    t.job = Job::Coins;
    t.coins = (price - coins + kStoreStep - 1) / kStoreStep * kStoreStep;
    t.what = "taking " + std::to_string(t.coins) + " coins from the store (nothing earns yet)";
    return t;
  }
  t.job = Job::Wait;
  t.until = now() + 5.0;
  t.at = shown(pc.MoneyShop) ? areaOf(*firstPile(pc)).centre() : at;
  t.what = "waiting for money for " + std::to_string(price);
  return t;
}

engine::Object* Autopilot::firstPile(PC& pc) const {
  for (zoo::CollectMoney* pile : world_->findObjectsOfType<zoo::CollectMoney>())
    if (pile->collactable == zoo::typeOfCollactable::Money) return &pile->gameObject();
  return &pc.gameObject();
}

std::optional<Autopilot::Task> Autopilot::payTask(PC& pc, engine::Object& pad, const std::string& why) {
  auto* u = pad.getComponent<zoo::UnlockItems>();
  if (!u || !u->isTutorialDone || u->ItemValue <= 0) return std::nullopt;
  if (auto money = moneyFor(pc, u->ItemValue, true)) return money;
  Task t;
  t.job = Job::Pay;
  t.target = &pad;
  t.lastValue = u->ItemValue;
  t.what = "paying " + pad.name + " (" + why + ")";
  return t;
}

std::optional<Autopilot::Task> Autopilot::shopTask(PC& pc, engine::Object& pad, const std::string& why) {
  Task t;
  t.job = Job::Shop;
  t.target = &pad;
  int price = 0;
  for (const SpeciesLine& line : zoo::speciesLines()) {
    if (pad.tag == line.landTag) t.want = Want::Land, t.press = line.buyLand, price = landPrice(pc, line);
    else if (pad.tag == line.addTag) t.want = Want::Add, t.press = line.addAnimal, price = pc.*line.addCoin;
    else if (pad.tag == line.mergeTag) t.want = Want::Merge, t.press = line.mergeAnimal;
    else continue;
    t.line = &line;
    // The tutorial hides a popup's close button until its step is done: enter only with the coins for
    // the whole step (its panel asks for two cats).
    if (!pc.isTutorialDone && line.tutorialLine && t.want == Want::Add) price *= std::max(1, 2 - pc.*line.tiers[0].count);
    break;
  }
  if (pad.tag == "FoodUpgrade") {
    const bool capacity = pc.FoodCrateStack < kCrateGoal && (pc.FoodCrateCoin <= pc.FoodTimeCoin || pc.CrateGenerationTime <= kCrateTimeGoal);
    t.want = capacity ? Want::FoodCapacity : Want::FoodSpeed;
    t.press = capacity ? "FoodCapacity" : "GenerationRate";
    price = capacity ? pc.FoodCrateCoin : pc.FoodTimeCoin;
  } else if (pad.tag == "CoffeeShopUpgrade") {
    t.want = Want::CoffeeTable, t.press = "CoffeeUpgrade", price = pc.coffeeUpgradeCoin;
  } else if (pad.tag == "IceCreamShopUpgrade") {
    t.want = Want::IceCreamTable, t.press = "IceCreamUpgrade", price = pc.IcecreamUpgradeCoin;
  }
  if (t.want == Want::Nothing) return std::nullopt;
  if (auto money = moneyFor(pc, price, false)) return money;
  t.what = "using " + pad.name + " (" + why + ")";
  return t;
}

std::optional<Autopilot::Task> Autopilot::feedTask(PC& pc, const SpeciesLine* prefer, const std::string& why) {
  if (forgetsFeeding()) return std::nullopt;
  Task t;
  if (pc.CollectedItems.empty() || (!stackFull(pc) && !shelfCrates().empty() && !prefer)) {
    if (stackFull(pc)) return std::nullopt;
    t.job = Job::Crates;
    t.what = "fetching crates (" + why + ")";
    return t;
  }
  const SpeciesLine* line = prefer && feedable(pc, *prefer) ? prefer : hungriestLine(pc);
  if (!line) return std::nullopt;
  engine::Object* spot = world_->findWithTag(line->foodTag);
  if (!spot) return std::nullopt;
  t.job = Job::Feed;
  t.target = spot;
  t.line = line;
  t.what = "feeding the " + std::string(line->name) + " line (" + why + ")";
  return t;
}

const SpeciesLine* Autopilot::hungriestLine(PC& pc) const {
  // The first line that has eaten everything; else the one with the fewest crates left.
  const SpeciesLine* best = nullptr;
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  for (const SpeciesLine& line : zoo::speciesLines()) {
    if (!feedable(pc, line)) continue;
    const std::size_t left = eatenUp(pc, line) ? 0 : (pc.*line.foodList).size();
    if (left < fewest) fewest = left, best = &line;
  }
  return best;
}

Autopilot::Task Autopilot::greedyTask(PC& pc) {
  engine::World& w = *world_;
  const int coins = balance();
  // Near the price at which a purchase last failed to raise it (within one merge's rise) it counts as at
  // its top: a small markdown does not make animals worth buying again.
  const bool ticketTopped = ticketTop_ != std::numeric_limits<int>::max() && pc.coins >= ticketTop_ - kTicketMargin;

  // Crates on the keeper's back go to a line that has eaten up.
  if (!pc.CollectedItems.empty())
    for (const SpeciesLine& line : zoo::speciesLines())
      if (feedable(pc, line) && eatenUp(pc, line))
        if (auto t = feedTask(pc, &line, "it has eaten up")) return *t;

  // While no line is fed the ticket price falls: feed first.
  bool anyFed = false, anyHungry = false;
  for (const SpeciesLine& line : zoo::speciesLines()) {
    if (!feedable(pc, line)) continue;
    if (eatenUp(pc, line)) anyHungry = true;
    else anyFed = true;
  }
  if (anyHungry && !anyFed)
    if (auto t = feedTask(pc, nullptr, "no line is fed")) return *t;

  // What there is to buy. Useful first: what opens the zoo, seats and feeds its visitors, or raises the
  // ticket price (animals and their land while a new animal still raises it; every line's first animal,
  // which also brings visitors faster). The rest (more animals once the price has stopped rising) only
  // when nothing useful is left.
  struct Offer {
    int price;
    engine::Object* pad;
    bool unlock, useful;
  };
  std::vector<Offer> offers;
  for (zoo::UnlockItems* u : openUnlockPads(w))
    if (u->isTutorialDone) offers.push_back({u->ItemValue, &u->gameObject(), true, true});
  for (const SpeciesLine& line : zoo::speciesLines()) {
    const bool first = pc.*line.total == 0;
    if (shown(pc.*line.landShop) && pc.*line.lane < 2)
      offers.push_back({landPrice(pc, line), (pc.*line.landShop).get(), false, !ticketTopped || (first && pc.*line.lane == 0)});
    if (shown(pc.*line.addShop) && pc.*line.lane >= 1 && zoo::adding::roomForAnimal(pc, line))
      offers.push_back({pc.*line.addCoin, (pc.*line.addShop).get(), false, !ticketTopped || first});
  }
  if (engine::Object* food = w.findWithTag("FoodUpgrade")) {
    if (pc.FoodCrateStack < kCrateGoal) offers.push_back({pc.FoodCrateCoin, food, false, true});
    else if (pc.CrateGenerationTime > kCrateTimeGoal) offers.push_back({pc.FoodTimeCoin, food, false, true});
  }
  if (shown(pc.coffeeShop) && pc.coffeeTable <= 1)
    if (engine::Object* pad = w.findWithTag("CoffeeShopUpgrade")) offers.push_back({pc.coffeeUpgradeCoin, pad, false, true});
  if (shown(pc.IceCreamShop) && pc.IcecreamTable <= 1)
    if (engine::Object* pad = w.findWithTag("IceCreamShopUpgrade")) offers.push_back({pc.IcecreamUpgradeCoin, pad, false, true});
  std::erase_if(offers, [&](const Offer& o) { return !o.unlock && isRefused(o.pad); });
  const bool usefulLeft = std::any_of(offers.begin(), offers.end(), [](const Offer& o) { return o.useful; });
  if (usefulLeft) std::erase_if(offers, [](const Offer& o) { return !o.useful; });
  std::sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) { return a.price < b.price; });

  // Merging is free: it raises the ticket price and makes room for more animals. (A player who buys
  // first merges only while nothing can be bought.)
  const bool buysFirst = options_.player.buysBeforeMerging && !offers.empty() && offers.front().price <= coins;
  for (const SpeciesLine& line : zoo::speciesLines())
    if (!buysFirst && mergeable(pc, line) && shown(pc.*line.mergeShop) && !isRefused((pc.*line.mergeShop).get()) &&
        (!ticketTopped || !usefulLeft))
      if (auto t = shopTask(pc, *(pc.*line.mergeShop), "two of a kind")) return *t;

  if (!offers.empty() && offers.front().price <= coins) {
    const Offer& o = offers.front();
    if (auto t = o.unlock ? payTask(pc, *o.pad, "the cheapest") : shopTask(pc, *o.pad, "the cheapest")) return *t;
  }

  // Saving up: pick up the money lying about, feed who has eaten up, else wait on the ticket pile.
  const int goal = offers.empty() ? std::numeric_limits<int>::max() : offers.front().price;
  if (auto t = moneyFor(pc, goal, false); t && t->job == Job::Collect) return *t;
  if (anyHungry)
    if (auto t = feedTask(pc, nullptr, "it has eaten up")) return *t;
  Task t;
  t.job = Job::Wait;
  t.until = now() + 3.0;
  t.at = shown(pc.MoneyShop) ? areaOf(*firstPile(pc)).centre() : keeperAt(pc);
  t.what = offers.empty() ? "everything is bought: waiting" : "saving up for " + std::to_string(goal);
  return t;
}

// ---- running a task ---------------------------------------------------------------------------------

bool Autopilot::run(PC& pc, Task& t) {
  engine::World& w = *world_;
  engine::Object* o = t.target.get();
  auto stage = [&](int s) {
    if (t.stage != s) t.stage = s, t.since = now();
  };
  auto inStage = [&] { return now() - t.since; };
  switch (t.job) {
    case Job::None: return false;

    case Job::Pay: {
      auto* u = o ? o->getComponent<zoo::UnlockItems>() : nullptr;
      auto* c = o ? o->getComponent<engine::Collider>() : nullptr;
      if (t.stage == 2) {
        // Paid: step off before what it opens appears under the keeper (a pad's popup would open).
        return !(walk(pc, t.at, 3.0f, 0.6f) || walkFailed_);
      }
      const bool paid = !u || !shown(o) || u->ItemValue <= 0 || (c && !c->enabled());
      if (paid || !u->isTutorialDone || balance() <= 0) {
        if (!paid || t.stage != 1) return false;
        t.at = offPad(pc, *o);
        stage(2);
        return true;
      }
      doing_ = t.what + ": " + std::to_string(u->ItemValue) + " to go";
      if (!walk(pc, areaOf(*o).centre(), 2.5f, 0.5f)) return !walkFailed_;
      stage(1);
      if (u->ItemValue != t.lastValue) t.lastValue = u->ItemValue, t.since = now();
      return now() - t.since < 3.0;  // standing still and nothing taken: give up
    }

    case Job::Shop: {
      if (!shown(o) || popupDone_) return false;
      doing_ = t.what;
      if (t.stage == 2) {
        // Off the pad and back on: a pad's popup opens again only after the keeper has left it.
        if (walk(pc, t.at, 3.0f, 0.6f) || walkFailed_) stage(0);
        return true;
      }
      if (!walk(pc, areaOf(*o).centre(), 2.5f, 0.5f)) return !walkFailed_;
      stage(1);
      if (inStage() > 1.0 && t.stage == 1) {
        if (++t.attempts > 3) return false;
        t.at = offPad(pc, *o);
        stage(2);
      }
      return true;
    }

    case Job::Collect: {
      auto* pile = o ? o->getComponent<zoo::CollectMoney>() : nullptr;
      if (!pile || !shown(o) || moneyLyingOn(pc, *pile) == 0) return false;
      doing_ = t.what;
      if (!walk(pc, areaOf(*o).centre(), 3.0f, 0.6f)) return !walkFailed_;
      stage(1);
      return inStage() < 5.0;
    }

    case Job::Crates: {
      if (stackFull(pc)) return false;
      std::vector<engine::Object*> crates = shelfCrates();
      doing_ = t.what + ": " + std::to_string(pc.CollectedItems.size()) + " carried";
      if (crates.empty()) {
        if (!pc.CollectedItems.empty()) return false;
        stand();
        stage(1);
        return inStage() < 15.0;
      }
      stage(0);
      const Vec2 at = keeperAt(pc);
      engine::Object* nearest = *std::min_element(crates.begin(), crates.end(), [&](engine::Object* a, engine::Object* b) {
        return glm::distance(at, groundOf(*a)) < glm::distance(at, groundOf(*b));
      });
      walk(pc, groundOf(*nearest), 1.5f, 0.3f);
      if (walkFailed_) return !pc.CollectedItems.empty() ? false : (++t.attempts < 20);
      return true;
    }

    case Job::Feed: {
      if (!shown(o) || pc.CollectedItems.empty()) return false;
      doing_ = t.what;
      if (!walk(pc, areaOf(*o).centre(), 2.5f, 0.5f)) return !walkFailed_;
      stage(1);
      return inStage() < 3.0;
    }

    case Job::Coins: {
      doing_ = t.what;
      if (t.stage == 0) {
        engine::Object* screen = pc.hud().GamePlayScreen.get();
        engine::Button* b = screen ? pressableCalling(w, *screen, "ManageStoreScreen") : nullptr;
        if (!b) return inStage() < 3.0;
        storeWanted_ = t.coins;
        tap(*b);
        stage(1);
        return true;
      }
      if (storeWanted_ > 0 && inStage() < 10.0) return true;
      storeWanted_ = 0;  // done, or the store never opened: take nothing later by surprise
      return false;
    }

    case Job::Wait: {
      doing_ = t.what;
      if (now() >= t.until) return false;
      if (!walk(pc, t.at, 3.0f, 0.6f)) return !walkFailed_;
      return true;
    }
  }
  return false;
}

Vec2 Autopilot::offPad(PC& pc, const engine::Object& pad) const {
  const Area area = areaOf(pad);
  const Vec2 centre = area.centre(), at = keeperAt(pc);
  const float out = glm::length(area.max - area.min) * 0.5f + 2.5f;
  Vec2 first = at - centre;
  first = glm::length(first) > 0.1f ? glm::normalize(first) : Vec2(0.0f, 1.0f);
  // The way he came first, then round the compass.
  for (int k = 0; k < 8; ++k) {
    const float a = static_cast<float>(k) * 0.785398f;
    const Vec2 dir(first.x * std::cos(a) - first.y * std::sin(a), first.x * std::sin(a) + first.y * std::cos(a));
    if (grid_.walkable(centre + dir * out)) return centre + dir * out;
  }
  return centre + first * out;
}

bool Autopilot::walk(PC& pc, Vec2 goal, float reach, float tolerance) {
  walkFailed_ = false;
  const Vec2 at = keeperAt(pc);
  if (glm::distance(at, goal) <= tolerance) {
    stand();
    return true;
  }
  if (path_.empty() || glm::distance(goal, pathGoal_) > 0.25f || pathBuild_ != grid_.builds()) {
    // No way there a moment ago, and the ground has not changed since: do not search again every frame.
    if (frame_ < noWayUntil_ && glm::distance(goal, noWayGoal_) <= 0.25f && pathBuild_ == grid_.builds()) {
      walkFailed_ = true;
      stand();
      return false;
    }
    path_ = grid_.path(at, goal, reach);
    pathIndex_ = 0;
    pathGoal_ = goal;
    pathBuild_ = grid_.builds();
    stillFrames_ = 0;
    if (path_.empty()) {
      noWayGoal_ = goal;
      noWayUntil_ = frame_ + kNoWayFrames;
      walkFailed_ = true;
      stand();
      return false;
    }
  }
  // The path may end on the free ground nearest a goal inside a wall: arriving there is arriving.
  if (glm::distance(at, path_.back()) <= tolerance) {
    stand();
    return true;
  }
  while (pathIndex_ + 1 < path_.size() && glm::distance(at, path_[pathIndex_]) < kCornerReach) ++pathIndex_;
  const Vec2 to = path_[pathIndex_] - at;
  if (glm::length(to) > 1e-4f) fingers_.holdStick(stickFor(glm::normalize(to)));

  // Pressed against something the grid does not know: plan again from here, a few times.
  if (pc.PlayerSpeed > 0.0f && fingers_.stickDown() && glm::distance(at, lastPos_) < 0.02f) ++stillFrames_;
  else stillFrames_ = 0;
  lastPos_ = at;
  if (stillFrames_ > 20) {
    path_.clear();
    stillFrames_ = 0;
    if (++replans_ > 5) {
      replans_ = 0;
      walkFailed_ = true;
      stand();
    }
  }
  return false;
}

// ---- drags on the merge board -----------------------------------------------------------------------

void Autopilot::startDrag(engine::Object& from, engine::Object& to) {
  engine::Camera* cam = world_->mainCamera();
  if (!cam) return;
  drag_ = Drag{true, &from, &to, 0, Vec2(cam->worldToScreenPoint(from.transform().position())),
               Vec2(cam->worldToScreenPoint(to.transform().position()))};
  ++drags_;
}

void Autopilot::stepDrag() {
  if (!drag_.active) return;
  constexpr int kMove = 10, kHold = 5;
  engine::Input& in = world_->input();
  engine::Camera* cam = world_->mainCamera();
  if (engine::Object* to = drag_.to.get(); to && cam) drag_.end = Vec2(cam->worldToScreenPoint(to->transform().position()));
  const int f = drag_.frame++;
  if (f == 0) {
    in.touchDown(kDragFinger, drag_.start);
  } else if (f <= kMove) {
    in.touchMove(kDragFinger, drag_.start + (drag_.end - drag_.start) * (static_cast<float>(f) / kMove));
  } else if (f <= kMove + kHold) {
    in.touchMove(kDragFinger, drag_.end);
  } else {
    in.touchUp(kDragFinger, drag_.end);
    drag_.active = false;
    uiWait_ = 10;
  }
}

}  // namespace zoosim
