#pragma once
// A shop visitor. It enters at the zoo entrance, pays at its ticket stop like every visitor (and is
// counted against the capacity from then on), walks one seat route of its shop to a seat at a table and
// sits there for the rest of the run; sitting down starts one endless chain of its shop's money ticks.
//
// BotPlayer_Coffee and BotPlayer_IceCream are the same visitor for two shops. They differ in the shop
// (their row of the shop table), the names of their seat-route flags and the order of their fields; the
// walk is written once, over a view of either one's fields (ShopVisitorFields).
#include <array>

#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

struct ShopRow;

// The fields the walk uses, whatever order the visitor declares them in.
struct ShopVisitorFields {
  Points& Path;
  Obj& CurrentPathTrans;
  int& CurrentPathPoint;
  float& Distance;
  int& speed;
  int& Rotatespeed;
  float& WaitTime;
  int& CurrentPathPointTime;
  float& indicatorTime;
  ImageRef& RoundBar;
  Obj& roundBarCanvas;
  AnimatorRef& anim;
  bool& isStop;
  Quat& quaternion;
  std::array<bool*, 12> seatFlags;  // flag k picks seat route k + 1
  int& count;
};

namespace shop_visitor {

// The walk, for the visitor `self` of the shop `row`.
void Awake(engine::Component& self, const ShopRow& row, const ShopVisitorFields& f);
void Update(engine::Component& self, const ShopRow& row, const ShopVisitorFields& f);
void SetTime(engine::Component& self, const ShopVisitorFields& f);
// The seat route the flags pick: the first set flag of each group 1-4, 5-8, 9-12, a later group's pick
// replacing an earlier one; -1 with no flag set.
int chosenSeatRoute(const ShopVisitorFields& f);

}  // namespace shop_visitor

class BotPlayer_Coffee final : public engine::Component {
  ENGINE_COMPONENT(BotPlayer_Coffee)

  Points Path;                              // own waypoints; filled from the seat route on creation
  Obj CurrentPathTrans;                     // current target
  int CurrentPathPoint = 0;                 // index of the current target
  float Distance = 0.0f;                    // last measured distance to the target
  int speed = 0;                            // the template's until the ticket stop, then 4; 0 once seated
  int Rotatespeed = 0;                      // turning factor per second; 0 once seated
  float WaitTime = 0.0f;                    // idle time left
  engine::Color PathColor{1.0f};            // kept for the scene; the walk does not use it
  int CurrentPathPointTime = 0;             // index of the next short stop
  float indicatorTime = 0.0f;               // progress of the ticket stop
  ImageRef RoundBar;                        // ring of the ticket stop
  Obj roundBarCanvas;                       // holder of the ring
  float timer = 0.0f;                       // kept for the scene; the walk does not use it
  AnimatorRef anim;                         // animator of the visitor's model
  bool isStop = false;                      // held at the ticket stop, or seated
  Quat quaternion{1.0f, 0.0f, 0.0f, 0.0f};  // the rotation it sits with, facing its table
  bool coffeepath1Done = false, coffeepath2Done = false, coffeepath3Done = false, coffeepath4Done = false;
  bool coffeepath5Done = false, coffeepath6Done = false, coffeepath7Done = false, coffeepath8Done = false;
  bool coffeepath9Done = false, coffeepath10Done = false, coffeepath11Done = false, coffeepath12Done = false;
  int count = 0;  // 1 once seated with its money tick started

  void awake() override;
  void update() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<BotPlayer_Coffee>& m);

  // Draws the index of the next short stop, uniformly from the indexes of Path.
  void SetTime();

  ShopVisitorFields walkFields();
};

// The ice-cream shop's visitor: the coffee visitor's fields, except that isStop, quaternion and the
// twelve flags come before anim.
class BotPlayer_IceCream final : public engine::Component {
  ENGINE_COMPONENT(BotPlayer_IceCream)

  Points Path;
  Obj CurrentPathTrans;
  int CurrentPathPoint = 0;
  float Distance = 0.0f;
  int speed = 0;
  int Rotatespeed = 0;
  float WaitTime = 0.0f;
  engine::Color PathColor{1.0f};
  int CurrentPathPointTime = 0;
  float indicatorTime = 0.0f;
  ImageRef RoundBar;
  Obj roundBarCanvas;
  float timer = 0.0f;
  bool isStop = false;
  Quat quaternion{1.0f, 0.0f, 0.0f, 0.0f};
  bool IceCreampath1Done = false, IceCreampath2Done = false, IceCreampath3Done = false, IceCreampath4Done = false;
  bool IceCreampath5Done = false, IceCreampath6Done = false, IceCreampath7Done = false, IceCreampath8Done = false;
  bool IceCreampath9Done = false, IceCreampath10Done = false, IceCreampath11Done = false, IceCreampath12Done = false;
  AnimatorRef anim;
  int count = 0;

  void awake() override;
  void update() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<BotPlayer_IceCream>& m);

  void SetTime();

  ShopVisitorFields walkFields();
};

}  // namespace zoo
