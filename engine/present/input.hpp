#pragma once
// Touch, mouse, key and virtual-button input of one world.
//
// The front-end (window or headless runner) feeds raw events at any time; the world applies them at the
// start of the next frame, so every component sees one consistent state for the whole frame. A press
// and release that arrive in the same frame are spread over two frames, so a press is never missed.
// The first finger on the screen also stands for the left mouse button and the mouse position (its
// state only: the UI event system sees the press once, as the touch).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/core/types.hpp"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  // A finger of a gesture the front-end makes up (the two of a scripted or mouse-wheel pinch): it
  // counts among the touches, but it is no pointer, so no UI element (the joystick) ever gets it.
  bool gesture = false;
  Vec2 position{0.0f};
  Vec2 rawPosition{0.0f};
  Vec2 deltaPosition{0.0f};
  float deltaTime = 0.0f;
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
};

enum class PointerSource { Touch, Mouse };

class Object;

// One raw input as it was fed, for an observer (the replay recorder): feeding the same calls again, in
// the same order and between the same frames, gives the game the same input.
struct InputEvent {
  enum Kind { TouchDown, TouchMove, TouchUp, MouseMove, MouseButton, Wheel, Key, Button, Axis } kind = TouchDown;
  int id = 0;  // finger id, mouse button
  Vec2 position{0.0f};
  bool down = false;
  float value = 0.0f;     // wheel delta, axis value
  std::string_view name;  // key, button or axis
  bool gesture = false;   // TouchDown: a gesture's finger
};

// Hears every input fed to one world, and the texts typed into its input fields (which reach the game
// through InputField::submit, not as raw input).
class InputObserver {
 public:
  virtual ~InputObserver() = default;
  virtual void inputFed(const InputEvent& e) = 0;
  virtual void textSubmitted(const Object& field, std::string_view text) = 0;
};

// One change of a pointer applied in this frame, in arrival order, for the UI event system.
struct PointerChange {
  enum Kind { Down, Move, Up } kind;
  PointerSource source;
  int id;  // finger id, or -1 for the left mouse button (-2 right, -3 middle)
  Vec2 position;
};

class Input {
 public:
  // ---- feeding ------------------------------------------------------------------------------
  void touchDown(int fingerId, Vec2 position, bool gesture = false);
  void touchMove(int fingerId, Vec2 position);
  void touchUp(int fingerId, Vec2 position);
  void mouseMove(Vec2 position);
  void mouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
  void mouseWheel(float delta);
  void key(std::string_view name, bool down);  // "w", "left", "space", ...
  // Virtual buttons ("Fire1", "Jump", ...) and axes ("Horizontal", "Vertical") set by the front-end.
  void button(std::string_view name, bool down);
  void axis(std::string_view name, float value);
  // Null: nobody listens. The observer must outlive its place here.
  void setObserver(InputObserver* observer) { observer_ = observer; }
  InputObserver* observer() const { return observer_; }

  // ---- frame ----------------------------------------------------------------------------------
  void beginFrame(Ticks now);
  void endFrame();

  // ---- queries ----------------------------------------------------------------------------------
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& getTouch(int index) const;
  const std::vector<Touch>& touches() const { return touches_; }
  Vec2 mousePosition() const { return mousePosition_; }
  bool mousePresent() const { return mouseSeen_; }
  bool getMouseButton(int button) const;
  bool getMouseButtonDown(int button) const;
  bool getMouseButtonUp(int button) const;
  float mouseScrollDelta() const { return wheel_; }
  bool getKey(std::string_view name) const;
  bool getKeyDown(std::string_view name) const;
  bool getKeyUp(std::string_view name) const;
  bool getButton(std::string_view name) const;
  bool getButtonDown(std::string_view name) const;
  bool getButtonUp(std::string_view name) const;
  float getAxis(std::string_view name) const;
  const std::vector<PointerChange>& pointerChanges() const { return changes_; }
  bool anyPointerDown() const;

 private:
  struct Raw {
    enum Kind { TouchDown, TouchMove, TouchUp, MouseMove, MouseButton, Wheel, Key, Button, Axis } kind;
    int id = 0;
    Vec2 position{0.0f};
    bool down = false;
    float value = 0.0f;
    std::string name;
    bool gesture = false;  // TouchDown: a gesture's finger
  };
  struct State {
    bool held = false, pressed = false, released = false;
  };

  void apply(const Raw& r, std::vector<Raw>& deferred);
  static void markEdge(std::map<std::string, State, std::less<>>& m, const std::string& name, bool down);
  static const State* find(const std::map<std::string, State, std::less<>>& m, std::string_view name);

  void tell(const Raw& r);

  InputObserver* observer_ = nullptr;
  std::vector<Raw> queue_;
  std::vector<Touch> touches_;
  std::vector<PointerChange> changes_;
  Vec2 mousePosition_{0.0f};
  bool mouseSeen_ = false;
  State mouse_[3];
  int simulatedMouseFinger_ = -1;  // the finger that stands for the left mouse button
  float wheel_ = 0.0f;
  std::map<std::string, State, std::less<>> keys_;
  std::map<std::string, State, std::less<>> buttons_;
  std::map<std::string, float, std::less<>> axes_;
  Ticks lastFrame_ = 0;
  float frameDelta_ = 0.0f;
};

}  // namespace engine
