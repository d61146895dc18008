#include "frontend/window.hpp"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/services/headless.hpp"
#include "engine/services/paths.hpp"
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

// The HUD's fonts: DejaVu where the system has it (assets/fonts first), else Dear ImGui's own.
HudFonts loadFonts() {
  ImGuiIO& io = ImGui::GetIO();
  std::vector<std::filesystem::path> dirs{engine::findAssetsDir() / "fonts", "/usr/share/fonts/truetype/dejavu"};
  auto find = [&](const char* file) -> std::string {
    for (const auto& d : dirs) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(d / file, ec)) return (d / file).string();
    }
    return {};
  };
  std::string regular = find("DejaVuSans.ttf"), bold = find("DejaVuSans-Bold.ttf");
  HudFonts f;
  // The first font is the inspector's.
  if (!regular.empty()) io.Fonts->AddFontFromFileTTF(regular.c_str(), 15.0f);
  else io.Fonts->AddFontDefault();
  if (!regular.empty()) f.regular = io.Fonts->AddFontFromFileTTF(regular.c_str(), 40.0f);
  if (!bold.empty()) f.bold = io.Fonts->AddFontFromFileTTF(bold.c_str(), 40.0f);
  if (!f.regular) f.regular = io.Fonts->Fonts[0];
  if (!f.bold) f.bold = f.regular;
  return f;
}

}  // namespace

bool displayAvailable() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER"); }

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
  // Mouse events do not make touches; touches make mouse events for Dear ImGui, and the game ignores those.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("SDL cannot open the display: ") + SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<GameWindow> w(new GameWindow());
  w->options_ = options;
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // optional: no gamepads without it
  SDL_InitSubSystem(SDL_INIT_AUDIO);           // optional: silent without it

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, flags);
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
  keepSystemLibrariesLoaded();
  if (epoxy_gl_version() < 33) {
    error = "the OpenGL context is older than 3.3 (" + std::to_string(epoxy_gl_version()) + ")";
    return nullptr;
  }
  w->setVsync(options.vsync);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  w->imgui_ = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // until the data folder is known
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(w->window_, w->gl_);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  w->fonts_ = loadFonts();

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
  return w;
}

GameWindow::~GameWindow() {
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

void GameWindow::toggleFullscreen() {
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void GameWindow::pollEvents(engine::World* world) {
  ImGuiIO& io = ImGui::GetIO();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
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
          default: break;
        }
        continue;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_F1) {
          if (!e.key.repeat) inspector_.open = !inspector_.open;
          continue;
        }
        if (e.key.keysym.sym == SDLK_F11) {
          if (!e.key.repeat) toggleFullscreen();
          continue;
        }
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
    if (world && !appPaused_) input_.handle(e, *world, map_, io.WantCaptureMouse, io.WantTextInput);
  }
}

void GameWindow::updatePause(engine::World* world) {
  bool hidden = options_.pauseWhenHidden && (minimised_ || !focused_);
  if (hidden == appPaused_ || !world) return;
  appPaused_ = hidden;
  if (hidden) input_.releaseAll(*world);
  world->setPaused(hidden);
}

void GameWindow::draw(engine::World& world) {
  renderer_->draw(world, map_.drawableWidth, map_.drawableHeight);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  hud_.draw(world, map_, fonts_);
  inspector_.draw(world);
  ImGui::Render();
  glViewport(0, 0, map_.drawableWidth, map_.drawableHeight);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

GameWindow::FrameResult GameWindow::frame(zoorun::Session& session) {
  engine::World* world = session.world();
  if (!world || world->hasQuit()) return FrameResult::Closed;
  pollEvents(world);
  if (closeRequested_) {
    input_.releaseAll(*world);
    session.quit();
    return FrameResult::Closed;
  }
  updatePause(world);
  if (appPaused_) {
    // Draw nothing until the window is back. (Not SDL_WaitEventTimeout: peeking leaves SDL's poll
    // sentinel in the queue, and the next poll would stop before the events behind it.)
    SDL_Delay(20);
    return FrameResult::Paused;
  }

  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  map_ = ScreenMap{std::max(1, ww), std::max(1, wh), std::max(1, dw), std::max(1, dh)};
  world->screen().width = map_.drawableWidth;
  world->screen().height = map_.drawableHeight;

  Uint64 start = SDL_GetPerformanceCounter();
  input_.beforeStep(*world);
  session.step();
  stepSeconds_ = secondsSince(start);
  if (world->hasQuit()) {  // the game quit itself
    session.quit();
    return FrameResult::Closed;
  }
  audio_->update(*world);
  rumble_.update();

  start = SDL_GetPerformanceCounter();
  draw(*world);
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

  if (options_.fpsCap > 0) {
    double budget = 1.0 / options_.fpsCap;
    double spent = secondsSince(lastFrameTicks_);
    if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
  }
  lastFrameTicks_ = SDL_GetPerformanceCounter();
  return FrameResult::Played;
}

}  // namespace frontend
