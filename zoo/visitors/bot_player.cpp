#include "zoo/visitors/bot_player.hpp"

#include <cstddef>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/math/random.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/visitors/visitor_routes.hpp"
#include "zoo/visitors/visitors.hpp"

namespace zoo {

void BotPlayer::awake() {
  anim = gameObject().getComponentInChildren<engine::Animator>();
  if (const PlayerController* pc = PlayerController::Instance.get()) chooseRoute(*pc);
  CurrentPathPoint = 0;
  CurrentPathTrans = waypoint(Path, 0);
  WaitTime = world().random().range(2.0f, 5.0f);
}

// Every open gate, in the order Gate .. Gate7, draws one candidate of its list; the last open gate with a
// row has the final say. The route's first L points replace the visitor's waypoints.
void BotPlayer::chooseRoute(const ZooState& pc) {
  const EnclosureState open = openEnclosures(pc);
  for (std::size_t g = 0; g < kGates.size(); ++g) {
    const Obj& gate = pc.*kGates[g];
    if (!gate || !gate->activeInHierarchy()) continue;
    const std::vector<RouteCandidate> candidates = routeCandidates(static_cast<int>(g) + 1, open);
    if (candidates.empty()) continue;
    const int last = static_cast<int>(candidates.size()) - 1;
    const RouteCandidate& c = candidates[static_cast<std::size_t>(world().random().rangeClosed(0, last))];
    const Points& route = pc.*c.route;
    if (route.size() < Path.size()) {
      // A route shorter than the template's walk would leave waypoints undefined: keep the ones the
      // visitor has and say which route is short.
      world().log().error("BotPlayer: route " + visitorRouteName(c.gate, c.routeNumber) + " has " +
                          std::to_string(route.size()) + " points, the visitor needs " + std::to_string(Path.size()) +
                          "; it keeps its previous route");
      continue;
    }
    for (std::size_t i = 0; i < Path.size(); ++i) Path[i] = route[i];
    CurrentPathPointTime = c.watchIndex;
  }
}

void BotPlayer::setWalking(bool walking) {
  static constexpr engine::AnimatorKey kIdle{"Idle"};
  static constexpr engine::AnimatorKey kWalk{"Walk"};
  if (engine::Animator* a = anim.get()) {
    a->setBool(kIdle, !walking);
    a->setBool(kWalk, walking);
  }
}

void BotPlayer::update() {
  PlayerController* pc = PlayerController::Instance.get();
  if (!pc || !anyGateOpen(*pc) || !CurrentPathTrans) return;
  const float dt = world().deltaTime();

  if (WaitTime > 0.0f) {
    WaitTime -= dt;
    setWalking(false);
    return;
  }
  if (!isStop) setWalking(true);

  // The ticket stop: the visitor stands at waypoint 0 while its ring fills, then pays and walks on.
  if (CurrentPathPoint == 1) {
    if (indicatorTime < 1.0f) {
      setWalking(false);
      if (roundBarCanvas) roundBarCanvas->setActive(true);
      speed = 0;
      isStop = true;
      indicatorTime += dt;
      if (engine::Image* ring = RoundBar.get()) ring->fillAmount = indicatorTime;
    }
    // The ring is full at 1. Frames whose times add up to exactly 1 (four of 0.25 s) would otherwise
    // leave the visitor standing for ever: neither below 1 nor above it.
    if (indicatorTime >= 1.0f) {
      if (roundBarCanvas) roundBarCanvas->setActive(false);
      speed = world().random().rangeClosed(3, 5);
      isStop = false;
      CurrentPathPoint = 2;
      counted_ = true;
      visitors::timeing(*pc);
    }
  }

  engine::Transform& me = transform();
  const Vec3 here = me.position();
  const engine::Object* target = CurrentPathTrans.get();
  const Vec3 targetPos = target->transform().position();
  const Vec3 t(targetPos.x, here.y, targetPos.z);
  Distance = engine::math::distance(here, t);

  const int last = static_cast<int>(Path.size()) - 1;
  if (Distance < 0.1f && !isStop) {
    if (CurrentPathPoint < last) CurrentPathPoint += 1;
    if (CurrentPathPoint >= last) {
      // Removed on reaching waypoint L-2; the rest of this frame still runs. Only a visitor that has
      // paid was counted, so only such a visitor frees a place.
      if (counted_) {
        pc->PeopleCount = engine::math::addClamped(pc->PeopleCount, -1);
        counted_ = false;
      }
      world().destroy(&gameObject());
    }
    if (CurrentPathPoint == CurrentPathPointTime) WaitTime = world().random().range(12.0f, 15.0f);
    CurrentPathTrans = waypoint(Path, CurrentPathPoint);
  }

  me.setPosition(engine::math::moveTowards(here, t, dt * static_cast<float>(speed)));

  // The waypoint did not move meanwhile: while it is the same one, its position is the one read above.
  if (const engine::Object* next = CurrentPathTrans.get()) {
    const Vec3 look = (next == target ? targetPos : next->transform().position()) - me.position();
    if (engine::math::sqrMagnitude(look) > 0.0f)
      if (const auto turned = engine::math::turnTowards(me.rotation(), look, dt * 3.0f)) me.setRotation(*turned);
  }
}

void BotPlayer::SetTime() { CurrentPathPointTime = world().random().rangeExclusive(0, static_cast<int>(Path.size())); }

void BotPlayer::fields(engine::FieldVisitor& v) {
  v.required("Path", Path);
  v("CurrentPathTrans", CurrentPathTrans);
  v("CurrentPathPoint", CurrentPathPoint);
  v("Distance", Distance);
  v("WaitTime", WaitTime);
  v("speed", speed);
  v("CurrentPathPointTime", CurrentPathPointTime);
  v("indicatorTime", indicatorTime);
  v.required("RoundBar", RoundBar);
  v.required("roundBarCanvas", roundBarCanvas);
  v("timer", timer);
  v("isStop", isStop);
  v("anim", anim);
}

void BotPlayer::methods(engine::MethodTable::Builder<BotPlayer>& m) { m.add("SetTime", &BotPlayer::SetTime); }

}  // namespace zoo
