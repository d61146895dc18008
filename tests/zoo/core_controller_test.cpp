// The zoo controller's frame, contacts, popups, see-through gate and HUD registry; the joystick and
// the keeper's movement.
#include <cmath>

#include "engine/math/math.hpp"
#include "engine/present/animator.hpp"
#include "engine/present/input.hpp"
#include "engine/present/render.hpp"
#include "engine/present/ui.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/merge_board.hpp"
#include "zoo_test_support.hpp"

using zoo::PlayerController;
using zoo::PlayerJoystick;
using zoo::ScreenContainer;

namespace {

class CoreTest : public zootest::SceneFixture {
 protected:
  void SetUp() override {
    load("core.json", 1, afterTutorial());
    pc = PlayerController::Instance.get();
    ASSERT_NE(pc, nullptr);
    stick = pc->playerJoyStick.get();
    ASSERT_NE(stick, nullptr);
    steps(1);  // starts run
  }
  void standAt(const std::string& path) {
    engine::Vec3 t = obj(path).transform().position();
    pc->transform().setPosition(engine::Vec3(t.x, 1.0f, t.z));
  }
  int player() const { return pc->anim->getInteger("player"); }
  // The popups, the joystick and the pulses are seen during the tutorial: afterwards pinch zoom shows the
  // keeper canvas in every frame without two fingers, over any popup.
  virtual bool afterTutorial() const { return false; }

  PlayerController* pc = nullptr;
  PlayerJoystick* stick = nullptr;
};

TEST_F(CoreTest, CreationFindsTheJoystickAndTheFirstAnimatorInTheKeepersChildren) {
  EXPECT_EQ(pc->playerJoyStick.get(), obj("KeeperCanvas/Joystick").getComponent<PlayerJoystick>());
  EXPECT_EQ(pc->anim.get(), obj("Keeper/Model").getComponent<engine::Animator>());
  EXPECT_FLOAT_EQ(pc->PlayerSpeed, 20.0f);  // the scene's value over the construction value
  EXPECT_EQ(pc->FoodCrateStack, 5);
  EXPECT_FLOAT_EQ(pc->CrateGenerationTime, 2.0f);
}

TEST_F(CoreTest, ASecondHudRegistryDoesNotReplaceTheFirst) {
  EXPECT_EQ(ScreenContainer::Instance.get(), obj("HUD/Registry").getComponent<ScreenContainer>());
}

TEST_F(CoreTest, IdleOnAPadOpensItsPopupWithTheFourSteps) {
  standAt("LandPad");
  steps(2);
  EXPECT_TRUE(pc->triggerOff);
  EXPECT_TRUE(obj("HUD/Lion_Upgrade").activeSelf());
  EXPECT_TRUE(obj("HUD/Transperent").getComponent<engine::Image>()->enabled());
  EXPECT_FLOAT_EQ(pc->PlayerSpeed, 0.0f);
  EXPECT_FALSE(obj("KeeperCanvas").activeSelf());
}

TEST_F(CoreTest, CloseButtonUndoesThePopupStepByStep) {
  standAt("LandPad");
  steps(2);
  pc->isLionMerge = true;
  stick->input = engine::Vec2(0.5f, 0.0f);
  stick->handle->anchoredPosition = engine::Vec2(40.0f, 0.0f);
  const std::size_t running = world->scheduler().runningSequencesOf(pc->sequenceHost());  // the away earnings' wait
  pc->closeButton();
  EXPECT_FALSE(pc->isLionMerge);
  EXPECT_FALSE(pc->triggerOff);
  EXPECT_FALSE(obj("HUD/AddAnimalText").activeSelf());
  EXPECT_FALSE(obj("HUD/UpgradLandText").activeSelf());
  EXPECT_TRUE(obj("KeeperCanvas").activeSelf());
  EXPECT_EQ(stick->input, engine::Vec2(0.0f));
  EXPECT_EQ(stick->handle->anchoredPosition, engine::Vec2(0.0f));
  EXPECT_FLOAT_EQ(pc->PlayerSpeed, 20.0f);
  EXPECT_EQ(obj("FusionArea").getComponent<zoo::AnimalFusion>()->count, 0);
  EXPECT_FALSE(obj("HUD/Transperent").getComponent<engine::Image>()->enabled());
  EXPECT_TRUE(pc->isInvoking("cameraSize"));
  EXPECT_EQ(world->scheduler().runningSequencesOf(pc->sequenceHost()), running + 1u);  // the ticket pulse stop
  // A closed popup stays closed while the keeper remains on the pad: closing disarmed it.
  obj("HUD/Lion_Upgrade").setActive(false);
  steps(5);
  EXPECT_FALSE(obj("HUD/Lion_Upgrade").activeSelf());
}

TEST_F(CoreTest, TheAddPopupsCloseLeavesTheCameraAlone) {
  standAt("AddPad");
  steps(2);
  ASSERT_TRUE(obj("HUD/Lion_Animal").activeSelf());
  pc->isLionMerge = true;
  const std::size_t running = world->scheduler().runningSequencesOf(pc->sequenceHost());  // the away earnings' wait
  pc->closeButtonAddAnimal();
  EXPECT_FALSE(pc->isInvoking("cameraSize"));
  EXPECT_EQ(world->scheduler().runningSequencesOf(pc->sequenceHost()), running);
  EXPECT_TRUE(pc->isLionMerge);  // no merge flags either
  EXPECT_FALSE(pc->triggerOff);
  EXPECT_FLOAT_EQ(pc->PlayerSpeed, 20.0f);
  EXPECT_TRUE(obj("KeeperCanvas").activeSelf());
  EXPECT_FALSE(obj("HUD/Transperent").getComponent<engine::Image>()->enabled());
}

TEST_F(CoreTest, TwoPadsEnteredAtOnceArmOnceAndLeavingEitherDisarms) {
  // Between the two pads both volumes hold the keeper, while the stick keeps the popups shut.
  stick->input = engine::Vec2(0.0f, 0.001f);
  pc->PlayerSpeed = 0.0f;
  pc->transform().setPosition(engine::Vec3(21.5f, 1.0f, 0.0f));
  steps(2);
  EXPECT_TRUE(pc->triggerOff);
  // Step off the add pad only: the land pad still holds the keeper, but the pads are disarmed.
  pc->transform().setPosition(engine::Vec3(19.0f, 1.0f, 0.0f));
  steps(2);
  EXPECT_FALSE(pc->triggerOff);
  stick->input = engine::Vec2(0.0f);
  steps(3);
  EXPECT_FALSE(obj("HUD/Lion_Upgrade").activeSelf()) << "the land pad was not entered again";
  // Leave and enter again: it opens.
  pc->transform().setPosition(engine::Vec3(0.0f, 1.0f, 0.0f));
  steps(2);
  standAt("LandPad");
  steps(2);
  EXPECT_TRUE(obj("HUD/Lion_Upgrade").activeSelf());
}

TEST_F(CoreTest, ReleasingTheStickOnAnArmedPadOpensItsPopupAtTheNextReport) {
  stick->input = engine::Vec2(0.3f, 0.0f);
  pc->PlayerSpeed = 0.0f;  // turning in place, so he stays on the pad
  standAt("FoodPad");
  steps(3);
  EXPECT_TRUE(pc->triggerOff);
  EXPECT_FALSE(obj("HUD/FoodAnimal").activeSelf());
  stick->input = engine::Vec2(0.0f);
  stick->handle->anchoredPosition = engine::Vec2(30.0f, 0.0f);
  steps(1);
  EXPECT_TRUE(obj("HUD/FoodAnimal").activeSelf());
  EXPECT_EQ(stick->handle->anchoredPosition, engine::Vec2(0.0f)) << "the food pad re-centres the knob";
}

TEST_F(CoreTest, TheSeeThroughGateIsAPropertyOfTheSharedMaterial) {
  auto gate = world->asset<engine::Material>("Gate");
  auto main = world->asset<engine::Material>("Main");
  standAt("Entrance/GateEntry");
  steps(2);
  EXPECT_FLOAT_EQ(gate->color.a, 0.25f);
  for (const char* p : {"Entrance/GateEntry/Arch", "Entrance/Walls/Wall", "Entrance/Title", "Entrance/Exit"})
    EXPECT_EQ(obj(p).getComponent<engine::MeshRenderer>()->material, gate) << p;
  // An unrelated object that uses the gate material turns translucent too.
  EXPECT_FLOAT_EQ(obj("Lamp").getComponent<engine::MeshRenderer>()->color().a, 0.25f);
  pc->transform().setPosition(engine::Vec3(0.0f, 1.0f, 0.0f));
  steps(2);
  EXPECT_FLOAT_EQ(gate->color.a, 1.0f);
  for (const char* p : {"Entrance/GateEntry/Arch", "Entrance/Walls/Wall", "Entrance/Title", "Entrance/Exit"})
    EXPECT_EQ(obj(p).getComponent<engine::MeshRenderer>()->material, main) << p;
}

TEST_F(CoreTest, ADisabledControllerRunsNoSection) {
  pc->setEnabled(false);
  stick->input = engine::Vec2(1.0f, 0.0f);
  engine::Vec3 before = pc->transform().position();
  steps(30);
  EXPECT_EQ(pc->transform().position(), before);
  EXPECT_EQ(player(), 0);
  EXPECT_FLOAT_EQ(engine::math::eulerAngles(pc->transform().rotation()).y, 0.0f);
}

// The issue that made this rule: a missing joystick made every later section of the frame skip and
// logged sixty errors a second.
TEST_F(CoreTest, AMissingReferenceStopsOnlyItsSectionAndIsLoggedOnce) {
  pc->playerJoyStick = nullptr;  // tick section 1 needs it
  pc->coins = 77;
  steps(60);
  ASSERT_EQ(errors(), 1u);
  EXPECT_NE(services->log.lines().back().text.find("tick section 1 (keeper movement)"), std::string::npos)
      << services->log.lines().back().text;
  // Section 7, later in the frame, still saves the ticket price every frame.
  EXPECT_EQ(services->prefs.getInt("ticketPrice", 0), 77);
  pc->coins = 78;
  steps(1);
  EXPECT_EQ(services->prefs.getInt("ticketPrice", 0), 78);
  EXPECT_EQ(errors(), 1u);
}

struct MoveCase {
  engine::Vec2 input;
  bool carrying;
  float speed;
  bool runs;
  int player;
};

// After the tutorial: its crate step would hold the keeper for a camera pan as soon as he carries crates.
class KeeperMoveTest : public CoreTest, public ::testing::WithParamInterface<MoveCase> {
 protected:
  bool afterTutorial() const override { return true; }
};

TEST_P(KeeperMoveTest, DeflectionSpeedAndCratesDecideTurnMoveAndAnimation) {
  const MoveCase& c = GetParam();
  if (c.carrying) pc->CollectedItems.push_back(engine::ObjectRef(&obj("Lamp")));
  pc->PlayerSpeed = c.speed;
  stick->input = c.input;
  engine::Vec3 start = pc->transform().position();
  steps(50);  // one second
  engine::Vec3 moved = pc->transform().position() - start;
  EXPECT_EQ(player(), c.player);
  float dist = std::hypot(moved.x, moved.z);
  if (c.runs) {
    // The yaw is the stick direction (-h, -v) less 20 degrees, whatever the deflection.
    float yaw = std::atan2(-c.input.x, -c.input.y) * engine::math::kRad2Deg - 20.0f;
    float expected = engine::math::eulerAngles(engine::math::euler(0.0f, yaw, 0.0f)).y;
    EXPECT_NEAR(engine::math::eulerAngles(pc->transform().rotation()).y, expected, 0.01f);
    EXPECT_NEAR(dist, c.speed * 1.0f, 0.05f * std::max(1.0f, c.speed)) << "full speed at any deflection";
    if (c.speed > 0.0f) {
      engine::Vec3 fwd = pc->transform().forward();
      EXPECT_NEAR(moved.x / dist, fwd.x, 1e-3f);
      EXPECT_NEAR(moved.z / dist, fwd.z, 1e-3f);
    }
  } else {
    EXPECT_LT(dist, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeeperMoveTest,
    ::testing::Values(MoveCase{{0.0f, 0.09f}, false, 20.0f, false, 0},   // below 0.1: stands
                      MoveCase{{0.0f, 0.09f}, true, 20.0f, false, 2},    // standing with crates
                      MoveCase{{0.0f, 0.1f}, false, 20.0f, true, 1},     // at 0.1: runs at full speed
                      MoveCase{{1.0f, 0.0f}, false, 20.0f, true, 1},
                      MoveCase{{-0.6f, 0.8f}, true, 20.0f, true, 3},     // running with crates
                      MoveCase{{0.5f, -0.5f}, false, 0.0f, true, 1}));   // a held keeper turns but stays

TEST_F(CoreTest, PickingUpAndDeliveringCratesSwitchesTheRunningAnimation) {
  stick->input = engine::Vec2(0.0f, 1.0f);
  steps(1);
  EXPECT_EQ(player(), 1);
  pc->CollectedItems.push_back(engine::ObjectRef(&obj("Lamp")));
  steps(1);
  EXPECT_EQ(player(), 3);
  pc->CollectedItems.clear();
  steps(1);
  EXPECT_EQ(player(), 1);
}

// ---- the joystick ---------------------------------------------------------------------------------

struct DragCase {
  engine::Vec2 drag;  // pointer movement from where it went down
  zoo::JoyStickDirection axes;
  engine::Vec2 input;
};

class JoystickDragTest : public CoreTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(JoystickDragTest, HalfTheRingWidthIsAFullDeflection) {
  const DragCase& c = GetParam();
  stick->JoyStickDirection = c.axes;
  engine::PointerEvent down{1, {500.0f, 400.0f}, {}, {500.0f, 400.0f}, nullptr};
  stick->onPointerDown(down);
  EXPECT_TRUE(stick->background->gameObject().activeSelf());
  EXPECT_EQ(stick->joyPosition, down.position);
  EXPECT_EQ(stick->input, engine::Vec2(0.0f)) << "a press alone leaves the input";
  engine::PointerEvent drag = down;
  drag.position = down.position + c.drag;
  stick->onDrag(drag);
  EXPECT_NEAR(stick->input.x, c.input.x, 1e-5f);
  EXPECT_NEAR(stick->input.y, c.input.y, 1e-5f);
  EXPECT_LE(glm::length(stick->input), 1.0f + 1e-6f);
  float r = stick->radius();
  EXPECT_NEAR(stick->handle->anchoredPosition.x, stick->handleLimit * c.input.x * r, 1e-3f);
  EXPECT_NEAR(stick->handle->anchoredPosition.y, stick->handleLimit * c.input.y * r, 1e-3f);
  stick->onPointerUp(drag);
  EXPECT_FALSE(stick->background->gameObject().activeSelf());
  EXPECT_EQ(stick->input, engine::Vec2(0.0f));
  EXPECT_EQ(stick->handle->anchoredPosition, engine::Vec2(0.0f));
}

// The ring is 300 wide, so r = 150.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoystickDragTest,
    ::testing::Values(DragCase{{75.0f, 0.0f}, zoo::JoyStickDirection::Both, {0.5f, 0.0f}},     // proportional
                      DragCase{{30.0f, -60.0f}, zoo::JoyStickDirection::Both, {0.2f, -0.4f}},
                      DragCase{{150.0f, 0.0f}, zoo::JoyStickDirection::Both, {1.0f, 0.0f}},    // at the edge
                      DragCase{{600.0f, 800.0f}, zoo::JoyStickDirection::Both, {0.6f, 0.8f}},  // beyond: unit
                      DragCase{{0.0f, 100.0f}, zoo::JoyStickDirection::Horizontal, {0.0f, 0.0f}},
                      DragCase{{300.0f, 400.0f}, zoo::JoyStickDirection::Horizontal, {0.6f, 0.0f}},
                      DragCase{{300.0f, 400.0f}, zoo::JoyStickDirection::Vertical, {0.0f, 0.8f}}));

TEST_F(CoreTest, AHorizontalStickGivesAPurelyVerticalDragNoMovement) {
  stick->JoyStickDirection = zoo::JoyStickDirection::Horizontal;
  engine::PointerEvent down{1, {500.0f, 400.0f}, {}, {500.0f, 400.0f}, nullptr};
  stick->onPointerDown(down);
  down.position.y += 120.0f;
  stick->onDrag(down);
  engine::Vec3 start = pc->transform().position();
  steps(20);
  EXPECT_EQ(player(), 0);
  EXPECT_LT(glm::length(pc->transform().position() - start), 1e-4f);
}

TEST_F(CoreTest, AFingerOnThePanelReachesTheJoystickThroughTheEventSystem) {
  engine::Vec2 press = stick->stickPressPoint();
  world->input().touchDown(3, press);
  steps(1);
  EXPECT_TRUE(stick->background->gameObject().activeSelf());
  EXPECT_NEAR(stick->background->transform().position().x, press.x, 1e-3f);
  world->input().touchMove(3, stick->stickDragPoint(press, engine::Vec2(0.0f, -0.5f)));
  steps(1);
  EXPECT_NEAR(stick->input.y, -0.5f, 1e-4f);
  world->input().touchUp(3, press);
  steps(1);
  EXPECT_EQ(stick->input, engine::Vec2(0.0f));
  EXPECT_FALSE(stick->background->gameObject().activeSelf());
}

// A finger rests on the panel (the ring shown, no drag yet) while the keeper stands on a pad: the
// popup hides the keeper canvas with the joystick under the finger.
TEST_F(CoreTest, APopupThatHidesThePressedJoystickHidesItsRingAndTheReleaseStillLetsGo) {
  const engine::Vec2 press = stick->stickPressPoint();
  world->input().touchDown(4, press);
  standAt("LandPad");
  steps(2);
  ASSERT_TRUE(obj("HUD/Lion_Upgrade").activeSelf());
  ASSERT_FALSE(obj("KeeperCanvas").activeSelf());
  EXPECT_FALSE(stick->background->gameObject().activeSelf()) << "no ring is drawn behind the popup";

  world->input().touchMove(4, stick->stickDragPoint(press, engine::Vec2(0.5f, 0.0f)));
  steps(1);
  EXPECT_EQ(stick->input, engine::Vec2(0.0f)) << "a hidden joystick is not dragged";
  pc->closeButton();  // the canvas comes back while the same finger is still down
  EXPECT_TRUE(stick->background->gameObject().activeSelf()) << "the finger is still down: its ring is back";
  world->input().touchMove(4, stick->stickDragPoint(press, engine::Vec2(0.0f, 0.5f)));
  steps(1);
  EXPECT_NEAR(stick->input.y, 0.5f, 1e-4f) << "and it steers again";
  world->input().touchUp(4, press);
  steps(1);
  EXPECT_FALSE(stick->background->gameObject().activeSelf());
  EXPECT_EQ(stick->input, engine::Vec2(0.0f));
}

// The issue that made this rule: a popup hid the joystick while its finger was down, the finger lifted
// behind the popup, and the ring stayed drawn and the keeper steered on after the popup closed.
TEST_F(CoreTest, AFingerThatLiftsWhileTheJoystickIsHiddenStillLetsGo) {
  const engine::Vec2 press = stick->stickPressPoint();
  world->input().touchDown(6, press);
  steps(1);
  world->input().touchMove(6, stick->stickDragPoint(press, engine::Vec2(0.3f, -0.4f)));
  steps(1);
  ASSERT_NEAR(stick->input.x, 0.3f, 1e-4f);
  stick->setEnabled(false);
  EXPECT_FALSE(stick->background->gameObject().activeSelf());
  world->input().touchUp(6, press);
  steps(1);
  EXPECT_EQ(stick->input, engine::Vec2(0.0f));
  EXPECT_EQ(stick->handle->anchoredPosition, engine::Vec2(0.0f));
  stick->setEnabled(true);
  EXPECT_FALSE(stick->background->gameObject().activeSelf()) << "no finger is down: no ring";
}

TEST_F(CoreTest, ReadOnlyAxesFollowTheInput) {
  stick->input = engine::Vec2(0.25f, -0.75f);
  EXPECT_FLOAT_EQ(stick->horizontal(), 0.25f);
  EXPECT_FLOAT_EQ(stick->vertical(), -0.75f);
}

// ---- HUD registry and pulses ----------------------------------------------------------------------

TEST_F(CoreTest, MenuOperationsShowAndHideTheirScreens) {
  ScreenContainer& sc = *ScreenContainer::Instance;
  sc.ManageStoreScreen(true);
  EXPECT_TRUE(obj("HUD/StoreScreen").activeSelf());
  sc.ManageStoreScreen(false);
  EXPECT_FALSE(obj("HUD/StoreScreen").activeSelf());
  sc.ManageSettingScreen(true);
  EXPECT_TRUE(obj("HUD/SettingScreen").activeSelf());
  sc.OnStartButtonPressed();
  EXPECT_FALSE(obj("HUD/StartScreen").activeSelf());
  EXPECT_TRUE(obj("HUD/GamePlayScreen").activeSelf());
  sc.OnHomeButtonPressed();
  EXPECT_FALSE(obj("HUD/LevelCompleteScreen").activeSelf());
  EXPECT_FALSE(obj("HUD/LevelFailedScreen").activeSelf());
  EXPECT_TRUE(obj("HUD/StartScreen").activeSelf());
}

TEST_F(CoreTest, APulseStopDisablesTheIconsAnimatorAndResetsItsScaleAfterItsDelay) {
  engine::Object& coin = obj("HUD/CoinObj");
  coin.transform().setLocalScale(engine::Vec3(1.3f));
  pc->pulse(engine::ObjectRef(&coin), &PlayerController::coinObject, 1.0f);
  EXPECT_TRUE(coin.getComponent<engine::Animator>()->enabled());
  steps(49);  // 0.98 s
  EXPECT_TRUE(coin.getComponent<engine::Animator>()->enabled());
  steps(1);
  EXPECT_FALSE(coin.getComponent<engine::Animator>()->enabled());
  EXPECT_EQ(coin.transform().localScale(), engine::Vec3(1.0f));
}

TEST_F(CoreTest, EveryDelayedCallNameIsOnTheCallableTable) {
  const auto& table = pc->typeInfo().methods;
  for (const char* name :
       {"SpwanPeople", "lionStartFeed", "monsterStartFeed", "unicornStartFeed", "dinosaurStartFeed",
        "deActiveHungryLion", "deActiveHungryMonster", "deActiveHungryUnicorn", "deActiveHungryDinosour",
        "deactiveMonsterUnlock", "deactiveUnicornUnlock", "deactiveDinosourUnlock", "deactivelionBox",
        "deactiveMonsterBox", "deactiveUnicornBox", "deactiveDinosourBox", "UnicornCoiilder", "cameraSize",
        "pitchOut", "CoffeeShopMoney", "IceCreamShopMoney", "closeButton", "closeButtonAddAnimal", "coinObject",
        "peopleObject", "ticketObject"})
    EXPECT_NE(table.find(name), nullptr) << name;
  EXPECT_EQ(errors(), 0u);
}

}  // namespace
