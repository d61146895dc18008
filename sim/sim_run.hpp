#pragma once
// `zoo sim`: the autopilot plays a scene headless, frame by frame at 1/60 s as `zoo run` does (so a run
// with the same seed and data folder is the same run), as fast as the machine goes, and writes the
// economy report.
//
// It stops when the game hours are played (or at the --until goal), and fails when nothing progressed
// for the stall time (five game minutes): it then says where the keeper stood and what the autopilot was
// trying to do, and still writes the report.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "sim/economy.hpp"

namespace zoosim {

enum class SimGoal { Hours, Tutorial, Everything };

struct SimOptions {
  std::filesystem::path scene;
  std::filesystem::path dataDir;    // empty: a fresh temporary folder
  std::filesystem::path reportDir;  // empty: no report files
  std::uint64_t seed = 1;
  double hours = 4.0;               // game hours at most
  SimGoal until = SimGoal::Hours;   // stop earlier once this is reached
  bool storeCoins = true;           // the autopilot may take the store's free coins while nothing earns
  bool progressBar = false;         // a progress line on the error stream (for a terminal)
  double stallSeconds = 300.0;      // game seconds without progress that count as stuck
  std::filesystem::path mapPng;     // a picture of the walkable ground at the end, with the keeper's trail
  std::string version = "0.0.0";
  std::string player = "perfect";   // the way of playing (sim/player.hpp); "mixed": chosen by the seed
  std::vector<Setting> settings;    // economy values changed for this run (sim/economy.hpp)
  std::filesystem::path assetsDir;  // empty: the game's
  // The game's record for a sweep (sim/sweep.hpp), as JSON; "-": on the output stream instead of the summary.
  std::filesystem::path record;
};

enum SimExit : int { kSimOk = 0, kSimStuck = 1, kSimBadInput = 2, kSimGameErrors = 3 };

struct SimResult {
  int exitCode = kSimOk;
  double gameSeconds = 0.0;
  bool tutorialDone = false, everythingOpen = false, stuck = false;
  int storeCoins = 0;
  int errors = 0;  // error lines the game logged
  std::string summary;
};

SimResult runSim(const SimOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zoosim
