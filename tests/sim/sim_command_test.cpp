// `zoo sim` from outside: its exit codes, the report folder it writes, and runs that repeat. (A stuck run
// is tested on the library: tests/sim/autopilot_test.cpp.)
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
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

}  // namespace
