// Tests of the UI model: rectangle layout under a canvas scaled to the screen, button clicks and drags
// from pointer input through the event system, and pointer presses on colliders under the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/input.hpp"
#include "engine/present/ui.hpp"

namespace enginetest {
namespace {

using engine::Input;
using engine::Object;
using engine::RectTransform;
using engine::ScreenRect;
using engine::Vec2;
using engine::Vec3;
using Strings = std::vector<std::string>;

::testing::AssertionResult sameRect(const ScreenRect& actual, Vec2 min, Vec2 max, float tol = 1e-2f) {
  // Compares the two corners by distance, within a hundredth of a pixel by default. The result
  // carries both rectangles, so a failure shows the numbers at the line of the check.
  if (engine::math::distance(actual.min, min) <= tol && engine::math::distance(actual.max, max) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.min.x << ", " << actual.min.y << ")-(" << actual.max.x
                                       << ", " << actual.max.y << "), expected (" << min.x << ", " << min.y << ")-("
                                       << max.x << ", " << max.y << ")";
}

// Rectangle settings in canvas units, not pixels. The tests fill it by position, so the order of
// the fields must not change.
struct Layout {
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
};

// Fixture that starts with no canvas. Tests set the screen size first, since canvas() fits to
// whatever size is current.
class Ui : public WorldTest {
 protected:
  // Reference size and match are set before fitToScreen, which needs both for the scale. The
  // caller destroys the canvas if a later case must not see it.
  engine::Canvas* canvas(Vec2 reference, float match = 0.5f) {
    Object* o = world.createObject("Canvas");
    auto* c = o->addComponent<engine::Canvas>();
    c->referenceResolution = reference;
    c->match = match;
    c->fitToScreen();
    return c;
  }
  // The added Image makes the element something a pointer can hit. With raycastTarget false it
  // only takes part in layout.
  RectTransform* element(Object* parent, const std::string& name, const Layout& l, bool raycastTarget = true) {
    Object* o = world.createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = l.anchorMin;
    rt->anchorMax = l.anchorMax;
    rt->pivot = l.pivot;
    rt->anchoredPosition = l.anchoredPosition;
    rt->sizeDelta = l.sizeDelta;
    o->addComponent<engine::Image>()->raycastTarget = raycastTarget;
    return rt;
  }
  // Reads the current screen on each call, so expected values follow the size the test has set.
  float W() const { return static_cast<float>(world.screen().width); }
  float H() const { return static_cast<float>(world.screen().height); }
};

TEST_F(Ui, CanvasScaleBlendsWidthAndHeightInLogSpace) {
  world.screen() = engine::Screen{1080, 1920, 160.0f};
  // A square reference makes the width ratio exactly 1, so only the height ratio 1920 / 1080 =
  // 1.778 counts. Raised to match it gives 1 at 0, about 1.155 at 0.25, 1.333 at 0.5 and 1.778 at
  // 1.
  const Vec2 reference(1080.0f, 1080.0f);
  for (float match : {0.0f, 0.25f, 0.5f, 1.0f}) {
    SCOPED_TRACE(match);
    engine::Canvas* c = canvas(reference, match);
    const float expected = std::pow(W() / reference.x, 1.0f - match) * std::pow(H() / reference.y, match);
    EXPECT_NEAR(c->scaleFactor(), expected, 1e-4f);
    // The canvas itself covers the screen.
    EXPECT_TRUE(sameRect(c->gameObject().getComponent<RectTransform>()->screenRect(), Vec2(0.0f), Vec2(W(), H())));
    // The frame after it lets the destruction take effect before the next canvas is made.
    world.destroy(&c->gameObject());
    frames(1);
  }
}

TEST_F(Ui, AnchorsPivotAndSizeLayOutUnderAScaledCanvas) {
  world.screen() = engine::Screen{1080, 1920, 160.0f};
  // Both ratios are 1.5 here (1080 / 720 and 1920 / 1280), so the scale does not depend on match.
  engine::Canvas* c = canvas(Vec2(720.0f, 1280.0f));
  const float k = c->scaleFactor();
  // An assertion that ends the test, because the expected rectangles below are all built from k.
  ASSERT_NEAR(k, 1.5f, 1e-5f);
  const Vec2 size(200.0f, 100.0f);
  const Vec2 mid(W() / 2.0f, H() / 2.0f);
  struct Case {
    const char* name;
    Layout layout;
    Vec2 min, max;
  };
  // Expected corners are in pixels with y upwards. Centred: 200 x 100 units become 300 x 150
  // pixels, from (390, 885) to (690, 1035). Top right: the pivot sits at (1080 - 15, 1920 - 30),
  // so the rectangle runs from (765, 1740) to (1065, 1890). Stretched: the canvas is 720 units
  // wide, less 40 leaves 680, or 1020 pixels from x 30 to 1050.
  const Case cases[] = {
      {"centred", {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), size}, mid - size * k / 2.0f,
       mid + size * k / 2.0f},
      {"top right corner, offset inwards",
       {Vec2(1.0f), Vec2(1.0f), Vec2(1.0f), Vec2(-10.0f, -20.0f), size},
       Vec2(W() - 10.0f * k, H() - 20.0f * k) - size * k,
       Vec2(W() - 10.0f * k, H() - 20.0f * k)},
      {"bottom left corner", {Vec2(0.0f), Vec2(0.0f), Vec2(0.0f), Vec2(30.0f, 40.0f), size},
       Vec2(30.0f, 40.0f) * k, Vec2(30.0f, 40.0f) * k + size * k},
      {"pivot at the top left", {Vec2(0.5f), Vec2(0.5f), Vec2(0.0f, 1.0f), Vec2(0.0f), size},
       Vec2(mid.x, mid.y - size.y * k), Vec2(mid.x + size.x * k, mid.y)},
      {"stretched across, 20 in from each side",
       {Vec2(0.0f, 0.5f), Vec2(1.0f, 0.5f), Vec2(0.5f), Vec2(0.0f), Vec2(-40.0f, 100.0f)},
       Vec2(20.0f * k, mid.y - 50.0f * k), Vec2(W() - 20.0f * k, mid.y + 50.0f * k)},
      {"bottom bar raised by 50", {Vec2(0.0f), Vec2(1.0f, 0.0f), Vec2(0.5f, 0.0f), Vec2(0.0f, 50.0f), Vec2(0.0f, 100.0f)},
       Vec2(0.0f, 50.0f * k), Vec2(W(), 150.0f * k)},
      {"full screen", {Vec2(0.0f), Vec2(1.0f), Vec2(0.5f), Vec2(0.0f), Vec2(0.0f)}, Vec2(0.0f), Vec2(W(), H())},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    RectTransform* rt = element(&c->gameObject(), cs.name, cs.layout);
    EXPECT_TRUE(sameRect(rt->screenRect(), cs.min, cs.max));
    // size() is in canvas units and includes what the anchors stretch, while sizeDelta alone does
    // not: the stretched case has a sizeDelta of -40 but a size of 680, and 680 * 1.5 = 1020.
    EXPECT_NEAR(rt->size().x * k, cs.max.x - cs.min.x, 1e-2f);
  }

  // Nested: a panel 50 in from every edge, and a square in its top left corner.
  RectTransform* panel =
      element(&c->gameObject(), "panel", {Vec2(0.0f), Vec2(1.0f), Vec2(0.5f), Vec2(0.0f), Vec2(-100.0f)});
  // With anchors at the corners and a centred pivot, a size of -100 takes 50 units, or 75 pixels,
  // off each side.
  EXPECT_TRUE(sameRect(panel->screenRect(), Vec2(50.0f * k), Vec2(W() - 50.0f * k, H() - 50.0f * k)));
  RectTransform* corner = element(&panel->gameObject(), "corner",
                                  {Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f), Vec2(10.0f, -10.0f), Vec2(100.0f)});
  // The offsets add up through the parents: 50 from the panel plus 10 from the corner is 60 units,
  // or 90 pixels. The square's top left is therefore (90, 1830) and its lower edge is at 1680.
  const Vec2 topLeft(60.0f * k, H() - 60.0f * k);
  EXPECT_TRUE(sameRect(corner->screenRect(), Vec2(topLeft.x, topLeft.y - 100.0f * k),
                       Vec2(topLeft.x + 100.0f * k, topLeft.y)));

  // Moving the element through its transform moves its anchored position.
  RectTransform* moved = element(&c->gameObject(), "moved", {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), size});
  // The transform's position is in screen pixels and belongs to the pivot. Going 45 pixels right
  // must come back as 45 / 1.5 = 30 canvas units.
  moved->transform().setPosition(Vec3(mid.x + 30.0f * k, mid.y, 0.0f));
  EXPECT_NEAR(moved->anchoredPosition.x, 30.0f, 1e-3f);
  EXPECT_NEAR(moved->anchoredPosition.y, 0.0f, 1e-3f);
}

// ---- buttons ----------------------------------------------------------------------------------------

class Buttons : public Ui {
 protected:
  // One button in the middle of a canvas at scale 1, covering x 440 to 640 and y 910 to 1010.
  // Clicks are seen in three ways that must agree: the button's own count, a binding found by
  // name, and a plain callback.
  void SetUp() override {
    world.screen() = engine::Screen{1080, 1920, 160.0f};
    engine::Canvas* c = canvas(Vec2(1080.0f, 1920.0f));
    RectTransform* rt = element(&c->gameObject(), "button",
                                {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), Vec2(200.0f, 100.0f)});
    button = rt->gameObject().addComponent<engine::Button>();
    listener = withRecorder("listener");
    // Runs Ping on the recorder, which shows up in the trace as "listener:Ping".
    button->onClick.push_back(engine::UiBinding{engine::ObjectRef(listener), "Recorder", "Ping", ""});
    button->addListener([this] { ++listenerCalls; });
    // Computed last, since it depends on the screen size set above.
    center = Vec2(W() / 2.0f, H() / 2.0f);
  }
  engine::Button* button = nullptr;
  Object* listener = nullptr;
  int listenerCalls = 0;
  Vec2 center;
};

TEST_F(Buttons, AClickNeedsPressAndReleaseOnTheButton) {
  struct Case {
    const char* name;
    // Step i is fed just before frame i + 1, so events within one step arrive in the same frame.
    std::vector<std::function<void(Input&, Vec2 center)>> feedBeforeFrame;
    // Clicks counted from the start of the case, not per frame, with one entry for each step.
    std::vector<int> clicksAfterFrame;
    bool interactable = true;
  };
  const Vec2 outside(10.0f, 10.0f);
  // Both the press and the release must land on the button, whatever lies between. Leaving and
  // coming back still clicks; a release outside, or a press that began outside, does not.
  const Case cases[] = {
      {"touch down and up on it",
       {[](Input& in, Vec2 c) { in.touchDown(0, c); }, [](Input& in, Vec2 c) { in.touchUp(0, c); }},
       {0, 1}},
      {"released outside",
       {[](Input& in, Vec2 c) { in.touchDown(0, c); }, [&](Input& in, Vec2) { in.touchUp(0, outside); }},
       {0, 0}},
      {"dragged off and back before release",
       {[](Input& in, Vec2 c) { in.touchDown(0, c); }, [&](Input& in, Vec2) { in.touchMove(0, outside); },
        [](Input& in, Vec2 c) {
          // The return and the release are fed in the same frame, so the release has to be judged
          // at its own position rather than where the last frame left the finger.
          in.touchMove(0, c);
          in.touchUp(0, c);
        }},
       {0, 0, 1}},
      {"pressed outside, released on it",
       {[&](Input& in, Vec2) { in.touchDown(0, outside); }, [](Input& in, Vec2 c) { in.touchUp(0, c); }},
       {0, 0}},
      {"not interactable",
       {[](Input& in, Vec2 c) { in.touchDown(0, c); }, [](Input& in, Vec2 c) { in.touchUp(0, c); }},
       {0, 0},
       false},
      {"press and release within one frame",
       {[](Input& in, Vec2 c) {
          // With both in one frame the press is handled first and the click comes a frame later,
          // hence {0, 1} and the second step that feeds nothing. A quick tap must not get lost.
          in.touchDown(0, c);
          in.touchUp(0, c);
        },
        [](Input&, Vec2) {}},
       {0, 1}},
      {"mouse press and release within one frame",
       {[](Input& in, Vec2 c) {
          // The button events carry no position, so the mouse has to be moved onto the button
          // first.
          in.mouseMove(c);
          in.mouseButton(0, true);
          in.mouseButton(0, false);
        },
        [](Input&, Vec2) {}},
       {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in each round, so the case that switches it off does not affect the ones after it.
    button->interactable = c.interactable;
    // The button lives through all cases and its count keeps growing, so only differences from
    // here are compared.
    const int before = button->clickCount();
    const int listenerBefore = listenerCalls;
    trace.clear();
    for (std::size_t f = 0; f < c.feedBeforeFrame.size(); ++f) {
      c.feedBeforeFrame[f](world.input(), center);
      frames(1);
      const int clicks = f < c.clicksAfterFrame.size() ? c.clicksAfterFrame[f] : c.clicksAfterFrame.back();
      EXPECT_EQ(button->clickCount() - before, clicks) << "after frame " << f + 1;
    }
    const int clicks = button->clickCount() - before;
    // Guards against a binding that runs twice or not at all although the button's count is right.
    EXPECT_EQ(trace.count("listener:Ping"), clicks) << "the binding runs once per click";
    EXPECT_EQ(listenerCalls - listenerBefore, clicks);
    frames(2);  // let every pointer settle
  }
}

// Wants presses and drags; notes each with its position or delta.
class DragProbe : public engine::Component {
  ENGINE_COMPONENT(DragProbe)
  Strings got;
  // Rounds to whole pixels, so small float errors do not break the text comparison.
  static std::string at(Vec2 v) {
    return std::to_string(static_cast<int>(std::lround(v.x))) + "," + std::to_string(static_cast<int>(std::lround(v.y)));
  }
  // Names the events the component takes part in. A press, its drags and its release are all asked
  // for, so it can hold a finger from start to end.
  unsigned pointerEvents() const override { return engine::kPointerDown | engine::kPointerDrag | engine::kPointerUp; }
  void onPointerDown(const engine::PointerEvent& e) override { got.push_back("down " + at(e.position)); }
  void onDrag(const engine::PointerEvent& e) override { got.push_back("drag " + at(e.delta)); }
  void onPointerUp(const engine::PointerEvent& e) override { got.push_back("up " + at(e.position)); }
};

// Wants releases only: it never had the press, so it never gets one.
class ReleaseOnly : public engine::Component {
  ENGINE_COMPONENT(ReleaseOnly)
  int releases = 0;
  // Asks for the release without the press, so it can never become the holder of a finger.
  unsigned pointerEvents() const override { return engine::kPointerUp; }
  void onPointerUp(const engine::PointerEvent&) override { ++releases; }
};

TEST_F(Ui, DragEventsReachTheComponentThatWantsThem) {
  world.screen() = engine::Screen{1080, 1920, 160.0f};
  engine::Canvas* c = canvas(Vec2(1080.0f, 1920.0f));
  RectTransform* pad = element(&c->gameObject(), "pad", {Vec2(0.0f), Vec2(0.0f), Vec2(0.0f), Vec2(0.0f), Vec2(400.0f)});
  // Added before the probe on purpose: were the release handed to the first component that wants
  // one, this one would get it.
  auto* releaseOnly = pad->gameObject().addComponent<ReleaseOnly>();
  auto* probe = pad->gameObject().addComponent<DragProbe>();
  // A child without a handler of its own passes the events up to the pad.
  element(&pad->gameObject(), "knob", {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), Vec2(50.0f)});

  Input& in = world.input();
  // The knob covers 175 to 225 on both axes. Finger id 3 shows that input need not start at id 0.
  in.touchDown(3, Vec2(200.0f, 200.0f));  // on the knob
  frames(1);
  in.touchMove(3, Vec2(230.0f, 200.0f));
  frames(1);
  // This move and the next fall into one frame but are reported separately, as "20,20" and
  // "350,0", and not merged into one delta.
  in.touchMove(3, Vec2(250.0f, 220.0f));
  in.touchMove(3, Vec2(600.0f, 220.0f));  // dragging leaves the pad: the drag still goes to it
  frames(1);
  in.touchUp(3, Vec2(600.0f, 220.0f));
  frames(1);
  // A delta is the step from the previous point, not from the press: (200, 200) to (230, 200) is
  // 30,0 and (250, 220) to (600, 220) is 350,0. Down and up carry positions.
  EXPECT_EQ(probe->got, Strings({"down 200,200", "drag 30,0", "drag 20,20", "drag 350,0", "up 600,220"}));
  EXPECT_EQ(releaseOnly->releases, 0) << "the release goes to the component that had the press";
}

// A popup that hides a pressed control must not leave it waiting for a release that never comes: the
// control gets the release as it goes, and the rest of that finger's press is not its business.
TEST_F(Ui, AHolderHiddenWhilePressedGetsNoDragUntilItIsBackAndTheReleaseWhenTheFingerLifts) {
  struct Case {
    const char* name;
    // The two undo each other. They receive both the object and the component, so a case can act
    // at either level or on the parent.
    std::function<void(Object& pad, DragProbe&)> hide, show;
  };
  // Three ways in which a component can stop being active. The last one leaves the pad's own flag
  // alone and switches off the panel above it.
  const Case cases[] = {
      {"the component is disabled", [](Object&, DragProbe& p) { p.setEnabled(false); },
       [](Object&, DragProbe& p) { p.setEnabled(true); }},
      {"its object is deactivated", [](Object& o, DragProbe&) { o.setActive(false); },
       [](Object& o, DragProbe&) { o.setActive(true); }},
      {"an ancestor is deactivated", [](Object& o, DragProbe&) { o.parent()->setActive(false); },
       [](Object& o, DragProbe&) { o.parent()->setActive(true); }},
  };
  world.screen() = engine::Screen{1080, 1920, 160.0f};
  engine::Canvas* c = canvas(Vec2(1080.0f, 1920.0f));
  Input& in = world.input();
  int finger = 0;
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    // A panel over the whole screen, made anew for each case. It takes no raycasts, so only the
    // pad can receive the press.
    Object* panel =
        &element(&c->gameObject(), "panel", {Vec2(0.0f), Vec2(1.0f), Vec2(0.5f), Vec2(0.0f), Vec2(0.0f)}, false)
             ->gameObject();
    RectTransform* pad = element(panel, "pad", {Vec2(0.0f), Vec2(0.0f), Vec2(0.0f), Vec2(0.0f), Vec2(400.0f)});
    auto* probe = pad->gameObject().addComponent<DragProbe>();
    // A new finger id for each case, so no pointer state carries over from the one before.
    ++finger;
    in.touchDown(finger, Vec2(200.0f, 200.0f));
    frames(1);
    in.touchMove(finger, Vec2(230.0f, 200.0f));
    frames(1);
    cs.hide(pad->gameObject(), *probe);
    // Moved while hidden: the step from 230 to 260 is not reported to the probe.
    in.touchMove(finger, Vec2(260.0f, 200.0f));
    frames(1);
    EXPECT_EQ(probe->got, Strings({"down 200,200", "drag 30,0"})) << "no drag while hidden";
    cs.show(pad->gameObject(), *probe);
    // The finger's position was tracked while the pad was hidden, so the next delta is 290 - 260 =
    // 30 and not the 60 since the last drag the probe saw.
    in.touchMove(finger, Vec2(290.0f, 200.0f));  // the same finger, still down
    frames(1);
    cs.hide(pad->gameObject(), *probe);
    // The holder is hidden again, yet it still gets the release, with the position where the
    // finger lifted. The last 10 pixels of movement come as no drag of their own.
    in.touchUp(finger, Vec2(300.0f, 200.0f));
    frames(1);
    EXPECT_EQ(probe->got, Strings({"down 200,200", "drag 30,0", "drag 30,0", "up 300,200"}))
        << "drags again once back; the release reaches it even while hidden";
    // Without this the pad would still be hidden and the new press could not land on it.
    cs.show(pad->gameObject(), *probe);
    // A new press reaches it again.
    in.touchDown(finger, Vec2(100.0f, 100.0f));
    frames(1);
    EXPECT_EQ(probe->got.back(), "down 100,100");
    in.touchUp(finger, Vec2(100.0f, 100.0f));
    frames(1);
    // The next case puts its pad in the same corner, so this one has to be gone by then.
    world.destroy(panel);
    frames(1);
  }
}

TEST_F(Buttons, AButtonDisabledWhilePressedDoesNotClickOnTheLaterRelease) {
  world.input().touchDown(0, center);
  frames(1);
  // The frame that follows must run while the button is off, because that is when the pending
  // press is given up. Enabling it again does not bring the press back.
  button->setEnabled(false);
  frames(1);
  button->setEnabled(true);
  // The release is on an enabled button at the right place, so only the lost press can prevent a
  // click.
  world.input().touchUp(0, center);
  frames(2);
  EXPECT_EQ(button->clickCount(), 0);
  // A complete press and release works again, so giving up the first press left nothing behind.
  world.input().touchDown(0, center);
  frames(1);
  world.input().touchUp(0, center);
  frames(1);
  EXPECT_EQ(button->clickCount(), 1);
}

// ---- pointer on colliders -----------------------------------------------------------------------------

TEST_F(Ui, APressOnAColliderUnderTheMainCameraReachesItsObject) {
  world.screen() = engine::Screen{1080, 1920, 160.0f};
  Object* cam = world.createObject("camera");
  // The tag makes this the main camera, through which presses on the scene are cast.
  cam->tag = "MainCamera";
  // Ten units above the origin, so the ray through the screen's centre goes straight down and
  // meets the box's top face at y = 1.
  cam->transform().setPosition(Vec3(0.0f, 10.0f, 0.0f));
  cam->transform().setEulerAngles(Vec3(90.0f, 0.0f, 0.0f));  // looking straight down
  cam->addComponent<engine::Camera>();
  Object* box = withRecorder("box");
  box->addComponent<engine::BoxCollider>()->size = Vec3(2.0f);
  const Vec2 center(W() / 2.0f, H() / 2.0f);

  struct Case {
    const char* name;
    Vec2 press, release;
    bool overlay;
    Strings expected;
  };
  // The object that took the press also gets the release, wherever the finger lifts. A release
  // over the box without a press on it gives nothing.
  const Case cases[] = {
      {"press and release on it", center, center, false, {"box:mouseDown", "box:mouseUp"}},
      {"released elsewhere", center, Vec2(10.0f, 10.0f), false, {"box:mouseDown", "box:mouseUp"}},
      {"pressed elsewhere", Vec2(10.0f, 10.0f), center, false, {}},
      {"a UI element in front takes the press", center, center, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* overlay = nullptr;
    if (c.overlay) {
      engine::Canvas* cv = canvas(Vec2(1080.0f, 1920.0f));
      // Covers the whole screen and takes raycasts, so the press ends at the UI and never reaches
      // the box behind it.
      element(&cv->gameObject(), "cover", {Vec2(0.0f), Vec2(1.0f), Vec2(0.5f), Vec2(0.0f), Vec2(0.0f)});
      overlay = &cv->gameObject();
    }
    trace.clear();
    world.input().touchDown(0, c.press);
    frames(1);
    world.input().touchUp(0, c.release);
    frames(1);
    Strings got;
    // Keeps the mouse events alone, so whatever else the recorder notes does not matter here.
    for (const auto& e : trace.events)
      if (e.find(":mouse") != std::string::npos) got.push_back(e);
    EXPECT_EQ(got, c.expected);
    // The cover goes away with its canvas, and the frame after it lets that take effect before the
    // next case.
    if (overlay) world.destroy(overlay);
    frames(1);
  }
}

// The press goes through the camera the scene is seen through at that moment: with the main camera
// disabled another enabled camera takes over, and only colliders on that camera's event layers are hit
// (the ray passes through the others).
TEST_F(Ui, APressGoesThroughTheCameraEnabledAtTheTimeAgainstItsEventMask) {
  world.screen() = engine::Screen{1080, 1920, 160.0f};
  // Places a camera ten units above the given point, looking straight down, so a press at the
  // screen's centre hits what lies at that point.
  auto camera = [&](const std::string& name, Vec3 at, bool main) {
    Object* o = world.createObject(name);
    if (main) o->tag = "MainCamera";
    o->transform().setPosition(at + Vec3(0.0f, 10.0f, 0.0f));
    o->transform().setEulerAngles(Vec3(90.0f, 0.0f, 0.0f));
    return o->addComponent<engine::Camera>();
  };
  // A recorded cube with sides of 2 on the given layer, so its name in the trace tells which
  // collider was hit.
  auto box = [&](const std::string& name, Vec3 at, int layer) {
    Object* o = withRecorder(name);
    o->layer = layer;
    o->transform().setPosition(at);
    o->addComponent<engine::BoxCollider>()->size = Vec3(2.0f);
    return o;
  };
  // The two cameras look at places 100 units apart, so the object that is hit reveals which camera
  // was used.
  engine::Camera* zoo = camera("zoo", Vec3(0.0f), true);
  engine::Camera* board = camera("board", Vec3(100.0f, 0.0f, 0.0f), false);
  board->setEnabled(false);
  box("near", Vec3(0.0f), 0);
  box("token", Vec3(100.0f, 0.0f, 0.0f), 0);
  // Below the token on the same ray: the token's top is at y = 1, the floor's at -2. The floor can
  // be reached only when the mask leaves out the token's layer 0.
  box("floor", Vec3(100.0f, -3.0f, 0.0f), 8);
  const Vec2 center(W() / 2.0f, H() / 2.0f);

  struct Case {
    const char* name;
    bool zooOn, boardOn;
    // One bit per layer: -1 has all bits set and accepts any layer, 1 << 8 accepts layer 8 alone,
    // and 0 accepts none.
    int boardMask;
    // Name of the object expected to be pressed, or null when nothing may be hit.
    const char* pressed;
  };
  const Case cases[] = {
      {"the main camera", true, false, -1, "near"},
      {"the main camera wins while it is on", true, true, -1, "near"},
      {"the other camera once the main one is off", false, true, -1, "token"},
      {"only the camera's event layers", false, true, 1 << 8, "floor"},
      {"no layer at all", false, true, 0, nullptr},
      {"no camera enabled", false, false, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Camera states are set in full for each case, since the cameras are shared. Only the board's
    // mask changes, so the zoo camera keeps its default.
    zoo->setEnabled(c.zooOn);
    board->setEnabled(c.boardOn);
    board->eventMask = c.boardMask;
    trace.clear();
    world.input().touchDown(0, center);
    frames(1);
    world.input().touchUp(0, center);
    frames(1);
    Strings got;
    for (const auto& e : trace.events)
      if (e.find(":mouseDown") != std::string::npos) got.push_back(e);
    // Compares the whole list, so a second object hit by the same press would fail the case too.
    EXPECT_EQ(got, c.pressed ? Strings{std::string(c.pressed) + ":mouseDown"} : Strings{});
  }
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// Reads the mouse state the way a script does, during its tick.
class MouseProbe : public engine::Component {
  ENGINE_COMPONENT(MouseProbe)
  void update() override {
    // The down and up states belong to a single frame, so they have to be read inside the tick and
    // stored; after the step they could not be told apart.
    const engine::Input& in = world().input();
    frames.push_back({in.getMouseButtonDown(0), in.getMouseButton(0), in.getMouseButtonUp(0), in.mousePosition()});
  }
  struct Frame {
    bool down, held, up;
    engine::Vec2 position;
  };
  // One entry per tick, so the index is the number of the step, counted from 0.
  std::vector<Frame> frames;
};

// The first finger stands for the left mouse button and the mouse position; later fingers do not.
TEST_F(Ui, TheFirstFingerStandsForTheLeftMouseButton) {
  // Needs no canvas or collider, because the probe reads the input state directly and not through
  // events.
  auto* probe = world.createObject("probe")->addComponent<MouseProbe>();
  world.stepHeadless();  // the probe starts
  engine::Input& in = world.input();
  // The first finger is the one that went down first, not the one with id 0: here it has id 4.
  in.touchDown(4, engine::Vec2(100.0f, 200.0f));
  world.stepHeadless();
  // Finger 5 lands in the same step in which finger 4 moves, so the position recorded must be the
  // move's and not the newcomer's.
  in.touchDown(5, engine::Vec2(900.0f, 900.0f));
  in.touchMove(4, engine::Vec2(150.0f, 250.0f));
  world.stepHeadless();
  in.touchUp(5, engine::Vec2(900.0f, 900.0f));
  world.stepHeadless();
  // Lifted at a new point without a move before it, so the release itself has to update the mouse
  // position.
  in.touchUp(4, engine::Vec2(160.0f, 260.0f));
  world.stepHeadless();
  // Five steps, five entries, the starting step included as entry 0. It ends the test on a
  // mismatch, since the checks below index up to 4.
  ASSERT_EQ(probe->frames.size(), 5u);
  const auto& f = probe->frames;
  EXPECT_TRUE(f[1].down && f[1].held);
  EXPECT_EQ(f[1].position, engine::Vec2(100.0f, 200.0f));
  // Down holds only in the frame of the press; from then on only held stays true.
  EXPECT_TRUE(!f[2].down && f[2].held);
  EXPECT_EQ(f[2].position, engine::Vec2(150.0f, 250.0f)) << "the second finger does not move the mouse";
  EXPECT_TRUE(f[3].held) << "lifting the second finger leaves the mouse button held";
  // In the frame of the release up is true and held is already false.
  EXPECT_TRUE(f[4].up && !f[4].held);
  EXPECT_EQ(f[4].position, engine::Vec2(160.0f, 260.0f));
}

}  // namespace
}  // namespace enginetest
