/*
 * Ends the gift box's drop in two stages: DeactiveBox hands it to physics, then a delayed call by
 * name lifts and hides it.
 */
#include "zoo/husbandry/gift_box.hpp"

#include "engine/core/object.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/particles.hpp"

namespace zoo {

namespace {
constexpr float kHideAfter = 1.0f;
constexpr float kRestHeight = 7.0f;
}  // namespace

void Box::fields(engine::FieldVisitor& v) { v.required("confiti", confiti); }

void Box::methods(engine::MethodTable::Builder<Box>& m) {
  m.add("play", &Box::play).add("DeactiveBox", &Box::DeactiveBox).add("deactive", &Box::deactive);
}

void Box::play() { confiti->play(); }

void Box::DeactiveBox() {
  if (auto* body = gameObject().getComponent<engine::Rigidbody>()) {
    body->useGravity = true;
    body->isKinematic = false;
  }
  // A running animator could overwrite the pose that physics gives the falling box.
  if (auto* a = gameObject().getComponent<engine::Animator>()) a->setEnabled(false);
  invoke("deactive", kHideAfter);
}

void Box::deactive() {
  Vec3 p = transform().position();
  // Only the height changes: a box lying at (3, 0, 5) goes to (3, 7, 5).
  transform().setPosition(Vec3(p.x, kRestHeight, p.z));
  gameObject().setActive(false);
}

}  // namespace zoo
