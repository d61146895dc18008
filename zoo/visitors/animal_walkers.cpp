/*
 * Moves an animal along its enclosure's walk points, one step per update. The shared base runs the
 * walk and asks the concrete walker for its land condition, its animators and its timing rules.
 * Each update first takes over newly due walk points, then stands still if the merge board is open
 * or a wait is running, and only then checks arrival, moves, turns and sets the run animation. The
 * delayed SetTime call closes the jump cycle by drawing the next jump index.
 */
#include "zoo/visitors/animal_walkers.hpp"

#include <algorithm>

#include "engine/core/object.hpp"
#include "engine/core/sequence.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/math/random.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/audio_source.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/husbandry/merge_board.hpp"

namespace zoo {

namespace em = engine::math;

namespace {

//                                          every animator   stop (s)    after the last point
constexpr AnimalWalker::Rules kNewAnim{/*everyAnimatorBelow=*/false, 2.0f, 3.0f, /*restartAtZero=*/false};
constexpr AnimalWalker::Rules kOldAnim{/*everyAnimatorBelow=*/true, 4.0f, 5.0f, /*restartAtZero=*/true};

// Both walks() methods rest on this one test, one of them negated, so a kind is walked by exactly
// one of the two walkers.
bool walksTheOldWay(TypeOfAnimals k) { return k == TypeOfAnimals::Donkey || k == TypeOfAnimals::Horse; }

// Writes all three flags on each call, so the pose set before never stays on beside the new one. A
// null animator is skipped.
void setAnimator(engine::Animator* a, bool idle, bool run, bool jump) {
  static constexpr engine::AnimatorKey kIdle{"Idle"}, kRun{"Run"}, kJump{"Jump"};
  if (!a) return;
  a->setBool(kIdle, idle);
  a->setBool(kRun, run);
  a->setBool(kJump, jump);
}

template <class W>
void addWalkerCalls(engine::MethodTable::Builder<W>& m) {
  // update() passes the name "SetTime" to invoke(), so the two strings have to agree.
  m.add("SetTime", [](W& w) { w.SetTime(); }).add("changeAnim", [](W& w, float sec) { return w.changeAnim(sec); });
}

}  // namespace

// ---- what both walkers share --------------------------------------------------------------------

void AnimalWalker::walkerFields(engine::FieldVisitor& v) {
  v("Path", Path);
  v("CurrentPathTrans", CurrentPathTrans);
  v("CurrentPathPoint", CurrentPathPoint);
  v("Distance", Distance);
  v("WaitTime", WaitTime);
  v("CurrentPathPointTime", CurrentPathPointTime);
  v("count", count);
  v("countNew", countNew);
}

void AnimalWalker::awake() {
  // Has to come first: animate() drives only the animators found here.
  findAnimators();
  animate(false, false, true);
  playSound();
}

void AnimalWalker::playSound() {
  if (auto* sound = gameObject().getComponent<engine::AudioSource>()) sound->play();
}

// The source's points become the walker's own, index by index (as many as the walker holds: its length
// never changes), and the walk starts at a random point but the last after a short stand.
void AnimalWalker::takePoints(const Points& source) {
  // The shorter length wins: surplus source points are ignored, and a source that is too short
  // leaves the walker's remaining entries as they were.
  const std::size_t n = std::min(source.size(), Path.size());
  std::copy_n(source.begin(), n, Path.begin());
  if (Path.empty()) return;
  const int last = static_cast<int>(Path.size()) - 1;
  engine::Random& random = world().random();
  // With 5 points this draws 0 to 3; with a single point the max() keeps the range at 0 to 0.
  CurrentPathPoint = random.rangeClosed(0, std::max(0, last - 1));
  CurrentPathTrans = Path[static_cast<std::size_t>(CurrentPathPoint)];
  WaitTime = random.range(2.0f, 3.0f);
}

void AnimalWalker::update() {
  PlayerController& pc = *PlayerController::Instance;
  const Fusion* token = gameObject().getComponent<Fusion>();
  // The Cat fallback decides nothing, since the walk-point step below also requires the token.
  const TypeOfAnimals kind = token ? token->Animals : TypeOfAnimals::Cat;

  // 1. Walk points, each land level's once.
  if (token && walks(kind)) {
    const SpeciesLine& line = speciesLine(lineOf(kind));
    if (levelHolds(pc, line, 1) && count < 1) {
      count += 1;
      takePoints(pc.*line.walkPoints);
    }
    // Comes after level 1 so that, when both conditions hold in the same frame, the level-2 points
    // are the ones that remain.
    if (levelHolds(pc, line, 2) && countNew < 1) {
      countNew += 1;
      takePoints(pc.*line.walkPointsLevel2);
    }
  }

  // 4. The board is open: the animal stands, and turns idle a while later.
  if (pc.FusionArea->activeSelf()) {
    startSequence(changeAnim(0.0f));
    // Returning here freezes the walk as well as WaitTime, so a stop that was under way goes on
    // where it left off once the board closes.
    return;
  }

  // 2.
  if (!CurrentPathTrans) return;
  const float dt = world().deltaTime();
  if (WaitTime > 0.0f) {
    WaitTime -= dt;
    return;
  }
  engine::Transform& t = transform();
  // Kept for the whole frame: an arrival below changes CurrentPathTrans, but this frame's step
  // still goes to the old target while the turn already faces the new one.
  const Vec3 target = CurrentPathTrans->transform().position();
  Distance = em::distance(t.position(), target);
  if (Distance < kArrival) {
    const int length = static_cast<int>(Path.size());
    CurrentPathPoint += 1;
    // With 5 points, arriving at index 4 gives 5, which is past the end: oldAnim goes on at 0,
    // newAnim at a random index from 0 to 3.
    if (CurrentPathPoint >= length)
      CurrentPathPoint = rules().restartAtZero ? 0 : world().random().rangeClosed(0, std::max(0, length - 2));
    // Compares the index already advanced, so the animal jumps at the point before the jump index
    // and walks on to that index after the stop.
    if (CurrentPathPoint == CurrentPathPointTime) {
      WaitTime = world().random().range(rules().stopMin, rules().stopMax);
      animate(false, false, true);
      playSound();
      invoke("SetTime", kRunAgainAfter);
    }
    // With an empty Path the index is not below the length, so the target is cleared and later
    // updates end before moving.
    CurrentPathTrans = CurrentPathPoint < length ? Path[static_cast<std::size_t>(CurrentPathPoint)] : Obj{};
  }
  t.setPosition(em::moveTowards(t.position(), target, dt * kSpeed));
  if (CurrentPathTrans) {
    const Vec3 look = CurrentPathTrans->transform().position() - t.position();
    if (const auto turned = em::turnTowards(t.rotation(), look, dt * kTurnRate)) t.setRotation(*turned);
  }

  // 3.
  if (CurrentPathPointTime != CurrentPathPoint) animate(false, true, false);
}

void AnimalWalker::SetTime() {
  CurrentPathPointTime = world().random().rangeClosed(0, std::max(0, static_cast<int>(Path.size()) - 1));
  // Set here as well because the draw may repeat the current index, in which case update() leaves
  // the animation alone.
  animate(false, true, false);
}

engine::Sequence AnimalWalker::changeAnim(float) {
  co_await engine::wait(kIdleAfter);
  animate(true, false, false);
}

// ---- newAnim --------------------------------------------------------------------------------------

const AnimalWalker::Rules& newAnim::rules() const { return kNewAnim; }

void newAnim::fields(engine::FieldVisitor& v) {
  v("anim", anim);
  walkerFields(v);
}

void newAnim::methods(engine::MethodTable::Builder<newAnim>& m) { addWalkerCalls(m); }

bool newAnim::walks(TypeOfAnimals kind) const { return !walksTheOldWay(kind); }

bool newAnim::levelHolds(const PlayerController& pc, const SpeciesLine& line, int level) const {
  // The two stages are separate objects, so both levels can hold at once.
  return (pc.*(level == 1 ? line.stageB : line.stageC))->activeSelf();
}

void newAnim::findAnimators() { anim = gameObject().getComponent<engine::Animator>(); }

void newAnim::animate(bool idle, bool run, bool jump) { setAnimator(anim.get(), idle, run, jump); }

// ---- oldAnim --------------------------------------------------------------------------------------

const AnimalWalker::Rules& oldAnim::rules() const { return kOldAnim; }

void oldAnim::fields(engine::FieldVisitor& v) {
  v("anim", anim);
  walkerFields(v);
}

void oldAnim::methods(engine::MethodTable::Builder<oldAnim>& m) { addWalkerCalls(m); }

bool oldAnim::walks(TypeOfAnimals kind) const { return walksTheOldWay(kind); }

// The unicorn line's land level: level-1 points up to level 1 (so also at level 0), level-2 above.
bool oldAnim::levelHolds(const PlayerController& pc, const SpeciesLine& line, int level) const {
  // Reads as (pc.*(line.lane)) <= 1. Exactly one of the two levels holds at a time, so an animal
  // first updated at land level 2 takes the level-2 points directly.
  return level == 1 ? pc.*line.lane <= 1 : pc.*line.lane > 1;
}

void oldAnim::findAnimators() {
  std::vector<engine::Animator*> found;
  gameObject().getComponentsInChildren<engine::Animator>(found);
  // Replaces the previous list, so a repeated search adds no duplicates.
  anim.assign(found.begin(), found.end());
}

void oldAnim::animate(bool idle, bool run, bool jump) {
  for (const AnimatorRef& a : anim) setAnimator(a.get(), idle, run, jump);
}

}  // namespace zoo
