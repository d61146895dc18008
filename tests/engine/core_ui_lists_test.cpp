// Tests of the UI pieces of menus: scrolling lists (drag, wheel, bounds, taps on their elements), masks,
// toggles, the element a binding is told about, and moving an element over its siblings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.hpp"
#include "engine/core/world.hpp"
#include "engine/present/input.hpp"
#include "engine/present/ui.hpp"

namespace enginetest {
namespace {

using engine::Input;
using engine::Object;
using engine::RectTransform;
using engine::Vec2;

// Records what the bindings hand it.
class Listener : public engine::Component {
  // Marks the class as the component type that UiBinding entries name as "Listener".
  ENGINE_COMPONENT(Listener)
  std::vector<std::string> got;
  // The handlers append to the one log, so a test compares call order and arguments in a single
  // check.
  void Flag(bool on) { got.push_back(on ? "on" : "off"); }
  void Text(const std::string& t) { got.push_back("text " + t); }
  // A null object is logged as "from nothing", so a binding that loses its sender shows up as a
  // failed comparison, not a crash.
  void From(engine::Object* o) { got.push_back(o ? "from " + o->name : "from nothing"); }
  void Tap(int i) { got.push_back("tap " + std::to_string(i)); }
  // Bindings find a handler by the name registered here, so these strings must match the ones used
  // in the tests. Parameter types matter too: a binding holding the text "2" reaches Tap as the
  // integer 2 and logs "tap 2".
  static void methods(engine::MethodTable::Builder<Listener>& m) {
    m.add("Flag", &Listener::Flag).add("Text", &Listener::Text).add("From", &Listener::From).add("Tap", &Listener::Tap);
  }
};

// Fixture with one scrolling list, built afresh for each test. Tests work in raw screen pixels, so
// the numbers in SetUp and in rowAtTop have to change together.
class Lists : public WorldTest {
 protected:
  // A 1080 x 1920 screen and canvas (one canvas unit to the pixel); a list 400 x 600 at (100, 100) with
  // 10 rows of 100 under a content 1000 tall, each row a button.
  void SetUp() override {
    // The screen has to be set before fitToScreen below, which takes the canvas scale from it.
    // With screen and reference equal the scale is 1.
    world.screen() = engine::Screen{1080, 1920, 160.0f};
    canvasObj = world.createObject("Canvas");
    auto* c = canvasObj->addComponent<engine::Canvas>();
    c->referenceResolution = Vec2(1080.0f, 1920.0f);
    c->fitToScreen();
    listenerObj = world.createObject("Listener");
    listener = listenerObj->addComponent<Listener>();

    // Anchors and pivot at the bottom left make the position the lower left corner: the list
    // covers x 100 to 500 and y 100 to 700.
    view = element(canvasObj, "List", Vec2(0.0f), Vec2(0.0f), Vec2(0.0f), Vec2(100.0f), Vec2(400.0f, 600.0f));
    view->gameObject().addComponent<engine::RectMask>();
    list = view->gameObject().addComponent<engine::ScrollRect>();
    // The content hangs from the list's top edge and takes its width from the list. Raising its
    // anchored y moves it up and brings later rows into view; the useful range is 1000 - 600 =
    // 400. It is no raycast target itself, so presses land on the rows.
    content = element(&view->gameObject(), "Content", Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f), Vec2(0.5f, 1.0f), Vec2(0.0f),
                      Vec2(0.0f, 1000.0f), false);
    list->content = content;
    for (int i = 0; i < 10; ++i) {
      // Row i starts 100 * i below the content's top. With the list at the top, rows 0 to 5 fill
      // it and row 6 onwards lies below its lower edge.
      RectTransform* row = element(&content->gameObject(), "Row" + std::to_string(i), Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f),
                                   Vec2(0.5f, 1.0f), Vec2(0.0f, -100.0f * static_cast<float>(i)), Vec2(0.0f, 100.0f));
      auto* b = row->gameObject().addComponent<engine::Button>();
      // The row number travels as text in the binding and tells the test which button was clicked.
      b->onClick.push_back(engine::UiBinding{engine::ObjectRef(listenerObj), "Listener", "Tap", std::to_string(i)});
    }
  }
  // Builds a child with a rectangle and an Image. The Image is what pointer input can hit; pass
  // false for raycast where presses should go to something else.
  RectTransform* element(Object* parent, const std::string& name, Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size,
                         bool raycast = true) {
    Object* o = world.createObject(name, parent);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchorMin = amin;
    rt->anchorMax = amax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    o->addComponent<engine::Image>()->raycastTarget = raycast;
    return rt;
  }
  // The screen point of row i's centre while the list is at the top.
  static Vec2 rowAtTop(int i) { return Vec2(300.0f, 700.0f - 50.0f - 100.0f * static_cast<float>(i)); }
  // Feeds one move per frame, as a real drag would arrive. Points are computed from the start
  // rather than added up, so the last step lands exactly on the target: 150 in 4 steps gives 37.5,
  // 75, 112.5 and 150.
  void drag(Vec2 from, Vec2 to, int steps = 4) {
    Input& in = world.input();
    in.touchDown(0, from);
    frames(1);
    for (int s = 1; s <= steps; ++s) {
      in.touchMove(0, from + (to - from) * (static_cast<float>(s) / static_cast<float>(steps)));
      frames(1);
    }
    in.touchUp(0, to);
    frames(1);
  }
  // Press and release go into separate frames at the same point, so no movement can turn the tap
  // into a drag.
  void tap(Vec2 at) {
    world.input().touchDown(0, at);
    frames(1);
    world.input().touchUp(0, at);
    frames(1);
  }

  Object* canvasObj = nullptr;
  Object* listenerObj = nullptr;
  Listener* listener = nullptr;
  RectTransform* view = nullptr;
  RectTransform* content = nullptr;
  engine::ScrollRect* list = nullptr;
};

// The cases share one list and one log, so the position is reset before each drag and the clicks
// are counted once at the end.
TEST_F(Lists, ADragMovesTheContentWithTheFingerWithinItsBounds) {
  struct Case {
    const char* name;
    float dragUp;      // screen pixels the finger moves up
    float expectedY;   // the content's anchored y afterwards (0 at the top, 400 at the bottom)
  };
  const Case cases[] = {
      {"a short drag moves it as far as the finger", 150.0f, 150.0f},
      {"past the end it stops at the last row", 900.0f, 400.0f},
      {"back down past the start it stops at the first row", -900.0f, 0.0f},
      {"a move within the threshold is a tap, not a drag", 8.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A downward drag starts from the bottom (y 400), otherwise it would have nothing to scroll
    // back; the others start from the top.
    list->setNormalizedPosition(Vec2(0.0f, c.dragUp < 0.0f ? 1.0f : 0.0f));
    // The long drags end far outside the list, which shows that the list keeps following a finger
    // that pressed inside it.
    drag(rowAtTop(2), rowAtTop(2) + Vec2(0.0f, c.dragUp));
    EXPECT_NEAR(content->anchoredPosition.y, c.expectedY, 0.01f);
  }
  // After the 150 drag the finger is still on row 2, because the row moved along with it from y
  // 450 to 600. Only the drag itself keeps that release from clicking.
  EXPECT_TRUE(listener->got.size() == 1 && listener->got[0] == "tap 2") << "only the tap within the threshold clicks";
}

TEST_F(Lists, ATapOnARowClicksTheRowShownThereAndRowsOutsideTheListCannotBeHit) {
  tap(rowAtTop(1));
  // Normalised y runs from 0 at the top to 1 at the bottom, so this sets the content's y to 400.
  // Row 4's centre moves from 250 to 650 and row 0's from 650 to 1050.
  list->setNormalizedPosition(Vec2(0.0f, 1.0f));  // the bottom: rows 4 ... 9 are shown
  tap(Vec2(300.0f, 650.0f));                      // the top of the list now shows row 4
  // Row 0 now lies above the list's top edge, where a tap reaches nothing of the list.
  tap(Vec2(300.0f, 1050.0f));
  EXPECT_EQ(listener->got, (std::vector<std::string>{"tap 1", "tap 4"}));
  // The point is the exact centre of row 0, whose image does take raycasts, so a null result shows
  // that clipping applies to hits as well.
  EXPECT_EQ(world.events().raycastUi(Vec2(300.0f, 1050.0f)), nullptr);
  // Taps must not scroll: the list is still at the bottom.
  Vec2 n = list->normalizedPosition();
  EXPECT_NEAR(n.y, 1.0f, 1e-4f);
}

TEST_F(Lists, TheWheelOverTheListScrollsItAndNothingElse) {
  // Content units per wheel step: -2 steps move the content by 2 * 60 = 120.
  list->scrollSensitivity = 60.0f;
  Input& in = world.input();
  in.mouseMove(rowAtTop(3));
  in.mouseWheel(-2.0f);  // towards the user: further down the list
  frames(1);
  EXPECT_NEAR(content->anchoredPosition.y, 120.0f, 0.01f);
  // The pointer is on a row, yet the target is the list above it in the hierarchy.
  EXPECT_EQ(world.events().scrollTargetAt(rowAtTop(3)), list);
  EXPECT_EQ(world.events().scrollTargetAt(Vec2(900.0f, 1500.0f)), nullptr);
  in.mouseMove(Vec2(900.0f, 1500.0f));
  // Three steps up would take the content from 120 back to 0, so a wheel event that leaked through
  // would be noticed.
  in.mouseWheel(3.0f);
  frames(1);
  EXPECT_NEAR(content->anchoredPosition.y, 120.0f, 0.01f) << "the wheel elsewhere leaves the list alone";
  in.mouseMove(rowAtTop(3));
  // Five steps ask for 300 where only 120 is left, so the position is cut off at 0.
  in.mouseWheel(5.0f);
  frames(1);
  EXPECT_NEAR(content->anchoredPosition.y, 0.0f, 0.01f) << "and it stops at the top";
}

TEST_F(Lists, AContentShorterThanTheListStaysAtTheTop) {
  // The content is now 300 tall in a list of 600, so the scroll range would be negative. Both the
  // position and its normalised form must stay at 0.
  content->sizeDelta = Vec2(0.0f, 300.0f);
  list->scrollBy(Vec2(0.0f, 200.0f));
  EXPECT_NEAR(content->anchoredPosition.y, 0.0f, 0.01f);
  EXPECT_EQ(list->normalizedPosition(), Vec2(0.0f));
}

TEST_F(Lists, TogglesFlipOnAClickShowTheirMarkAndTellTheirListenersOnlyChanges) {
  RectTransform* box = element(canvasObj, "Toggle", Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), Vec2(100.0f));
  // The mark is no raycast target, so a tap in the middle reaches the toggle's box beneath it.
  RectTransform* mark = element(&box->gameObject(), "Check", Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.0f), Vec2(60.0f), false);
  auto* t = box->gameObject().addComponent<engine::Toggle>();
  t->graphic = mark->gameObject().getComponent<engine::Image>();
  // Both bindings leave the argument empty: Flag receives the new state and From the toggle's own
  // object. They run in the order added, which the expected log relies on.
  t->onValueChanged.push_back(engine::UiBinding{engine::ObjectRef(listenerObj), "Listener", "Flag", ""});
  t->onValueChanged.push_back(engine::UiBinding{engine::ObjectRef(listenerObj), "Listener", "From", ""});
  EXPECT_TRUE(t->isOn);
  tap(Vec2(540.0f, 960.0f));
  EXPECT_FALSE(t->isOn);
  EXPECT_FALSE(t->graphic->enabled());
  tap(Vec2(540.0f, 960.0f));
  EXPECT_TRUE(t->isOn);
  EXPECT_TRUE(t->graphic->enabled());
  EXPECT_TRUE(t->setIsOn(true));  // no change: no call
  // The mark follows the state even when no listener is told, so the log gains nothing here.
  t->setIsOnWithoutNotify(false);
  EXPECT_FALSE(t->graphic->enabled());
  t->interactable = false;
  // A toggle that is not interactable refuses the change and calls nobody, which is why the log
  // ends with the second tap.
  EXPECT_FALSE(t->setIsOn(true));
  EXPECT_EQ(listener->got, (std::vector<std::string>{"off", "from Toggle", "on", "from Toggle"}));
}

TEST_F(Lists, AnInputFieldTellsItsListenersTheTextAndItself) {
  Object* o = world.createObject("NameField", canvasObj);
  auto* field = o->addComponent<engine::InputField>();
  field->onEndEdit.push_back(engine::UiBinding{engine::ObjectRef(listenerObj), "Listener", "Text", ""});
  field->onEndEdit.push_back(engine::UiBinding{engine::ObjectRef(listenerObj), "Listener", "From", ""});
  // Submitting directly needs no keyboard or focus. The submitted text goes to Text and the
  // field's object to From, in binding order.
  field->submit("Robin");
  EXPECT_EQ(listener->got, (std::vector<std::string>{"text Robin", "from NameField"}));
}

TEST_F(Lists, AnElementMovedToTheLastSiblingIsDrawnOverTheOthers) {
  // Taken as a reference before the move, because index 0 belongs to Row1 afterwards.
  Object& first = *content->gameObject().child(0);
  first.setAsLastSibling();
  EXPECT_EQ(content->gameObject().child(9), &first);
  EXPECT_EQ(content->gameObject().child(0)->name, "Row1");
  // Later entries are drawn on top, so the last one is the element in front.
  auto order = world.events().uiDrawOrder();
  EXPECT_EQ(order.back(), &first);
}

}  // namespace
}  // namespace enginetest
