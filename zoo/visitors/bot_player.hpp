#pragma once
// A visitor of the zoo. On creation it takes a route from the route choice table (by the open gates and
// the open enclosures); each frame it idles, walks to its ticket stop, stands there about a second while
// its ring fills, pays, walks on, watches the animals once and is removed near the end of its route.
#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

struct ZooState;

class BotPlayer final : public engine::Component {
  ENGINE_COMPONENT(BotPlayer)

  Points Path;                   // the visitor's own waypoints; their count L comes from the template
  Obj CurrentPathTrans;          // current target waypoint
  int CurrentPathPoint = 0;      // index of the current target in Path
  float Distance = 0.0f;         // last measured distance to the target
  float WaitTime = 0.0f;         // idle time left; the visitor stands while it is above 0
  int speed = 0;                 // walking speed: the template's until the ticket stop, then 3, 4 or 5
  int CurrentPathPointTime = 0;  // index of the watch stop
  float indicatorTime = 0.0f;    // progress of the ticket stop
  ImageRef RoundBar;             // ring of the ticket stop, filled by indicatorTime
  Obj roundBarCanvas;            // holder of the ring, shown only during the ticket stop
  float timer = 0.0f;            // kept for the scene; the walk does not use it
  bool isStop = false;           // held at the ticket stop
  AnimatorRef anim;              // animator of the visitor's model

  void awake() override;
  void update() override;
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<BotPlayer>& m);

  // Sets the watch stop to a uniformly random index of Path.
  void SetTime();

  // Whether this visitor has paid and is counted in PeopleCount.
  bool counted() const { return counted_; }

 private:
  void chooseRoute(const ZooState& pc);
  void setWalking(bool walking);

  bool counted_ = false;
};

}  // namespace zoo
