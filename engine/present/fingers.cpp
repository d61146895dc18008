/*
 * Plays gestures as touch events spread over frames. The request methods only record what is
 * wanted, and beforeFrame() later turns the record into calls on the world's input, moving each
 * gesture on by at most one step. Stick, pinch and tap keep separate state and can overlap, while
 * touch and drag share one finger id, so neither can start while the other is busy. liftAll()
 * lifts whatever is already down and drops the rest.
 */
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
  // A delta of -250 would give -50, so the distance stops at 1 and the two fingers do not cross.
  pinchEnd_ = std::max(1.0f, kPinchStart + delta);
  pinchHeld_ = pinchLift_ = false;
  pinchStage_ = 1;
  return true;
}

bool FingerDriver::spreadPinch(float delta) {
  if (pinching() && !pinchHeld_) return false;
  if (!pinching()) {
    pinchEnd_ = kPinchStart;
    pinchStage_ = 1;
    pinchHeld_ = true;
  }
  // Spreads add up until the next frame: two of 30 on a new pinch aim at 260.
  pinchEnd_ = std::max(1.0f, pinchEnd_ + delta);
  pinchLift_ = false;
  return true;
}

void FingerDriver::releasePinch() {
  if (pinchHeld_) pinchLift_ = true;
}

bool FingerDriver::tap(Vec2 point) {
  if (tapping()) return false;
  tapPoint_ = point;
  tapStage_ = 1;
  return true;
}

bool FingerDriver::touchDown(Vec2 point) {
  if (touching()) return false;
  touchPoint_ = point;
  touchPending_ = TouchStep::Down;
  return true;
}

bool FingerDriver::touchMove(Vec2 point) {
  // Refused until beforeFrame() has put the finger down, and again once a lift is asked for. Of
  // several moves before one frame only the last is played.
  if (!touchDown_ || touchPending_ == TouchStep::Up) return false;
  touchPoint_ = point;
  touchPending_ = TouchStep::Move;
  return true;
}

bool FingerDriver::touchUp() {
  if (!touchDown_ || touchPending_ == TouchStep::Up) return false;
  // This replaces a pending move, but touchPoint_ already holds that move's target, so the finger
  // lifts there.
  touchPending_ = TouchStep::Up;
  return true;
}

bool FingerDriver::drag(Vec2 from, Vec2 to) {
  if (touching()) return false;
  dragFrom_ = from;
  dragTo_ = to;
  dragFrame_ = 1;
  return true;
}

void FingerDriver::beforeFrame(World& world) {
  Input& in = world.input();

  if (stickWanted_) {
    // A held finger drags the control it went down on while that stays active (no search of the world
    // every frame); else the first active one.
    StickControl* stick = nullptr;
    if (Component* c = stickHeld_.get(); stickDown_ && c && c->isActiveAndEnabled() && !c->gameObject().isDestroyQueued())
      stick = dynamic_cast<StickControl*>(c);
    // If another control takes over while the finger is down, no new press is sent and the drag is
    // still measured from the old press point.
    if (!stick) stick = activeStick(world);
    if (stick) {
      stickHeld_ = dynamic_cast<Component*>(stick);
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

  auto spread = [](float d) { return Vec2(d * 0.5f, 0.0f); };
  switch (pinchStage_) {
    case 1: {
      const Screen& s = world.screen();
      pinchMid_ = Vec2(static_cast<float>(s.width), static_cast<float>(s.height)) * 0.5f;
      pinchAt_ = kPinchStart;
      in.touchDown(ids_.pinchA, pinchMid_ - spread(pinchAt_), true);
      in.touchDown(ids_.pinchB, pinchMid_ + spread(pinchAt_), true);
      pinchStage_ = 2;
      break;
    }
    case 2:
      // A spread not yet played goes before the lift, so releasing right after a spread moves the
      // fingers first and lifts them a frame later.
      if (!pinchHeld_ || pinchEnd_ != pinchAt_) {
        pinchAt_ = pinchEnd_;
        in.touchMove(ids_.pinchA, pinchMid_ - spread(pinchAt_));
        in.touchMove(ids_.pinchB, pinchMid_ + spread(pinchAt_));
        if (!pinchHeld_) pinchStage_ = 3;
      } else if (pinchLift_) {
        in.touchUp(ids_.pinchA, pinchMid_ - spread(pinchAt_));
        in.touchUp(ids_.pinchB, pinchMid_ + spread(pinchAt_));
        pinchStage_ = 0;
        pinchHeld_ = pinchLift_ = false;
      }
      break;
    case 3:
      in.touchUp(ids_.pinchA, pinchMid_ - spread(pinchAt_));
      in.touchUp(ids_.pinchB, pinchMid_ + spread(pinchAt_));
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

  switch (touchPending_) {
    case TouchStep::Down:
      in.touchDown(ids_.touch, touchPoint_);
      touchDown_ = true;
      break;
    case TouchStep::Move: in.touchMove(ids_.touch, touchPoint_); break;
    case TouchStep::Up:
      in.touchUp(ids_.touch, touchPoint_);
      touchDown_ = false;
      break;
    case TouchStep::None: break;
  }
  touchPending_ = TouchStep::None;

  if (dragFrame_ != 0) {
    const int f = dragFrame_;
    if (f == 1) {
      in.touchDown(ids_.touch, dragFrom_);
      touchPoint_ = dragFrom_;
    } else if (f <= 1 + kDragMoves) {
      // Frames 2 to 13 give k from 1/12 to 1: a drag from x = 0 to 120 moves 10 a frame. Frames 14
      // to 16 send nothing, which is the hold, and frame 17 lifts.
      const float k = static_cast<float>(f - 1) / static_cast<float>(kDragMoves);
      touchPoint_ = dragFrom_ + (dragTo_ - dragFrom_) * k;
      in.touchMove(ids_.touch, touchPoint_);
    } else if (f == kDragFrames) {
      in.touchUp(ids_.touch, dragTo_);
    }
    dragFrame_ = f == kDragFrames ? 0 : f + 1;
  }
}

void FingerDriver::liftAll(World& world) {
  Input& in = world.input();
  if (stickDown_) in.touchUp(ids_.stick, stickLast_);
  // At stage 1 the pinch is only requested and its fingers are not down yet, so there is nothing
  // to lift.
  if (pinchStage_ >= 2) {
    const Vec2 at(pinchAt_ * 0.5f, 0.0f);
    in.touchUp(ids_.pinchA, pinchMid_ - at);
    in.touchUp(ids_.pinchB, pinchMid_ + at);
  }
  if (tapStage_ == 2) in.touchUp(ids_.tap, tapPoint_);
  // dragFrame_ passes 1 once the drag's down event is sent; a drag does not set touchDown_, so
  // both are checked.
  if (touchDown_ || dragFrame_ > 1) in.touchUp(ids_.touch, touchPoint_);
  reset();
}

}  // namespace engine
