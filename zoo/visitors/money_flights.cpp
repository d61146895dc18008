#include "zoo/visitors/money_flights.hpp"

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/services/log.hpp"
#include "engine/tween/tween.hpp"
#include "zoo/core/player_controller.hpp"

namespace zoo {

void MoneyFlight::start() {
  const Jump j = jump();
  engine::Object* target = obj.get();
  if (!target) {
    // Without a target there is nowhere to fly; a flight that ends in removal still removes the object,
    // so no stray money stays behind.
    world().log().error(std::string(typeName()) + ": money object " + gameObject().name + " has no target obj");
    if (j.destroyAfter) invoke("DestroyMoney", 1.0f);
    return;
  }
  world().tweens().jump(gameObject(), target->transform().position(), j.height, j.jumps, j.duration);
  onFlightStart();
  gameObject().setParent(target, true);
  // A delayed call, not a sequence: it still fires when the target is hidden before the second is up.
  if (j.destroyAfter) invoke("DestroyMoney", 1.0f);
}

void MoneyFlight::DestroyMoney() { world().destroy(&gameObject()); }

void MoneyFlight::fields(engine::FieldVisitor& v) { v("obj", obj); }

void MoneyCollect::onFlightStart() {
  if (PlayerController* pc = PlayerController::Instance.get())
    if (!pc->CollectedMoney.empty()) pc->CollectedMoney.pop_back();
}

namespace {
template <class T>
void addDestroy(engine::MethodTable::Builder<T>& m) {
  m.add("DestroyMoney", static_cast<void (T::*)()>(&MoneyFlight::DestroyMoney));
}
}  // namespace

void MoneySpend::methods(engine::MethodTable::Builder<MoneySpend>& m) { addDestroy(m); }
void MoneyCollide::methods(engine::MethodTable::Builder<MoneyCollide>& m) { addDestroy(m); }

}  // namespace zoo
