#pragma once
// Helpers of the window tests: a stick control and a mover that tests put into scenes, sessions on the
// test scenes, pictures, and the `zoo` executable as a subprocess.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/ui.hpp"
#include "engine/scene/registry.hpp"
#include "runner/session.hpp"
#include "zoo/register.hpp"

namespace wintest {

inline std::filesystem::path sourceDir() { return ZOO_SOURCE_DIR; }
inline std::filesystem::path demoScene() { return sourceDir() / "assets/scenes/demo.json"; }
inline std::filesystem::path zooScene() { return sourceDir() / "assets/scenes/zoo.json"; }
inline std::filesystem::path testScene() { return sourceDir() / "tests/window/scenes/window_test.json"; }

inline void registerOnce() {
  static bool done = [] {
    engine::registerEngineComponents();
    zoo::registerComponents();
    return true;
  }();
  (void)done;
}

// A stick control like the floating joystick: a press on its panel sets the centre, a drag sets the
// input (full deflection at kRadius pixels).
class TestStick final : public engine::Component, public engine::StickControl {
  ENGINE_COMPONENT(TestStick)
  static constexpr float kRadius = 100.0f;
  engine::Vec2 input{0.0f};
  engine::Vec2 centre{0.0f};
  int downs = 0;

  unsigned pointerEvents() const override { return engine::kPointerDown | engine::kPointerDrag | engine::kPointerUp; }
  void onPointerDown(const engine::PointerEvent& e) override {
    ++downs;
    centre = e.position;
  }
  void onDrag(const engine::PointerEvent& e) override {
    engine::Vec2 d = (e.position - centre) / kRadius;
    float l = glm::length(d);
    input = l > 1.0f ? d / l : d;
  }
  void onPointerUp(const engine::PointerEvent&) override { input = engine::Vec2(0.0f); }
  engine::Vec2 stickPressPoint() const override {
    return gameObject().getComponent<engine::RectTransform>()->screenRect().center();
  }
  engine::Vec2 stickDragPoint(engine::Vec2 press, engine::Vec2 in) const override { return press + in * kRadius; }
};

// Moves its object by a stick's input, as the keeper's movement does.
class TestMover final : public engine::Component {
  ENGINE_COMPONENT(TestMover)
  engine::Ref<TestStick> stick;
  float speed = 6.0f;
  void update() override {
    if (TestStick* s = stick.get())
      transform().translate(engine::Vec3(s->input.x, 0.0f, s->input.y) * speed * world().deltaTime(), engine::Space::World);
  }
};

// Puts a stick panel over the lower half of the screen-space canvas `canvasPath`, and a mover on the
// object tagged "Player".
inline TestStick* addStick(engine::World& w, const std::string& canvasPath) {
  engine::Object* canvas = w.findByPath(canvasPath);
  engine::Object* panel = w.createObject("StickPanel", canvas);
  auto* rt = panel->addComponent<engine::RectTransform>();
  rt->anchorMin = engine::Vec2(0.0f, 0.0f);
  rt->anchorMax = engine::Vec2(1.0f, 0.5f);
  rt->sizeDelta = engine::Vec2(0.0f);
  auto* img = panel->addComponent<engine::Image>();
  img->color = engine::Color(0.0f);
  // The panel is the canvas's last child, so it is over everything else there.
  auto* stick = panel->addComponent<TestStick>();
  if (engine::Object* keeper = w.findWithTag("Player")) keeper->addComponent<TestMover>()->stick = stick;
  return stick;
}

inline zoorun::SessionOptions sessionOptions(const std::filesystem::path& scene, int width, int height) {
  zoorun::SessionOptions o;
  o.scene = scene;
  o.seed = 7;
  o.screenWidth = width;
  o.screenHeight = height;
  return o;
}

// Where a world point shows in a picture of the world (rows from the top).
inline engine::Vec2 pictureXY(engine::World& w, engine::Vec3 p) {
  engine::Vec3 s = w.mainCamera()->worldToScreenPoint(p);
  return engine::Vec2(s.x, static_cast<float>(w.screen().height) - s.y);
}
inline engine::Vec2 pictureXY(engine::World& w, engine::Vec2 screen) {
  return engine::Vec2(screen.x, static_cast<float>(w.screen().height) - screen.y);
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};
inline Rgb rgbOf(engine::Vec3 c) {
  return Rgb{static_cast<int>(c.r * 255.0f + 0.5f), static_cast<int>(c.g * 255.0f + 0.5f), static_cast<int>(c.b * 255.0f + 0.5f)};
}
inline bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
inline std::string text(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A PNG file read back (stb's reader).
struct Png {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb at(engine::Vec2 p) const { return at(static_cast<int>(p.x), static_cast<int>(p.y)); }
  Rgb at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Rgb{-1000, -1000, -1000};
    std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};
Png readPng(const std::filesystem::path& file);

// Runs a command line; returns its exit status and standard output.
struct Run {
  int status = -1;
  std::string out;
};
Run runCommand(const std::string& command);
inline std::string zooBinary() { return ZOO_BINARY; }
inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

inline std::filesystem::path freshDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("zoo-window-test-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A 16-bit PCM mono WAV of a sine tone.
void writeWav(const std::filesystem::path& file, float seconds, int rate = 22050);

#define SKIP_WITHOUT_DISPLAY()                                                                    \
  do {                                                                                            \
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))                               \
      GTEST_SKIP() << "no display: run these under xvfb-run (ctest does: the window.display test)"; \
  } while (0)

}  // namespace wintest
