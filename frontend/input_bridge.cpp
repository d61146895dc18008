#include "frontend/input_bridge.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/present/input.hpp"
#include "engine/present/ui.hpp"

namespace frontend {

namespace {

constexpr float kPadDeadZone = 0.2f;

// Only the object's name is lowered, so `word` must already be lower case. It may sit anywhere in
// the name: "BuyButton" matches "buy".
bool named(const engine::Object& o, std::string_view word) {
  std::string n = o.name;
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return n.find(word) != std::string::npos;
}

// Either sign is enough, so a close button with a generic object name is still recognised by its
// sprite.
bool isClose(const engine::Button& b) {
  if (named(b.gameObject(), "close")) return true;
  auto* img = b.gameObject().getComponent<engine::Image>();
  return img && img->sprite.find("close") != std::string::npos;
}

}  // namespace

engine::Button* focusedButton(engine::World& world) {
  std::vector<engine::Button*> buttons;
  for (engine::Object* o : world.events().uiDrawOrder())
    if (auto* b = o->getComponent<engine::Button>(); b && b->isActiveAndEnabled() && b->interactable) buttons.push_back(b);
  // Calling back() on an empty vector is undefined, so this has to come before the group is looked
  // up.
  if (buttons.empty()) return nullptr;
  // The focused group: the one of the topmost button.
  const engine::Object* group = buttons.back()->gameObject().parent();
  // Keeps the draw order. The search for "buy" runs through it backwards and so prefers the button
  // drawn last, while the popup search runs forwards.
  std::vector<engine::Button*> inGroup;
  for (engine::Button* b : buttons)
    if (b->gameObject().parent() == group) inGroup.push_back(b);
  for (auto it = inGroup.rbegin(); it != inGroup.rend(); ++it)
    if (named((*it)->gameObject(), "buy")) return *it;
  bool popup = std::any_of(inGroup.begin(), inGroup.end(), [](const engine::Button* b) { return isClose(*b); });
  if (popup) {
    for (engine::Button* b : inGroup)
      if (!isClose(*b)) return b;
    // A popup with nothing but close buttons yields none, so the A button does not dismiss it.
    return nullptr;
  }
  // Several buttons without a "buy" or a close button give no hint which one is meant, so none is
  // picked.
  return inGroup.size() == 1 ? inGroup.front() : nullptr;
}

std::string keyName(SDL_Keycode key) {
  std::string n = SDL_GetKeyName(key);
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return n;
}

// The address alone cannot tell a restarted world from the old one, so a frame count that runs
// backwards also resets: last seen at 900 and now at 0 means a new world.
void InputBridge::attach(engine::World& world) {
  // A new world (a restart; it may sit where the old one was): nothing of the old one is held any more.
  if (world_ == &world && world.frameCount() >= lastFrame_) {
    lastFrame_ = world.frameCount();
    return;
  }
  *this = InputBridge{};
  // The reset above also cleared these two, so they must be set after it.
  world_ = &world;
  lastFrame_ = world.frameCount();
}

// Returns the lowest id that nobody uses: with the mouse on 0 and a touch on 1, the next finger
// gets 2.
int InputBridge::freeFinger(engine::World& world) const {
  for (int id = 0;; ++id) {
    if (fingers_.ids().uses(id)) continue;
    bool used = id == mouseFinger_;
    for (const auto& [sdl, f] : touches_) used = used || f.id == id;
    // Touches the engine still lists are skipped too, even when this bridge has dropped them, so a
    // new press cannot be mixed up with one of those.
    for (const auto& t : world.input().touches()) used = used || t.fingerId == id;
    if (!used) return id;
  }
}

void InputBridge::handle(const SDL_Event& e, engine::World& world, const ScreenMap& map, bool uiWantsMouse,
                         bool uiWantsKeys) {
  attach(world);
  engine::Input& in = world.input();
  if (e.type != SDL_MOUSEMOTION) flushMotion(in);  // what came before reaches the game before it
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      // Fed once before the next step (or before any other input), at the last place: a mouse reports
      // many times a frame, and the game (as on a touch screen) needs where it is in each frame.
      mousePosition_ = map.toEngine(engine::Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      motionPending_ = true;
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      mousePosition_ = map.toEngine(engine::Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      in.mouseMove(mousePosition_);
      if (e.button.button == SDL_BUTTON_LEFT) {
        // The left button is a finger. (Its mouse-button state is left out: the UI event system would
        // take the same press twice, once as a touch and once as the mouse.)
        if (down && mouseFinger_ < 0 && !uiWantsMouse) {
          mouseFinger_ = freeFinger(world);
          in.touchDown(mouseFinger_, mousePosition_);
        } else if (!down && mouseFinger_ >= 0) {
          in.touchUp(mouseFinger_, mousePosition_);
          mouseFinger_ = -1;
        }
      } else if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE) {
        if (down && uiWantsMouse) break;
        in.mouseButton(e.button.button == SDL_BUTTON_RIGHT ? 1 : 2, down);
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID || uiWantsMouse) break;
      float notches = e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      in.mouseWheel(notches);
      // Over a scrolling list the wheel scrolls it (the event system hands it the wheel); elsewhere
      // it pinches.
      if (!world.events().scrollTargetAt(mousePosition_)) wheel_ += notches;
      break;
    }
    case SDL_FINGERDOWN: {
      if (touches_.count(e.tfinger.fingerId) || uiWantsMouse) break;
      Finger f{freeFinger(world), map.normalizedToEngine(e.tfinger.x, e.tfinger.y)};
      touches_[e.tfinger.fingerId] = f;
      in.touchDown(f.id, f.position);
      break;
    }
    case SDL_FINGERMOTION: {
      auto it = touches_.find(e.tfinger.fingerId);
      if (it == touches_.end()) break;
      it->second.position = map.normalizedToEngine(e.tfinger.x, e.tfinger.y);
      in.touchMove(it->second.id, it->second.position);
      break;
    }
    case SDL_FINGERUP: {
      auto it = touches_.find(e.tfinger.fingerId);
      if (it == touches_.end()) break;
      in.touchUp(it->second.id, map.normalizedToEngine(e.tfinger.x, e.tfinger.y));
      touches_.erase(it);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      bool down = e.type == SDL_KEYDOWN;
      if (down && (uiWantsKeys || e.key.repeat)) break;
      in.key(keyName(e.key.keysym.sym), down);
      switch (e.key.keysym.scancode) {
        case SDL_SCANCODE_A: case SDL_SCANCODE_LEFT: left_ = down; break;
        case SDL_SCANCODE_D: case SDL_SCANCODE_RIGHT: right_ = down; break;
        case SDL_SCANCODE_W: case SDL_SCANCODE_UP: up_ = down; break;
        case SDL_SCANCODE_S: case SDL_SCANCODE_DOWN: down_ = down; break;
        default: break;
      }
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      float v = static_cast<float>(e.caxis.value) / 32767.0f;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) pad_.x = v;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) pad_.y = -v;  // SDL's y grows downwards
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) tapRequested_ = true;
      break;
    default: break;
  }
}

engine::Vec2 InputBridge::stickVector() const {
  // Opposite keys cancel out. Right and up give (1, 1), which is scaled to about (0.71, 0.71) so
  // that diagonals are no faster.
  engine::Vec2 keys(static_cast<float>(right_) - static_cast<float>(left_), static_cast<float>(up_) - static_cast<float>(down_));
  float lk = glm::length(keys);
  if (lk > 1.0f) keys /= lk;
  engine::Vec2 pad = pad_;
  float lp = glm::length(pad);
  // The dead zone applies to the length, not to each axis, and the rest is not rescaled: the
  // vector jumps from 0 to 0.2 at its edge.
  if (lp < kPadDeadZone) pad = engine::Vec2(0.0f);
  else if (lp > 1.0f) pad /= lp;
  // The longer vector wins, they are not added; on a tie the keys win.
  return glm::length(pad) > glm::length(keys) ? pad : keys;
}

void InputBridge::flushMotion(engine::Input& in) {
  if (!motionPending_) return;
  motionPending_ = false;
  in.mouseMove(mousePosition_);
  if (mouseFinger_ >= 0) in.touchMove(mouseFinger_, mousePosition_);
}

void InputBridge::beforeStep(engine::World& world) {
  attach(world);
  engine::Input& in = world.input();
  flushMotion(in);

  engine::Vec2 v = stickVector();
  if (v != axes_) {
    in.axis("Horizontal", v.x);
    in.axis("Vertical", v.y);
    axes_ = v;
  }
  // The stick follows the keys and pad while there is a stick control to hold; without one the
  // finger lets go, and it goes down again when one is back.
  if (glm::length(v) > 0.0f && engine::activeStick(world)) fingers_.holdStick(v);
  else fingers_.releaseStick();
  if (wheel_ != 0.0f && fingers_.spreadPinch(wheel_ * kPinchPerNotch)) {
    wheel_ = 0.0f;
    lastNotchFrame_ = world.frameCount();
  } else if (fingers_.pinchHeld() && world.frameCount() - lastNotchFrame_ >= kWheelHoldFrames) {
    fingers_.releasePinch();
  }
  if (tapRequested_ && !fingers_.tapping())
    if (engine::Button* b = focusedButton(world)) {
      auto* rt = b->gameObject().getComponent<engine::RectTransform>();
      fingers_.tap(rt ? rt->screenRect().center() : engine::Vec2(0.0f));
    }
  tapRequested_ = false;
  fingers_.beforeFrame(world);
}

void InputBridge::releaseAll(engine::World& world) {
  attach(world);
  engine::Input& in = world.input();
  flushMotion(in);
  for (const auto& [sdl, f] : touches_) in.touchUp(f.id, f.position);
  touches_.clear();
  if (mouseFinger_ >= 0) in.touchUp(mouseFinger_, mousePosition_);
  mouseFinger_ = -1;
  fingers_.liftAll(world);
  left_ = right_ = up_ = down_ = false;
  pad_ = engine::Vec2(0.0f);
}

}  // namespace frontend
