#include "app/play.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/services/paths.hpp"
#include "frontend/process_signals.hpp"
#include "frontend/session_recording.hpp"
#include "frontend/window.hpp"
#include "runner/runner.hpp"
#include "sim/autopilot.hpp"

namespace zooapp {

using frontend::DrawStats;
using frontend::GameWindow;
using frontend::ScreenMap;
using frontend::WindowOptions;

namespace {

// Thrown out of a script's frame to end the script early (the window closed, or the screenshot frame
// came). Not a std::exception, so the runner does not take it for a failed command.
struct StopScript {};

// The scene a report names in its about.txt ("scene: FILE"), or empty.
std::filesystem::path reportScene(const std::filesystem::path& report) {
  std::ifstream in(report / "about.txt");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("scene: ", 0) == 0) return line.substr(7);
  return {};
}

// The screen a recording starts on (its first `screen W H` line), to open the window in that size.
bool recordedScreen(const std::filesystem::path& script, int& width, int& height) {
  std::ifstream in(script);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("frames", 0) == 0) return false;  // the session is under way: the start's lines are past
    if (std::sscanf(line.c_str(), "screen %d %d", &width, &height) == 2 && width > 0 && height > 0) return true;
  }
  return false;
}

}  // namespace

int play(const PlayOptions& given, std::ostream& out, std::ostream& err) {
  PlayOptions options = given;
  // A replay: the report's recording played from a copy of its start state, so the report stays as it
  // was and plays the same every time.
  std::optional<std::filesystem::path> replayCopy;
  struct RemoveCopy {
    std::optional<std::filesystem::path>& dir;
    ~RemoveCopy() {
      std::error_code ec;
      if (dir) std::filesystem::remove_all(*dir, ec);
    }
  } removeCopy{replayCopy};
  const bool replaying = !options.replay.empty();
  if (replaying) {
    std::string error;
    if (!zoorun::isReportStart(options.replay / "start") || !std::filesystem::is_regular_file(options.replay / "replay.zoo")) {
      err << "zoo play: " << options.replay.string() << " is no bug report (it has no start/ and replay.zoo)\n";
      return 1;
    }
    replayCopy = zoorun::copyReportStart(options.replay / "start", error);
    if (!replayCopy) {
      err << "zoo play: " << options.replay.string() << " is no bug report: " << error << "\n";
      return 1;
    }
    options.script = options.replay / "replay.zoo";
    options.dataDir = *replayCopy;
    if (!options.sceneGiven)
      // (The report's scene where this machine has it: a report from elsewhere names that machine's path.)
      if (std::filesystem::path named = reportScene(options.replay); !named.empty() && std::filesystem::exists(named))
        options.scene = named;
    if (options.width <= 0 && !recordedScreen(options.script, options.width, options.height)) options.width = options.height = 0;
  }
  if (options.autopilot && !options.script.empty()) {
    err << "zoo play: --autopilot plays by itself; it takes no --script\n";
    return 2;
  }
  zoorun::Script script;
  if (!options.script.empty()) {
    auto parsed = zoorun::loadScriptFile(options.script.string(), "zoo play", err);
    if (!parsed) return 2;
    script = std::move(*parsed);
  }

  const bool automated = !options.script.empty() || !options.screenshot.empty() || options.benchFrames > 0 || options.autopilot;
  WindowOptions wo;
  wo.width = options.width;
  wo.height = options.height;
  wo.fullscreen = options.fullscreen;
  wo.fpsCap = options.fpsCap;
  wo.pauseWhenHidden = !automated;
  const std::filesystem::path dataDir = options.dataDir.empty() ? engine::defaultDataDir() : options.dataDir;
  // A game played by hand remembers its window; scripted, screenshot and benchmark runs neither read
  // nor change what it remembers, so they play the same on every machine.
  if (!automated) wo.settingsFile = dataDir / "window.ini";
  if (options.scene.filename() != "zoo.json") wo.title += " - " + options.scene.filename().string();
  // Until the game plays there is nothing to save: a quit signal ends the process at once (also while
  // a display is being reached); from then on it closes the window as a person would.
  frontend::catchQuitSignals();
  frontend::setQuitAtOnce(true);
  std::string why;
  auto window = GameWindow::open(wo, why);
  if (!window) {
    err << "zoo play: " << why << "; play headless instead: zoo run --scene FILE --script FILE\n";
    return 1;
  }

  if (!window->placementNote().empty()) err << "zoo play: " << window->placementNote() << "\n";
  zoorun::SessionOptions so;
  so.scene = options.scene;
  so.dataDir = dataDir;
  so.seed = options.seed;
  so.version = options.version;
  so.clock = options.clock;
  so.logFileLevel = options.logFileLevel;
  so.screenWidth = window->screenMap().drawableWidth;
  so.screenHeight = window->screenMap().drawableHeight;
  // Every session but a replay is recorded, from the data folder as it finds it; its clock runs with the
  // frames (set again when it falls behind the machine's), so that the recording holds every reading.
  std::optional<frontend::SessionRecording> recording;
  if (!replaying) {
    // (Not with a script: it sets the clock itself, and plays the same on every run.)
    if (!so.clock) frontend::recordedClock(so, options.speed == 1.0 && script.commands.empty());
    frontend::RecordingOptions ro;
    ro.file = options.record;
    ro.scene = options.scene.string();
    ro.version = options.version;
    ro.commit = options.commit;
    ro.reportErrors = script.commands.empty();
    recording.emplace(ro, so, dataDir);
    if (!recording->problem().empty()) {
      err << "zoo play: " << recording->problem() << "\n";
      return 1;
    }
  }
  GameWindow* w = window.get();
  zoorun::Session session(so, [w](engine::HeadlessServices& s) { w->configureServices(s); });
  if (recording) recording->attach(*window, session);
  window->setReplay(replaying);
  // With a script the runner loads the scene, after the script's leading lines (`prefs set`), and
  // tells the errors the script does not allow; without one every error also goes to standard error.
  session.openServices();
  if (script.commands.empty()) session.services().log.mirrorTo(stderr, engine::LogLevel::Error, "zoo play: ");
  std::string problems;
  if (script.commands.empty() && !session.start(problems)) {
    err << "zoo play: the scene " << options.scene.string() << " does not load:\n" << problems;
    return 2;
  }
  window->setDataDir(session.options().dataDir);
  frontend::setQuitAtOnce(false);
  window->inspector().open = options.inspector;
  if (options.menu && script.commands.empty()) window->openMenu(true);

  // How the window paces the world. Played by a person (by hand, the autopilot, a script in the
  // window) the world steps by the wall clock, in whole 1/60 s frames, and pictures are drawn at the cap.
  // A script at full speed (--fast-script) steps as fast as it can without drawing; the frames before a
  // screenshot and those of a benchmark are stepped one per picture, as fast as they draw, so that frame
  // N is always the same picture and the frame rate is the window's own.
  GameWindow::FrameRequest realTime;
  realTime.realTime = true;
  realTime.steps = GameWindow::kMaxStepsPerPicture;
  window->setSpeed(options.speed);

  // The screenshot: of world frame `frames` (counted from the start, or from the end of a fast script),
  // or of the first frame after the script.
  const bool wantShot = !options.screenshot.empty();
  const long long shotFrame = options.frames >= 0 ? options.frames : (options.script.empty() ? 1 : -1);
  long long shotBase = 0;  // frames before the count starts
  bool scriptDone = script.commands.empty();
  bool shotTaken = false;
  int code = 0;
  // The autopilot queues its fingers before every world frame, however the frames are drawn.
  std::optional<zoosim::Autopilot> pilot;
  if (options.autopilot) pilot.emplace(zoosim::AutopilotOptions{options.storeCoins});
  if (pilot || recording)
    window->setStepHook([&](engine::World& world) {
      if (recording) recording->beforeStep();
      if (pilot && !world.hasQuit()) pilot->beforeFrame(world);
    });
  auto shotDue = [&] {
    if (!wantShot || shotTaken) return false;
    if (shotFrame < 0) return scriptDone;
    return window->framesStepped() - shotBase + 1 >= shotFrame;
  };
  // One world frame and, but for a fast script, its picture; the screenshot when it is due.
  auto frame = [&](GameWindow::FrameRequest request) -> GameWindow::FrameResult {
    const bool shoot = shotDue();
    if (shoot) {
      window->capture();
      request = GameWindow::FrameRequest{};  // this one is stepped and drawn now
    }
    GameWindow::FrameResult r = window->frame(session, request);
    if (shoot && window->lastDrawn()) {
      shotTaken = true;
      std::string error;
      if (writePng(window->lastPicture(), options.screenshot, error)) {
        out << "screenshot " << options.screenshot.string() << " after " << (window->framesStepped() - shotBase)
            << " frames\n";
      } else {
        err << "zoo play: the screenshot: " << error << "\n";
        code = 1;
      }
    }
    return r;
  };

  bool closed = false;
  if (!scriptDone) {
    GameWindow::FrameRequest scriptFrame = realTime;
    scriptFrame.steps = 1;
    if (options.fastScript) {
      scriptFrame = GameWindow::FrameRequest{};
      scriptFrame.draw = false;
    }
    zoorun::ScriptRunner runner(session, out, err, [&] {
      // The script plays frames of the world: turns that step none (waiting for the clock, the pause
      // menu, an unfocused window) are not among them.
      GameWindow::FrameResult r;
      do r = frame(scriptFrame);
      while (r != GameWindow::FrameResult::Closed && window->lastSteps() == 0);
      if (r == GameWindow::FrameResult::Closed) {
        closed = true;
        throw StopScript{};
      }
      if (shotTaken && options.benchFrames <= 0) throw StopScript{};  // the picture came before the end
    });
    int result = 0;
    try {
      result = runner.run(script);
    } catch (const StopScript&) {
      result = runner.exitCode();
    }
    if (session.starts() == 0) return result;  // the scene did not load
    code = std::max(code, result);
    scriptDone = true;
    if (options.fastScript) shotBase = window->framesStepped();
    if (session.hasQuit()) closed = true;
    if (options.menu) window->openMenu(true);
    // A replay stands at its end, to be looked at.
    if (replaying && !closed) {
      out << "zoo play: the replay "
          << (result == zoorun::kExitOk       ? "reached every checkpoint"
              : result == zoorun::kExitFailed ? "drifted (see above)"
                                              : "ended with errors (see above)")
          << "; it stands at its end\n";
      window->setPausedByPlayer(true);
    }
  }

  while (!closed && wantShot && !shotTaken)
    if (frame(GameWindow::FrameRequest{}) == GameWindow::FrameResult::Closed) closed = true;

  if (!closed && options.benchFrames > 0) {
    window->setVsync(false);
    window->setFpsCap(frontend::kFpsCapOff);
    double step = 0.0, draw = 0.0;
    const double tick = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 start = SDL_GetPerformanceCounter();
    Uint64 last = start;
    std::vector<double> frameMs;  // wall time of each frame, for the slow ones
    long long played = 0;
    while (played < options.benchFrames) {
      GameWindow::FrameResult r = window->frame(session);
      if (r == GameWindow::FrameResult::Closed) {
        closed = true;
        break;
      }
      const Uint64 now = SDL_GetPerformanceCounter();
      if (r != GameWindow::FrameResult::Played) continue;
      frameMs.push_back(static_cast<double>(now - last) * 1000.0 / tick);
      last = now;
      ++played;
      step += window->lastStepSeconds();
      draw += window->lastDrawSeconds();
    }
    double seconds = static_cast<double>(SDL_GetPerformanceCounter() - start) / tick;
    // The frame time 95 of 100 frames stay under (a frame rate is only as smooth as its slow frames).
    double p95 = 0.0;
    if (!frameMs.empty()) {
      std::sort(frameMs.begin(), frameMs.end());
      p95 = frameMs[std::min(frameMs.size() - 1, frameMs.size() * 95 / 100)];
    }
    const ScreenMap m = window->screenMap();
    const DrawStats& ds = window->drawStats();
    auto perFrame = [&](double total) { return played ? total * 1000.0 / static_cast<double>(played) : 0.0; };
    char line[400];
    std::snprintf(line, sizeof line,
                  "bench: %lld frames of %s at %dx%d in %.2f s: %.1f fps (%.2f ms a frame, 95%% under %.2f ms; "
                  "step %.2f ms, draw %.2f ms a frame; %d shapes, %d translucent, %d shadows, %d draw calls, %d out "
                  "of view)\n",
                  played, options.scene.filename().string().c_str(), m.drawableWidth, m.drawableHeight, seconds,
                  seconds > 0 ? static_cast<double>(played) / seconds : 0.0, perFrame(seconds), p95, perFrame(step),
                  perFrame(draw), ds.opaque, ds.translucent, ds.shadows, ds.drawCalls, ds.culled);
    out << line;
  }

  // Nothing automated asked to stop: play on, by the wall clock, until the window closes.
  if (!closed && !wantShot && options.benchFrames <= 0)
    while (window->frame(session, realTime) != GameWindow::FrameResult::Closed) {
    }
  if (recording) {
    recording->closing();  // the last checkpoint, while the world is there
    if (!recording->problem().empty()) err << "zoo play: " << recording->problem() << "\n";
    else if (!options.record.empty()) out << "zoo play: the session's recording is in " << options.record.string() << "\n";
  }
  session.quit();
  return code;
}

}  // namespace zooapp
