#pragma once
// The window's own screens over the game, drawn with Dear ImGui: the pause menu (Escape: resume,
// settings, quit), its settings panel (the game's switches, such as music and vibration, the frame
// cap and full screen), the pause banner (P) and the frame-rate overlay (F3). While the game is paused
// the world is not stepped; the window keeps drawing it.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/hud.hpp"
#include "frontend/screen_map.hpp"

namespace engine {
class World;
}

namespace frontend {

// Frame times of the last frames, for the overlay.
class FrameTimes {
 public:
  static constexpr int kFrames = 120;
  void add(double frameSeconds, double stepSeconds, double drawSeconds);
  int count() const { return count_; }
  // Averages over the frames kept, in milliseconds; fps from the frame times.
  double frameMs() const;
  double stepMs() const;
  double drawMs() const;
  double fps() const;
  double worstMs() const;
  // The frame times in milliseconds, oldest first (count() of them).
  std::array<float, kFrames> history() const;

 private:
  std::array<float, kFrames> frame_{}, step_{}, draw_{};
  int next_ = 0, count_ = 0;
};

// A button of the menu as it was drawn in the last frame: its label and centre in window points.
struct MenuButton {
  std::string label;
  float x = 0.0f, y = 0.0f;
};

struct MenuState {
  bool paused = false;        // the player paused the game (P, or the pause menu)
  bool appPaused = false;     // the window lost the focus: the game waits for it
  bool menuOpen = false;      // the pause menu shows
  bool settingsOpen = false;  // its settings panel shows instead
  bool overlay = false;       // the frame-rate overlay (F3)
  std::vector<MenuButton> buttons;  // drawn in the last frame
  // The centre of the button whose label starts with `label`, or false.
  bool buttonAt(const std::string& label, float& x, float& y) const;
};

// What the player chose in the menu this frame.
struct MenuChoice {
  bool resume = false;
  bool quit = false;
  bool toggleFullscreen = false;
  std::optional<int> fpsCap;  // a new frame cap (kFpsCapDisplay: the display's rate)
  bool report = false;        // "Report a bug": write a bug report of the session
  // A switch of the game's that the player set (it is set already), by its label.
  std::optional<std::pair<std::string, bool>> switched;
};

// The texts of the menu, for tests and the docs.
inline constexpr const char* kPausedTitle = "Paused";
inline constexpr const char* kReportButton = "Report a bug";
inline constexpr const char* kPauseBanner = "Paused: P to play on, Esc for the menu";
inline constexpr const char* kFocusBanner = "Paused: click to play on";

// Draws the menu, the banner and the overlay for this frame (between ImGui::NewFrame() and
// ImGui::Render()); the world's switches are set at once, the rest is returned.
MenuChoice drawMenu(engine::World& world, MenuState& state, const ScreenMap& map, const HudFonts& fonts,
                    const FrameTimes& times, bool fullscreen, int fpsCap, int refreshRate);

// The overlay's line: "60.0 fps  16.7 ms a frame (step 2.0, draw 8.1, worst 20.3)".
std::string overlayLine(const FrameTimes& times);

}  // namespace frontend
