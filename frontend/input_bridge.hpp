#pragma once
// Turns SDL input into engine input, so the game sees the window's pointers, keys and gamepad the way
// it sees a device's:
// - the left mouse button and every touch finger are touches (the UI event system sees them as
//   pointers); the mouse position and the right and middle buttons are mouse state; the mouse's moves
//   reach the game once a frame, at its last place;
// - SDL's mouse events made up from touches are ignored, so a touch counts once;
// - the mouse wheel is the wheel; over a scrolling list it scrolls the list, elsewhere it is also a
//   two-finger pinch of its own, held while the wheel turns (gesture fingers: the joystick under them
//   never gets them);
// - WASD, the arrow keys and a gamepad's left stick drive the active stick control (the floating
//   joystick) as a finger would; they also set the "Horizontal" and "Vertical" axes;
// - the gamepad's A button taps the focused popup's buy button (see focusedButton()).
// The stick, the pinch and the tap are the made-up fingers of engine::FingerDriver, the same that play
// the runner's `stick`, `pinch` and `tap`.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/types.hpp"
#include "engine/present/fingers.hpp"
#include "frontend/screen_map.hpp"

namespace engine {
class World;
class Button;
class Input;
}  // namespace engine

namespace frontend {

// The wheel's pinch: its two fingers stay down while the wheel turns and lift kWheelHoldFrames frames
// after the last notch; each notch spreads them kPinchPerNotch pixels further apart (towards you: zoom
// in) or closer together. The step is small enough that one notch in from the resting view stays
// within the zoom's limits, so a notch in and a notch out change the view by the same amount.
inline constexpr float kPinchPerNotch = 16.0f;
inline constexpr int kWheelHoldFrames = 45;
// The button the gamepad's A presses, among the active, interactable buttons of the screen-space UI:
// in the group (the parent) of the topmost one, a button named with "buy"; else, when the group is a
// popup (it has a close button: named or drawn "close"), its first other button; else the group's only
// button; else none.
engine::Button* focusedButton(engine::World& world);
// The engine's name of an SDL key ("w", "left", "space", "return", "left shift", ...).
std::string keyName(SDL_Keycode key);

class InputBridge {
 public:
  // Feeds one SDL event. uiWantsMouse / uiWantsKeys: the window's own UI (inspector, text boxes)
  // takes new presses and keys; releases of presses the game already has always reach it.
  void handle(const SDL_Event& e, engine::World& world, const ScreenMap& map, bool uiWantsMouse, bool uiWantsKeys);
  // Runs before each step: the synthetic fingers of the stick, the wheel pinch and the A button.
  void beforeStep(engine::World& world);
  // Lifts every finger and key the game holds (focus lost, window closed).
  void releaseAll(engine::World& world);

  // The stick vector from keys and gamepad (length at most 1).
  engine::Vec2 stickVector() const;
  bool stickFingerDown() const { return fingers_.stickDown(); }
  bool mouseFingerDown() const { return mouseFinger_ >= 0; }

 private:
  void attach(engine::World& world);
  // The mouse's last move since the last step, if any, to the game.
  void flushMotion(engine::Input& in);
  int freeFinger(engine::World& world) const;

  engine::World* world_ = nullptr;
  std::int64_t lastFrame_ = 0;
  struct Finger {
    int id;
    engine::Vec2 position;
  };
  std::map<std::int64_t, Finger> touches_;  // by SDL finger id
  int mouseFinger_ = -1;
  engine::Vec2 mousePosition_{0.0f};
  bool motionPending_ = false;
  // Keys and gamepad stick.
  bool left_ = false, right_ = false, up_ = false, down_ = false;
  engine::Vec2 pad_{0.0f};
  engine::Vec2 axes_{0.0f};
  float wheel_ = 0.0f;          // notches not yet pinched
  std::int64_t lastNotchFrame_ = 0;
  bool tapRequested_ = false;   // the A button, until the next step
  engine::FingerDriver fingers_;  // the stick, the wheel's pinch and the A button's tap
};

}  // namespace frontend
