#pragma once
// Made-up fingers that play a player's gestures on a world's touch input, one step a frame: the
// runner's `stick`, `release`, `pinch` and `tap`, and the window's keys, gamepad and mouse wheel, go
// through the same driver, so a gesture reaches the game the same way from a script and from a desk.
//
// Call beforeFrame() once before each frame the world plays; a request made before it takes effect in
// that frame:
// - stick: the finger goes down at the active stick control's press point in the first frame, and
//   drags to the control's drag point of the held input in the next; later frames move it only when
//   that point changes. Released, it lifts where it last was. A stick that becomes inactive while held
//   keeps the finger where it is (the caller decides whether to let go).
// - pinch: two fingers go down 200 units apart, level, about the screen's centre; the next frame they
//   move to 200 + delta apart (at least 1); the frame after they lift. Three frames. The fingers are a
//   gesture's (engine::Touch::gesture): they are touches, never UI pointers, so they cannot take hold
//   of the joystick under them.
// - held pinch (the mouse wheel): the same two fingers go down and stay down; each spread moves them
//   further apart (or together) in the next frame; they lift in the frame after the release.
// - tap: down at the point, up the next frame. Two frames.
// - touch: one finger that the caller moves itself (down, move, up), each step in the next frame.
// - drag: the touch finger goes down at one point, moves to another in kDragMoves equal steps (one a
//   frame), stays there kDragHold frames and lifts there: kDragFrames frames in all.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/types.hpp"

namespace engine {

class World;
class StickControl;

// The first active and enabled stick control of a world that is not being destroyed, or null.
StickControl* activeStick(World& world);

class FingerDriver {
 public:
  // The finger ids the driver uses; a caller with fingers of its own keeps clear of them.
  struct Ids {
    int stick = 40, pinchA = 41, pinchB = 42, tap = 43, touch = 44;
    bool uses(int id) const { return id == stick || id == pinchA || id == pinchB || id == tap || id == touch; }
  };
  static constexpr float kPinchStart = 200.0f;
  static constexpr int kPinchFrames = 3;
  static constexpr int kTapFrames = 2;
  static constexpr int kDragMoves = 12;
  static constexpr int kDragHold = 3;
  static constexpr int kDragFrames = 1 + kDragMoves + kDragHold + 1;

  FingerDriver() = default;
  explicit FingerDriver(Ids ids) : ids_(ids) {}

  void holdStick(Vec2 input);
  void releaseStick() { stickWanted_ = false; }
  // Starts a pinch unless one is playing (false then).
  bool pinch(float delta);
  // Spreads the held pinch by delta more, putting its fingers down first when they are not; false
  // while a one-frame pinch plays.
  bool spreadPinch(float delta);
  void releasePinch();
  // Starts a tap unless one is playing (false then).
  bool tap(Vec2 point);
  // The touch finger: down unless it is down or dragging already, moved and lifted once it is down
  // (a frame after touchDown); false when the step does not fit.
  bool touchDown(Vec2 point);
  bool touchMove(Vec2 point);
  bool touchUp();
  // Starts a drag unless the touch finger is busy (false then).
  bool drag(Vec2 from, Vec2 to);

  void beforeFrame(World& world);
  // Lifts every finger the driver holds, in this frame (focus lost, window closed).
  void liftAll(World& world);
  // Forgets every finger without lifting it: a new world holds none of them.
  void reset() { *this = FingerDriver(ids_); }

  const Ids& ids() const { return ids_; }
  bool stickDown() const { return stickDown_; }
  bool stickHeld() const { return stickWanted_; }
  bool pinching() const { return pinchStage_ != 0; }
  bool pinchHeld() const { return pinchStage_ != 0 && pinchHeld_; }
  bool tapping() const { return tapStage_ != 0; }
  // The touch finger is down (or about to go down), by touchDown or a drag.
  bool touching() const { return touchDown_ || touchPending_ != TouchStep::None || dragging(); }
  bool dragging() const { return dragFrame_ != 0; }

 private:
  Ids ids_;
  bool stickWanted_ = false, stickDown_ = false;
  Ref<Component> stickHeld_;  // the control the stick's finger went down on
  Vec2 stickInput_{0.0f}, stickPress_{0.0f}, stickLast_{0.0f};
  int pinchStage_ = 0;  // 1 down next, 2 spread next (held: while down), 3 up next
  bool pinchHeld_ = false, pinchLift_ = false;
  float pinchEnd_ = 0.0f, pinchAt_ = 0.0f;
  Vec2 pinchMid_{0.0f};
  int tapStage_ = 0;  // 1 down next, 2 up next
  Vec2 tapPoint_{0.0f};
  enum class TouchStep { None, Down, Move, Up };
  TouchStep touchPending_ = TouchStep::None;
  bool touchDown_ = false;  // the finger is on the screen
  Vec2 touchPoint_{0.0f};
  int dragFrame_ = 0;  // 0: no drag; else the frame of the drag that comes next (1 ... kDragFrames)
  Vec2 dragFrom_{0.0f}, dragTo_{0.0f};
};

}  // namespace engine
