// The zoo executable: play the game in a window, run it headless from a script, check scene files.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <fstream>
#include <map>
#include <iostream>
#include <sstream>

#include "app/profile_tool.hpp"
#include "engine/scene/registry.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/clock.hpp"
#include "engine/services/headless.hpp"
#include "engine/services/paths.hpp"
#include "engine/services/target.hpp"
#include "runner/report.hpp"
#include "runner/runner.hpp"
#include "sim/sim_run.hpp"
#include "zoo/register.hpp"
#ifdef ZOO_HAVE_WINDOW
#include "app/play.hpp"
#include "frontend/window.hpp"
#endif

#ifndef ZOO_VERSION
#define ZOO_VERSION "0.0.0"
#endif

namespace {

std::filesystem::path defaultScene() { return engine::findAssetsDir() / "scenes" / "demo.json"; }

bool readFile(const std::filesystem::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// "now": the machine's clock; else an ISO-8601 moment.
std::optional<engine::IsoInstant> clockOption(const std::string& text) {
  if (text == "now") return std::nullopt;
  return engine::parseIso(text);
}

// --log-level: the lines zoo.log keeps (memory, and so the runner's counters, keep every level).
const std::map<std::string, engine::LogLevel> kLogLevels{{"debug", engine::LogLevel::Debug},
                                                         {"info", engine::LogLevel::Info},
                                                         {"warning", engine::LogLevel::Warning},
                                                         {"error", engine::LogLevel::Error}};
constexpr const char* kLogLevelHelp = "Lines zoo.log keeps, from this level up: debug, info (default), warning, error";

CLI::Validator clockValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return text == "now" || engine::parseIso(text) ? "" : "'" + text + "' is not a moment such as 2025-01-06T09:00:00Z or now";
      },
      "ISO-TIME|now");
}

// The data folder must be there (or be made) before anything runs: a game whose saves cannot be
// written would play on as if they were.
bool usableDataDir(const std::filesystem::path& dataDir, const char* who) {
  std::string error;
  if (dataDir.empty() || engine::ensureDir(dataDir, &error)) return true;
  std::cerr << who << ": the data folder " << dataDir.string() << " cannot be used: " << error << "\n";
  return false;
}

int runCommand(const std::filesystem::path& scene, const std::filesystem::path& dataDir, std::uint64_t seed,
               const std::filesystem::path& scriptFile, double seconds, const std::string& clock,
               engine::LogLevel logLevel) {
  zoorun::Script script;
  if (!scriptFile.empty()) {
    auto parsed = zoorun::loadScriptFile(scriptFile.string(), "zoo run", std::cerr);
    if (!parsed) return zoorun::kExitMalformed;
    script = std::move(*parsed);
  } else {
    std::vector<zoorun::ParseError> errors;
    auto parsed = zoorun::parseScript("wait " + std::to_string(seconds), errors);
    if (!parsed) return zoorun::kExitMalformed;
    script = std::move(*parsed);
  }
  if (!usableDataDir(dataDir, "zoo run")) return 1;
  // A bug report's start state is played on a copy, so that the report replays the same every time.
  std::filesystem::path playedDir = dataDir;
  std::optional<std::filesystem::path> copy;
  if (!dataDir.empty() && zoorun::isReportStart(dataDir)) {
    std::string error;
    copy = zoorun::copyReportStart(dataDir, error);
    if (!copy) {
      std::cerr << "zoo run: " << error << "\n";
      return 1;
    }
    std::cerr << "zoo run: " << dataDir.string() << " is a report's start state: playing on a copy of it\n";
    playedDir = *copy;
  }
  struct RemoveCopy {
    const std::optional<std::filesystem::path>& dir;
    ~RemoveCopy() {
      std::error_code ec;
      if (dir) std::filesystem::remove_all(*dir, ec);
    }
  } removeCopy{copy};
  zoorun::SessionOptions opts;
  opts.scene = scene;
  opts.dataDir = playedDir;
  opts.seed = seed;
  opts.version = ZOO_VERSION;
  opts.clock = clockOption(clock);
  opts.logFileLevel = logLevel;
  zoorun::Session session(opts);
  zoorun::ScriptRunner runner(session, std::cout, std::cerr);
  int code = runner.run(script);
  if (code == zoorun::kExitMalformed) return code;
  code = runner.finish();
  if (scriptFile.empty()) {
    engine::World* w = session.world();
    std::cout << "played " << (w ? w->frameCount() : 0) << " frames of " << scene.filename().string() << "\n";
  }
  return code;
}

int checkSceneCommand(const std::filesystem::path& file) {
  std::string text;
  if (!readFile(file, text)) {
    std::cerr << file.string() << ": cannot read the file\n";
    return 1;
  }
  auto report = [&](const std::vector<engine::FieldProblem>& problems) {
    for (const auto& p : engine::boundedProblems(problems))
      std::cerr << file.string() << (p.path.empty() ? "" : ":" + p.path) << ": " << p.message << "\n";
    std::cerr << problems.size() << " problem(s)\n";
    return 1;
  };
  engine::Json doc;
  std::vector<engine::FieldProblem> parseProblems;
  if (!engine::parseSceneText(text, doc, parseProblems)) return report(parseProblems);
  engine::HeadlessOptions ho;
  ho.logToFile = false;
  engine::HeadlessServices services(ho);
  engine::SceneLoad r = engine::checkScene(doc, services.platform());
  // Keys given twice come first: they are found while parsing.
  r.problems.insert(r.problems.begin(), parseProblems.begin(), parseProblems.end());
  if (!r.problems.empty()) return report(r.problems);
  std::cout << file.string() << ": ok: " << r.summary.objects << " objects (" << r.summary.templates
            << " templates), " << r.summary.components << " components, " << r.summary.materials << " materials, "
            << r.summary.clips << " clips\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
  // A build without threads (node): the background writers are pumped from the frame.
  static engine::PumpedTarget web;
  engine::setTarget(web);
#endif
  engine::registerEngineComponents();
  zoo::registerComponents();

  CLI::App app{"zoo: a zoo-keeper game for touch screens.\n"
               "Play it in a window, run it headless from a script, or check a scene file."};
  // The version, and where this copy finds its assets and keeps its saves (for support, and to tell an
  // installed copy from a build tree's).
  app.set_version_flag("-V,--version", std::string("zoo ") + ZOO_VERSION + "\nassets: " +
                                           engine::findAssetsDir().string() +
                                           "\nsaves: " + engine::defaultDataDir().string());
  app.require_subcommand(1);

  std::filesystem::path scene = defaultScene();
  std::filesystem::path dataDir;
  std::uint64_t seed = 1;
  std::filesystem::path scriptFile;
  double seconds = 10.0;
  std::string runClock = zoorun::kDefaultClock;

  auto* run = app.add_subcommand("run", "Play a scene headless at 1/60 s a frame, driven by a script");
  run->add_option("--scene", scene, "Scene file (default: assets/scenes/demo.json)");
  run->add_option("--data-dir", dataDir, "Persistent data folder (default: a fresh temporary folder)");
  run->add_option("--seed", seed, "Seed of every random draw");
  run->add_option("--script", scriptFile, "Script of commands, one a line");
  run->add_option("--seconds", seconds, "Seconds to play when no script is given (at most 1e9)")
      ->check(CLI::Range(0.0, zoorun::kMaxWaitSeconds));
  run->add_option("--clock", runClock,
                  std::string("The wall clock's start (default ") + zoorun::kDefaultClock +
                      "; its zone is the local time's); it runs with the frames played. now: the machine's clock")
      ->check(clockValidator());
  engine::LogLevel logLevel = engine::LogLevel::Info;
  run->add_option("--log-level", logLevel, kLogLevelHelp)->transform(CLI::CheckedTransformer(kLogLevels, CLI::ignore_case));
  run->footer(zoorun::scriptHelp());

  zoosim::SimOptions simOpts;
  simOpts.scene = engine::findAssetsDir() / "scenes" / "zoo.json";
  simOpts.version = ZOO_VERSION;
  std::string simUntil = "hours";
  bool simNoStore = false;
  auto* sim = app.add_subcommand("sim", "Let the autopilot play a scene headless, far faster than real time, and "
                                        "write an economy report");
  sim->add_option("--scene", simOpts.scene, "Scene file (default: assets/scenes/zoo.json)");
  sim->add_option("--data-dir", simOpts.dataDir, "Persistent data folder to play on (default: a fresh temporary folder)");
  sim->add_option("--seed", simOpts.seed, "Seed of every random draw");
  sim->add_option("--hours", simOpts.hours, "Game hours to play (default 4)")->check(CLI::Range(0.0, 1000.0));
  sim->add_option("--report", simOpts.reportDir,
                  "Folder for the report: series.csv, milestones.csv, summary.txt and PNG charts");
  sim->add_option("--until", simUntil, "Stop early once this is reached: tutorial, everything (every gate, enclosure "
                                       "and shop open), or hours (play them all; the default)")
      ->check(CLI::IsMember({"hours", "tutorial", "everything"}));
  sim->add_option("--map", simOpts.mapPng, "Write a picture of the walkable ground with the keeper's trail (PNG)");
  sim->add_flag("--no-store-coins", simNoStore,
                "Never take the store's free coins (a new game then cannot pay the tutorial's first steps)");
  sim->footer("Exit codes: 0 played; 1 stuck (nothing progressed for five game minutes: it says where); 2 a wrong "
              "command line, a scene that does not load or a report that cannot be written; 3 the game logged "
              "errors.\nA progress line is shown on a terminal.");

#ifdef ZOO_HAVE_WINDOW
  zooapp::PlayOptions playOpts;
  std::string playClock = "now";
  // The window plays the zoo where the scene is there, else the engine demo.
  playOpts.scene = engine::findAssetsDir() / "scenes" / "zoo.json";
  if (!std::filesystem::exists(playOpts.scene)) playOpts.scene = scene;
  playOpts.version = ZOO_VERSION;
  auto* play = app.add_subcommand("play", "Play a scene in a window (mouse as a finger, touch, keyboard, gamepad)");
  play->add_option("--scene", playOpts.scene, "Scene file (default: assets/scenes/zoo.json, else demo.json)");
  play->add_option("--data-dir", playOpts.dataDir,
                   "Persistent data folder: the saved game, the settings, the window's size and the log (default: " +
                       engine::defaultDataDir().string() + ", that is $XDG_DATA_HOME/zoo or ~/.local/share/zoo)");
  play->add_option("--seed", playOpts.seed, "Seed of every random draw");
  play->add_option("--script", playOpts.script, "Runner script to play in the window (the commands of `zoo run`)");
  play->add_option("--screenshot", playOpts.screenshot, "Write the drawn frame as PNG to this file, then quit");
  play->add_option("--frames", playOpts.frames,
                   "Frame of the screenshot (default: the frame after the script, or the first)")
      ->check(CLI::NonNegativeNumber);
  play->add_option("--bench-frames", playOpts.benchFrames, "Play this many frames unthrottled and print the frames per second")
      ->check(CLI::NonNegativeNumber);
  std::string fpsCap;
  play->add_option("--fps-cap", fpsCap,
                   "Pictures a second at most: a number, `display` (the display's refresh rate) or `off` (default: as "
                   "last time, else the display's rate; game time follows the wall clock at any rate)")
      ->check([](const std::string& v) -> std::string {
        if (v == "display" || v == "off") return {};
        try {
          std::size_t used = 0;
          int n = std::stoi(v, &used);
          if (used == v.size() && n >= 1 && n <= 1000) return {};
        } catch (const std::exception&) {
        }
        return "--fps-cap takes a number from 1 to 1000, display or off, not " + v;
      });
  play->add_option("--speed", playOpts.speed,
                   "Game seconds a wall second while the window plays by the clock (default 1: real time)")
      ->check(CLI::Range(0.1, 64.0));
  auto* width = play->add_option("--width", playOpts.width,
                                 "Window width in points (default: as last time, else 540 x 960; fitted to the screen)")
                    ->check(CLI::PositiveNumber);
  auto* height = play->add_option("--height", playOpts.height, "Window height in points")->check(CLI::PositiveNumber);
  width->needs(height);
  height->needs(width);
  play->add_flag("--fullscreen", playOpts.fullscreen, "Start in desktop full screen (F11 toggles it)");
  play->add_flag("--inspector", playOpts.inspector, "Open the inspector at the start (F1 toggles it)");
  play->add_flag("--fast-script", playOpts.fastScript,
                 "Play the script without drawing its frames, as fast as `zoo run` does (the window shows what follows)");
  play->add_flag("--menu", playOpts.menu, "Open the pause menu after the script, or at the start (Escape toggles it)")
      ->excludes("--bench-frames");  // the benchmark counts played frames, and the menu holds them all
  play->add_flag("--autopilot", playOpts.autopilot, "Let the autopilot play (as `zoo sim` does), so you can watch it");
  bool playNoStore = false;
  play->add_flag("--no-store-coins", playNoStore, "The autopilot never takes the store's free coins");
  play->add_option("--log-level", playOpts.logFileLevel, kLogLevelHelp)
      ->transform(CLI::CheckedTransformer(kLogLevels, CLI::ignore_case));
  play->add_option("--clock", playClock, "The wall clock: now (default), or a moment it starts at (ISO-TIME)")
      ->check(clockValidator());
  auto* record = play->add_option("--record", playOpts.record,
                                  "Write the whole session's recording to this file (a runner script), its start state "
                                  "beside it (FILE.start/); without it the last 10 minutes are kept for bug reports");
  auto* replay = play->add_option("--replay", playOpts.replay,
                                  "Show a bug report's session (REPORT/replay.zoo from a copy of REPORT/start): P pauses, "
                                  ". steps a frame while paused, + and - change the speed (or --speed)")
                     ->check(CLI::ExistingDirectory);
  replay->excludes(record)->excludes("--script")->excludes("--autopilot");
  play->footer("Keys: WASD or the arrow keys steer, Escape the pause menu (resume, settings, report a bug, quit), P "
               "pauses, F3 the frame rate, F1 the inspector, F11 full screen, F9 writes a bug report. The mouse is a finger: press and drag on the lower "
               "screen to walk; the wheel zooms.\nWith --script, the window plays on after the script unless it ends "
               "with `quit`, --screenshot or --bench-frames is given.");
#endif

  std::filesystem::path checkFile;
  auto* check = app.add_subcommand("check-scene", "Validate a scene file and print its problems or a summary");
  check->add_option("FILE", checkFile, "Scene file")->required();

  zooapp::ProfileToolOptions profileOptions;
  auto* profile = app.add_subcommand("profile", "Show, decrypt or encrypt the player's profile file");
  profile->add_option("ACTION", profileOptions.action, "show: print the decoded profile document; decrypt: write its "
                                                       "plain XML; encrypt: turn a plain XML FILE into a profile file")
      ->required()
      ->check(CLI::IsMember({"show", "decrypt", "encrypt"}));
  profile->add_option("FILE", profileOptions.file,
                      "Input file (default for show and decrypt: UserData.xml in the data folder)");
  profile->add_option("--data-dir", profileOptions.dataDir, "Persistent data folder (default: the game's)");
  profile->add_option("--out", profileOptions.out,
                      "Output file (decrypt: default standard output; encrypt: default the data folder's profile, "
                      "whose old content is kept as its backup)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end well; a wrong command line is a malformed invocation, as a
    // malformed script is.
    return app.exit(e) == 0 ? 0 : zoorun::kExitMalformed;
  }
  if (*run) return runCommand(scene, dataDir, seed, scriptFile, seconds, runClock, logLevel);
  if (*sim) {
    simOpts.until = simUntil == "tutorial" ? zoosim::SimGoal::Tutorial
                    : simUntil == "everything" ? zoosim::SimGoal::Everything
                                               : zoosim::SimGoal::Hours;
    simOpts.storeCoins = !simNoStore;
    simOpts.progressBar = isatty(STDERR_FILENO) != 0;
    if (!usableDataDir(simOpts.dataDir, "zoo sim")) return zoosim::kSimBadInput;
    return zoosim::runSim(simOpts, std::cout, std::cerr).exitCode;
  }
  if (*check) return checkSceneCommand(checkFile);
  if (*profile) return zooapp::runProfileTool(profileOptions, std::cout, std::cerr);
#ifdef ZOO_HAVE_WINDOW
  if (*play) {
    playOpts.clock = clockOption(playClock);
    playOpts.commit = ZOO_COMMIT;
    playOpts.sceneGiven = play->count("--scene") > 0;
    playOpts.storeCoins = !playNoStore;
    if (fpsCap == "display") playOpts.fpsCap = frontend::kFpsCapDisplay;
    else if (fpsCap == "off") playOpts.fpsCap = frontend::kFpsCapOff;
    else if (!fpsCap.empty()) playOpts.fpsCap = std::stoi(fpsCap);
    if (!usableDataDir(playOpts.dataDir.empty() ? engine::defaultDataDir() : playOpts.dataDir, "zoo play")) return 1;
    return zooapp::play(playOpts, std::cout, std::cerr);
  }
#endif
  return 0;
}
