#pragma once
// The input facade: touches from the device, or, on a device without touch support, one simulated
// touch that the mouse-to-touch simulator derives from the mouse.
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/present/input.hpp"

namespace zoo::InputWrapper {

class InputController {
 public:
  // The world whose input the facade reads (set by the simulator component when it wakes).
  static void bind(engine::World* world);
  static void resetStatics();

  static bool touchSupported();
  static std::optional<engine::Touch> fakeTouch();
  static bool GetButton(std::string_view buttonName);
  static bool GetButtonDown(std::string_view buttonName);
  static bool GetButtonUp(std::string_view buttonName);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static int touchCount();
  static engine::Touch GetTouch(int index);
  static std::vector<engine::Touch> touches();

 private:
  friend class MouseToTouch;
  static engine::World* world_;
  static std::optional<engine::Touch> fake_;
};

// Turns the left mouse button and the mouse position into one simulated touch each frame: Began on the
// press, Moved or Stationary while held, Ended on the release, none otherwise.
class MouseToTouch final : public engine::Component {
  ENGINE_COMPONENT(MouseToTouch)

  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  engine::Vec2 last_{0.0f};
  float pressedAt_ = 0.0f;
};

}  // namespace zoo::InputWrapper
