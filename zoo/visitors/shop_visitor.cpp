#include "zoo/visitors/shop_visitor.hpp"

#include <cstddef>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/math/random.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/ui.hpp"
#include "engine/services/log.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/visitors/shop_table.hpp"
#include "zoo/visitors/shops.hpp"
#include "zoo/visitors/visitor_routes.hpp"
#include "zoo/visitors/visitors.hpp"

namespace zoo {

namespace {

constexpr int kSpeedAfterTicket = 4;
constexpr float kMinWait = 2.0f;  // the idle at the entrance and every short stop: 2 to 5 s
constexpr float kMaxWait = 5.0f;
constexpr float kArrival = 0.1f;

enum class Pose { Idle, Walk, Sit };

void setPose(const ShopVisitorFields& f, Pose p) {
  static constexpr engine::AnimatorKey kIdle{"Idle"}, kWalk{"Walk"}, kSit{"Sit"};
  engine::Animator* a = f.anim.get();
  if (!a) return;
  a->setBool(kIdle, p == Pose::Idle);
  a->setBool(kWalk, p == Pose::Walk);
  a->setBool(kSit, p == Pose::Sit);
}

}  // namespace

namespace shop_visitor {

int chosenSeatRoute(const ShopVisitorFields& f) {
  int pick = -1;
  for (int group = 0; group < 3; ++group)
    for (int k = group * 4; k < group * 4 + 4; ++k)
      if (*f.seatFlags[static_cast<std::size_t>(k)]) {
        pick = k;
        break;
      }
  return pick;
}

void Awake(engine::Component& self, const ShopRow& row, const ShopVisitorFields& f) {
  f.anim = self.gameObject().getComponentInChildren<engine::Animator>();
  setPose(f, Pose::Walk);

  // The seat route picked by the flags replaces the template's waypoints; without a flag they stay.
  const int seat = chosenSeatRoute(f);
  if (const PlayerController* pc = PlayerController::Instance.get(); pc && seat >= 0) {
    const Points& route = pc->*row.seatRoutes[static_cast<std::size_t>(seat)];
    if (route.size() < f.Path.size()) {
      // The copy would read past the route: keep the template's waypoints and name the short route.
      self.world().log().error(std::string(row.visitorType) + ": seat route " + std::to_string(seat + 1) + " of the " +
                               std::string(row.name) + " shop has " + std::to_string(route.size()) +
                               " points, the visitor needs " + std::to_string(f.Path.size()) +
                               "; it keeps its own waypoints");
    } else {
      for (std::size_t i = 0; i < f.Path.size(); ++i) f.Path[i] = route[i];
    }
  }

  f.CurrentPathPoint = 0;
  f.CurrentPathTrans = waypoint(f.Path, 0);
  f.WaitTime = self.world().random().range(kMinWait, kMaxWait);
}

// The visitor walk with the shop's differences: it walks only while its shop is open, walks on at 4
// after its ticket, takes short stops of 2 to 5 s, and sits down at the end of its route instead of
// leaving; a seated visitor keeps its place in the zoo's capacity.
void Update(engine::Component& self, const ShopRow& row, const ShopVisitorFields& f) {
  PlayerController* pc = PlayerController::Instance.get();
  if (!pc || !(pc->*row.shop)->activeInHierarchy() || !f.CurrentPathTrans) return;
  // Seated for good: held, speed 0 and no turning; nothing of the walk is left but a distance that no
  // longer changes, so a full shop costs the frame nothing.
  if (f.count > 0 && f.isStop && f.WaitTime <= 0.0f) return;
  engine::World& world = self.world();
  engine::Transform& me = self.transform();
  const float dt = world.deltaTime();

  if (f.WaitTime > 0.0f) {
    f.WaitTime -= dt;
    setPose(f, Pose::Idle);
    return;
  }
  if (!f.isStop) setPose(f, Pose::Walk);

  // The ticket stop, as every visitor's (a ring that is full at exactly 1 ends it too).
  if (f.CurrentPathPoint == 1) {
    if (f.indicatorTime < 1.0f) {
      setPose(f, Pose::Idle);
      if (f.roundBarCanvas) f.roundBarCanvas->setActive(true);
      f.speed = 0;
      f.isStop = true;
      f.indicatorTime += dt;
      if (engine::Image* ring = f.RoundBar.get()) ring->fillAmount = f.indicatorTime;
    }
    if (f.indicatorTime >= 1.0f) {
      if (f.roundBarCanvas) f.roundBarCanvas->setActive(false);
      f.speed = kSpeedAfterTicket;
      f.isStop = false;
      f.CurrentPathPoint = 2;
      visitors::timeing(*pc);
    }
  }

  const Vec3 here = me.position();
  const Vec3 targetPos = f.CurrentPathTrans->transform().position();
  const Vec3 t(targetPos.x, here.y, targetPos.z);
  f.Distance = engine::math::distance(here, t);

  const int last = static_cast<int>(f.Path.size()) - 1;
  if (f.Distance < kArrival && !f.isStop) {
    if (f.CurrentPathPoint < last) {
      f.CurrentPathPoint += 1;
      if (row.walkAnimOnAdvance) setPose(f, Pose::Walk);
    }
    bool satDown = false;
    if (f.CurrentPathPoint >= last && f.count <= 0) {
      // At the seat (waypoint L-2; waypoint L-1 is never walked to): it sits where it stands, facing
      // its table, and its shop's money ticks start.
      setPose(f, Pose::Sit);
      f.isStop = true;
      me.setRotation(f.quaternion);
      f.speed = 0;
      f.Rotatespeed = 0;
      f.count += 1;
      satDown = true;
      shops::ShopMoney(*pc, row);
    }
    // No short stop for the visitor that has just sat down: its wait would show it standing again.
    if (!satDown && f.CurrentPathPoint == f.CurrentPathPointTime) {
      f.WaitTime = world.random().range(kMinWait, kMaxWait);
      SetTime(self, f);
    }
    f.CurrentPathTrans = waypoint(f.Path, f.CurrentPathPoint);
  }

  me.setPosition(engine::math::moveTowards(here, t, dt * static_cast<float>(f.speed)));

  if (f.CurrentPathTrans) {
    const Vec3 look = f.CurrentPathTrans->transform().position() - me.position();
    if (engine::math::sqrMagnitude(look) > 0.0f)
      if (const auto turned = engine::math::turnTowards(me.rotation(), look, dt * static_cast<float>(f.Rotatespeed)))
        me.setRotation(*turned);
  }
}

void SetTime(engine::Component& self, const ShopVisitorFields& f) {
  f.CurrentPathPointTime = self.world().random().rangeExclusive(0, static_cast<int>(f.Path.size()));
}

}  // namespace shop_visitor

// ---- the two visitors -----------------------------------------------------------------------------
// Path is not a required reference: the seat route fills it on creation, so a template may leave it empty.

namespace {
constexpr std::array<std::string_view, 12> kCoffeeFlags{"coffeepath1Done",  "coffeepath2Done",  "coffeepath3Done",
                                                        "coffeepath4Done",  "coffeepath5Done",  "coffeepath6Done",
                                                        "coffeepath7Done",  "coffeepath8Done",  "coffeepath9Done",
                                                        "coffeepath10Done", "coffeepath11Done", "coffeepath12Done"};
constexpr std::array<std::string_view, 12> kIceCreamFlags{
    "IceCreampath1Done", "IceCreampath2Done",  "IceCreampath3Done",  "IceCreampath4Done",
    "IceCreampath5Done", "IceCreampath6Done",  "IceCreampath7Done",  "IceCreampath8Done",
    "IceCreampath9Done", "IceCreampath10Done", "IceCreampath11Done", "IceCreampath12Done"};

// Both visitors name their fields alike; only the flags' names and the order differ.
template <class V>
ShopVisitorFields viewOf(V& v, std::array<bool*, 12> flags) {
  return {v.Path,
          v.CurrentPathTrans,
          v.CurrentPathPoint,
          v.Distance,
          v.speed,
          v.Rotatespeed,
          v.WaitTime,
          v.CurrentPathPointTime,
          v.indicatorTime,
          v.RoundBar,
          v.roundBarCanvas,
          v.anim,
          v.isStop,
          v.quaternion,
          flags,
          v.count};
}

// The fields both visitors list first, in the same order.
template <class V>
void visitWalkFields(engine::FieldVisitor& v, V& self) {
  v("Path", self.Path);
  v("CurrentPathTrans", self.CurrentPathTrans);
  v("CurrentPathPoint", self.CurrentPathPoint);
  v("Distance", self.Distance);
  v("speed", self.speed);
  v("Rotatespeed", self.Rotatespeed);
  v("WaitTime", self.WaitTime);
  v("PathColor", self.PathColor);
  v("CurrentPathPointTime", self.CurrentPathPointTime);
  v("indicatorTime", self.indicatorTime);
  v.required("RoundBar", self.RoundBar);
  v.required("roundBarCanvas", self.roundBarCanvas);
  v("timer", self.timer);
}

void visitFlags(engine::FieldVisitor& v, const std::array<std::string_view, 12>& names,
                const std::array<bool*, 12>& flags) {
  for (std::size_t k = 0; k < names.size(); ++k) v(names[k], *flags[k]);
}
}  // namespace

ShopVisitorFields BotPlayer_Coffee::walkFields() {
  return viewOf(*this, {&coffeepath1Done, &coffeepath2Done, &coffeepath3Done, &coffeepath4Done, &coffeepath5Done,
                        &coffeepath6Done, &coffeepath7Done, &coffeepath8Done, &coffeepath9Done, &coffeepath10Done,
                        &coffeepath11Done, &coffeepath12Done});
}

void BotPlayer_Coffee::awake() { shop_visitor::Awake(*this, coffeeShopRow(), walkFields()); }
void BotPlayer_Coffee::update() { shop_visitor::Update(*this, coffeeShopRow(), walkFields()); }
void BotPlayer_Coffee::SetTime() { shop_visitor::SetTime(*this, walkFields()); }

void BotPlayer_Coffee::fields(engine::FieldVisitor& v) {
  visitWalkFields(v, *this);
  v("anim", anim);
  v("isStop", isStop);
  v("quaternion", quaternion);
  visitFlags(v, kCoffeeFlags, walkFields().seatFlags);
  v("count", count);
}

void BotPlayer_Coffee::methods(engine::MethodTable::Builder<BotPlayer_Coffee>& m) {
  m.add("SetTime", &BotPlayer_Coffee::SetTime);
}

ShopVisitorFields BotPlayer_IceCream::walkFields() {
  return viewOf(*this, {&IceCreampath1Done, &IceCreampath2Done, &IceCreampath3Done, &IceCreampath4Done,
                        &IceCreampath5Done, &IceCreampath6Done, &IceCreampath7Done, &IceCreampath8Done,
                        &IceCreampath9Done, &IceCreampath10Done, &IceCreampath11Done, &IceCreampath12Done});
}

void BotPlayer_IceCream::awake() { shop_visitor::Awake(*this, iceCreamShopRow(), walkFields()); }
void BotPlayer_IceCream::update() { shop_visitor::Update(*this, iceCreamShopRow(), walkFields()); }
void BotPlayer_IceCream::SetTime() { shop_visitor::SetTime(*this, walkFields()); }

void BotPlayer_IceCream::fields(engine::FieldVisitor& v) {
  visitWalkFields(v, *this);
  v("isStop", isStop);
  v("quaternion", quaternion);
  visitFlags(v, kIceCreamFlags, walkFields().seatFlags);
  v("anim", anim);
  v("count", count);
}

void BotPlayer_IceCream::methods(engine::MethodTable::Builder<BotPlayer_IceCream>& m) {
  m.add("SetTime", &BotPlayer_IceCream::SetTime);
}

}  // namespace zoo
