#include "frontend/window.hpp"

#include "frontend/process_signals.hpp"

#include <imgui.h>
#include <imgui_internal.h>  // the windows under a point
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/services/headless.hpp"
#include "engine/services/paths.hpp"
#include "frontend/gl.hpp"
#include "runner/session.hpp"

namespace frontend {

namespace {

bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds only: the system libraries loaded for the window (the GL driver, D-Bus) stay loaded
// until the process ends. SDL unloads them at quit, after which LeakSanitizer can name neither them
// nor what they hold, and their leaks could not be told from ours (scripts/lsan-system.supp).
void keepSystemLibrariesLoaded() {
  std::vector<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
        if (path.starts_with("/lib/") || path.starts_with("/usr/lib/"))
          static_cast<std::vector<std::string>*>(out)->emplace_back(path);
        return 0;
      },
      &paths);
  for (const std::string& path : paths) dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void keepSystemLibrariesLoaded() {}
#endif

double secondsSince(Uint64 start) {
  return static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

namespace {
// Whether a window of Dear ImGui that takes input (the inspector, a text box, the menu) lies under a
// point in window coordinates. (Dear ImGui's own hovered window is where the mouse was at its last
// frame, and while a text box is edited it stays that box's.)
bool imguiWindowAt(ImVec2 p) {
  for (ImGuiWindow* w : GImGui->Windows)
    if (w->WasActive && !w->Hidden && !(w->Flags & ImGuiWindowFlags_NoInputs) && w->Rect().Contains(p)) return true;
  return false;
}
}  // namespace

#ifdef __EMSCRIPTEN__
bool displayAvailable() { return true; }  // the page's canvas
#else
bool displayAvailable() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER"); }
#endif

std::string videoDriversToTry() {
  if (envSet("SDL_VIDEODRIVER")) return {};
  std::string drivers;
  if (envSet("WAYLAND_DISPLAY")) drivers = "wayland";
  if (envSet("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
  return drivers;
}

namespace {
// "DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0 or DISPLAY=:1": the display the environment names.
std::string namedDisplay() {
  std::string out;
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
    if (envSet(name)) out += (out.empty() ? "" : " or ") + std::string(name) + "=" + std::getenv(name);
  return out;
}
}  // namespace

std::array<int, 3> Picture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
  std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

bool writePng(const Picture& picture, const std::filesystem::path& file, std::string& error) {
  if (picture.width <= 0 || picture.height <= 0) {
    error = "no frame was drawn";
    return false;
  }
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (!stbi_write_png(file.string().c_str(), picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3)) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

std::unique_ptr<GameWindow> GameWindow::open(const WindowOptions& options, std::string& error) {
  if (!displayAvailable()) {
    error = "there is no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    return nullptr;
  }
#ifndef __EMSCRIPTEN__
  // A display that takes the connection and never answers would hold SDL (and so the process) for good.
  if (!displayAnswers(5.0, error)) return nullptr;
#endif
  // The quit signals are ours (frontend/process_signals.hpp), not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Mouse events do not make touches; touches make mouse events for Dear ImGui, and the game ignores those.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  const std::string drivers = videoDriversToTry();
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = drivers.empty() ? std::string("SDL cannot open the display: ") + SDL_GetError()
                            : "cannot reach the display " + namedDisplay() + " (" + SDL_GetError() + ")";
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<GameWindow> w(new GameWindow());
  w->options_ = options;
  if (!options.settingsFile.empty()) w->settings_ = WindowSettings::load(options.settingsFile);
  const WindowSettings& remembered = w->settings_;
  w->fpsCap_ = options.fpsCap ? *options.fpsCap : remembered.fpsCap;
  w->menu_.overlay = remembered.overlay;
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional: no gamepads without it
  SDL_InitSubSystem(SDL_INIT_AUDIO);           // optional: silent without it

#ifdef __EMSCRIPTEN__
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);  // WebGL 2
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen || remembered.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Every size, given, remembered or the default, is fitted to the display's usable area in its shape,
  // with room for the window manager's frame (a 540 x 960 window is taller than a 1366 x 768 screen); a
  // size given that does not fit is said so. Once the frame's real size is known the window is fitted
  // again (fitOnScreen).
  Placement place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height};
  const bool given = options.width > 0 && options.height > 0;
  if (!given) {
    bool mine = remembered.width > 0 && remembered.height > 0;
    place.width = mine ? remembered.width : kDefaultWidth;
    place.height = mine ? remembered.height : kDefaultHeight;
  }
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const Placement fitted = fitToDisplay(place.width, place.height, Placement{usable.x, usable.y, usable.w, usable.h});
    if (given && (fitted.width != place.width || fitted.height != place.height))
      w->placementNote_ = "a window of " + std::to_string(place.width) + " x " + std::to_string(place.height) +
                          " does not fit the display (" + std::to_string(usable.w) + " x " + std::to_string(usable.h) +
                          " usable): it opens at " + std::to_string(fitted.width) + " x " + std::to_string(fitted.height);
    place = fitted;
  }
  w->window_ = SDL_CreateWindow(options.title.c_str(), place.x, place.y, place.width, place.height, flags);
  if (!w->window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  w->gl_ = SDL_GL_CreateContext(w->window_);
  if (!w->gl_) {
    error = std::string("cannot make an OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->gl_);
#ifndef __EMSCRIPTEN__
  keepSystemLibrariesLoaded();
  if (epoxy_gl_version() < 33) {
    error = "the OpenGL context is older than 3.3 (" + std::to_string(epoxy_gl_version()) + ")";
    return nullptr;
  }
#endif
  w->setVsync(options.vsync);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  w->imgui_ = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // until the data folder is known
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(w->window_, w->gl_);
  ImGui_ImplOpenGL3_Init(kImGuiGlslVersion);
  w->fonts_ = loadHudFonts();

  try {
    w->renderer_ = std::make_unique<SceneRenderer>();
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  w->audio_ = std::make_unique<SdlAudioOutput>();
  for (int i = 0; i < SDL_NumJoysticks() && !w->controller_; ++i)
    if (SDL_IsGameController(i)) w->controller_ = SDL_GameControllerOpen(i);
  w->rumble_.setController(w->controller_);
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(w->window_, &ww, &wh);
  SDL_GL_GetDrawableSize(w->window_, &dw, &dh);
  w->map_ = ScreenMap{ww, wh, dw, dh};
  w->lastFrameTicks_ = SDL_GetPerformanceCounter();
  w->fitUntil_ = w->wallSeconds() + 3.0;
  if (w->fullscreen()) {
    w->fullscreenAsked_ = w->wallSeconds();
    w->windowed_ = SDL_Rect{place.x, place.y, place.width, place.height};
  }
  w->fitOnScreen();
  return w;
}

void GameWindow::fitOnScreen() {
  if (fitUntil_ <= 0.0) return;
  if (fullscreen() || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) return;
  // The frame the window manager put round the window: known once it has taken the window (a moment
  // after it opens), never without a window manager (then there is no frame to make room for, and the
  // window opened where it fits).
  int top = 0, left = 0, bottom = 0, right = 0;
  const bool framed = SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
                      (top > 0 || left > 0 || bottom > 0 || right > 0);
  if (!framed) {
    if (wallSeconds() >= fitUntil_) fitUntil_ = 0.0;
    return;
  }
  fitUntil_ = 0.0;  // one fit, once the frame is known
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  int x = 0, y = 0, ww = 0, wh = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &ww, &wh);
  // Window managers differ in whether a position places the window or its frame, and SDL may report
  // either for a moment: a place that fits both ways needs room for the frame's top twice.
  const int roomW = std::max(1, usable.w - 2 * left - right), roomH = std::max(1, usable.h - 2 * top - bottom);
  if (ww > roomW || wh > roomH) {
    const double k = std::min(static_cast<double>(roomW) / ww, static_cast<double>(roomH) / wh);
    ww = std::max(1, static_cast<int>(ww * k));
    wh = std::max(1, static_cast<int>(wh * k));
    SDL_SetWindowSize(window_, ww, wh);
  }
  const int nx = std::clamp(x, usable.x + left, usable.x + usable.w - left - right - ww);
  const int ny = std::clamp(y, usable.y + top, usable.y + usable.h - top - bottom - wh);
  if (nx != x || ny != y) SDL_SetWindowPosition(window_, nx, ny);
}

GameWindow::~GameWindow() {
  if (window_ && !settingsSaved_) saveSettings();
  if (gl_) SDL_GL_MakeCurrent(window_, gl_);
  renderer_.reset();
  if (imgui_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  audio_.reset();
  rumble_.setController(nullptr);
  if (controller_) SDL_GameControllerClose(controller_);
  if (gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void GameWindow::configureServices(engine::HeadlessServices& services) {
  audio_->setRecorder(&services.audio);
  services.audioOverride = audio_.get();
  rumble_.setRecorder(&services.vibration);
  services.vibrationOverride = &rumble_;
}

void GameWindow::setDataDir(const std::filesystem::path& dataDir) {
  iniPath_ = (dataDir / "imgui.ini").string();
  ImGui::GetIO().IniFilename = iniPath_.c_str();
}

void GameWindow::setVsync(bool on) {
  options_.vsync = on;
  // Adaptive vsync where there is one, else plain.
  if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
  SDL_GL_SetSwapInterval(on ? 1 : 0);
}

bool GameWindow::fullscreen() const {
  return emulatedFullscreen_ ||
         (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void GameWindow::toggleFullscreen() {
  if (emulatedFullscreen_) {
    emulatedFullscreen_ = false;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    return;
  }
  bool full = fullscreen();
  if (!full) {
    SDL_GetWindowSize(window_, &settings_.width, &settings_.height);  // the size to come back to
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    windowed_.w = settings_.width;
    windowed_.h = settings_.height;
    fullscreenAsked_ = wallSeconds();
  }
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool GameWindow::realWindowSize(int& w, int& h) const { return nativeWindowSize(window_, w, h); }

void GameWindow::saveSettings() {
  if (options_.settingsFile.empty() || !window_) return;
  settings_.fullscreen = fullscreen();
  if (!settings_.fullscreen && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED))
    SDL_GetWindowSize(window_, &settings_.width, &settings_.height);
  settings_.fpsCap = fpsCap_;
  settings_.overlay = menu_.overlay;
  settings_.save(options_.settingsFile);  // a settings file that cannot be written costs only the settings
  settingsSaved_ = true;
}

void GameWindow::setPausedByPlayer(bool paused) {
  menu_.paused = paused;
  if (!paused) {
    menu_.menuOpen = false;
    menu_.settingsOpen = false;
  }
}

void GameWindow::openMenu(bool open) {
  menu_.menuOpen = open;
  menu_.settingsOpen = false;
  menu_.paused = open;
}

namespace {
// The window's own keys (the game does not see them, going down or up): F1 the inspector, F11 full
// screen, F3 the frame-rate overlay, F9 a bug report; Escape the pause menu and P the pause, unless a
// text box has the keyboard.
bool isWindowKey(SDL_Keycode k, bool typing) {
  switch (k) {
    case SDLK_F1:
    case SDLK_F3:
    case SDLK_F9:
    case SDLK_F11: return true;
    case SDLK_ESCAPE:
    case SDLK_p: return !typing;
    default: return false;
  }
}
}  // namespace

bool GameWindow::windowKey(const SDL_KeyboardEvent& key, bool typing) {
  const SDL_Keycode k = key.keysym.sym;
  if (!isWindowKey(k, typing)) return false;
  if (key.repeat) return true;
  switch (k) {
    case SDLK_F1: inspector_.open = !inspector_.open; break;
    case SDLK_F11: toggleFullscreen(); break;
    case SDLK_F3: menu_.overlay = !menu_.overlay; break;
    case SDLK_F9:
      if (listener_) listener_->reportRequested("F9");
      break;
    case SDLK_ESCAPE:
      if (menu_.settingsOpen) menu_.settingsOpen = false;
      else openMenu(!menu_.menuOpen);
      break;
    case SDLK_p:
      if (!menu_.menuOpen) setPausedByPlayer(!menu_.paused);
      break;
    default: break;
  }
  return true;
}

void GameWindow::pollEvents(engine::World* world) {
  ImGuiIO& io = ImGui::GetIO();
  for (SDL_Event& held : heldKeyUps_) SDL_PushEvent(&held);
  heldKeyUps_.clear();
  std::vector<SDL_Scancode> pressed;
  SDL_Event e;
  eventsThisTurn_ = 0;
  while (SDL_PollEvent(&e)) {
    ++eventsThisTurn_;
    if (e.type == SDL_KEYDOWN) pressed.push_back(e.key.keysym.scancode);
    if (e.type == SDL_KEYUP && std::find(pressed.begin(), pressed.end(), e.key.keysym.scancode) != pressed.end()) {
      heldKeyUps_.push_back(e);
      continue;
    }
    ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
      case SDL_QUIT: closeRequested_ = true; continue;
      case SDL_WINDOWEVENT:
        if (e.window.windowID != SDL_GetWindowID(window_)) continue;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: closeRequested_ = true; break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN: minimised_ = true; break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN: minimised_ = false; break;
          case SDL_WINDOWEVENT_FOCUS_LOST: focused_ = false; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: redraw_ = true; break;
          case SDL_WINDOWEVENT_MOVED:
          case SDL_WINDOWEVENT_DISPLAY_CHANGED: refreshRate_ = 0; break;  // another display, perhaps another rate
          default: break;
        }
        continue;
      case SDL_MOUSEBUTTONDOWN:
        // Without a window manager nobody gives the focus back on a click: take it, and the pause that
        // losing it began ends with the click (which the game does not get).
        if (!focused_ && e.button.windowID == SDL_GetWindowID(window_)) {
          SDL_SetWindowInputFocus(window_);
          focused_ = true;
          if (appPaused_) continue;
        }
        break;
      case SDL_KEYDOWN:
        if (windowKey(e.key, io.WantTextInput)) continue;
        break;
      case SDL_KEYUP:
        // The release of a window key stays with the window too (the game never saw it go down).
        if (isWindowKey(e.key.keysym.sym, io.WantTextInput)) continue;
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (!controller_ && SDL_IsGameController(e.cdevice.which)) {
          controller_ = SDL_GameControllerOpen(e.cdevice.which);
          rumble_.setController(controller_);
        }
        continue;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (controller_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) == e.cdevice.which) {
          rumble_.setController(nullptr);
          SDL_GameControllerClose(controller_);
          controller_ = nullptr;
        }
        continue;
      default: break;
    }
    // A replay's keys: "." steps one frame while paused, + and - change the speed.
    if (replay_ && e.type == SDL_KEYDOWN && !menu_.menuOpen) {
      const SDL_Keycode k = e.key.keysym.sym;
      if (k == SDLK_PERIOD && menu_.paused) {
        stepOnce_ = true;
        continue;
      }
      if (k == SDLK_PLUS || k == SDLK_EQUALS || k == SDLK_KP_PLUS || k == SDLK_MINUS || k == SDLK_KP_MINUS) {
        const bool faster = k != SDLK_MINUS && k != SDLK_KP_MINUS;
        setSpeed(std::clamp(faster ? speed() * 2.0 : speed() * 0.5, 0.25, 64.0));
        continue;
      }
    }
    // While the player has paused the game, input is the menu's; a replay's is the recording's alone.
    // A text box being edited makes Dear ImGui want the mouse everywhere; a press away from every one of
    // its windows (Play below the name field) ends the edit there and is the game's too, so that the
    // first click after typing is not lost.
    bool uiMouse = io.WantCaptureMouse;
    if (uiMouse && io.WantTextInput && e.type == SDL_MOUSEBUTTONDOWN)
      uiMouse = imguiWindowAt(ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
    if (world && !appPaused_ && !menu_.paused && !replay_) input_.handle(e, *world, map_, uiMouse, io.WantTextInput);
  }
}

void GameWindow::updatePause(engine::World* world) {
  bool hidden = options_.pauseWhenHidden && (minimised_ || !focused_);
  if (hidden == appPaused_ || !world) return;
  appPaused_ = hidden;
  menu_.appPaused = hidden;
  redraw_ = true;  // the picture says it is paused, or plays on
  if (hidden) input_.releaseAll(*world);
  if (listener_) listener_->pausing(hidden);
  world->setPaused(hidden);
}

void GameWindow::setHidden(zoorun::Session& session, bool hidden) {
  minimised_ = hidden;
  updatePause(session.world());
}

void GameWindow::draw(engine::World& world) {
  renderer_->draw(world, map_.drawableWidth, map_.drawableHeight);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  hud_.draw(world, map_, fonts_);
  inspector_.draw(world);
  MenuChoice choice = drawMenu(world, menu_, map_, fonts_, times_, fullscreen(), fpsCap_, refreshRate_);
  if (choice.resume) setPausedByPlayer(false);
  if (choice.quit) closeRequested_ = true;
  if (choice.toggleFullscreen) toggleFullscreen();
  if (choice.fpsCap) fpsCap_ = *choice.fpsCap;
  if (listener_ && choice.switched) listener_->switched(choice.switched->first, choice.switched->second);
  if (listener_ && choice.report) listener_->reportRequested("the pause menu");
  ImGui::Render();
  glViewport(0, 0, map_.drawableWidth, map_.drawableHeight);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

double GameWindow::wallSeconds() const {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void GameWindow::updateDrawCap(bool held) {
  // The display's own rate unless a cap is set; the pacer holds it even where the swap does not wait
  // for the display (no vsync, a virtual display), so that the window never spins. A held game (the
  // pause menu) changes only with the player's input: 10 pictures a second while nothing happens, and
  // no more than 60 while the mouse moves over the menu.
  int cap = fpsCap_ == kFpsCapDisplay ? displayRefreshRate() : fpsCap_;
  if (held) cap = std::min(cap <= 0 ? 60 : cap, eventsThisTurn_ > 0 || redraw_ ? 60 : 10);
  pacer_.setCap(cap > 0 ? cap : 0);
}

int GameWindow::displayRefreshRate() {
  if (refreshRate_ > 0) return refreshRate_;
  SDL_DisplayMode mode{};
  const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  refreshRate_ = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  return refreshRate_;
}

void GameWindow::present(engine::World& world) {
  const Uint64 start = SDL_GetPerformanceCounter();
  draw(world);
  if (captureNext_) {
    captureNext_ = false;
    picture_.width = map_.drawableWidth;
    picture_.height = map_.drawableHeight;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(picture_.width) * static_cast<std::size_t>(picture_.height) * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, picture_.width, picture_.height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    picture_.rgb.resize(rows.size());
    std::size_t stride = static_cast<std::size_t>(picture_.width) * 3;
    for (int y = 0; y < picture_.height; ++y)  // GL's rows start at the bottom
      std::memcpy(picture_.rgb.data() + static_cast<std::size_t>(y) * stride,
                  rows.data() + static_cast<std::size_t>(picture_.height - 1 - y) * stride, stride);
  }
  drawSeconds_ = secondsSince(start);
  SDL_GL_SwapWindow(window_);
  ++framesDrawn_;
  lastDrawn_ = true;
  redraw_ = false;
}

void GameWindow::layout(engine::World& world) {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // In full screen SDL reports the display's size at once, but without a window manager nobody makes
  // the window that large: lay out by what the window really is, and make it full screen ourselves (a
  // borderless window over the whole display) when the request has gone unanswered for a moment.
  int rw = 0, rh = 0;
  if (fullscreen() && realWindowSize(rw, rh) && (rw != ww || rh != wh) && rw > 0 && rh > 0) {
    dw = dw * rw / std::max(1, ww);
    dh = dh * rh / std::max(1, wh);
    ww = rw;
    wh = rh;
    if (!emulatedFullscreen_ && fullscreenAsked_ > 0.0 && wallSeconds() - fullscreenAsked_ > 0.3) {
      SDL_Rect bounds{};
      const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
      if (SDL_GetDisplayBounds(display, &bounds) == 0) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        emulatedFullscreen_ = true;
      }
      fullscreenAsked_ = 0.0;
    }
  }
  map_ = ScreenMap{std::max(1, ww), std::max(1, wh), std::max(1, dw), std::max(1, dh)};
  if (replay_) return;  // the recording's screen
  world.screen().width = map_.drawableWidth;
  world.screen().height = map_.drawableHeight;
}

std::string GameWindow::renderer() const {
  const GLubyte* r = glGetString(GL_RENDERER);
  return r ? reinterpret_cast<const char*>(r) : "";
}

GameWindow::FrameResult GameWindow::frame(zoorun::Session& session, const FrameRequest& request) {
  lastSteps_ = 0;
  lastDrawn_ = false;
  engine::World* world = session.world();
  if (!world || world->hasQuit()) return FrameResult::Closed;
  pollEvents(world);
  if (quitSignalled()) closeRequested_ = true;
  if (closeRequested_) {
    input_.releaseAll(*world);
    if (listener_) listener_->closing();
    saveSettings();
    session.quit();
    return FrameResult::Closed;
  }
  updatePause(world);
  const double now = wallSeconds();
  // The menu opens or closes, or the player moves over it: show it at once.
  if (menu_.paused != wasHeld_ || (menu_.paused && eventsThisTurn_ > 0)) redraw_ = true;
  updateDrawCap(menu_.paused);
  if (fitUntil_ > 0.0) fitOnScreen();
  if (appPaused_) {
    // Nothing is stepped; the picture is drawn again only when the desktop asks for it (uncovered,
    // resized) or the pause has just begun, so that it says so. Minimised, nothing is drawn.
    if (redraw_ && !minimised_) {
      layout(*world);
      present(*world);
    }
    // (Not SDL_WaitEventTimeout: peeking leaves SDL's poll sentinel in the queue, and the next poll
    // would stop before the events behind it.)
    if (!options_.hostPaces) SDL_Delay(20);
    lastFrameTicks_ = SDL_GetPerformanceCounter();
    clock_.restart(wallSeconds());
    return FrameResult::Paused;
  }
  layout(*world);

  // Paused by the player: the world stands still under the menu; the fingers the game holds lift when
  // it plays on, so the keeper does not walk off by himself. The clock owes nothing for the pause.
  const bool held = menu_.paused;
  if (held && !wasHeld_) input_.releaseAll(*world);
  wasHeld_ = held;
  int steps = 0;
  if (held) clock_.restart(now);
  if (held && stepOnce_) steps = 1;
  else if (!held) steps = request.realTime ? clock_.take(now, std::min(request.steps, kMaxStepsPerPicture - stepsSinceDrawn_))
                                           : std::max(0, request.steps);
  stepOnce_ = false;
  const Uint64 start = SDL_GetPerformanceCounter();
  for (int i = 0; i < steps; ++i) {
    if (stepHook_) stepHook_(*world);
    input_.beforeStep(*world);
    session.step();
    ++framesStepped_;
    ++stepsSinceDrawn_;
    ++lastSteps_;
    if (world->hasQuit()) {  // the game quit itself
      session.quit();
      return FrameResult::Closed;
    }
  }
  if (steps > 0) stepSeconds_ = secondsSince(start);
  audio_->update(*world);
  rumble_.update();

  // A frame the player holds is drawn even in a fast script: the menu over it must show, and the cap
  // keeps it from spinning. In real time a picture waits for its slot under the cap, and for the steps
  // the clock still owes (at most a few steps go undrawn while the world catches up).
  bool drawIt = request.draw || held;
  if (drawIt && (request.realTime || held)) {
    // A host that paces (the browser's frame callback) calls at the display's rate: at that cap every
    // call is a slot.
    const bool hostSlot = options_.hostPaces && fpsCap_ == kFpsCapDisplay && !held;
    const bool slot = captureNext_ || redraw_ || pacer_.due(now) || (vsyncWaits() && !held) || hostSlot;
    const bool caughtUp = held || stepsSinceDrawn_ >= kMaxStepsPerPicture || clock_.owed(now) == 0;
    drawIt = slot && caughtUp;
  }
  if (drawIt) {
    pacer_.drawn(now);
    const Uint64 swapStart = SDL_GetPerformanceCounter();
    present(*world);
    noteSwap(secondsSince(swapStart) - drawSeconds_);
    stepsSinceDrawn_ = 0;
    times_.add(secondsSince(lastFrameTicks_), stepSeconds_, drawSeconds_);
    lastFrameTicks_ = SDL_GetPerformanceCounter();
    stepSeconds_ = 0.0;
  } else if (!request.draw && !held) {
    lastFrameTicks_ = SDL_GetPerformanceCounter();  // the overlay's next frame time starts here
  }

  // Nothing to do yet: wait for the next step or picture, whichever comes first (never long, so events
  // are read at least at the step rate).
  if ((request.realTime || held) && steps == 0 && !drawIt && !options_.hostPaces) {
    double until = held ? pacer_.next() : std::min(clock_.nextDue(), request.draw ? pacer_.next() : clock_.nextDue());
    double wait = std::clamp(until - wallSeconds(), 0.0, 0.05);
    if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  }
  return held ? FrameResult::Held : FrameResult::Played;
}

void GameWindow::noteSwap(double seconds) {
  // Whether the swap waits for the display: then pictures need no pacing of ours at the display's rate
  // (pacing as well would now and then miss a refresh and halve the rate).
  swapSeconds_ = swapSeconds_ * 0.9 + std::max(0.0, seconds) * 0.1;
}

bool GameWindow::vsyncWaits() {
  if (!options_.vsync || fpsCap_ == kFpsCapOff) return false;
  const int refresh = displayRefreshRate();
  return (fpsCap_ == kFpsCapDisplay || fpsCap_ >= refresh) && swapSeconds_ > 0.3 / refresh;
}

GameWindow::FrameResult GameWindow::frame(zoorun::Session& session, bool drawIt) {
  FrameRequest r;
  r.draw = drawIt;
  return frame(session, r);
}

}  // namespace frontend
