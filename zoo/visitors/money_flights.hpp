#pragma once
// The three flights of a money object, present and disabled on the money template. Enabling one starts
// its flight at the next frame: the money object jumps to the world position of `obj` (read when the
// flight starts) and is re-parented to it.
//
//   MoneySpend    height 5, one jump, 0.5 s; the money object is destroyed 1 s after the flight started
//   MoneyCollide  height 8, one jump, 0.25 s; destroyed 1 s after the flight started
//   MoneyCollect  height 3, one jump, 1 s; takes the top entry off the keeper's carried money stack
#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

// What the three flights share: the jump, the re-parenting and the timed removal.
class MoneyFlight : public engine::Component {
 public:
  Obj obj;  // the target

  void start() override;
  void fields(engine::FieldVisitor& v) override;
  // Destroys the money object (the delayed call scheduled when a flight that ends in removal starts).
  void DestroyMoney();

 protected:
  struct Jump {
    float height;
    int jumps;
    float duration;
    bool destroyAfter;  // destroy the money object 1 s after the flight started
  };
  virtual Jump jump() const = 0;
  virtual void onFlightStart() {}
};

class MoneySpend final : public MoneyFlight {
  ENGINE_COMPONENT(MoneySpend)
  static void methods(engine::MethodTable::Builder<MoneySpend>& m);

 protected:
  Jump jump() const override { return {5.0f, 1, 0.5f, true}; }
};

class MoneyCollide final : public MoneyFlight {
  ENGINE_COMPONENT(MoneyCollide)
  static void methods(engine::MethodTable::Builder<MoneyCollide>& m);

 protected:
  Jump jump() const override { return {8.0f, 1, 0.25f, true}; }
};

class MoneyCollect final : public MoneyFlight {
  ENGINE_COMPONENT(MoneyCollect)

 protected:
  Jump jump() const override { return {3.0f, 1, 1.0f, false}; }
  void onFlightStart() override;
};

}  // namespace zoo
