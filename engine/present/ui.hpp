#pragma once
// The UI model: rectangles with anchors, canvases, texts, images, buttons, input fields, and the event
// system that turns pointer input into pointer-down, drag, up and click events on UI elements (and,
// where no UI element is hit, into press, drag and release on colliders).
//
// Presses on colliders: the first pointer down that hits no UI element casts a ray from the camera
// that is enabled at that moment (World::mainCamera) through its screen point, against the layers of
// that camera's eventMask (triggers included). The nearest collider hit is pressed: every active and
// enabled component on its object gets onMouseDown, then onMouseDrag once a frame while the pointer is
// held (from the frame of the press on), and onMouseUp when it lifts, wherever it lifts.
//
// Screen-space canvases lay out in pixels with the origin at the bottom left: an element's world
// position is its screen position. A canvas scales its reference resolution to the screen, matching
// width or height by `match` (0 = width, 1 = height, in between = a blend in log space).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/ref.hpp"

namespace engine {

class World;
class Collider;

struct PointerEvent {
  int pointerId = 0;
  Vec2 position{0.0f};
  Vec2 delta{0.0f};
  Vec2 pressPosition{0.0f};
  Object* pressed = nullptr;  // the object the press went down on
  float scrollDelta = 0.0f;   // onScroll: wheel notches, positive away from the user
};

struct ScreenRect {
  Vec2 min{0.0f}, max{0.0f};
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
};

class RectTransform final : public Component {
  ENGINE_COMPONENT(RectTransform)

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 anchoredPosition{0.0f};
  Vec2 sizeDelta{100.0f, 100.0f};
  Vec2 pivot{0.5f, 0.5f};

  ~RectTransform() override;
  void fields(FieldVisitor& v) override;

  // The rectangle in this element's own space (origin at its pivot).
  ScreenRect rect() const;
  // Size after the anchors stretched it.
  Vec2 size() const { return rect().size(); }
  // Screen rectangle (for screen-space canvases: pixels), from the world transform.
  ScreenRect screenRect() const;

  // Used by the transform: x and y of the local position follow from the anchors.
  Vec3 layoutLocalPosition() const;
  void setFromLocalPosition(Vec3 p);

 protected:
  void onAttached() override;

 private:
  ScreenRect parentRect() const;
  float z_ = 0.0f;
};

enum class CanvasMode { ScreenSpaceOverlay, WorldSpace };

template <>
struct EnumNames<CanvasMode> {
  static constexpr std::array<EnumEntry, 2> entries{{{"ScreenSpaceOverlay", 0}, {"WorldSpace", 1}}};
};

class Canvas final : public Component {
  ENGINE_COMPONENT(Canvas)

  CanvasMode renderMode = CanvasMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  Vec2 referenceResolution{1080.0f, 1920.0f};
  float match = 0.5f;

  // Scale from canvas units to pixels for the current screen.
  float scaleFactor() const;
  // Places a root screen-space canvas over the whole screen (called before input and drawing).
  void fitToScreen();
  void awake() override;
  void fields(FieldVisitor& v) override;
  ~Canvas() override;

 protected:
  void onAttached() override;

 private:
  bool registered_ = false;
};

// Something drawn on a canvas; a pointer press can hit it when raycastTarget is set.
class Graphic : public Component {
 public:
  Color color{1.0f};
  bool raycastTarget = true;

 protected:
  void graphicFields(FieldVisitor& v);
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

template <>
struct EnumNames<ImageType> {
  static constexpr std::array<EnumEntry, 3> entries{{{"Simple", 0}, {"Sliced", 1}, {"Filled", 2}}};
};
template <>
struct EnumNames<FillMethod> {
  static constexpr std::array<EnumEntry, 5> entries{
      {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}}};
};

class Image final : public Graphic {
  ENGINE_COMPONENT(Image)
  std::string sprite;  // sprite name; the window draws known names as shapes and others as panels
  ImageType imageType = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1.0f;
  bool preserveAspect = false;
  void fields(FieldVisitor& v) override;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

template <>
struct EnumNames<TextAnchor> {
  static constexpr std::array<EnumEntry, 9> entries{{{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2},
                                                     {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
                                                     {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8}}};
};

class Text final : public Graphic {
  ENGINE_COMPONENT(Text)
  std::string text;
  int fontSize = 40;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  Text() { raycastTarget = false; }
  void fields(FieldVisitor& v) override;
};

// An outline round the text (or image) on the same object, drawn in effectColor effectDistance away.
class Outline final : public Component {
  ENGINE_COMPONENT(Outline)
  Color effectColor{0.0f, 0.0f, 0.0f, 0.5f};
  Vec2 effectDistance{1.0f, -1.0f};
  void fields(FieldVisitor& v) override;
};

// One persistent listener of a button, toggle or input field: a method of a component's callable table
// on a target object, with an optional fixed argument (given as text, converted to the method's argument
// type when called). The component "GameObject" names the object itself, whose one method is
// SetActive(bool).
struct UiBinding {
  ObjectRef target;
  std::string component;
  std::string method;
  std::string argument;
  void fields(FieldVisitor& v);
  // Calls it. With no fixed argument, a method taking a string gets `dynamicText` (an input field's
  // text, a toggle's "true"/"false"), one taking a bool the toggle's state as text, and one taking an
  // object gets `sender`, the element whose event it is.
  bool invoke(World& world, const std::string* dynamicText = nullptr, Object* sender = nullptr) const;
};

class Button final : public Component {
  ENGINE_COMPONENT(Button)
  bool interactable = true;
  std::vector<UiBinding> onClick;

  // Presses the button as a click would: nothing happens unless it is active, enabled and interactable.
  bool click();
  void addListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
  int clickCount() const { return clicks_; }

  unsigned pointerEvents() const override { return kPointerClick; }
  void onPointerClick(const PointerEvent&) override { click(); }
  void fields(FieldVisitor& v) override;

 private:
  std::vector<std::function<void()>> listeners_;
  int clicks_ = 0;
};

class InputField final : public Component {
  ENGINE_COMPONENT(InputField)
  std::string text;
  std::string placeholder;
  int characterLimit = 0;  // 0: no limit
  bool interactable = true;
  std::vector<UiBinding> onEndEdit;

  // Sets the text as typing would (limited to characterLimit characters) and ends the edit.
  void submit(const std::string& value);
  void fields(FieldVisitor& v) override;
};

// An on/off switch: a click flips isOn, shows `graphic` while on and calls onValueChanged with the new
// state.
class Toggle final : public Component {
  ENGINE_COMPONENT(Toggle)
  bool interactable = true;
  bool isOn = true;
  Ref<Graphic> graphic;  // the check mark: enabled while on
  std::vector<UiBinding> onValueChanged;

  // Sets the state as a click would (nothing unless active, enabled and interactable); the listeners
  // hear only a change.
  bool setIsOn(bool on);
  // Sets the state and the graphic without calling the listeners (a screen showing a stored switch).
  void setIsOnWithoutNotify(bool on);
  unsigned pointerEvents() const override { return kPointerClick; }
  void onPointerClick(const PointerEvent&) override { setIsOn(!isOn); }
  void awake() override { setIsOnWithoutNotify(isOn); }
  void fields(FieldVisitor& v) override;
};

// Clips the drawing of its descendants to its own rectangle, and presses outside it miss them.
class RectMask final : public Component {
  ENGINE_COMPONENT(RectMask)
  void fields(FieldVisitor&) override {}
};

// A scrolling list: `content` (a child rectangle larger than this one) moves with a drag or the wheel
// along the enabled axes and stays within this rectangle's edges. A press on an element of the list
// still clicks it unless the finger dragged further than the event system's drag threshold.
class ScrollRect final : public Component {
  ENGINE_COMPONENT(ScrollRect)
  Ref<RectTransform> content;
  bool horizontal = false;
  bool vertical = true;
  float scrollSensitivity = 60.0f;  // canvas units per wheel notch

  unsigned pointerEvents() const override { return kPointerDrag | kPointerScroll; }
  void onDrag(const PointerEvent& e) override;
  void onScroll(const PointerEvent& e) override;
  void lateUpdate() override { clamp(); }
  void fields(FieldVisitor& v) override;

  // Moves the content by a distance in canvas units, within its bounds.
  void scrollBy(Vec2 delta);
  // 0 at the top (left), 1 at the bottom (right) of the content's travel; 0 when it cannot move.
  Vec2 normalizedPosition() const;
  void setNormalizedPosition(Vec2 p);
  // Keeps the content within its bounds (after a layout change).
  void clamp();

 private:
  // Travel of the content's anchored position: from `min` (top/left) to `max`.
  void travel(Vec2& start, Vec2& end) const;
  float canvasScale() const;
};

// A UI control that a script drives like a finger on a stick (the runner's `stick X Y`): a finger goes
// down at stickPressPoint() and drags to stickDragPoint(), after which the control's input is (x, y).
class StickControl {
 public:
  virtual ~StickControl() = default;
  virtual Vec2 stickPressPoint() const = 0;
  virtual Vec2 stickDragPoint(Vec2 pressPoint, Vec2 input) const = 0;
};

class EventSystem {
 public:
  explicit EventSystem(World& world) : world_(world) {}

  // Applies this frame's pointer changes.
  void process();
  // A component that stops being active and enabled while it holds a press gets no drag while it is
  // hidden (drags reach it again once it is back), never the click of that press, and still the
  // press's release when the finger lifts, so that it can let go. The world calls this right after its
  // onDisable.
  void cancelClicksOf(Component& c);
  // A press whose finger moves further than this (pixels) from where it went down is a drag: when a
  // drag handler holds it (a scrolling list), it no longer clicks what it went down on.
  static constexpr float kDragThreshold = 10.0f;
  // The element under a screen point that takes the mouse wheel (a scrolling list), or null.
  Component* scrollTargetAt(Vec2 screen) const;
  // The screen rectangle an object is clipped to by the RectMasks above it (false: not clipped).
  static bool clipRectOf(const Object& o, ScreenRect& out);
  // Re-fits every root screen-space canvas to the screen.
  void refreshCanvases();
  void addCanvas(Canvas& c) { canvases_.push_back(&c); }
  void removeCanvas(Canvas& c) { std::erase(canvases_, &c); }
  // Every canvas of the scene, active or not, in creation order.
  const std::vector<Canvas*>& canvases() const { return canvases_; }

  // The topmost UI object under a screen point that a pointer press can hit, or null.
  Object* raycastUi(Vec2 screen) const;
  // Draw order of the screen-space UI: canvases by sorting order, each depth first.
  std::vector<Object*> uiDrawOrder() const;
  bool isPointerOverUi(Vec2 screen) const { return raycastUi(screen) != nullptr; }

 private:
  struct Press {
    int id;
    ObjectRef hit;
    Ref<Component> downHandler, dragHandler, upHandler, clickHandler;
    ObjectRef colliderObject;
    Vec2 pressPosition, lastPosition;
    bool dragging = false;
  };
  Press* findPress(int id);
  void down(int id, Vec2 p, bool primary);
  void move(int id, Vec2 p);
  void up(int id, Vec2 p);

  World& world_;
  std::vector<Press> presses_;
  std::vector<Canvas*> canvases_;
};

}  // namespace engine
