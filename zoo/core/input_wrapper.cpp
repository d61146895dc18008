/*
 * Answers input queries from static state: a bound world and at most one simulated touch. Button
 * queries go straight to the world's input, while touch queries choose between the device and the
 * simulated touch. MouseToTouch binds its world on waking and rewrites that touch in each update;
 * with no world bound, queries report nothing.
 */
#include "zoo/core/input_wrapper.hpp"

#include "engine/core/world.hpp"

namespace zoo::InputWrapper {

engine::World* InputController::world_ = nullptr;
std::optional<engine::Touch> InputController::fake_;

void InputController::bind(engine::World* world) {
  world_ = world;
  fake_.reset();
}

void InputController::resetStatics() {
  world_ = nullptr;
  fake_.reset();
}

bool InputController::touchSupported() { return world_ && world_->platform().touchSupported; }

std::optional<engine::Touch> InputController::fakeTouch() { return fake_; }

bool InputController::GetButton(std::string_view b) { return world_ && world_->input().getButton(b); }
bool InputController::GetButtonDown(std::string_view b) { return world_ && world_->input().getButtonDown(b); }
bool InputController::GetButtonUp(std::string_view b) { return world_ && world_->input().getButtonUp(b); }
bool InputController::GetMouseButton(int b) { return world_ && world_->input().getMouseButton(b); }
bool InputController::GetMouseButtonDown(int b) { return world_ && world_->input().getMouseButtonDown(b); }
bool InputController::GetMouseButtonUp(int b) { return world_ && world_->input().getMouseButtonUp(b); }

int InputController::touchCount() {
  if (!world_) return 0;
  if (touchSupported()) return world_->input().touchCount();
  return fake_ ? 1 : 0;
}

// Without touch support the index is ignored; a default Touch comes back when the mouse makes
// none.
engine::Touch InputController::GetTouch(int index) {
  if (!world_) return {};
  if (touchSupported()) return world_->input().getTouch(index);
  return fake_.value_or(engine::Touch{});
}

std::vector<engine::Touch> InputController::touches() {
  if (!world_) return {};
  if (touchSupported()) return world_->input().touches();
  if (fake_) return {*fake_};
  return {};
}

void MouseToTouch::awake() { InputController::bind(&world()); }

void MouseToTouch::onDestroy() {
  // Another world may have been bound since this component woke; its binding must survive this
  // one's end.
  if (InputController::world_ == &world()) InputController::bind(nullptr);
}

void MouseToTouch::update() {
  const engine::Input& in = world().input();
  engine::Vec2 pos = in.mousePosition();
  auto& fake = InputController::fake_;
  // The press is tested first because the button also counts as held in that frame. The later
  // branches need an existing touch, so a button already down at binding starts none, and an Ended
  // touch is dropped in the next frame.
  if (in.getMouseButtonDown(0)) {
    engine::Touch t;
    t.fingerId = 0;
    t.position = t.rawPosition = pos;
    t.phase = engine::TouchPhase::Began;
    t.tapCount = 1;
    pressedAt_ = world().time();
    fake = t;
  } else if (in.getMouseButtonUp(0) && fake) {
    fake->deltaPosition = pos - last_;
    fake->position = pos;
    fake->phase = engine::TouchPhase::Ended;
  } else if (in.getMouseButton(0) && fake) {
    fake->deltaPosition = pos - last_;
    fake->position = pos;
    fake->phase = (pos == last_) ? engine::TouchPhase::Stationary : engine::TouchPhase::Moved;
  } else {
    fake.reset();
  }
  if (fake) fake->deltaTime = world().deltaTime();
  // Stored after the phases are worked out and also while no button is down. Moving from (100, 50)
  // to (104, 50) while held gives a delta of (4, 0) and Moved.
  last_ = pos;
}

}  // namespace zoo::InputWrapper
