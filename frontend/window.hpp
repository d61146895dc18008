#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context (through libepoxy, on GLX or EGL),
// the 3D renderer, the Dear ImGui HUD and inspector, the input bridge, SDL audio and gamepad rumble.
// frame() plays one frame of a session's world: poll events, step the world by exactly 1/60 s (as
// headless, so a script plays the same in the window), draw, swap.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontend/audio.hpp"
#include "frontend/hud.hpp"
#include "frontend/input_bridge.hpp"
#include "frontend/debug_view.hpp"
#include "frontend/renderer.hpp"
#include "frontend/rumble.hpp"
#include "frontend/screen_map.hpp"
#include "frontend/window_menu.hpp"
#include "frontend/window_settings.hpp"

namespace engine {
class HeadlessServices;
class World;
}  // namespace engine

namespace zoorun {
class Session;
}

namespace frontend {

// The first window's size when none is given or remembered: a phone's shape.
inline constexpr int kDefaultWidth = 540, kDefaultHeight = 960;

struct WindowOptions {
  // Points. 0: the size remembered in settingsFile, else kDefaultWidth x kDefaultHeight; either is
  // fitted to the display's usable area in its shape. A size given here is taken as it is.
  int width = 0;
  int height = 0;
  bool fullscreen = false;  // desktop full screen (else as remembered)
  bool vsync = true;
  int fpsCap = 0;           // frames per second at most (0: as remembered, else no cap beyond vsync)
  // Pause when the window is minimised or loses focus. Scripted, screenshot and benchmark runs
  // switch it off so that they play the same whatever the desktop does.
  bool pauseWhenHidden = true;
  std::string title = "zoo";
  // Where the window remembers its size, full screen, frame cap and overlay between games (read when it
  // opens, written when it closes); empty: nowhere.
  std::filesystem::path settingsFile;
};

// Whether a display is named at all (DISPLAY or WAYLAND_DISPLAY set, or an SDL video driver chosen by
// hand).
bool displayAvailable();
// The video drivers to try for the display the environment names ("wayland,x11", "x11"), or "" when
// SDL_VIDEODRIVER chooses. SDL on its own would fall back to drawing off screen when the display
// cannot be reached, and the game would play unseen.
std::string videoDriversToTry();

// An RGB picture, rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // The colour at (x, y) from the top left, or black outside.
  std::array<int, 3> at(int x, int y) const;
};
bool writePng(const Picture& picture, const std::filesystem::path& file, std::string& error);

class GameWindow {
 public:
  // Opens the window; null with the reason when there is no display or no OpenGL 3.3.
  static std::unique_ptr<GameWindow> open(const WindowOptions& options, std::string& error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Swaps the window's audio and vibration into a session's services (the Session's configure hook).
  void configureServices(engine::HeadlessServices& services);
  // Where Dear ImGui keeps its settings (imgui.ini in the game's data folder).
  void setDataDir(const std::filesystem::path& dataDir);

  enum class FrameResult { Played, Held, Paused, Closed };
  // One frame: events, one 1/60 s step of the session's world, drawing. Held: the player paused the
  // game (P or the pause menu): it was drawn, not stepped. Paused: the app is paused (minimised or
  // unfocused) and nothing was stepped or drawn. Closed: the window was closed; the session has quit.
  // draw false: the frame is stepped but not drawn (a script played at full speed); it counts in no
  // frame number and takes no picture.
  FrameResult frame(zoorun::Session& session, bool draw = true);
  // Takes the next drawn frame as a picture (see lastPicture()).
  void capture() { captureNext_ = true; }
  const Picture& lastPicture() const { return picture_; }

  bool closeRequested() const { return closeRequested_; }
  bool appPaused() const { return appPaused_; }
  std::int64_t framesDrawn() const { return framesDrawn_; }
  ScreenMap screenMap() const { return map_; }
  SDL_Window* sdlWindow() const { return window_; }
  Inspector& inspector() { return inspector_; }
  InputBridge& input() { return input_; }
  SdlAudioOutput& audio() { return *audio_; }
  RumbleVibration& rumble() { return rumble_; }
  const DrawStats& drawStats() const { return renderer_->stats(); }
  const Hud& hud() const { return hud_; }
  void setVsync(bool on);
  void setFpsCap(int fps) { options_.fpsCap = fps; }
  int fpsCap() const { return options_.fpsCap; }
  bool fullscreen() const;
  void toggleFullscreen();
  // The pause menu, the pause banner and the frame-rate overlay.
  MenuState& menu() { return menu_; }
  const FrameTimes& frameTimes() const { return times_; }
  // Pauses the game (P) or plays on; opens the pause menu (Escape) or closes it.
  void setPausedByPlayer(bool paused);
  void openMenu(bool open);
  // Writes the size, full screen, frame cap and overlay to the settings file (also done on close).
  void saveSettings();
  void setPauseWhenHidden(bool on) { options_.pauseWhenHidden = on; }
  // Seconds spent stepping and drawing in the last frame.
  double lastStepSeconds() const { return stepSeconds_; }
  double lastDrawSeconds() const { return drawSeconds_; }

 private:
  GameWindow() = default;
  void pollEvents(engine::World* world);
  void updatePause(engine::World* world);
  void draw(engine::World& world);
  bool windowKey(const SDL_KeyboardEvent& key, bool typing);

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool imgui_ = false;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<SdlAudioOutput> audio_;
  RumbleVibration rumble_;
  SDL_GameController* controller_ = nullptr;
  InputBridge input_;
  Hud hud_;
  HudFonts fonts_;
  Inspector inspector_;
  ScreenMap map_;
  std::string iniPath_;
  bool closeRequested_ = false;
  // Key releases that came in the same batch of events as their press, held for the next frame so that a
  // tap shorter than a frame is seen down for one frame (by Dear ImGui's keys and the game's).
  std::vector<SDL_Event> heldKeyUps_;
  bool minimised_ = false;
  bool focused_ = true;
  bool appPaused_ = false;
  bool captureNext_ = false;
  Picture picture_;
  std::int64_t framesDrawn_ = 0;
  std::uint64_t lastFrameTicks_ = 0;
  double stepSeconds_ = 0.0, drawSeconds_ = 0.0;
  MenuState menu_;
  FrameTimes times_;
  WindowSettings settings_;  // as remembered; the windowed size is kept up to date
  bool settingsSaved_ = false;
  bool wasHeld_ = false;
};

}  // namespace frontend
