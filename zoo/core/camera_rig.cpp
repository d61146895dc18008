/*
 * Moves the main camera in two ways: small components that place objects relative to the keeper or
 * a carried crate, and steps that the zoo controller applies to the camera's size and rotation
 * each tick. Pinch zoom and ZoomSection both write the same orthographic size, and the
 * controller's isTable, isZoomOut and isZoomIn flags decide which of them may act. Sizes change by
 * amounts scaled with the tick time, so a move spreads over many ticks. A held view ends in two
 * stages, cameraSize first and pitchOut by a delayed call.
 */
#include "zoo/core/camera_rig.hpp"

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/input.hpp"
#include "engine/services/log.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/player_controller.hpp"

namespace zoo {

namespace m = engine::math;

// ---- follow components ----------------------------------------------------------------------------

namespace {
// Replaces whatever player and offset the fields held. If no tagged object is found, the offset
// keeps its earlier value.
void recordOffset(engine::Component& self, Obj& player, Vec3& offset) {
  player = self.world().findWithTag("Player");
  if (!player) {
    self.world().log().error(std::string(self.typeName()) + ": no active object is tagged \"Player\"");
    return;
  }
  offset = self.transform().position() - player->transform().position();
}
}  // namespace

void CameraFollow::fields(engine::FieldVisitor& v) {
  v("player", player);
  v("offset", offset);
}
void CameraFollow::start() { recordOffset(*this, player, offset); }
void CameraFollow::lateUpdate() { transform().setPosition(player->transform().position() + offset); }

void MaxFollow::fields(engine::FieldVisitor& v) {
  v("player", player);
  v("offset", offset);
}
void MaxFollow::start() { recordOffset(*this, player, offset); }
void MaxFollow::lateUpdate() { transform().setPosition(player->transform().position() + offset); }

void FollowPlayer::fields(engine::FieldVisitor& v) {
  v("target", target);
  v("Vector", Vector);
  v.required("controller", controller);
}

// The target is the first carried crate at the moment the trail is enabled; without a carried crate
// there is nothing to trail and it keeps its target (if any) from before.
void FollowPlayer::onEnable() {
  PlayerController* pc = controller.get();
  if (pc && !pc->CollectedItems.empty()) target = pc->CollectedItems.front();
}

void FollowPlayer::update() {
  if (!target) return;
  // The share of the remaining gap closed this tick: at 1/60 s it is 13/60, about 0.22. From 1/13
  // s upwards the clamp gives 1, so a long tick lands on the target instead of overshooting it.
  float factor = m::clamp01(world().deltaTime() * 13.0f);
  Vec3 p = transform().position();
  transform().setPosition(p + (target->transform().position() + Vector - p) * factor);
}

// ---- pinch zoom -----------------------------------------------------------------------------------

void PinchInOut::fields(engine::FieldVisitor& v) { v("orthoZoomSpeed", orthoZoomSpeed); }

void PinchInOut::update() {
  PlayerController& pc = *PlayerController::Instance;
  // Returning here leaves both the size and the joystick canvas as they are, so a table view or
  // camera move is not pulled back to the resting size.
  if (!pc.isTutorialDone || pc.FusionArea->activeInHierarchy() || pc.isTable || pc.isZoomOut || pc.isZoomIn) return;
  engine::Camera& cam = *pc.Maincamera;
  const engine::Input& in = world().input();
  float dt = world().deltaTime();
  if (in.touchCount() != 2) {
    cam.orthographicSize = m::moveTowards(cam.orthographicSize, camera::kRestingSize, 80.0f * dt);
    // The joystick comes back after a pinch, but not over an open popup: the popup hid it, the keeper is
    // held and the blocker takes the touches, so a stick drawn there could not be used.
    if (!pc.popupShowing()) pc.playerCanvas->setActive(true);
    return;
  }
  pc.playerCanvas->setActive(false);
  const engine::Touch& a = in.getTouch(0);
  const engine::Touch& b = in.getTouch(1);
  // Taking off each finger's last movement gives the previous gap. Fingers closing from 300 to 280
  // give diff 20, which at speed 0.5 adds 10 to the size and shows more of the zoo.
  float prev = glm::length((a.position - a.deltaPosition) - (b.position - b.deltaPosition));
  float cur = glm::length(a.position - b.position);
  float diff = prev - cur;
  // Hiding the canvas does not clear the stick's input, so a stick still pushed blocks the zoom
  // here.
  if (m::sqrMagnitude(pc.playerJoyStick->input) < 1e-10f) {
    cam.orthographicSize += diff * orthoZoomSpeed;
    cam.orthographicSize = m::clamp(cam.orthographicSize, camera::kPinchMin, camera::kPinchMax);
    cam.nearClipPlane = camera::kPinchNearClip;
  }
}

// A number missing from the table, such as 2, gives the identity rotation.
Quat camera::panTarget(int pan) {
  for (const Pan& p : kPans)
    if (p.number == pan) return m::euler(p.target);
  return engine::identityQuat();
}

// ---- the zoo controller's camera work -------------------------------------------------------------

void PlayerController::camTurnStep(Quat target, float factor) {
  engine::Transform& t = Maincamera->transform();
  t.setRotation(m::lerp(t.rotation(), target, factor));
}

void PlayerController::camTurnBack(float factor) { camTurnStep(mainCamRot, factor); }

void PlayerController::camZoomStep(float target, float maxDelta) {
  Maincamera->orthographicSize = m::moveTowards(Maincamera->orthographicSize, target, maxDelta);
}

void PlayerController::setCameraFollow(bool on) {
  if (auto* f = Maincamera->gameObject().getComponent<CameraFollow>()) f->setEnabled(on);
}

void PlayerController::setPinchZoom(bool on) {
  if (auto* p = Maincamera->gameObject().getComponent<PinchInOut>()) p->setEnabled(on);
}

namespace camera {

void ZoomSection(PlayerController& pc) {
  float dt = pc.world().deltaTime();
  if (pc.isZoomOut) pc.camZoomStep(kPullBackSize, 25.0f * dt);
  if (!pc.isTable && !pc.isZoomIn && !pc.isZoomOut && pc.isTutorialDone) pc.camTurnBack(2.0f * dt);
  // With only isZoomOut set after the tutorial, both size steps run: a 0.1 s tick from 30 goes to
  // 32.5, then back to 32.1. With both flags set the return step is skipped and the size can stay
  // at 50.
  bool bothHeld = pc.isZoomOut && pc.isZoomIn;
  if (pc.isTutorialDone && !bothHeld) pc.camZoomStep(kRestingSize, 4.0f * dt);
  if (!pc.isTutorialDone && !bothHeld && pc.FirstTutorialUnlock) pc.camZoomStep(kRestingSize, 4.0f * dt);
}

void cameraSize(PlayerController& pc) {
  // isTable is left alone here, so a table view still holds off pinch zoom and the turn back until
  // pitchOut clears it.
  pc.isZoomOut = false;
  pc.isZoomIn = false;
  pc.setCameraFollow(true);
  pc.invoke("pitchOut", 3.0f);
}

void pitchOut(PlayerController& pc) {
  pc.isTable = false;
  pc.setPinchZoom(true);
}

void registerCalls(engine::MethodTable::Builder<PlayerController>& m) {
  // The delayed call in cameraSize finds pitchOut by this name, so the two strings must match.
  m.add("cameraSize", [](PlayerController& pc) { cameraSize(pc); })
      .add("pitchOut", [](PlayerController& pc) { pitchOut(pc); });
}

}  // namespace camera

}  // namespace zoo
