#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context (through libepoxy, on GLX or EGL; in
// the browser a WebGL 2 canvas, see gl.hpp), the 3D renderer, the Dear ImGui HUD and inspector, the input bridge, SDL audio and gamepad rumble.
// frame() plays one turn of the window's loop: poll events, step the session's world in whole 1/60 s
// frames (as headless, so a script plays the same in the window), draw, swap. Played by a person, the
// steps follow the wall clock and the pictures a cap (frontend/frame_pacing.hpp); scripts at full speed,
// benchmarks, screenshots and tests step and draw in lockstep.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/frame_pacing.hpp"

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
// Frame caps besides a number of pictures a second.
inline constexpr int kFpsCapDisplay = 0, kFpsCapOff = -1;

struct WindowOptions {
  // Points. 0: the size remembered in settingsFile, else kDefaultWidth x kDefaultHeight; either is
  // fitted to the display's usable area in its shape. A size given here is taken as it is.
  int width = 0;
  int height = 0;
  bool fullscreen = false;  // desktop full screen (else as remembered)
  bool vsync = true;
  // Pictures a second at most: kFpsCapDisplay the display's refresh rate, kFpsCapOff none; unset: as
  // remembered, else the display's rate.
  std::optional<int> fpsCap;
  // Pause when the window is minimised or loses focus. Scripted, screenshot and benchmark runs
  // switch it off so that they play the same whatever the desktop does.
  bool pauseWhenHidden = true;
  std::string title = "zoo";
  // Where the window remembers its size, full screen, frame cap and overlay between games (read when it
  // opens, written when it closes); empty: nowhere.
  std::filesystem::path settingsFile;
  // The host calls frame() on its own schedule and frame() must return at once (the browser's frame
  // callback): nothing waits for a step or a picture that is not due yet; each call does what is due.
  bool hostPaces = false;
};

// The window's size as the display has it (on X11: its attributes), which SDL's may not be for a while
// after a change it asked for; false where it cannot be told.
bool nativeWindowSize(SDL_Window* window, int& width, int& height);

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

// Told what the window does to the game besides its input (the session's recorder listens): the app's
// pause and resume (before the world hears it), a switch the player set in the pause menu, a bug report
// asked for (F9, or the pause menu's item), and the window closing (before the session quits).
class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void pausing(bool paused) = 0;
  virtual void switched(const std::string& label, bool on) = 0;
  virtual void reportRequested(const std::string& how) = 0;
  virtual void closing() = 0;
};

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
  struct FrameRequest {
    // Real time: step the world frames the wall clock owes (at most `steps`, and at most
    // kMaxStepsPerPicture between two pictures), draw when the cap allows once the world has caught up,
    // and wait when nothing is due. Otherwise (lockstep): step `steps` frames now and draw.
    bool realTime = false;
    int steps = 1;
    bool draw = true;  // false: steps only (a script played at full speed); no picture is taken
  };
  // Played by a person the world may fall behind the clock for a moment (a stall, a slow picture); then
  // up to this many steps go into one picture (so pictures as slow as 10 a second still keep time), the
  // rest of what is owed later, and beyond half a second it is dropped.
  static constexpr int kMaxStepsPerPicture = 6;
  // One turn: events, the world's steps, drawing. Held: the player paused the game (P or the pause
  // menu): it was drawn, not stepped. Paused: the app is paused (minimised or unfocused): nothing was
  // stepped, and the picture was drawn only if the desktop asked for it. Closed: the window was closed;
  // the session has quit.
  FrameResult frame(zoorun::Session& session, const FrameRequest& request);
  // Lockstep: one step, then a picture unless `draw` is false.
  FrameResult frame(zoorun::Session& session, bool draw = true);
  // World frames stepped in the last turn, and whether it drew.
  int lastSteps() const { return lastSteps_; }
  bool lastDrawn() const { return lastDrawn_; }
  void setListener(WindowListener* listener) { listener_ = listener; }
  // A replay shows a recording: the player's input does not reach the game, the world's screen stays
  // the size the recording sets (the window draws it as it fits), while paused (P) "." steps one
  // frame, and + and - double and halve the speed (1/4 to 64; the picture takes up to
  // kMaxStepsPerPicture steps, so the fastest it plays is that many frames a picture).
  void setReplay(bool replay) { replay_ = replay; }
  // The renderer OpenGL names (the GL_RENDERER string), for bug reports.
  std::string renderer() const;
  // Called before every world step (the autopilot's fingers, a recorder), whatever the pictures do.
  void setStepHook(std::function<void(engine::World&)> hook) { stepHook_ = std::move(hook); }
  // Game seconds a wall second in real time (1 unless asked).
  void setSpeed(double speed) { clock_.setSpeed(speed, wallSeconds()); }
  double speed() const { return clock_.speed(); }
  // Takes the next drawn frame as a picture (see lastPicture()).
  void capture() { captureNext_ = true; }
  const Picture& lastPicture() const { return picture_; }

  bool closeRequested() const { return closeRequested_; }
  bool appPaused() const { return appPaused_; }
  std::int64_t framesDrawn() const { return framesDrawn_; }
  std::int64_t framesStepped() const { return framesStepped_; }
  ScreenMap screenMap() const { return map_; }
  SDL_Window* sdlWindow() const { return window_; }
  Inspector& inspector() { return inspector_; }
  InputBridge& input() { return input_; }
  SdlAudioOutput& audio() { return *audio_; }
  RumbleVibration& rumble() { return rumble_; }
  const DrawStats& drawStats() const { return renderer_->stats(); }
  const Hud& hud() const { return hud_; }
  void setVsync(bool on);
  void setFpsCap(int fps) { fpsCap_ = fps; }
  int fpsCap() const { return fpsCap_; }
  // The cap in pictures a second as it applies now (0: none).
  double drawCap() const { return pacer_.cap(); }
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
  // Why the window did not open at the size asked for (it did not fit the display), or "".
  const std::string& placementNote() const { return placementNote_; }
  void setPauseWhenHidden(bool on) { options_.pauseWhenHidden = on; }
  // The host says the window is hidden or shown again (a browser page going to the background, where
  // no frame is asked for until it comes back): the app pauses at once, as when the desktop minimises
  // the window, and plays on when shown.
  void setHidden(zoorun::Session& session, bool hidden);
  // Seconds spent stepping and drawing in the last picture.
  double lastStepSeconds() const { return stepSeconds_; }
  double lastDrawSeconds() const { return drawSeconds_; }

 private:
  GameWindow() = default;
  void pollEvents(engine::World* world);
  void updatePause(engine::World* world);
  void draw(engine::World& world);
  void present(engine::World& world);
  void layout(engine::World& world);
  double wallSeconds() const;
  void updateDrawCap(bool held);
  int displayRefreshRate();
  void noteSwap(double seconds);
  bool vsyncWaits();
  void fitOnScreen();
  bool realWindowSize(int& w, int& h) const;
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
  int fpsCap_ = kFpsCapDisplay;
  WindowListener* listener_ = nullptr;
  bool replay_ = false;
  bool stepOnce_ = false;  // a replay paused: "." asked for one frame
  StepClock clock_;
  DrawPacer pacer_;
  std::function<void(engine::World&)> stepHook_;
  std::int64_t framesStepped_ = 0;
  int stepsSinceDrawn_ = 0;
  int lastSteps_ = 0;
  bool lastDrawn_ = false;
  bool redraw_ = true;         // the desktop asked for a picture (uncovered, resized), or a pause began
  double swapSeconds_ = 0.0;   // a running mean of the time a swap takes
  int eventsThisTurn_ = 0;     // SDL events read in this turn of the loop
  int refreshRate_ = 0;        // the display's, read when the window opens and when it moves
  std::string placementNote_;
  double fitUntil_ = 0.0;      // the window is fitted to the display again until its frame is known
  double fullscreenAsked_ = 0.0;  // when full screen was asked for, until it is seen to be granted
  bool emulatedFullscreen_ = false;  // a borderless window over the display (no window manager to ask)
  SDL_Rect windowed_{};        // where the window was before full screen

};

}  // namespace frontend
