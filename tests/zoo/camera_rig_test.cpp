// The camera rig: follow, pinch zoom, the zoom section's holds and releases.
#include "engine/math/math.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/input.hpp"
#include "zoo/core/camera_rig.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo_test_support.hpp"

using zoo::PlayerController;

namespace {

class CameraTest : public zootest::SceneFixture {
 protected:
  void SetUp() override {
    load("core.json");
    pc = PlayerController::Instance.get();
    cam = pc->Maincamera.get();
    ASSERT_NE(cam, nullptr);
    steps(1);
    pc->isTutorialDone = true;
  }
  float size() const { return cam->orthographicSize; }
  // Two fingers go down 400 apart, then move so that they are `apart` apart, in one frame.
  void twoFingers(float apart) {
    engine::Vec2 mid(540.0f, 1400.0f);
    world->input().touchDown(20, mid - engine::Vec2(200.0f, 0.0f));
    world->input().touchDown(21, mid + engine::Vec2(200.0f, 0.0f));
    steps(1);
    world->input().touchMove(20, mid - engine::Vec2(apart * 0.5f, 0.0f));
    world->input().touchMove(21, mid + engine::Vec2(apart * 0.5f, 0.0f));
    steps(1);
  }
  void lift() {
    for (const auto& t : world->input().touches()) world->input().touchUp(t.fingerId, t.position);
    steps(1);
  }
  PlayerController* pc = nullptr;
  engine::Camera* cam = nullptr;
};

TEST_F(CameraTest, TheFollowCameraKeepsItsStartOffset) {
  engine::Vec3 offset = cam->transform().position() - pc->transform().position();
  pc->transform().setPosition(engine::Vec3(10.0f, 1.0f, -7.0f));
  steps(1);
  engine::Vec3 now = cam->transform().position() - pc->transform().position();
  EXPECT_NEAR(glm::length(now - offset), 0.0f, 1e-4f);
}

TEST_F(CameraTest, FingersMovingCloserGrowTheSizeByHalfTheirDistanceUpToTwoHundred) {
  // The zoo controller's zoom section pulls towards 30 by 4 per second in the same frame.
  const float sectionPull = 4.0f * 0.02f + 1e-4f;
  twoFingers(300.0f);  // 100 closer
  EXPECT_NEAR(size(), 80.0f, sectionPull);
  EXPECT_FALSE(obj("KeeperCanvas").activeSelf());
  EXPECT_FLOAT_EQ(cam->nearClipPlane, -180.0f);
  world->input().touchMove(20, engine::Vec2(540.0f, 1400.0f));
  world->input().touchMove(21, engine::Vec2(540.0f + 400.0f, 1400.0f));
  steps(1);
  world->input().touchMove(21, engine::Vec2(540.0f + 1.0f, 1400.0f));
  steps(1);
  EXPECT_NEAR(size(), 200.0f, sectionPull) << "clamped at the upper limit";
}

TEST_F(CameraTest, FingersMovingApartShrinkTheSizeDownToTwenty) {
  twoFingers(1000.0f);
  EXPECT_NEAR(size(), 20.0f, 4.0f * 0.02f + 1e-4f);
  EXPECT_GE(size(), 20.0f);
}

// A second finger while the first pushes the stick: the keeper canvas hides, and the hidden joystick
// lets go of its finger (no input is left steering a keeper nobody can see the stick of), so the two
// fingers pinch from then on.
// The stick's finger and a second finger: two touches, but the keeper is being steered, so the pinch
// hides the keeper canvas and leaves the size. When the stick's finger lifts the stick lets go, hidden
// as it is.
TEST_F(CameraTest, PinchingWithTheStickPushedHidesTheCanvasButLeavesTheSize) {
  zoo::PlayerJoystick& stick = *pc->playerJoyStick;
  const engine::Vec2 press = stick.stickPressPoint();
  world->input().touchDown(7, press);
  steps(1);
  world->input().touchMove(7, stick.stickDragPoint(press, engine::Vec2(0.0f, 0.5f)));
  steps(1);
  ASSERT_NEAR(stick.input.y, 0.5f, 1e-4f);
  world->input().touchDown(21, engine::Vec2(540.0f, 1700.0f));
  steps(1);
  EXPECT_FALSE(obj("KeeperCanvas").activeSelf());
  EXPECT_FALSE(stick.background->gameObject().activeSelf()) << "no ring is drawn while the canvas is hidden";
  world->input().touchMove(21, engine::Vec2(540.0f, 1600.0f));  // 100 closer to the first finger
  steps(1);
  EXPECT_NEAR(stick.input.y, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(size(), 30.0f);
  world->input().touchUp(7, stick.stickDragPoint(press, engine::Vec2(0.0f, 0.5f)));
  steps(1);
  EXPECT_EQ(stick.input, engine::Vec2(0.0f)) << "the release reaches the hidden stick";
  steps(1);  // the lifted touch counts in the frame it ended
  EXPECT_TRUE(obj("KeeperCanvas").activeSelf());
}

TEST_F(CameraTest, AfterThePinchOneFingerReturnsTheSizeToThirtyAtEightyPerSecond) {
  cam->orthographicSize = 120.0f;
  world->input().touchDown(5, engine::Vec2(100.0f, 100.0f));
  steps(25);  // 0.5 s
  // 80 per second down, while the zoom section adds its own 4 per second.
  EXPECT_NEAR(size(), 120.0f - 0.5f * 84.0f, 0.05f);
  EXPECT_TRUE(obj("KeeperCanvas").activeSelf());
  steps(50);
  EXPECT_FLOAT_EQ(size(), 30.0f);
}

// A pad popup hides the joystick; the pinch zoom, which shows it again after a pinch, leaves it hidden
// while the popup is open, and shows it again once the popup is closed.
TEST_F(CameraTest, TheJoystickStaysHiddenUnderAnOpenPopup) {
  pc->openPopup(pc->hud().FoodAnimal);
  steps(30);
  EXPECT_FALSE(obj("KeeperCanvas").activeSelf());
  twoFingers(300.0f);
  lift();
  steps(5);
  EXPECT_FALSE(obj("KeeperCanvas").activeSelf());
  pc->closeButton();
  steps(1);
  EXPECT_TRUE(obj("KeeperCanvas").activeSelf());
  steps(5);
  EXPECT_TRUE(obj("KeeperCanvas").activeSelf());
}

TEST_F(CameraTest, ALandPullBackRisesToJustBelowFiftyAndReleasesOnItsTimeline) {
  // The land purchase holds the camera this way and releases it with "cameraSize" after 2.5 s.
  auto* follow = cam->gameObject().getComponent<zoo::CameraFollow>();
  auto* pinch = cam->gameObject().getComponent<zoo::PinchInOut>();
  pinch->setEnabled(false);
  follow->setEnabled(false);
  pc->isZoomOut = true;
  pc->invoke("cameraSize", 2.5f);
  steps(50);  // 1 s: 30 + 21 per second would pass 50; the size stays just below it
  EXPECT_GT(size(), 49.9f);
  EXPECT_LT(size(), 50.0f);
  steps(74);  // 2.48 s
  EXPECT_TRUE(pc->isZoomOut);
  EXPECT_FALSE(follow->enabled());
  steps(1);   // 2.5 s: released
  EXPECT_FALSE(pc->isZoomOut);
  EXPECT_TRUE(follow->enabled());
  float released = size();
  steps(50);
  EXPECT_NEAR(size(), released - 4.0f, 0.01f) << "back towards 30 at 4 per second";
  steps(99);  // 5.48 s
  EXPECT_FALSE(pinch->enabled());
  steps(1);   // 5.5 s
  EXPECT_TRUE(pinch->enabled());
}

TEST_F(CameraTest, DuringTheTutorialTheSizeIsLeftAloneUntilTheFirstPanHasRun) {
  pc->isTutorialDone = false;
  cam->orthographicSize = 40.0f;
  steps(25);
  EXPECT_FLOAT_EQ(size(), 40.0f);
  pc->FirstTutorialUnlock = true;
  steps(25);
  EXPECT_NEAR(size(), 38.0f, 1e-3f);
}

TEST_F(CameraTest, TheTableViewIsHeldUntilPitchOutClearsIt) {
  engine::Quat start = pc->mainCamRot;
  engine::Quat table = engine::math::euler(30.0f, 100.0f, 0.0f);
  cam->gameObject().getComponent<zoo::CameraFollow>()->setEnabled(false);
  pc->isTable = true;
  cam->transform().setRotation(table);
  pc->invoke("cameraSize", 2.0f);
  steps(100);  // 2 s: "cameraSize" has run, isTable still set
  EXPECT_TRUE(pc->isTable);
  EXPECT_LT(engine::math::angle(cam->transform().rotation(), table), 0.01f);
  steps(150);  // 5 s: "pitchOut" cleared the flag; the camera turns back
  EXPECT_FALSE(pc->isTable);
  steps(200);
  EXPECT_LT(engine::math::angle(cam->transform().rotation(), start), 0.5f);
}

TEST_F(CameraTest, PanTargetsAreTheTableRotations) {
  EXPECT_LT(engine::math::angle(zoo::camera::panTarget(1), engine::math::euler(30.0f, 148.073f, 0.0f)), 1e-3f);
  EXPECT_LT(engine::math::angle(zoo::camera::panTarget(7), engine::math::euler(22.0f, 176.5f, 0.0f)), 1e-3f);
  pc->camTurnStep(zoo::camera::panTarget(5), 1.0f);
  EXPECT_LT(engine::math::angle(cam->transform().rotation(), zoo::camera::panTarget(5)), 1e-3f);
}

}  // namespace
