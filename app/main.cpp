// The zoo executable: play the game in a window, run it headless from a script, check scene files.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <fstream>
#include <map>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/profile_tool.hpp"
#include "engine/scene/registry.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/clock.hpp"
#include "engine/services/headless.hpp"
#include "engine/services/paths.hpp"
#include "engine/services/target.hpp"
#include "runner/report.hpp"
#include "runner/runner.hpp"
#include "sim/player.hpp"
#include "sim/sim_run.hpp"
#include "sim/sweep.hpp"
#include "zoo/register.hpp"
#ifdef ZOO_HAVE_WINDOW
#include "app/play.hpp"
#include "frontend/window.hpp"
#endif

#ifndef ZOO_VERSION
// Used when the build defines no version. It has to be a string literal or convertible text, since
// main() joins it into the --version answer and the run, sim and play options store it.
#define ZOO_VERSION "0.0.0"
#endif

namespace {

// The default of `zoo run`, and the scene `zoo play` falls back to when zoo.json is not among the
// assets.
std::filesystem::path defaultScene() { return engine::findAssetsDir() / "scenes" / "demo.json"; }

// Reads in binary, so the parser sees the file's bytes unchanged. When the file cannot be opened,
// `out` is left as it was. An empty file still counts as read and gives empty text, which is then
// the scene parser's to judge.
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
  // An empty result means the machine's clock. A text parseIso refuses would come out empty too
  // and so mean the same, which is why both --clock options run clockValidator() before their text
  // gets here.
  if (text == "now") return std::nullopt;
  return engine::parseIso(text);
}

// --log-level: the lines zoo.log keeps (memory, and so the runner's counters, keep every level).
const std::map<std::string, engine::LogLevel> kLogLevels{{"debug", engine::LogLevel::Debug},
                                                         {"info", engine::LogLevel::Info},
                                                         {"warning", engine::LogLevel::Warning},
                                                         {"error", engine::LogLevel::Error}};
constexpr const char* kLogLevelHelp = "Lines zoo.log keeps, from this level up: debug, info (default), warning, error";

// Shared by the --clock options of run and play. CLI11 takes an empty string from the function as
// acceptance and other text as the error to show; the second argument is the value's type as the
// help prints it.
CLI::Validator clockValidator() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // The `||` binds tighter than the `?`, so either test passing picks the empty, accepting
        // string.
        return text == "now" || engine::parseIso(text) ? "" : "'" + text + "' is not a moment such as 2025-01-06T09:00:00Z (1970 to 2199) or now";
      },
      "ISO-TIME|now");
}

// The data folder must be there (or be made), and be readable and writable, before anything runs: a
// game whose saves cannot be read would start a new game over them, one whose saves cannot be
// written would play on as if they were.
bool usableDataDir(const std::filesystem::path& dataDir, const char* who) {
  std::string error;
  // An empty path passes untested: for run and sim it stands for a fresh temporary folder. A
  // caller whose empty path means some other folder has to fill it in first, as the play branch of
  // main() does.
  if (dataDir.empty() || engine::usableDataDir(dataDir, &error)) return true;
  std::cerr << who << ": the data folder " << dataDir.string() << " cannot be used: " << error << "\n";
  return false;
}

// Works in a fixed order: the script is parsed, the data folder tested, a report's start state
// copied, and then the session is made and played. A script that does not parse thus ends the
// command before any folder is touched. Trouble with the folder or the copy gives 1; otherwise the
// runner chooses the exit code.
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
    // Without a script the time becomes a script of one line, so both ways go through the same
    // runner. The default 10.0 gives `wait 10.000000`. The range check on --seconds uses the
    // runner's own limit, kMaxWaitSeconds.
    auto parsed = zoorun::parseScript("wait " + std::to_string(seconds), errors);
    if (!parsed) return zoorun::kExitMalformed;
    script = std::move(*parsed);
  }
  if (!usableDataDir(dataDir, "zoo run")) return 1;
  // A bug report's start state is played on a copy, so that the report replays the same every time.
  std::filesystem::path playedDir = dataDir;
  // Stays empty unless a copy is made; the guard below reads it through a reference to know
  // whether there is a folder to delete.
  std::optional<std::filesystem::path> copy;
  if (!dataDir.empty() && zoorun::isReportStart(dataDir)) {
    std::string error;
    copy = zoorun::copyReportStart(dataDir, error);
    // Without a copy the command stops, since playing on the original would change the report's
    // start state.
    if (!copy) {
      std::cerr << "zoo run: " << error << "\n";
      return 1;
    }
    std::cerr << "zoo run: " << dataDir.string() << " is a report's start state: playing on a copy of it\n";
    playedDir = *copy;
  }
  // Deletes the copy on every way out of the function, the early return for a malformed script
  // included. It must stay declared before the session: locals are destroyed in reverse order, so
  // the session is gone before its folder is removed.
  struct RemoveCopy {
    const std::optional<std::filesystem::path>& dir;
    ~RemoveCopy() {
      std::error_code ec;
      // The error_code form keeps remove_all from throwing file system errors out of a destructor;
      // a folder that cannot be deleted is left behind without a message.
      if (dir) std::filesystem::remove_all(*dir, ec);
    }
  } removeCopy{copy};
  zoorun::SessionOptions opts;
  opts.scene = scene;
  // The copy for a report's start state, else the folder as given, which may be empty.
  opts.dataDir = playedDir;
  opts.seed = seed;
  opts.version = ZOO_VERSION;
  opts.clock = clockOption(clock);
  opts.logFileLevel = logLevel;
  zoorun::Session session(opts);
  zoorun::ScriptRunner runner(session, std::cout, std::cerr);
  int code = runner.run(script);
  // A malformed script skips finish() and the line about the frames played.
  if (code == zoorun::kExitMalformed) return code;
  // The code of finish() replaces the one from run(), so it is what the command returns for a
  // script that was well formed.
  code = runner.finish();
  if (scriptFile.empty()) {
    // The session may have no world, for which the line reports 0 frames.
    engine::World* w = session.world();
    std::cout << "played " << (w ? w->frameCount() : 0) << " frames of " << scene.filename().string() << "\n";
  }
  return code;
}

// Checks in two stages: the text is parsed first, and the resulting document is then checked
// against the platform of headless services. Problems from either stage go to standard error and
// give 1; a scene without problems gets its summary on standard output and 0.
int checkSceneCommand(const std::filesystem::path& file) {
  std::string text;
  if (!readFile(file, text)) {
    std::cerr << file.string() << ": cannot read the file\n";
    return 1;
  }
  // Returns the exit code, so that a caller can write `return report(...)`. A problem without a
  // path is printed as `file: message`, one with a path as `file:path: message`.
  auto report = [&](const std::vector<engine::FieldProblem>& problems) {
    for (const auto& p : engine::boundedProblems(problems))
      std::cerr << file.string() << (p.path.empty() ? "" : ":" + p.path) << ": " << p.message << "\n";
    // Counts the whole list, while the loop above prints what boundedProblems() makes of it, so
    // the number can be larger than the lines shown.
    std::cerr << problems.size() << " problem(s)\n";
    return 1;
  };
  engine::Json doc;
  std::vector<engine::FieldProblem> parseProblems;
  // Parsing can succeed and still leave problems, such as a key given twice. Those are kept and
  // joined to the results of the scene check below.
  if (!engine::parseSceneText(text, doc, parseProblems)) return report(parseProblems);
  engine::HeadlessOptions ho;
  // Checking a scene needs the services but should leave no log file.
  ho.logToFile = false;
  engine::HeadlessServices services(ho);
  engine::SceneLoad r = engine::checkScene(doc, services.platform());
  // Keys given twice come first: they are found while parsing.
  r.problems.insert(r.problems.begin(), parseProblems.begin(), parseProblems.end());
  // Tested after the parse problems are joined in, so a scene whose one mistake is a repeated key
  // fails as well.
  if (!r.problems.empty()) return report(r.problems);
  std::cout << file.string() << ": ok: " << r.summary.objects << " objects (" << r.summary.templates
            << " templates), " << r.summary.components << " components, " << r.summary.materials << " materials, "
            << r.summary.clips << " clips\n";
  return 0;
}

// `zoo sim`: one game, or a sweep of many (sim/sweep.hpp).
int simCommand(zoosim::SimOptions simOpts, const std::string& simUntil, bool simNoStore,
               const std::vector<std::string>& simSets, const std::string& simSeeds, int simJobs,
               const std::vector<std::string>& simCompare, const std::string& simDask,
               const std::filesystem::path& simDaskFile) {
  // A text other than the first two means Hours. The IsMember check on --until lets just the three
  // known words through, so a misspelt goal does not end up here.
  simOpts.until = simUntil == "tutorial" ? zoosim::SimGoal::Tutorial
                  : simUntil == "everything" ? zoosim::SimGoal::Everything
                                             : zoosim::SimGoal::Hours;
  simOpts.storeCoins = !simNoStore;
  // The bar is for a person at a terminal; with standard error sent to a file or a pipe it is off.
  simOpts.progressBar = isatty(STDERR_FILENO) != 0;
  // Prints the reason and hands back the exit code for bad input, so each refusal is a single
  // `return refuse(...)`.
  auto refuse = [](const std::string& why) {
    std::cerr << "zoo sim: " << why << "\n";
    return static_cast<int>(zoosim::kSimBadInput);
  };
  std::string error;
  // The word `list` anywhere among the --set values wins: `--set A=1 --set list` prints the
  // scene's declared values and ends with 0, without parsing A=1 or playing a game.
  if (std::find(simSets.begin(), simSets.end(), "list") != simSets.end()) {
    std::vector<zoosim::EconomyValue> values;
    if (!zoosim::declaredEconomy(simOpts.scene, {}, values, error)) return refuse(error);
    for (const zoosim::EconomyValue& v : values) std::cout << v.name << " (now " << v.current << "): " << v.about << "\n";
    return 0;
  }
  for (const std::string& text : simSets) {
    zoosim::Setting s;
    if (!zoosim::parseSetting(text, s, error)) return refuse("--set " + error);
    simOpts.settings.push_back(s);
  }
  const bool sweep = !simSeeds.empty();
  if (!sweep) {
    // simJobs starts at 0 and the option takes 1 or more, so a value above 0 shows that --jobs was
    // given.
    if (!simCompare.empty() || !simDask.empty() || !simDaskFile.empty() || simJobs > 0)
      return refuse("--compare, --jobs, --dask and --dask-scheduler-file play a sweep: give its --seeds");
    // Returns the bad input code where `zoo run` returns 1, because 1 from `zoo sim` means that
    // the game got stuck.
    if (!usableDataDir(simOpts.dataDir, "zoo sim")) return zoosim::kSimBadInput;
    return zoosim::runSim(simOpts, std::cout, std::cerr).exitCode;
  }
  if (!simOpts.dataDir.empty() || !simOpts.mapPng.empty() || !simOpts.record.empty())
    return refuse("a sweep plays every game on a fresh data folder and writes no map or record of one game: leave out "
                  "--data-dir, --map and --record");
  if (simOpts.reportDir.empty()) return refuse("a sweep needs a --report folder");
  zoosim::SweepOptions so;
  if (!zoosim::parseSeeds(simSeeds, so.seeds, error)) return refuse(error);
  so.seedsText = simSeeds;
  so.jobs = simJobs;
  so.reportDir = simOpts.reportDir;
  so.hours = simOpts.hours;
  so.daskScheduler = simDask;
  // Made absolute so that it still names the same file from another working folder. An empty path
  // stays empty, since it means the option was not given.
  so.daskSchedulerFile = simDaskFile.empty() ? simDaskFile : std::filesystem::absolute(simDaskFile);
  so.progressBar = simOpts.progressBar;
  std::error_code ec;
  // On Linux this link leads to the running program, whatever argv[0] or the PATH say. Where it
  // cannot be read, the sweep is refused, as it has no program to start its games with.
  so.zooBinary = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return refuse("cannot find its own executable to play the games with");
  std::ostringstream hours;
  // 17 significant digits bring a double back exactly when it is read again. With the stream's
  // default of 6, 1.2345678 hours would be passed on as 1.23457, and the games would play a
  // different time than so.hours says.
  hours.precision(17);
  hours << simOpts.hours;
  // The arguments the games have in common. Player and settings are not among them, because they
  // belong to a design and a comparison has two. The scene path is absolute so that it does not
  // depend on a game's working folder.
  so.gameArgs = {"--scene", std::filesystem::absolute(simOpts.scene).string(), "--hours", hours.str(), "--until", simUntil};
  if (simNoStore) so.gameArgs.emplace_back("--no-store-coins");

  // Every design is checked against the scene's declared values before any game starts.
  std::vector<zoosim::EconomyValue> declared;
  // Reads the declared values when the first design with settings needs them and keeps them for
  // the next. A design without settings passes at once. On failure the reason is in the shared
  // `error`, which the callers give to refuse().
  auto checked = [&](const zoosim::Design& d) {
    if (d.settings.empty()) return true;
    if (declared.empty() && !zoosim::declaredEconomy(simOpts.scene, {}, declared, error)) return false;
    return zoosim::checkSettings(declared, d.settings, error);
  };
  // The designs of --compare start from the --set values; their own values come on top.
  auto designOf = [&](const std::string& text, zoosim::Design& d) {
    // The --player value goes in as the starting point, which a `player=NAME` in the text
    // replaces.
    if (!zoosim::parseDesign(text, simOpts.player, d, error)) return false;
    std::vector<zoosim::Setting> merged = simOpts.settings;
    for (const zoosim::Setting& s : d.settings) {
      // A design's value pushes out an earlier one of the same name. With --set A=1, --set B=2 and
      // the design A=5, the list goes from A=1, B=2 to B=2, and then to B=2, A=5. A name repeated
      // within the design ends with its last value in the same way.
      std::erase_if(merged, [&](const zoosim::Setting& m) { return m.name == s.name; });
      merged.push_back(s);
    }
    d.settings = merged;
    return checked(d);
  };
  // The report folder is made once the command line has proved good: a refused sweep leaves nothing.
  auto reportFolder = [&] {
    std::error_code mk;
    // A folder that is there already is no error, though the call then returns false; so the test
    // is on the error code and not on the result.
    std::filesystem::create_directories(so.reportDir, mk);
    if (mk) error = "cannot create " + so.reportDir.string() + ": " + mk.message();
    return !mk;
  };
  if (!simCompare.empty()) {
    zoosim::Design a, b;
    // The order matters: both designs are checked before the folder is made, and `||` stops at the
    // first failure, so `error` holds that one's reason. Indexing 0 and 1 relies on --compare
    // taking exactly two values.
    if (!designOf(simCompare[0], a) || !designOf(simCompare[1], b) || !reportFolder()) return refuse(error);
    return zoosim::runCompare(so, a, b, std::cout, std::cerr);
  }
  zoosim::Design d;
  d.player = simOpts.player;
  d.settings = simOpts.settings;
  d.label = zoosim::settingsText(d.settings);
  // As with a comparison, the check comes first, and a refused design creates no folder.
  if (!checked(d) || !reportFolder()) return refuse(error);
  return zoosim::runSweep(so, d, std::cout, std::cerr);
}

}  // namespace

// Registers the components, binds the options of each subcommand to local variables, parses, and
// then runs the subcommand that was chosen. CLI11 keeps references to those variables and fills
// them in while parsing, so they must live until after the parse, and what they hold before it is
// the default.
int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
  // A build without threads (node): the background writers are pumped from the frame.
  static engine::PumpedTarget web;
  engine::setTarget(web);
#endif
  // Both sets are registered ahead of the commands, which load or check scenes made of these
  // components.
  engine::registerEngineComponents();
  zoo::registerComponents();

  CLI::App app{"zoo: a zoo-keeper game for touch screens.\n"
               "Play it in a window, run it headless from a script, or check a scene file."};
  // The version, and where this copy finds its assets and keeps its saves (for support, and to tell an
  // installed copy from a build tree's).
  app.set_version_flag("-V,--version", std::string("zoo ") + ZOO_VERSION + "\nassets: " +
                                           engine::findAssetsDir().string() +
                                           "\nsaves: " + engine::defaultDataDir().string());
  // Exactly one subcommand: a bare `zoo` is a parse error and ends with the code for a malformed
  // command line.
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
  run->add_option("--seconds", seconds, "Seconds to play when no script is given (at most 86400, a game day)")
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
  std::string simSeeds, simDask;
  std::filesystem::path simDaskFile;
  // 0 stands for not given; simCommand() relies on it to tell a --jobs typed without --seeds.
  int simJobs = 0;
  std::vector<std::string> simSets, simCompare;
  auto* sim = app.add_subcommand("sim", "Let the autopilot play a scene headless, far faster than real time, and "
                                        "write an economy report; or play many games at once (a sweep)");
  sim->add_option("--scene", simOpts.scene, "Scene file (default: assets/scenes/zoo.json)");
  sim->add_option("--data-dir", simOpts.dataDir, "Persistent data folder to play on (default: a fresh temporary folder)");
  // The option itself is kept because the seed has a default: after parsing, its count tells a
  // typed --seed from an untouched one.
  auto* simSeed = sim->add_option("--seed", simOpts.seed, "Seed of every random draw");
  sim->add_option("--hours", simOpts.hours, "Game hours to play (default 4)")->check(CLI::Range(0.0, 1000.0));
  sim->add_option("--report", simOpts.reportDir,
                  "Folder for the report: series.csv, milestones.csv, summary.txt and PNG charts (a sweep: sweep.csv, "
                  "sweep.txt, band charts and the games' records)");
  sim->add_option("--until", simUntil, "Stop early once this is reached: tutorial, everything (every gate, enclosure "
                                       "and shop open), or hours (play them all; the default)")
      ->check(CLI::IsMember({"hours", "tutorial", "everything"}));
  sim->add_option("--map", simOpts.mapPng, "Write a picture of the walkable ground with the keeper's trail (PNG)");
  sim->add_flag("--no-store-coins", simNoStore,
                "Never take the store's free coins (a new game then cannot pay the tutorial's first steps)");
  sim->add_option("--player", simOpts.player,
                  "The way the autopilot plays: perfect (the default), slow, buyer, forgetful, casual, or mixed (the "
                  "seed chooses one a game)")
      ->check(CLI::IsMember(zoosim::playerChoices()));
  sim->add_option("--set", simSets,
                  "Change an economy value the scene declares for this run, NAME=VALUE (again for more); list: print "
                  "the known ones");
  sim->add_option("--record", simOpts.record, "Write the game's record for a sweep (JSON) to this file; - : print it "
                                              "instead of the summary");
  sim->add_option("--seeds", simSeeds, "Play a sweep: one game for each of these seeds (1-200, 1,5,9-12), each in a "
                                       "process of its own on a fresh data folder");
  // The range starts at 1, which keeps 0 free as the mark for an option that was not given.
  sim->add_option("--jobs", simJobs, "A sweep's games at once (default: one per core)")->check(CLI::Range(1, 4096));
  sim->add_option("--compare", simCompare,
                  "Play the sweep's seeds under two designs A B, each base or NAME=VALUE[,NAME=VALUE...] (player=NAME "
                  "chooses its player), and report the difference")
      ->expected(2);
  auto* dask = sim->add_option("--dask", simDask, "Play the sweep's games on this Dask scheduler (tcp://HOST:PORT) "
                                                  "instead of local processes");
  sim->add_option("--dask-scheduler-file", simDaskFile, "Play the sweep's games on the Dask scheduler this file names")
      ->excludes(dask);
  sim->footer("Exit codes: 0 played; 1 stuck (nothing progressed for five game minutes: it says where); 2 a wrong "
              "command line, a scene that does not load or a report that cannot be written; 3 the game logged "
              "errors; 4 (a sweep) the distributed engine failed. A sweep exits 0 when it played, stuck games "
              "included.\nA progress line is shown on a terminal.");

#ifdef ZOO_HAVE_WINDOW
  zooapp::PlayOptions playOpts;
  std::string playClock = "now";
  // The window plays the zoo where the scene is there, else the engine demo.
  playOpts.scene = engine::findAssetsDir() / "scenes" / "zoo.json";
  // Nothing is parsed yet, so `scene` still holds the default demo scene here and not a --scene
  // meant for `run`.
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
  // Kept as text because it can be a word or a number. It is turned into playOpts.fpsCap after
  // parsing; left empty, it does not touch the value already there.
  std::string fpsCap;
  play->add_option("--fps-cap", fpsCap,
                   "Pictures a second at most: a number, `display` (the display's refresh rate) or `off` (default: as "
                   "last time, else the display's rate; game time follows the wall clock at any rate)")
      ->check([](const std::string& v) -> std::string {
        if (v == "display" || v == "off") return {};
        try {
          std::size_t used = 0;
          int n = std::stoi(v, &used);
          // stoi stops at the first character that is no digit, so the length is compared too:
          // `60fps` reads as 60 with 2 of 5 characters used and is refused. Text without a number,
          // or a number too large for an int, throws and reaches the message below.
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
  // Each needs the other, so --width alone or --height alone is a parse error and a window size
  // comes as a pair.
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
  // Parsing just makes sure that the folder exists; play() looks for the start state and the
  // recording in it.
  auto* replay = play->add_option("--replay", playOpts.replay,
                                  "Show a bug report's session (REPORT/replay.zoo from a copy of REPORT/start): P pauses, "
                                  ". steps a frame while paused, + and - change the speed (or --speed)")
                     ->check(CLI::ExistingDirectory);
  // A replay brings its own script and start state and is not recorded, so it cannot be combined
  // with options that ask for a recording, another script or the autopilot.
  replay->excludes(record)->excludes("--script")->excludes("--autopilot");
  play->footer("Keys: WASD or the arrow keys steer, Escape the pause menu (resume, settings, report a bug, quit), P "
               "pauses, F3 the frame rate, F1 the inspector, F11 full screen, F9 writes a bug report. The mouse is a finger: press and drag on the lower "
               "screen to walk; the wheel zooms.\nWith --script, the window plays on after the script unless it ends "
               "with `quit`, --screenshot or --bench-frames is given.");
#endif

  std::filesystem::path checkFile;
  auto* check = app.add_subcommand("check-scene", "Validate a scene file and print its problems or a summary");
  // The file's existence is not checked while parsing: checkSceneCommand() reports a file it
  // cannot open and returns 1, not the code for a malformed command line.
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
    // CLI11 also throws for --help and --version; app.exit() prints the text that belongs to the
    // exception and returns 0 for those two.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end well; a wrong command line is a malformed invocation, as a
    // malformed script is.
    return app.exit(e) == 0 ? 0 : zoorun::kExitMalformed;
  }
  // A subcommand tests true when it was given on the command line.
  if (*run) return runCommand(scene, dataDir, seed, scriptFile, seconds, runClock, logLevel);
  if (*sim) {
    // Has to wait until after parsing, when both options are known. Without this test the sweep
    // would go ahead and the typed --seed would be dropped unnoticed.
    if (simSeed->count() > 0 && !simSeeds.empty()) {
      std::cerr << "zoo sim: --seed plays one game and --seeds a sweep: give one of them\n";
      return zoosim::kSimBadInput;
    }
    return simCommand(simOpts, simUntil, simNoStore, simSets, simSeeds, simJobs, simCompare, simDask, simDaskFile);
  }
  if (*check) return checkSceneCommand(checkFile);
  if (*profile) return zooapp::runProfileTool(profileOptions, std::cout, std::cerr);
#ifdef ZOO_HAVE_WINDOW
  if (*play) {
    playOpts.clock = clockOption(playClock);
    playOpts.commit = ZOO_COMMIT;
    // playOpts.scene is filled in either way, so play() needs this to know whether a person chose
    // it: a replay takes the scene its report names unless one was given.
    playOpts.sceneGiven = play->count("--scene") > 0;
    playOpts.storeCoins = !playNoStore;
    // The check on --fps-cap has already limited the text to the two words or a whole number from
    // 1 to 1000, so the stoi below gets a number it can read.
    if (fpsCap == "display") playOpts.fpsCap = frontend::kFpsCapDisplay;
    else if (fpsCap == "off") playOpts.fpsCap = frontend::kFpsCapOff;
    else if (!fpsCap.empty()) playOpts.fpsCap = std::stoi(fpsCap);
    // The default folder is filled in here because usableDataDir() lets an empty path through
    // untested, and play() would then use that same default.
    if (!usableDataDir(playOpts.dataDir.empty() ? engine::defaultDataDir() : playOpts.dataDir, "zoo play")) return 1;
    return zooapp::play(playOpts, std::cout, std::cerr);
  }
#endif
  return 0;
}
