// `zoo sim` from outside: its exit codes, the report folder it writes, and runs that repeat. (A stuck run
// is tested on the library: tests/sim/autopilot_test.cpp.)
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

struct Result {
  int code = -1;
  std::string out, err;
};

class ZooSim : public ::testing::Test {
 protected:
  // `zoo sim` on the zoo scene, or on the scene the arguments name; `env` before it (NAME=value ...).
  Result zoo(const std::string& args, const std::string& env = "") {
    const std::string on = args.find("--scene") == std::string::npos ? "--scene " + quote(scene) + " " : "";
    const std::string cmd = env + " " + quote(ZOO_BINARY) + " sim " + on + args + " >" +
                            quote(dir.path / "out.txt") + " 2>" + quote(dir.path / "err.txt") + " </dev/null";
    const int status = std::system(cmd.c_str());
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read(dir.path / "out.txt");
    r.err = read(dir.path / "err.txt");
    return r;
  }

  zootest::TempDir dir{"zoo-sim-cli"};
  fs::path scene = fs::path(ZOO_SOURCE_DIR) / "assets" / "scenes" / "zoo.json";
};

TEST_F(ZooSim, AShortRunWritesItsReportAndTwoRunsOfOneSeedAreTheSameRun) {
  Result a = zoo("--hours 0.02 --seed 3 --report " + quote(dir.path / "a"));
  ASSERT_EQ(a.code, 0) << a.out << a.err;
  EXPECT_NE(a.out.find("zoo sim: 0:01:12 of game time on zoo.json (seed 3)"), std::string::npos) << a.out;
  EXPECT_EQ(a.err, "") << "no progress line without a terminal";
  for (const char* f : {"series.csv", "milestones.csv", "summary.txt", "wallet.png", "income.png", "visitors.png", "animals.png"})
    EXPECT_TRUE(fs::exists(dir.path / "a" / f)) << f;
  EXPECT_NE(read(dir.path / "a" / "milestones.csv").find("\"gate 1 open\""), std::string::npos);

  Result b = zoo("--hours 0.02 --seed 3 --report " + quote(dir.path / "b"));
  ASSERT_EQ(b.code, 0) << b.err;
  for (const char* f : {"series.csv", "milestones.csv"})
    EXPECT_EQ(read(dir.path / "a" / f), read(dir.path / "b" / f)) << f;
}

TEST_F(ZooSim, AWrongCommandLineOrSceneExitsTwo) {
  EXPECT_EQ(zoo("--until somewhen").code, 2);
  EXPECT_EQ(zoo("--hours -1").code, 2);
  Result r = zoo("--scene " + quote(dir.write("bad.json", "{\"objects\": 7}")));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("does not load"), std::string::npos) << r.err;
  // A report folder that cannot be made.
  dir.write("file", "x");
  Result w = zoo("--hours 0.001 --report " + quote(dir.path / "file" / "report"));
  EXPECT_EQ(w.code, 2);
  EXPECT_NE(w.err.find("cannot create"), std::string::npos) << w.err;
}

TEST_F(ZooSim, AnErrorTheGameLogsAsItStartsFailsTheRun) {
  // An assets folder without the profile's defaults: the game says so as it starts, and plays on from
  // nothing, which is not the game the run was asked for.
  fs::create_directories(dir.path / "assets");
  Result r = zoo("--hours 0.001 --data-dir " + quote(dir.path / "data"), "ZOO_ASSETS=" + quote(dir.path / "assets"));
  EXPECT_EQ(r.code, 3) << r.out << r.err;
  EXPECT_NE(r.out.find("the game logged"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("is missing"), std::string::npos) << r.out;
}

// The number after "KEY": in a game record (JSON).
double recordNumber(const std::string& record, const std::string& key) {
  const std::size_t at = record.find("\"" + key + "\":");
  return at == std::string::npos ? -1.0 : std::stod(record.substr(at + key.size() + 3));
}

// The game second of a milestone in a game record, or -1.
double recordMilestone(const std::string& record, const std::string& name) {
  const std::size_t at = record.find("[\"" + name + "\",");
  return at == std::string::npos ? -1.0 : std::stod(record.substr(at + name.size() + 4));
}

TEST_F(ZooSim, ASweepPlaysEverySeedAsItsOwnGameAndReportsTheirSpread) {
  Result r = zoo("--seeds 1-3 --hours 0.02 --jobs 2 --report " + quote(dir.path / "sweep"));
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "") << "no progress line without a terminal";
  EXPECT_NE(r.out.find("zoo sim: 3 games in "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("with 2 processes at once"), std::string::npos) << r.out;
  for (const char* f : {"sweep.csv", "sweep.txt", "wallet.png", "income.png", "visitors.png", "animals.png",
                        "games/seed-1.json", "games/seed-2.json", "games/seed-3.json"})
    EXPECT_TRUE(fs::exists(dir.path / "sweep" / f)) << f;
  const std::string csv = read(dir.path / "sweep" / "sweep.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << csv;
  for (const char* row : {"\n1,perfect,0,0,0,1.20,", "\n2,perfect,0,0,0,1.20,", "\n3,perfect,0,0,0,1.20,"})
    EXPECT_NE(csv.find(row), std::string::npos) << row << "\n" << csv;
  const std::string txt = read(dir.path / "sweep" / "sweep.txt");
  EXPECT_NE(txt.find("3 games (seeds 1-3), at most 0:01:12"), std::string::npos) << txt;
  EXPECT_NE(txt.find("stuck: 0 of 3"), std::string::npos) << txt;
  EXPECT_NE(txt.find("gate 1 open"), std::string::npos) << txt;
  EXPECT_NE(txt.find("3/3"), std::string::npos) << txt;
  EXPECT_EQ(r.out.substr(r.out.find("zoo sim sweep:")), txt) << "the report is printed too";

  // A game of the sweep is the game of its seed played alone.
  Result alone = zoo("--hours 0.02 --seed 2 --record -");
  ASSERT_EQ(alone.code, 0) << alone.err;
  EXPECT_EQ(alone.out, read(dir.path / "sweep" / "games" / "seed-2.json"));
}

TEST_F(ZooSim, APerfectPlayerIsNotTrappedByTheUnicornsSecondLand) {
  // That land's fence comes 2.5 s after the purchase and closed round the keeper where he crossed its
  // ground meanwhile (and a fence down for that moment was taken for a way through): these seeds were
  // stuck inside the unicorn enclosure at about 14 minutes. The autopilot now waits for the fence.
  Result r = zoo("--seeds 40,60 --hours 0.6 --until everything --report " + quote(dir.path / "unicorn"));
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::string txt = read(dir.path / "unicorn" / "sweep.txt");
  EXPECT_NE(txt.find("stuck: 0 of 2"), std::string::npos) << txt;
  const std::size_t all = txt.find("every gate, enclosure and shop is open");
  ASSERT_NE(all, std::string::npos) << txt;
  EXPECT_NE(txt.substr(all, txt.find('\n', all) - all).find(" 2/2 "), std::string::npos) << txt;
}

TEST_F(ZooSim, AChangedEconomyValueChangesTheGame) {
  // A new player with 50 coins cannot pay the tutorial's first steps: the autopilot takes the store's.
  Result poor = zoo("--hours 0.01 --set start_coins=50 --record -");
  ASSERT_EQ(poor.code, 0) << poor.err;
  Result rich = zoo("--hours 0.01 --record -");
  ASSERT_EQ(rich.code, 0) << rich.err;
  EXPECT_GT(recordNumber(poor.out, "store_coins"), 0.0) << poor.out;
  EXPECT_EQ(recordNumber(rich.out, "store_coins"), 0.0) << rich.out;
  EXPECT_NE(poor.out.find("\"set\":\"start_coins=50\""), std::string::npos);
  Result list = zoo("--set list");
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_NE(list.out.find("start_coins (now 4000): coins of a new player's wallet\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("\ngate6.price (now 50000): "), std::string::npos) << list.out;
  // A dearer first gate is opened later.
  Result dear = zoo("--hours 0.01 --set gate1.price=3000 --record -");
  ASSERT_EQ(dear.code, 0) << dear.err;
  EXPECT_GT(recordMilestone(dear.out, "gate 1 open"), recordMilestone(rich.out, "gate 1 open") + 5.0) << dear.out;
}

TEST_F(ZooSim, EveryPlayerProfileFinishesTheTutorial) {
  // (How much later a slow player gets there is a sweep's question: docs/scene.md, "The economy".)
  std::map<std::string, double> done;
  for (const char* player : {"perfect", "slow", "buyer", "forgetful", "casual"}) {
    Result r = zoo(std::string("--hours 1 --until tutorial --seed 4 --record - --player ") + player);
    ASSERT_EQ(r.code, 0) << player << r.err;
    EXPECT_NE(r.out.find(std::string("\"player\":\"") + player + "\""), std::string::npos) << r.out;
    done[player] = recordMilestone(r.out, "the tutorial is done");
    EXPECT_GT(done[player], 0.0) << player << " finishes the tutorial";
  }
}

TEST_F(ZooSim, WrongSweepsAndSettingsExitTwoAndSayWhy) {
  const std::string report = quote(dir.path / "refused");
  struct Case {
    std::string args, says;
  } cases[] = {
      {"--hours 0.01 --set coins=5", "unknown economy value 'coins'; the scene declares:\n  start_coins (now 4000)"},
      {"--hours 0.01 --set start_coins=many", "start_coins must be a whole number"},
      {"--hours 0.01 --set start_coins", "is not NAME=VALUE"},
      {"--seeds 1-2 --hours 0.01 --report " + report + " --set coins=5", "unknown economy value 'coins'"},
      {"--seeds 3-1 --report " + report, "--seeds '3-1'"},
      {"--seeds 1-2", "needs a --report folder"},
      {"--seeds 1-2 --seed 3 --report " + report, "give one of them"},
      {"--seeds 1-2 --report " + report + " --data-dir " + quote(dir.path / "d"), "leave out --data-dir"},
      {"--jobs 2", "give its --seeds"},
      {"--compare base start_coins=50", "give its --seeds"},
      {"--seeds 1-2 --report " + report + " --compare base player=nobody", "no player profile is called nobody"},
      {"--seeds 1-2 --report " + report + " --compare base start_coins=-5", "start_coins must be a whole number of at least 0"},
      {"--player nobody", "--player"},
  };
  for (const Case& c : cases) {
    Result r = zoo(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_FALSE(fs::exists(dir.path / "refused")) << c.args << ": a refused sweep leaves no report folder";
  }
  // A game of a sweep that cannot start: the sweep says why, in the game's words.
  Result bad = zoo("--seeds 1-4 --jobs 2 --report " + quote(dir.path / "bad") + " --scene " + quote(dir.write("bad.json", "{\"objects\": 7}")));
  EXPECT_EQ(bad.code, 2) << bad.out << bad.err;
  EXPECT_NE(bad.err.find("could not play"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("does not load"), std::string::npos) << bad.err;
}

TEST_F(ZooSim, ACompareReportsBothDesignsAndTheirDifference) {
  Result r = zoo("--seeds 1-2 --hours 0.02 --compare base start_coins=50 --report " + quote(dir.path / "cmp"));
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  for (const char* f : {"compare.txt", "compare-wallet.png", "compare-income.png", "compare-visitors.png", "compare-animals.png",
                        "a/sweep.txt", "b/sweep.txt", "a/sweep.csv", "b/games/seed-2.json"})
    EXPECT_TRUE(fs::exists(dir.path / "cmp" / f)) << f;
  const std::string txt = read(dir.path / "cmp" / "compare.txt");
  EXPECT_NE(txt.find("A: base, player perfect"), std::string::npos) << txt;
  EXPECT_NE(txt.find("B: start_coins=50, player perfect"), std::string::npos) << txt;
  EXPECT_NE(txt.find("coins from the store, median (10th to 90th percentile): A 0 (0-0), B "), std::string::npos) << txt;
  EXPECT_EQ(txt.find("B 0 (0-0)"), std::string::npos) << "the poor player takes the store's coins\n" << txt;
  // Every milestone row: both sides' counts and the difference over the seeds both reached it in.
  const std::size_t gate = txt.find("\ngate 1 open ");
  ASSERT_NE(gate, std::string::npos) << txt;
  const std::string row = txt.substr(gate + 1, txt.find('\n', gate + 1) - gate - 1);
  EXPECT_EQ(std::count(row.begin(), row.end(), '/'), 2) << row;
  EXPECT_NE(row.find(", 2"), std::string::npos) << row;
  EXPECT_NE(read(dir.path / "cmp" / "b" / "sweep.txt").find("changed: start_coins=50"), std::string::npos);
}

}  // namespace
