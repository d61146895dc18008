#include "engine/present/fingers.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/present/input.hpp"
#include "engine/present/ui.hpp"

namespace engine {

StickControl* activeStick(World& world) {
  for (Component* c : world.liveComponents())
    if (auto* s = dynamic_cast<StickControl*>(c); s && c->isActiveAndEnabled() && !c->gameObject().isDestroyQueued())
      return s;
  return nullptr;
}

void FingerDriver::holdStick(Vec2 input) {
  stickWanted_ = true;
  stickInput_ = input;
}

bool FingerDriver::pinch(float delta) {
  if (pinching()) return false;
  pinchEnd_ = std::max(1.0f, kPinchStart + delta);
  pinchStage_ = 1;
  return true;
}

bool FingerDriver::tap(Vec2 point) {
  if (tapping()) return false;
  tapPoint_ = point;
  tapStage_ = 1;
  return true;
}

void FingerDriver::beforeFrame(World& world) {
  Input& in = world.input();

  if (stickWanted_) {
    if (StickControl* stick = activeStick(world)) {
      if (!stickDown_) {
        world.events().refreshCanvases();  // the panel's place on a screen that may have just changed size
        stickPress_ = stickLast_ = stick->stickPressPoint();
        in.touchDown(ids_.stick, stickPress_);
        stickDown_ = true;
      } else if (Vec2 to = stick->stickDragPoint(stickPress_, stickInput_); to != stickLast_) {
        stickLast_ = to;
        in.touchMove(ids_.stick, to);
      }
    }
  } else if (stickDown_) {
    in.touchUp(ids_.stick, stickLast_);
    stickDown_ = false;
  }

  const Vec2 half(kPinchStart * 0.5f, 0.0f);
  const Vec2 spread(pinchEnd_ * 0.5f, 0.0f);
  switch (pinchStage_) {
    case 1: {
      const Screen& s = world.screen();
      pinchMid_ = Vec2(static_cast<float>(s.width), static_cast<float>(s.height)) * 0.5f;
      in.touchDown(ids_.pinchA, pinchMid_ - half);
      in.touchDown(ids_.pinchB, pinchMid_ + half);
      pinchStage_ = 2;
      break;
    }
    case 2:
      in.touchMove(ids_.pinchA, pinchMid_ - spread);
      in.touchMove(ids_.pinchB, pinchMid_ + spread);
      pinchStage_ = 3;
      break;
    case 3:
      in.touchUp(ids_.pinchA, pinchMid_ - spread);
      in.touchUp(ids_.pinchB, pinchMid_ + spread);
      pinchStage_ = 0;
      break;
    default: break;
  }

  if (tapStage_ == 1) {
    in.touchDown(ids_.tap, tapPoint_);
    tapStage_ = 2;
  } else if (tapStage_ == 2) {
    in.touchUp(ids_.tap, tapPoint_);
    tapStage_ = 0;
  }
}

void FingerDriver::liftAll(World& world) {
  Input& in = world.input();
  if (stickDown_) in.touchUp(ids_.stick, stickLast_);
  if (pinchStage_ >= 2) {
    const Vec2 at(pinchStage_ == 2 ? kPinchStart * 0.5f : pinchEnd_ * 0.5f, 0.0f);
    in.touchUp(ids_.pinchA, pinchMid_ - at);
    in.touchUp(ids_.pinchB, pinchMid_ + at);
  }
  if (tapStage_ == 2) in.touchUp(ids_.tap, tapPoint_);
  reset();
}

}  // namespace engine
