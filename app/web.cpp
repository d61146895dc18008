// The game in a browser page: the window and the session of `zoo play`, one frame per browser frame
// callback (the page's requestAnimationFrame), never blocking. The data folder is /data, which the page
// keeps in IndexedDB (app/web/web.js): it is read in before main() and copied back after every flush of
// a background writer or the preference store, and whenever the page is hidden.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/present/camera.hpp"
#include "engine/present/ui.hpp"
#include "engine/scene/registry.hpp"
#include "engine/services/target.hpp"
#include "frontend/window.hpp"
#include "runner/commands.hpp"
#include "runner/session.hpp"
#include "runner/values.hpp"
#include "zoo/register.hpp"

namespace {

constexpr const char* kDataDir = "/data";  // mounted by web.js
constexpr const char* kScene = "/assets/scenes/zoo.json";

EM_JS(void, syncDataFolder, (), {
  if (Module.zooSyncData) Module.zooSyncData();
});

// app/web/sdl_audio_deps.js: keeps the JS helpers SDL's audio needs.
extern "C" void zoo_web_keep_sdl_helpers();

struct WebGame {
  std::unique_ptr<frontend::GameWindow> window;
  std::unique_ptr<zoorun::Session> session;
};
WebGame* game = nullptr;

// One browser frame: the world steps the whole 1/60 s frames the wall clock owes (the window's step
// clock, as on the desktop), and the picture is drawn.
void frame() {
  frontend::GameWindow::FrameRequest request;
  request.realTime = true;
  request.steps = frontend::GameWindow::kMaxStepsPerPicture;
  if (game->window->frame(*game->session, request) != frontend::GameWindow::FrameResult::Closed) return;
  game->session->quit();
  syncDataFolder();
  emscripten_cancel_main_loop();
}

}  // namespace

// The page went to the background (or is closing): the app pauses as a minimised desktop window's does,
// everything is written now and copied to IndexedDB; shown again, it plays on.
extern "C" EMSCRIPTEN_KEEPALIVE void zoo_web_hidden() {
  if (game == nullptr) return;
  game->window->setHidden(*game->session, true);
  if (game->session->hasServices()) game->session->services().flushAll();
  syncDataFolder();
}

extern "C" EMSCRIPTEN_KEEPALIVE void zoo_web_shown() {
  if (game != nullptr) game->window->setHidden(*game->session, false);
}

// What the page (and its browser test) may ask of the running game, read only, as JSON text: a value in
// the runner's words ("Entrance/Gates/Gate.active", "prefs.gatecount"), and where an object shows on the
// page in CSS pixels (a UI element's centre, else its position seen by the main camera). Errors come
// back as {"error": ...}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zoo_web_read(const char* value) {
  static std::string out;
  try {
    out = zoorun::readValue(*game->session, value).dump();
  } catch (const std::exception& e) {
    out = engine::Json{{"error", e.what()}}.dump();
  } catch (const zoorun::StepError& e) {
    out = engine::Json{{"error", e.message}}.dump();
  }
  return out.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* zoo_web_where(const char* ref) {
  static std::string out;
  engine::World* world = game->session->world();
  engine::Object* o = nullptr;
  try {
    o = world != nullptr ? zoorun::resolveRef(*world, ref) : nullptr;
  } catch (const zoorun::StepError& e) {
    out = engine::Json{{"error", e.message}}.dump();
    return out.c_str();
  }
  if (o == nullptr) {
    out = engine::Json{{"error", "no such object"}}.dump();
    return out.c_str();
  }
  engine::Vec2 screen{0.0f};
  if (auto* rect = o->getComponent<engine::RectTransform>()) {
    screen = rect->screenRect().center();
  } else if (engine::Camera* camera = world->mainCamera()) {
    const engine::Vec3 p = camera->worldToScreenPoint(o->transform().position());
    screen = engine::Vec2(p.x, p.y);
  }
  const engine::Vec2 point = game->window->screenMap().toWindow(screen);
  out = engine::Json{{"x", point.x}, {"y", point.y}}.dump();
  return out.c_str();
}

// The back gesture: the pause menu, as Escape.
extern "C" EMSCRIPTEN_KEEPALIVE void zoo_web_back() {
  if (game != nullptr) game->window->openMenu(!game->window->menu().menuOpen);
}

int main() {
  static engine::PumpedTarget web([] { syncDataFolder(); });
  engine::setTarget(web);
  zoo_web_keep_sdl_helpers();
  engine::registerEngineComponents();
  zoo::registerComponents();

  frontend::WindowOptions wo;
  wo.title = "Zoo";
  wo.hostPaces = true;
  // The canvas as the page lays it out (CSS pixels); SDL draws it at the device's pixel ratio and
  // follows it when the page is resized or turned.
  double cssWidth = 0.0, cssHeight = 0.0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  wo.width = std::max(1, static_cast<int>(cssWidth));
  wo.height = std::max(1, static_cast<int>(cssHeight));
  wo.settingsFile = std::string(kDataDir) + "/window.ini";
  std::string why;
  auto window = frontend::GameWindow::open(wo, why);
  if (!window) {
    std::fprintf(stderr, "zoo: %s\n", why.c_str());
    return 1;
  }
  zoorun::SessionOptions so;
  so.scene = kScene;
  so.dataDir = kDataDir;
  so.version = ZOO_VERSION;
  so.clock.reset();  // the device's clock, as a game played by hand
  so.screenWidth = window->screenMap().drawableWidth;
  so.screenHeight = window->screenMap().drawableHeight;
  frontend::GameWindow* w = window.get();
  auto session = std::make_unique<zoorun::Session>(so, [w](engine::HeadlessServices& s) { w->configureServices(s); });
  session->openServices();
  session->services().log.mirrorTo(stderr, engine::LogLevel::Error, "zoo: ");
  std::string problems;
  if (!session->start(problems)) {
    std::fprintf(stderr, "zoo: the scene does not load:\n%s", problems.c_str());
    return 2;
  }
  window->setDataDir(kDataDir);
  game = new WebGame{std::move(window), std::move(session)};
  // 0: the browser's own frame rate; false: main returns, and the page calls frame() from now on.
  emscripten_set_main_loop(frame, 0, false);
  return 0;
}
