#pragma once
// `zoo play`: the game in a window, optionally driven by a runner script or played by the autopilot, with
// screenshots and a frames-per-second measurement.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "engine/services/clock.hpp"
#include "engine/services/log.hpp"

namespace zooapp {

struct PlayOptions {
  std::filesystem::path scene;
  std::filesystem::path dataDir;  // empty: the game's data folder (engine::defaultDataDir())
  std::uint64_t seed = 1;
  std::filesystem::path script;      // runner script to play in the window
  std::filesystem::path screenshot;  // PNG of frame `frames`, then quit
  long long frames = -1;             // -1: the frame after the script (or the first, without one)
  long long benchFrames = 0;         // play this many frames after the script and print the fps
  // Pictures a second at most (frontend::kFpsCapDisplay: the display's rate, kFpsCapOff: none); unset:
  // as the window was last time, else the display's rate. Game time follows the wall clock either way.
  std::optional<int> fpsCap;
  // Game seconds a wall second while a person watches (1: real time; more to watch the autopilot or a
  // replay faster).
  double speed = 1.0;
  engine::LogLevel logFileLevel = engine::LogLevel::Info;  // zoo.log's lines from this level up
  int width = 0, height = 0;  // 0: as the window was last time, else 540 x 960; fitted to the display
  bool fullscreen = false;
  bool inspector = false;  // open the inspector at the start
  bool menu = false;       // open the pause menu once the script has played (or at the start)
  bool fastScript = false; // play the script's frames without drawing them
  bool autopilot = false;  // the autopilot plays (sim/autopilot.hpp), so a person can watch it
  bool storeCoins = true;  // the autopilot may take the store's free coins while nothing earns
  std::string version = "0.0.0";
  std::string commit;       // of the build, for bug reports
  bool sceneGiven = false;  // --scene was given (a replay otherwise plays the scene its report names)
  // The wall clock: the machine's unless a moment is given (then it starts there and runs with the
  // frames, as in `zoo run`).
  std::optional<engine::IsoInstant> clock;
  std::filesystem::path record;  // the whole session's recording (else a ring of 10 minutes in memory)
  std::filesystem::path replay;  // a bug report's folder to show
};

// Runs it. Exit codes as `zoo run`: 0 fine, 1 a failed expectation (or no window could be opened),
// 2 a malformed script or a scene that does not load, 3 the game logged an error the script does
// not allow.
int play(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zooapp
