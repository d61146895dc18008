/*
 * Plays one design, or two to compare, over a list of seeds with every game in a process of its
 * own, and condenses the games into tables and charts. The processes meet only through files: a
 * game writes its record with gameRecord, and the sweep reads it back with parseGameRecord.
 * playSweep has the games played on this machine or on a Dask cluster, then returns the records in
 * the order of the seeds. That order is what lets a comparison pair the two games of a seed by
 * index. In the statistics an unreached milestone is an infinite time, which sorts last and prints
 * as "-".
 */
#include "sim/sweep.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "engine/scene/fields_json.hpp"
#include "sim/player.hpp"
#include "sim/plot.hpp"
#include "sim/sim_run.hpp"

// POSIX leaves this declaration to the program. It is handed to the spawn call so that the games
// inherit this process's environment.
extern char** environ;

namespace zoosim {

namespace fs = std::filesystem;
using engine::Json;

namespace {

// Sorts after every real time, so a percentile that falls among the games that missed a milestone
// comes out infinite, and isfinite tells the two apart.
constexpr double kNever = std::numeric_limits<double>::infinity();

// A file that cannot be opened reads as empty text, so a caller that must know the difference has
// to test for the file itself, as playSweep does for records.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// A copy for this file, as the one in sim_run.cpp sits in that file's unnamed namespace. It serves
// game time and wall time alike.
std::string clockText(double seconds) {
  const long long s = std::llround(seconds);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

// The common stem of a game's .json and .err files. Clearing, playing and reading back must agree
// on it, and it is unique in a sweep because a seed is given once.
std::string recordName(std::uint64_t seed) { return "seed-" + std::to_string(seed); }

}  // namespace

// ---- records ------------------------------------------------------------------------------------------

std::string gameRecord(std::uint64_t seed, const std::string& player, const std::string& set, const SimResult& result,
                       const Recorder& recorder, int storeCoins) {
  // The writing half of the record; parseGameRecord is the reading half, and a key renamed here
  // must be renamed there. Times are rounded to hundredths of a second, so 123.4567 is stored as
  // 123.46.
  Json j;
  j["seed"] = seed;
  j["player"] = player;
  j["set"] = set;
  j["exit"] = result.exitCode;
  j["stuck"] = result.stuck;
  j["store_coins"] = storeCoins;
  j["game_seconds"] = std::round(result.gameSeconds * 100.0) / 100.0;
  Json ms = Json::array();
  // The name comes first and the seconds second, the reverse of the Milestone struct; the reader
  // swaps them back.
  for (const Milestone& m : recorder.milestones()) ms.push_back(Json::array({m.name, std::round(m.seconds * 100.0) / 100.0}));
  j["milestones"] = ms;
  // The series by column: minute, wallet, collected, visitors, capacity, ticket price, the animals of
  // each line, gates open, coins from the store.
  Json series = Json::array();
  // The position in the row is the only label a value has: 6 to 9 are the animals, 10 the gates,
  // 11 the store's coins. A new column belongs at the end, or the reader's indexes shift.
  for (const Sample& s : recorder.samples())
    series.push_back(Json::array({s.minute, s.coins, s.collected, s.visitors, s.capacity, s.ticket, s.animals[0],
                                  s.animals[1], s.animals[2], s.animals[3], s.gates, s.storeCoins}));
  j["series"] = series;
  return j.dump() + "\n";
}

// Parsing itself is told not to throw, but the checked accesses do, so a missing key, a short row
// and a wrong type all end in the one handler with a reason. On failure `out` may be partly filled
// and is not to be used.
bool parseGameRecord(const std::string& text, GameRecord& out, std::string& error) {
  const Json j = Json::parse(text, nullptr, false);
  try {
    if (j.is_discarded() || !j.is_object()) throw std::runtime_error("not a JSON object");
    // Starts from an empty record, since milestones and samples are appended and would otherwise
    // join those of an earlier call.
    out = GameRecord{};
    out.seed = j.at("seed").get<std::uint64_t>();
    out.player = j.at("player").get<std::string>();
    out.set = j.at("set").get<std::string>();
    out.exitCode = j.at("exit").get<int>();
    out.stuck = j.at("stuck").get<bool>();
    out.storeCoins = j.at("store_coins").get<int>();
    out.gameSeconds = j.at("game_seconds").get<double>();
    for (const Json& m : j.at("milestones")) out.milestones.push_back({m.at(1).get<double>(), m.at(0).get<std::string>()});
    for (const Json& r : j.at("series")) {
      Sample s;
      s.minute = r.at(0).get<double>();
      s.coins = r.at(1).get<int>();
      s.collected = r.at(2).get<int>();
      s.visitors = r.at(3).get<int>();
      s.capacity = r.at(4).get<int>();
      s.ticket = r.at(5).get<int>();
      // The four animal columns follow the six single values, so line i is read from column 6 + i.
      for (std::size_t i = 0; i < 4; ++i) s.animals[i] = r.at(6 + i).get<int>();
      s.gates = r.at(10).get<int>();
      s.storeCoins = r.at(11).get<int>();
      out.samples.push_back(s);
    }
  } catch (const std::exception& e) {
    error = std::string("a game record that cannot be read: ") + e.what();
    return false;
  }
  return true;
}

// Replaces an existing file; the folder has to exist already.
bool writeText(const fs::path& file, const std::string& text, std::string& error) {
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f << text;
  // Closed before the test because buffered text may reach the disk only now; a full disk would go
  // unnoticed if the stream were tested earlier. A failed open shows in the same test.
  f.close();
  if (!f) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

// ---- small parts --------------------------------------------------------------------------------------

bool parseSeeds(const std::string& text, std::vector<std::uint64_t>& out, std::string& error) {
  // Takes comma-separated parts, each a seed or a range, and keeps the order given: 1,5,9-12
  // yields 1, 5, 9, 10, 11, 12. On failure `out` can hold the seeds before the bad part.
  out.clear();
  auto bad = [&](const std::string& why) {
    error = "--seeds '" + text + "': " + why + " (for example 1-200 or 1,5,9-12)";
    return false;
  };
  // The whole text has to be digits: a sign, a space, trailing letters, an empty text or a number
  // beyond 64 bits is refused.
  auto number = [](std::string_view s, std::uint64_t& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
  };
  std::set<std::uint64_t> seen;
  std::size_t from = 0;
  while (true) {
    // An empty part, from an empty text, a doubled comma or a comma at the end, goes on to
    // number() and is refused there.
    const std::size_t comma = text.find(',', from);
    const std::string_view part = std::string_view(text).substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    // Splits at the first dash, so 1-2-3 becomes "1" and "2-3", and the second is no number.
    const std::size_t dash = part.find('-');
    std::uint64_t lo = 0, hi = 0;
    if (dash == std::string_view::npos) {
      if (!number(part, lo)) return bad("'" + std::string(part) + "' is not a seed");
      hi = lo;
    } else if (!number(part.substr(0, dash), lo) || !number(part.substr(dash + 1), hi) || hi < lo) {
      return bad("'" + std::string(part) + "' is not a range of seeds from low to high");
    }
    // The difference is tested on its own first: for the full 64-bit range, adding 1 would wrap to
    // 0 and slip under the limit. It also stops a huge range before a single seed is stored.
    if (hi - lo >= kMaxSeeds || out.size() + (hi - lo + 1) > kMaxSeeds) return bad("more than " + std::to_string(kMaxSeeds) + " seeds");
    // Ends on equality after the seed is stored. A test of s <= hi would hold forever when hi is
    // the largest 64-bit number.
    for (std::uint64_t s = lo;; ++s) {
      // Two games of one seed would write the same files and share one exit code, so an overlap
      // such as 1-5,3 is refused.
      if (!seen.insert(s).second) return bad("seed " + std::to_string(s) + " is given twice");
      out.push_back(s);
      if (s == hi) break;
    }
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return true;
}

// Returns one of the values and does not interpolate, which keeps infinite times usable: no sum or
// difference of them is formed. No values give NaN. The vector is a copy because it gets sorted.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::sort(values.begin(), values.end());
  // The rank is the smallest count of values that covers p percent: 90 of 10 values is rank 9,
  // index 8, and 50 of 4 is rank 2, the lower middle one. The small subtraction stops a rounding
  // error just above a whole number from lifting the rank by one; the clamp below makes p = 0 the
  // smallest value.
  const double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()) - 1e-9);
  const std::size_t i = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
  return values[i];
}

// Reads the player out of the same list as the economy settings, because a design is written as
// one text. The text as given becomes the label that the comparison charts show.
bool parseDesign(const std::string& text, const std::string& defaultPlayer, Design& out, std::string& error) {
  out = Design{};
  out.label = text;
  out.player = defaultPlayer;
  std::vector<Setting> all;
  if (!parseSettings(text, all, error)) return false;
  for (Setting& s : all) {
    if (s.name != "player") {
      out.settings.push_back(std::move(s));
      continue;
    }
    // Seed 1 serves only to test that the name exists. Each game resolves the name again with its
    // own seed, which is how "mixed" can differ from game to game.
    if (!playerFor(s.value, 1)) {
      std::string names;
      for (const std::string& n : playerChoices()) names += (names.empty() ? "" : ", ") + n;
      error = "'" + text + "': no player profile is called " + s.value + " (there are " + names + ")";
      return false;
    }
    out.player = s.value;
  }
  return true;
}

// ---- the report ---------------------------------------------------------------------------------------

namespace {

// Every milestone any game reached, in the order of their median time (ties by name).
struct MilestoneTable {
  // Parallel to `seconds`: names[i] belongs to seconds[i].
  std::vector<std::string> names;
  std::vector<std::vector<double>> seconds;  // [milestone][game]; kNever where not reached
};

// The second index of the result is the game's place in `games`, so callers can relate a time to
// its record, and a comparison can pair two tables game by game.
MilestoneTable milestoneTable(const std::vector<GameRecord>& games) {
  std::map<std::string, std::vector<double>> by;
  for (std::size_t g = 0; g < games.size(); ++g)
    for (const Milestone& m : games[g].milestones) {
      auto& v = by[m.name];
      // The first game to reach a milestone creates its column with every game set to never; those
      // that do reach it then overwrite their own place.
      if (v.empty()) v.assign(games.size(), kNever);
      v[g] = m.seconds;
    }
  std::vector<std::pair<double, std::string>> order;
  // For times of 100 s, 300 s and never, the median is the second, 300 s. Milestones with an
  // infinite median sort to the end, by name among themselves.
  for (const auto& [name, v] : by) order.emplace_back(percentile(v, 50.0), name);
  std::sort(order.begin(), order.end());
  MilestoneTable t;
  for (const auto& [median, name] : order) {
    t.names.push_back(name);
    t.seconds.push_back(by[name]);
  }
  return t;
}

// Infinity and the NaN of an empty percentile both print as "-".
std::string minutesOrNever(double seconds) { return std::isfinite(seconds) ? fixed(seconds / 60.0, 1) : "-"; }

std::size_t reachedBy(const std::vector<double>& v) {
  return static_cast<std::size_t>(std::count_if(v.begin(), v.end(), [](double s) { return std::isfinite(s); }));
}

// The median and the 10-90 band of one column of the series, a game minute at a time, over the games
// still playing at that minute.
struct Band {
  // One entry a game minute in each of the four, so they have equal length.
  std::vector<double> x, p10, p50, p90;
};

// Takes row m of a game's series as minute m and runs to the end of the longest game.
template <class Get>
Band bandOf(const std::vector<GameRecord>& games, Get get) {
  std::size_t longest = 0;
  for (const GameRecord& g : games) longest = std::max(longest, g.samples.size());
  Band b;
  for (std::size_t m = 0; m < longest; ++m) {
    // A game that has ended drops out instead of holding its last value. With series of 60 and 240
    // rows, the rows from index 60 on rest on one game, and the three lines meet. At least the
    // longest game is present, so no percentile is NaN.
    std::vector<double> v;
    for (const GameRecord& g : games)
      if (m < g.samples.size()) v.push_back(get(g.samples[m]));
    b.x.push_back(static_cast<double>(m));
    b.p10.push_back(percentile(v, 10.0));
    b.p50.push_back(percentile(v, 50.0));
    b.p90.push_back(percentile(v, 90.0));
  }
  return b;
}

// The getter is a plain function pointer, so the lambdas in the table below cannot capture
// anything.
struct Column {
  const char* file;
  const char* title;
  const char* yLabel;
  double (*get)(const Sample&);
};
// One entry a chart. An entry added here is drawn for single sweeps and comparisons alike, since
// both go through writeBandCharts.
const std::array<Column, 4>& columns() {
  static const std::array<Column, 4> c{{
      {"wallet.png", "Coins in the wallet", "coins", [](const Sample& s) { return static_cast<double>(s.coins); }},
      {"income.png", "Money collected per game minute", "coins a minute",
       [](const Sample& s) { return static_cast<double>(s.collected); }},
      {"visitors.png", "Visitors in the zoo", "visitors", [](const Sample& s) { return static_cast<double>(s.visitors); }},
      {"animals.png", "Animals of all lines", "animals",
       [](const Sample& s) { return static_cast<double>(s.animals[0] + s.animals[1] + s.animals[2] + s.animals[3]); }},
  }};
  return c;
}

// Markers at the median time of the big milestones that at least half the games reached.
std::vector<ChartMarker> medianMarkers(const MilestoneTable& t) {
  std::vector<ChartMarker> markers;
  for (std::size_t i = 0; i < t.names.size(); ++i) {
    const std::string label = milestoneLabel(t.names[i]);
    const double median = percentile(t.seconds[i], 50.0);
    // The median is finite only when enough games got there: of 5 games the third fastest has to
    // have reached it. Times turn into minutes here, the unit of the chart's axis.
    if (!label.empty() && std::isfinite(median)) markers.push_back({median / 60.0, label});
  }
  std::sort(markers.begin(), markers.end(), [](const ChartMarker& a, const ChartMarker& b) { return a.x < b.x; });
  return markers;
}

bool writeBandCharts(const fs::path& dir, const std::string& prefix, const std::vector<std::string>& names,
                     const std::vector<const std::vector<GameRecord>*>& sets, const std::vector<ChartMarker>& markers,
                     std::string& error) {
  // names[k] and sets[k] describe the same side. Charts are written one at a time, and the first
  // failure leaves those before it in place.
  for (const Column& col : columns()) {
    Chart c;
    c.title = std::string(col.title) + " (median, 10-90 band)";
    c.xLabel = "game minutes";
    c.yLabel = col.yLabel;
    c.markers = markers;
    for (std::size_t k = 0; k < sets.size(); ++k) {
      const Band b = bandOf(*sets[k], col.get);
      // The axis follows the longer side; both sides count from minute 0, so the shorter one
      // simply ends earlier.
      if (b.x.size() > c.x.size()) c.x = b.x;
      const Rgb colour = seriesColour(k);
      // A side's name in full on its median, its letter on its band, so the legend stays in its columns.
      const std::string& side = names[k];
      c.bands.push_back({side.empty() ? "10th to 90th percentile" : side.substr(0, 1) + ": 10th to 90th", b.p10, b.p90, colour});
      c.series.push_back({side.empty() ? "median" : side + " (median)", b.p50, colour});
    }
    if (!writeChart(c, dir / (prefix + col.file), error)) return false;
  }
  return true;
}

std::string playerText(const Design& d) {
  // The lookup only fetches the description. "mixed" is worded separately, as the profile that
  // seed 1 draws would not speak for the other seeds.
  const auto p = playerFor(d.player, 1);
  return d.player == "mixed" ? std::string("mixed (one profile a seed)") : d.player + (p ? " (" + p->about + ")" : "");
}

}  // namespace

bool writeSweepReport(const fs::path& dir, const SweepOptions& options, const Design& design,
                      const std::vector<GameRecord>& games, std::string& error) {
  // Shared by the table, the text and the chart markers, so the three agree on the order and the
  // medians. The folder has to exist, and the first file that fails ends the report.
  const MilestoneTable t = milestoneTable(games);
  {
    std::ostringstream csv;
    csv << "seed,player,exit,stuck,store_coins,game_minutes";
    // Quoted because a milestone's name can hold commas, as "every gate, enclosure and shop is
    // open" does.
    for (const std::string& n : t.names) csv << ",\"" << n << '"';
    csv << '\n';
    for (std::size_t g = 0; g < games.size(); ++g) {
      const GameRecord& r = games[g];
      csv << r.seed << ',' << r.player << ',' << r.exitCode << ',' << (r.stuck ? 1 : 0) << ',' << r.storeCoins << ','
          << fixed(r.gameSeconds / 60.0, 2);
      // An unreached milestone leaves an empty cell, which keeps the later columns in place and is
      // not mistaken for a time.
      for (const auto& col : t.seconds) csv << ',' << (std::isfinite(col[g]) ? fixed(col[g] / 60.0, 2) : "");
      csv << '\n';
    }
    if (!writeText(dir / "sweep.csv", csv.str(), error)) return false;
  }
  {
    std::ostringstream s;
    const std::size_t n = games.size();
    s << "zoo sim sweep: " << n << " games (seeds " << options.seedsText << "), at most " << clockText(options.hours * 3600.0)
      << " of game time each\n";
    s << "player: " << playerText(design) << "\n";
    s << "changed: " << settingsText(design.settings) << "\n";
    if (design.player == "mixed") {
      // Counts the profile each game recorded as played, which for "mixed" is the one its seed
      // chose.
      std::map<std::string, int> count;
      for (const GameRecord& r : games) ++count[r.player];
      s << "profiles played:";
      for (const auto& [name, k] : count) s << " " << name << " " << k;
      s << "\n";
    }
    std::string stuckSeeds;
    std::size_t stuck = 0, errors = 0, store = 0;
    std::vector<double> storeCoins;
    for (const GameRecord& r : games) {
      // The comma keeps the count and the list of seeds under the one condition.
      if (r.stuck) ++stuck, stuckSeeds += (stuckSeeds.empty() ? "" : ", ") + std::to_string(r.seed);
      // A game that was stuck and also logged errors exits as stuck, so it is counted above and
      // not here.
      if (r.exitCode == kSimGameErrors) ++errors;
      if (r.storeCoins > 0) ++store;
      // Games that took nothing go in as 0, so these percentiles describe all the games and not
      // just the takers.
      storeCoins.push_back(r.storeCoins);
    }
    s << "stuck: " << stuck << " of " << n << (stuck ? " (seeds " + stuckSeeds + ")" : "") << "; games in which the game logged errors: "
      << errors << "\n";
    s << "coins from the store: taken in " << store << " of " << n << " games; 10/50/90th percentile "
      << fixed(percentile(storeCoins, 10), 0) << " / " << fixed(percentile(storeCoins, 50), 0) << " / "
      << fixed(percentile(storeCoins, 90), 0) << "\n\n";
    s << "Game minutes at which each milestone came: the 10th, 50th and 90th percentile over all games, a game\n"
         "that did not reach it counting as later than any (\"-\": not reached by that many).\n\n";
    char line[512];
    // The heading and the rows below share these widths and have to change together. A longer name
    // is not cut; it pushes its row to the right.
    std::snprintf(line, sizeof line, "%-48s %9s %8s %8s %8s\n", "milestone", "reached", "p10", "p50", "p90");
    s << line;
    for (std::size_t i = 0; i < t.names.size(); ++i) {
      const auto& v = t.seconds[i];
      const std::string reached = std::to_string(reachedBy(v)) + "/" + std::to_string(n);
      std::snprintf(line, sizeof line, "%-48s %9s %8s %8s %8s\n", t.names[i].c_str(), reached.c_str(),
                    minutesOrNever(percentile(v, 10)).c_str(), minutesOrNever(percentile(v, 50)).c_str(),
                    minutesOrNever(percentile(v, 90)).c_str());
      s << line;
    }
    if (!writeText(dir / "sweep.txt", s.str(), error)) return false;
  }
  // A single sweep is one side with an empty name, which gives the plain legend texts.
  return writeBandCharts(dir, "", {""}, {&games}, medianMarkers(t), error);
}

// ---- playing the games --------------------------------------------------------------------------------

namespace {

// Counts finished games and redraws one line in place. It has no locking: the loops that wait for
// games call it from a single thread.
class Progress {
 public:
  // `what` goes before the bar, "A " or "B " in a comparison. The clock starts here, so the object
  // is made just before the games.
  Progress(std::ostream& err, bool on, std::size_t total, std::string what)
      : err_(err), on_(on), total_(total), what_(std::move(what)), start_(std::chrono::steady_clock::now()) {}
  void done(bool stuck) {
    ++done_;
    stuck_ += stuck ? 1 : 0;
    show();
  }
  void show() {
    if (!on_) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Needs a total above zero, which a successful parseSeeds provides, and no more games done
    // than the total, or the count of dots would turn negative.
    const int width = 24, filled = static_cast<int>(static_cast<double>(done_) / static_cast<double>(total_) * width);
    std::string line = "\r" + what_ + "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(width - filled), '.') + "] " + std::to_string(done_) + "/" +
                       std::to_string(total_) + " games, " + std::to_string(stuck_) + " stuck, " + clockText(elapsed) + " elapsed";
    // Assumes the rest goes at the pace so far: 20 of 100 games in 60 s leaves 80 at 3 s each, 240
    // s. With none done there is no pace yet.
    if (done_ > 0 && done_ < total_)
      line += ", about " + clockText(elapsed / static_cast<double>(done_) * static_cast<double>(total_ - done_)) + " left";
    err_ << line << "   " << std::flush;
  }
  void end() {
    if (on_) err_ << "\n";
  }

 private:
  std::ostream& err_;
  bool on_;
  std::size_t total_, done_ = 0, stuck_ = 0;
  std::string what_;
  std::chrono::steady_clock::time_point start_;
};

// The part of the command that the games of a design share. The seed and the record's path differ
// by game and are left to whoever starts it, playLocal or the Dask helper.
std::vector<std::string> gameCommand(const SweepOptions& o, const Design& d) {
  std::vector<std::string> cmd{o.zooBinary.string(), "sim"};
  cmd.insert(cmd.end(), o.gameArgs.begin(), o.gameArgs.end());
  cmd.insert(cmd.end(), {"--player", d.player});
  for (const Setting& s : d.settings) cmd.insert(cmd.end(), {"--set", s.name + "=" + s.value});
  return cmd;
}

// Spawns a program with its arguments as given (no shell), its output streams to the files given (or
// inherited where empty), or its standard output to a pipe when `pipeOut` is set; -1 when it cannot start.
// A target without processes (the browser, node) starts none: a sweep there says its games cannot start.
pid_t spawn(const std::vector<std::string>& args, const fs::path& outFile, const fs::path& errFile, int* pipeOut) {
#if defined(__EMSCRIPTEN__)
  (void)args;
  (void)outFile;
  (void)errFile;
  (void)pipeOut;
  return -1;
#else
  // The actions run in the child, in the order they are added, before the program starts; this
  // process's own streams stay as they are.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (pipeOut) {
    if (pipe(fds) != 0) return -1;
    // The write end becomes the child's standard output, after which both original descriptors are
    // closed so that the child keeps no spare copies.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
  } else if (!outFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!errFile.empty()) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Empty input, so that many games at once do not read from the terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The pointers borrow the strings in `args`, which outlive the call, and the list has to end
  // with a null pointer. The cast is there for the signature; the strings are not written to.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Searches the PATH for a name without a slash, which lets a bare "python3" work. It returns an
  // error number, so 0 is success.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipeOut) {
    // This process has to give up its own write end, or reading the pipe would not reach an end
    // after the child exits. When the start failed, the read end goes too and *pipeOut is left
    // untouched.
    close(fds[1]);
    if (rc != 0) close(fds[0]);
    else *pipeOut = fds[0];
  }
  return rc == 0 ? pid : -1;
#endif
}

// A process ended by a signal gets 128 plus its number, as in a shell: signal 9 gives 137, clear
// of the small codes a game returns itself.
int exitOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0); }

struct Played {
  std::map<std::uint64_t, int> exitCodes;  // seed: the process's exit code
  // The CPU time is measured for local games only; after a Dask sweep it stays 0 and is not
  // printed.
  double wallSeconds = 0.0, cpuSeconds = 0.0;
  int jobs = 0;
};

// Keeps up to `jobs` child processes going: fill the free places, wait for one to finish, note its
// code, fill again. False means a process could not be started. Either way of stopping early still
// waits for the games already running.
bool playLocal(const SweepOptions& o, const Design& d, const fs::path& games, Progress& progress, Played& played,
               std::ostream& err) {
  // The core count may be reported as 0 when it is unknown, hence the minimum of one job.
  const int jobs = o.jobs > 0 ? o.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  played.jobs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), o.seeds.size()));
  const std::vector<std::string> base = gameCommand(o, d);
  std::map<pid_t, std::uint64_t> running;
  std::size_t next = 0;
  // The children's usage covers only those already waited for and adds up over the life of this
  // process. The difference across the loop leaves out an earlier sweep, such as side A of a
  // comparison.
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  const auto start = std::chrono::steady_clock::now();
  bool ok = true, stop = false;
  while ((ok && !stop && next < o.seeds.size()) || !running.empty()) {
    while (ok && !stop && next < o.seeds.size() && static_cast<int>(running.size()) < jobs) {
      const std::uint64_t seed = o.seeds[next++];
      std::vector<std::string> cmd = base;
      // The record's path goes to the game as an argument. Its standard output, the summary, is
      // dropped, while the error stream is kept by seed for playSweep to quote.
      const fs::path record = games / (recordName(seed) + ".json");
      cmd.insert(cmd.end(), {"--seed", std::to_string(seed), "--record", record.string()});
      const pid_t pid = spawn(cmd, "/dev/null", games / (recordName(seed) + ".err"), nullptr);
      if (pid < 0) {
        err << "zoo sim: cannot start " << cmd[0] << "\n";
        ok = false;
        break;
      }
      running[pid] = seed;
    }
    if (running.empty()) break;
    int status = 0;
    // Takes whichever child ends first, so a long game does not hold up the free places. A child
    // that is not in the map is passed over.
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) break;
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    const int code = exitOf(status);
    played.exitCodes[it->second] = code;
    running.erase(it);
    // A game that could not start says so for all of them: start no more.
    if (code == kSimBadInput) stop = true;
    progress.done(code == kSimStuck);
  }
  played.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  played.cpuSeconds = secs(after.ru_utime) + secs(after.ru_stime) - secs(before.ru_utime) - secs(before.ru_stime);
  return ok;
}

fs::path daskScript(const SweepOptions& o) {
  // An explicit path wins, then the source folder known at build time, then the working directory.
  if (!o.daskScript.empty()) return o.daskScript;
#ifdef ZOO_SIM_SOURCE_DIR
  return fs::path(ZOO_SIM_SOURCE_DIR) / "dask_sweep.py";
#else
  return "dask_sweep.py";
#endif
}

// The interpreter of the helper: ZOO_SIM_PYTHON where set, else the system's (Debian's python3-distributed
// is installed for it, and a python3 of another install met first on the PATH would lack it), else
// python3 from the PATH.
std::string python() {
  // A variable that is set but empty counts as not set.
  if (const char* p = std::getenv("ZOO_SIM_PYTHON"); p && *p) return p;
  std::error_code ec;
  if (fs::exists("/usr/bin/python3", ec)) return "/usr/bin/python3";
  return "python3";
}

// The games on a Dask cluster: the helper submits one task a seed, each running the game's command on a
// worker, writes the records it gets back, and says "done SEED EXIT" a line for each.
int playDask(const SweepOptions& o, const Design& d, const fs::path& games, Progress& progress, Played& played,
             std::ostream& err) {
  // The seeds are written out one by one, so 1-3 travels as 1,2,3 and the helper needs no range
  // syntax.
  std::string seeds;
  for (std::uint64_t s : o.seeds) seeds += (seeds.empty() ? "" : ",") + std::to_string(s);
  std::vector<std::string> cmd{python(), daskScript(o).string(), "--records", games.string(), "--seeds", seeds};
  // A scheduler address wins when a scheduler file is given as well.
  if (!o.daskScheduler.empty()) cmd.insert(cmd.end(), {"--scheduler", o.daskScheduler});
  else cmd.insert(cmd.end(), {"--scheduler-file", o.daskSchedulerFile.string()});
  // What follows belongs to the game's command, so its options cannot be taken for the helper's.
  cmd.emplace_back("--");
  const std::vector<std::string> game = gameCommand(o, d);
  cmd.insert(cmd.end(), game.begin(), game.end());
  const auto start = std::chrono::steady_clock::now();
  int out = -1;
  // Only the output is piped, for the progress lines; the helper's error stream is inherited, so
  // its messages appear directly.
  const pid_t pid = spawn(cmd, {}, {}, &out);
  if (pid < 0) {
    err << "zoo sim: cannot start " << cmd[0] << " for the Dask sweep\n";
    return kSweepEngineFailed;
  }
  FILE* lines = fdopen(out, "r");
  char buf[256];
  // Follows the helper live until it closes its output. Reading comes before the wait below: a
  // helper blocked on a full pipe would not exit, and waiting for it first would hang both.
  while (lines && std::fgets(buf, sizeof buf, lines)) {
    unsigned long long seed = 0;
    int code = 0;
    // Lines of another form are skipped, so other output of the helper does no harm.
    if (std::sscanf(buf, "done %llu %d", &seed, &code) == 2) {
      played.exitCodes[seed] = code;
      progress.done(code == kSimStuck);
    }
  }
  if (lines) std::fclose(lines);
  int status = 0;
  waitpid(pid, &status, 0);
  played.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A failed helper fails the sweep even if some games came back; their records stay in the folder
  // but are not reported.
  if (exitOf(status) != 0) {
    err << "zoo sim: the Dask sweep failed (" << cmd[0] << " " << daskScript(o).string() << " exited with " << exitOf(status) << ")\n";
    return kSweepEngineFailed;
  }
  return 0;
}

// Plays the design's games into `dir`/games and reads their records back in the order of the seeds.
int playSweep(const SweepOptions& o, const Design& d, const fs::path& dir, const std::string& what,
              std::vector<GameRecord>& records, std::ostream& out, std::ostream& err) {
  // Returns 0 with exactly one record a seed, or a code for the caller to exit with; a partial set
  // of games is not passed on. Old records are removed first because a leftover file would look
  // like the result of a game that failed this time.
  std::error_code ec;
  const fs::path games = dir / "games";
  fs::create_directories(games, ec);
  if (ec) {
    err << "zoo sim: cannot create " << games.string() << ": " << ec.message() << "\n";
    return kSimBadInput;
  }
  // Records of an earlier sweep in the folder are not this one's.
  for (std::uint64_t seed : o.seeds)
    for (const char* ext : {".json", ".err"}) fs::remove(games / (recordName(seed) + ext), ec);
  Progress progress(err, o.progressBar, o.seeds.size(), what);
  // Shows the bar at 0 before the first game ends, which can take a while.
  progress.show();
  Played played;
  // Either Dask option sends the games to the cluster; without them they run here.
  const bool dask = !o.daskScheduler.empty() || !o.daskSchedulerFile.empty();
  if (dask) {
    if (const int rc = playDask(o, d, games, progress, played, err); rc != 0) {
      progress.end();
      return rc;
    }
  } else if (!playLocal(o, d, games, progress, played, err)) {
    progress.end();
    return kSimBadInput;
  }
  progress.end();

  // A game that could not start (a scene that does not load, say): its own words, once.
  for (const auto& [seed, code] : played.exitCodes)
    if (code == kSimBadInput) {
      // The codes are kept by seed, so this is the lowest seed that failed to start. Returning
      // after it avoids repeating what is probably one message for the whole list.
      err << "zoo sim: the game of seed " << seed << " could not play:\n" << readText(games / (recordName(seed) + ".err"));
      return kSimBadInput;
    }
  records.clear();
  for (std::uint64_t seed : o.seeds) {
    const fs::path file = games / (recordName(seed) + ".json");
    const fs::path errFile = games / (recordName(seed) + ".err");
    const std::string errText = readText(errFile);
    GameRecord r;
    std::string error;
    // A stuck game or one with logged errors still leaves a record, since runSim writes it before
    // it returns. A file missing here points to a process that ended early, and the exit code and
    // its error text are quoted to show why.
    if (!fs::exists(file) || !parseGameRecord(readText(file), r, error)) {
      const auto code = played.exitCodes.find(seed);
      err << "zoo sim: the game of seed " << seed << " left no record"
          << (code != played.exitCodes.end() ? " (exit code " + std::to_string(code->second) + ")" : "") << (error.empty() ? "" : ": " + error)
          << "\n" << errText;
      return kSimBadInput;
    }
    // Only games that said something on their error stream keep an .err file.
    if (errText.empty()) fs::remove(errFile, ec);
    records.push_back(std::move(r));
  }
  std::ostringstream s;
  s << "zoo sim: " << records.size() << " games in " << fixed(played.wallSeconds, 1) << " s of wall time";
  if (!dask) {
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    // CPU time over wall time is the number of cores busy on average: 400 s in 50 s is 8.0, or 50
    // % of 16 cores. The tiny minimum guards the division when no time was measured.
    s << " with " << played.jobs << " processes at once; the games used " << fixed(played.cpuSeconds, 1) << " s of CPU time: "
      << fixed(played.cpuSeconds / std::max(played.wallSeconds, 1e-9), 1) << " of this machine's " << fixed(cores, 0)
      << " cores kept busy (" << fixed(100.0 * played.cpuSeconds / std::max(played.wallSeconds, 1e-9) / cores, 0) << " %)";
  } else {
    s << " on the Dask cluster";
  }
  out << s.str() << "\n";
  return 0;
}

}  // namespace

// Stuck games are part of the report and not a failure of the sweep, so 0 means that the games
// were played and the files written.
int runSweep(const SweepOptions& options, const Design& design, std::ostream& out, std::ostream& err) {
  std::vector<GameRecord> games;
  if (const int rc = playSweep(options, design, options.reportDir, "", games, out, err); rc != 0) return rc;
  std::string error;
  if (!writeSweepReport(options.reportDir, options, design, games, error)) {
    err << "zoo sim: " << error << "\n";
    return kSimBadInput;
  }
  // Prints the written file back, so the screen and sweep.txt show the same text.
  out << readText(options.reportDir / "sweep.txt");
  return 0;
}

// Side A is played and reported in full before B starts, so a failure in B leaves A's folder
// complete. Both sides use the same seeds, which the game-by-game differences rely on.
int runCompare(const SweepOptions& options, const Design& a, const Design& b, std::ostream& out, std::ostream& err) {
  std::array<std::vector<GameRecord>, 2> games;
  const std::array<const Design*, 2> designs{&a, &b};
  const std::array<const char*, 2> folders{"a", "b"};
  for (std::size_t k = 0; k < 2; ++k) {
    const fs::path dir = options.reportDir / folders[k];
    const std::string what = std::string(k == 0 ? "A " : "B ");
    if (const int rc = playSweep(options, *designs[k], dir, what, games[k], out, err); rc != 0) return rc;
    std::string error;
    if (!writeSweepReport(dir, options, *designs[k], games[k], error)) {
      err << "zoo sim: " << error << "\n";
      return kSimBadInput;
    }
  }
  // Milestones of both sides, matched by name; the games of one seed matched by seed.
  std::vector<GameRecord> both = games[0];
  both.insert(both.end(), games[1].begin(), games[1].end());
  // Used for the names and their order only, by the median over the games of both sides; the times
  // come from the two tables below, where index g is a side's own game g.
  const MilestoneTable all = milestoneTable(both);
  const MilestoneTable ta = milestoneTable(games[0]), tb = milestoneTable(games[1]);
  // A milestone that no game of a side reached has no row in that side's table. It gets n times
  // never here, and so reads "0/n" and "-".
  auto column = [](const MilestoneTable& t, const std::string& name, std::size_t n) {
    for (std::size_t i = 0; i < t.names.size(); ++i)
      if (t.names[i] == name) return t.seconds[i];
    return std::vector<double>(n, kNever);
  };
  const std::size_t n = options.seeds.size();
  std::ostringstream s;
  s << "zoo sim --compare: " << n << " seeds (" << options.seedsText << "), at most " << clockText(options.hours * 3600.0)
    << " of game time each\n";
  s << "A: " << settingsText(a.settings) << ", player " << playerText(a) << "\n";
  s << "B: " << settingsText(b.settings) << ", player " << playerText(b) << "\n";
  std::size_t stuckA = 0, stuckB = 0;
  for (const GameRecord& r : games[0]) stuckA += r.stuck ? 1 : 0;
  for (const GameRecord& r : games[1]) stuckB += r.stuck ? 1 : 0;
  std::array<std::vector<double>, 2> store;
  for (std::size_t k = 0; k < 2; ++k)
    for (const GameRecord& r : games[k]) store[k].push_back(r.storeCoins);
  s << "stuck: A " << stuckA << ", B " << stuckB << " of " << n << "; coins from the store, median (10th to 90th percentile): A "
    << fixed(percentile(store[0], 50), 0) << " (" << fixed(percentile(store[0], 10), 0) << "-" << fixed(percentile(store[0], 90), 0)
    << "), B " << fixed(percentile(store[1], 50), 0) << " (" << fixed(percentile(store[1], 10), 0) << "-"
    << fixed(percentile(store[1], 90), 0) << ")\n\n";
  s << "Game minutes of each milestone: median (10th to 90th percentile) under A and B, a game that did not reach\n"
       "it counting as later than any (\"-\"); then B - A of the two games of one seed, over the seeds where both\n"
       "reached it: its median and 10th to 90th percentile.\n\n";
  char line[512];
  std::snprintf(line, sizeof line, "%-48s %9s  %20s  %9s  %20s  %28s\n", "milestone", "A reached", "A p50 (p10 to p90)", "B reached",
                "B p50 (p10 to p90)", "B - A p50 (p10 to p90), games");
  s << line;
  auto spread = [](const std::vector<double>& v) {
    return minutesOrNever(percentile(v, 50)) + " (" + minutesOrNever(percentile(v, 10)) + " to " + minutesOrNever(percentile(v, 90)) + ")";
  };
  for (const std::string& name : all.names) {
    const std::vector<double> va = column(ta, name, n), vb = column(tb, name, n);
    std::vector<double> diff;
    // Game g of both sides played the same seed, as playSweep returns the records in seed order.
    // Both times must be finite, since infinity minus infinity is NaN.
    for (std::size_t g = 0; g < n; ++g)
      if (std::isfinite(va[g]) && std::isfinite(vb[g])) diff.push_back(vb[g] - va[g]);
    std::string d = "-";
    if (!diff.empty()) {
      // The sign is chosen after rounding, so a gap of 2 s prints "0.0" without one. A minus means
      // B came earlier: -90 s reads "-1.5".
      auto signedMin = [](double sec) {
        const std::string t = fixed(std::abs(sec) / 60.0, 1);
        return t == "0.0" ? t : (sec > 0 ? "+" : "-") + t;
      };
      // This is the median of the differences, which need not equal the difference of the medians.
      // With A at 10, 20, 60 and B at 12, 30, 40 the medians differ by 10, while the pairs differ
      // by 2, 10 and -20, whose median is 2.
      d = signedMin(percentile(diff, 50)) + " (" + signedMin(percentile(diff, 10)) + " to " + signedMin(percentile(diff, 90)) +
          "), " + std::to_string(diff.size());
    }
    std::snprintf(line, sizeof line, "%-48s %9s  %20s  %9s  %20s  %28s\n", name.c_str(),
                  (std::to_string(reachedBy(va)) + "/" + std::to_string(n)).c_str(), spread(va).c_str(),
                  (std::to_string(reachedBy(vb)) + "/" + std::to_string(n)).c_str(), spread(vb).c_str(), d.c_str());
    s << line;
  }
  std::string error;
  // The charts are drawn only once the text is written, and `error` holds the reason of whichever
  // step failed.
  if (!writeText(options.reportDir / "compare.txt", s.str(), error) ||
      !writeBandCharts(options.reportDir, "compare-", {"A " + a.label, "B " + b.label}, {&games[0], &games[1]}, {}, error)) {
    err << "zoo sim: " << error << "\n";
    return kSimBadInput;
  }
  out << s.str();
  return 0;
}

}  // namespace zoosim
