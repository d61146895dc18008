// Tests of the made-up fingers that the runner's stick, pinch and tap and the window's keys, gamepad and
// wheel share: what reaches the world's touch input, frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "engine/present/fingers.hpp"
#include "engine/present/input.hpp"
#include "engine/present/ui.hpp"

namespace enginetest {
namespace {

using engine::FingerDriver;
using engine::Vec2;
using Strings = std::vector<std::string>;

// A stick control whose press point is (100, 300) and whose drag point is 50 units a unit of input away.
class FakeStick final : public engine::Component, public engine::StickControl {
  ENGINE_COMPONENT(FakeStick)
  Vec2 stickPressPoint() const override { return Vec2(100.0f, 300.0f); }
  Vec2 stickDragPoint(Vec2 press, Vec2 input) const override { return press + input * 50.0f; }
};

// Writes each frame's pointer changes as "down 40 100,300", then the changes of the gesture fingers,
// which are touches but no pointers, as "pinch down 41 400,1000".
class Watcher final : public engine::Component {
  ENGINE_COMPONENT(Watcher)
  Strings* seen = nullptr;
  void update() override {
    std::string frame;
    auto add = [&](const std::string& kind, int id, Vec2 p) {
      frame += (frame.empty() ? "" : "; ") + kind + " " + std::to_string(id) + " " + std::to_string(static_cast<int>(p.x)) +
               "," + std::to_string(static_cast<int>(p.y));
    };
    for (const auto& c : world().input().pointerChanges())
      add(c.kind == engine::PointerChange::Down ? "down" : c.kind == engine::PointerChange::Move ? "move" : "up", c.id, c.position);
    for (const auto& t : world().input().touches()) {
      if (!t.gesture) continue;
      if (t.phase == engine::TouchPhase::Began) add("pinch down", t.fingerId, t.position);
      else if (t.phase == engine::TouchPhase::Moved) add("pinch move", t.fingerId, t.position);
      else if (t.phase == engine::TouchPhase::Ended) add("pinch up", t.fingerId, t.position);
    }
    seen->push_back(frame);
  }
};

class Fingers : public WorldTest {
 protected:
  Fingers() {
    world.screen().width = 1000;
    world.screen().height = 2000;
    stick = world.createObject("Stick")->addComponent<FakeStick>();
    world.createObject("Watcher")->addComponent<Watcher>()->seen = &seen;
    frame();
    seen.clear();
  }
  void frame() {
    fingers.beforeFrame(world);
    world.stepHeadless();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  FakeStick* stick = nullptr;
  FingerDriver fingers;
  Strings seen;
};

TEST_F(Fingers, TheStickGoesDownThenDragsAndMovesOnlyWhenItsPointChanges) {
  fingers.holdStick(Vec2(1.0f, 0.0f));
  frames(3);
  fingers.holdStick(Vec2(0.0f, -1.0f));
  frame();
  fingers.releaseStick();
  frames(2);
  EXPECT_EQ(seen, (Strings{"down 40 100,300", "move 40 150,300", "", "move 40 100,250", "up 40 100,250", ""}));
  EXPECT_FALSE(fingers.stickDown());
}

TEST_F(Fingers, AStickThatGoesAwayKeepsTheFingerWhereItIs) {
  fingers.holdStick(Vec2(1.0f, 0.0f));
  frames(2);
  stick->gameObject().setActive(false);
  fingers.holdStick(Vec2(-1.0f, 0.0f));
  frame();
  EXPECT_TRUE(fingers.stickDown());
  stick->gameObject().setActive(true);
  frame();
  EXPECT_EQ(seen, (Strings{"down 40 100,300", "move 40 150,300", "", "move 40 50,300"}));
}

TEST_F(Fingers, APinchAndATapPlayOverTheirFrames) {
  EXPECT_TRUE(fingers.pinch(-150.0f));
  EXPECT_FALSE(fingers.pinch(10.0f));  // one at a time
  frames(FingerDriver::kPinchFrames);
  EXPECT_FALSE(fingers.pinching());
  EXPECT_TRUE(fingers.tap(Vec2(7.0f, 9.0f)));
  frames(FingerDriver::kTapFrames);
  // About the screen's centre (500, 1000): 200 apart, then 50; the pinch's fingers are no pointers.
  EXPECT_EQ(seen, (Strings{"pinch down 41 400,1000; pinch down 42 600,1000", "pinch move 41 475,1000; pinch move 42 525,1000",
                           "pinch up 41 475,1000; pinch up 42 525,1000", "down 43 7,9", "up 43 7,9"}));
  // Fingers never close beyond 1 unit apart.
  seen.clear();
  fingers.pinch(-1000.0f);
  frames(2);
  EXPECT_EQ(seen.back(), "pinch move 41 499,1000; pinch move 42 500,1000");
}

// The wheel's pinch: the fingers stay down while notches come, each spread a move of its own, and lift
// after the release; a one-frame pinch cannot start meanwhile, nor a held one during a one-frame one.
TEST_F(Fingers, AHeldPinchSpreadsUntilReleased) {
  EXPECT_TRUE(fingers.spreadPinch(40.0f));
  frames(2);
  EXPECT_TRUE(fingers.pinchHeld());
  EXPECT_FALSE(fingers.pinch(10.0f));
  frame();  // nothing new: the fingers rest
  EXPECT_TRUE(fingers.spreadPinch(-80.0f));
  frame();
  fingers.releasePinch();
  frames(2);
  EXPECT_FALSE(fingers.pinching());
  EXPECT_EQ(seen, (Strings{"pinch down 41 400,1000; pinch down 42 600,1000", "pinch move 41 380,1000; pinch move 42 620,1000",
                           "", "pinch move 41 420,1000; pinch move 42 580,1000", "pinch up 41 420,1000; pinch up 42 580,1000",
                           ""}));
  EXPECT_EQ(world.input().touchCount(), 0);
  EXPECT_TRUE(fingers.pinch(5.0f));
  EXPECT_FALSE(fingers.spreadPinch(5.0f));
}

TEST_F(Fingers, TheTouchFingerGoesWhereItIsToldAndADragPlaysItsStepsAndHold) {
  EXPECT_FALSE(fingers.touchMove(Vec2(1.0f, 1.0f)));  // nothing is down
  EXPECT_FALSE(fingers.touchUp());
  EXPECT_TRUE(fingers.touchDown(Vec2(10.0f, 20.0f)));
  EXPECT_FALSE(fingers.drag(Vec2(0.0f), Vec2(1.0f)));  // the touch finger is busy
  frame();
  EXPECT_FALSE(fingers.touchDown(Vec2(0.0f)));
  EXPECT_TRUE(fingers.touchMove(Vec2(30.0f, 40.0f)));
  frame();
  EXPECT_TRUE(fingers.touchUp());
  frame();
  EXPECT_FALSE(fingers.touching());
  EXPECT_EQ(seen, (Strings{"down 44 10,20", "move 44 30,40", "up 44 30,40"}));

  seen.clear();
  EXPECT_TRUE(fingers.drag(Vec2(0.0f, 0.0f), Vec2(120.0f, 240.0f)));
  EXPECT_TRUE(fingers.touching());
  frames(FingerDriver::kDragFrames);
  EXPECT_FALSE(fingers.dragging());
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(FingerDriver::kDragFrames));
  EXPECT_EQ(seen[0], "down 44 0,0");
  EXPECT_EQ(seen[1], "move 44 10,20");
  EXPECT_EQ(seen[FingerDriver::kDragMoves], "move 44 120,240");
  for (int i = 1; i <= FingerDriver::kDragHold; ++i) EXPECT_EQ(seen[FingerDriver::kDragMoves + i], "");
  EXPECT_EQ(seen.back(), "up 44 120,240");
  EXPECT_EQ(world.input().touchCount(), 0);
}

TEST_F(Fingers, LiftAllLetsGoOfEverythingHeld) {
  fingers.holdStick(Vec2(0.0f, 1.0f));
  frames(2);
  fingers.drag(Vec2(5.0f, 5.0f), Vec2(50.0f, 50.0f));
  frame();
  fingers.pinch(100.0f);
  fingers.tap(Vec2(1.0f, 1.0f));
  frame();  // both go down, the drag makes its first step
  seen.clear();
  fingers.liftAll(world);
  world.stepHeadless();
  EXPECT_EQ(seen, (Strings{"up 40 100,350; up 43 1,1; up 44 8,8; pinch up 41 400,1000; pinch up 42 600,1000"}));
  EXPECT_FALSE(fingers.stickDown() || fingers.pinching() || fingers.tapping() || fingers.touching());
  EXPECT_EQ(world.input().touchCount(), 0);
}

}  // namespace
}  // namespace enginetest
