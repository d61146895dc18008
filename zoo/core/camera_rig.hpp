#pragma once
// The camera rig: the follow components, pinch zoom, and the camera moves the zoo controller and the
// tutorial's pans make (the controller's zoom section and release calls live in camera_rig.cpp too).
#include <array>

#include "engine/core/component.hpp"
#include "engine/core/reflect.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

class PlayerController;

// Keeps the camera at the offset from the keeper it had at start; runs in the late tick, after the
// keeper has moved.
class CameraFollow final : public engine::Component {
  ENGINE_COMPONENT(CameraFollow)
  Obj player;
  Vec3 offset{0.0f};
  void start() override;
  void lateUpdate() override;
  void fields(engine::FieldVisitor& v) override;
};

// The same for any object that keeps its distance to the keeper (the full-stack marker).
class MaxFollow final : public engine::Component {
  ENGINE_COMPONENT(MaxFollow)
  Obj player;
  Vec3 offset{0.0f};
  void start() override;
  void lateUpdate() override;
  void fields(engine::FieldVisitor& v) override;
};

// Trails the first carried crate at an offset, easing towards it every tick.
class FollowPlayer final : public engine::Component {
  ENGINE_COMPONENT(FollowPlayer)
  Obj target;
  Vec3 Vector{0.0f, 2.0f, 0.0f};
  engine::Ref<PlayerController> controller;
  void onEnable() override;
  void update() override;
  void fields(engine::FieldVisitor& v) override;
};

// Two-finger zoom of the orthographic size, between 20 and 200; without two fingers the size relaxes
// back to 30.
class PinchInOut final : public engine::Component {
  ENGINE_COMPONENT(PinchInOut)
  float orthoZoomSpeed = 0.5f;
  void update() override;
  void fields(engine::FieldVisitor& v) override;
};

namespace camera {

inline constexpr float kRestingSize = 30.0f;
inline constexpr float kPullBackSize = 50.0f;
inline constexpr float kCloseUpSize = 8.0f;
inline constexpr float kPinchMin = 20.0f;
inline constexpr float kPinchMax = 200.0f;
inline constexpr float kPinchNearClip = -180.0f;

// Target rotations (Euler degrees) of the tutorial's camera pans 1, 3, 4, 5, 6 and 7 (there is no pan 2).
struct Pan {
  int number;
  Vec3 target;
};
inline constexpr std::array<Pan, 6> kPans{{{1, {30.0f, 148.073f, 0.0f}},
                                           {3, {37.131f, 170.0f, 0.0f}},
                                           {4, {24.7f, 157.3f, 0.0f}},
                                           {5, {45.0f, 100.0f, 0.0f}},
                                           {6, {51.0f, 126.0f, 0.0f}},
                                           {7, {22.0f, 176.5f, 0.0f}}}};
Quat panTarget(int pan);

// Tick section 9: the land pull-back, the return to the start rotation and the size back to 30.
void ZoomSection(PlayerController& pc);
// "cameraSize": ends a pull-back or close-up; the follow camera resumes and "pitchOut" follows in 3 s.
void cameraSize(PlayerController& pc);
// "pitchOut": ends a table view and gives pinch zoom back.
void pitchOut(PlayerController& pc);
// The controller's camera calls: "cameraSize", "pitchOut".
void registerCalls(engine::MethodTable::Builder<PlayerController>& m);

}  // namespace camera

}  // namespace zoo
