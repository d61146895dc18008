#pragma once
// Sweeps: many autopilot games at once, and what they say together.
//
// `zoo sim --seeds 1-200` plays one game a seed, each in a process of its own (`zoo sim --seed N
// --record FILE`, on its own fresh data folder), by default one process per core, or on a Dask cluster
// (sim/dask_sweep.py: the same command run on the cluster's workers). Each game leaves its record (JSON:
// the time of every milestone, a sample a game minute, stuck or not, the coins from the store); the
// report is made from the records alone, so a sweep played anywhere gives the same report:
//
//   sweep.csv    one row a game: seed, player, exit code, stuck, coins from the store, game minutes
//                played, then the game minute of every milestone (empty: not reached)
//   sweep.txt    each milestone's 10th, 50th and 90th percentile and how many games reached it
//   wallet.png, income.png, visitors.png, animals.png   median and 10-90 band over game time
//   games/       the records (seed-N.json) and what a game wrote on its error stream (seed-N.err)
//
// `--compare A B` plays the same seeds under two designs (sets of economy values and a player) into
// the folders a/ and b/ and writes compare.txt (each milestone under both, and the difference B - A of
// the games of one seed, with its spread) and charts with both bands.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "sim/economy.hpp"
#include "sim/report.hpp"

namespace zoosim {

struct SimResult;

// One game of a sweep, as its process reported it.
struct GameRecord {
  std::uint64_t seed = 0;
  std::string player, set;
  int exitCode = 0;
  bool stuck = false;
  int storeCoins = 0;
  double gameSeconds = 0.0;
  std::vector<Milestone> milestones;
  std::vector<Sample> samples;
};

std::string gameRecord(std::uint64_t seed, const std::string& player, const std::string& set, const SimResult& result,
                       const Recorder& recorder, int storeCoins);
bool parseGameRecord(const std::string& text, GameRecord& out, std::string& error);
bool writeText(const std::filesystem::path& file, const std::string& text, std::string& error);

// "1-200", "7", "1,5,9-12": ascending or not, at most kMaxSeeds seeds, none twice.
inline constexpr std::size_t kMaxSeeds = 100000;
bool parseSeeds(const std::string& text, std::vector<std::uint64_t>& out, std::string& error);

// The p-th percentile (0 < p <= 100) of the values by nearest rank: the smallest value with at least p %
// of the values at or below it. Infinity stands for a game that never got there.
double percentile(std::vector<double> values, double p);

// One side of a sweep: the economy values changed and the way of playing.
struct Design {
  std::string label;  // as given on the command line
  std::string player = "perfect";
  std::vector<Setting> settings;
};
// "base", "start_coins=50", "player=slow,spawn_interval=3": a design; false with the reason.
bool parseDesign(const std::string& text, const std::string& defaultPlayer, Design& out, std::string& error);

struct SweepOptions {
  std::vector<std::uint64_t> seeds;
  std::string seedsText;           // as given, for the report
  int jobs = 0;                    // local processes at once; 0: one per core
  std::filesystem::path reportDir;
  std::filesystem::path zooBinary;  // the executable every game runs; empty: this one
  std::vector<std::string> gameArgs;  // what every game is given besides its seed, player and settings
  double hours = 4.0;              // for the report's head
  // A Dask scheduler to run the games on instead of local processes: its address, or its scheduler file.
  std::string daskScheduler;
  std::filesystem::path daskSchedulerFile;
  std::filesystem::path daskScript;  // empty: sim/dask_sweep.py of the source tree
  bool progressBar = false;
};

// Exit codes: 0 the sweep played (stuck games are part of its report, not a failure); 2 a wrong command
// line, a game that could not start, or a report that cannot be written; 4 the distributed engine failed.
inline constexpr int kSweepEngineFailed = 4;
int runSweep(const SweepOptions& options, const Design& design, std::ostream& out, std::ostream& err);
int runCompare(const SweepOptions& options, const Design& a, const Design& b, std::ostream& out, std::ostream& err);

// The report of a set of records, written into `dir` (sweep.csv, sweep.txt and the band charts).
bool writeSweepReport(const std::filesystem::path& dir, const SweepOptions& options, const Design& design,
                      const std::vector<GameRecord>& games, std::string& error);

}  // namespace zoosim
