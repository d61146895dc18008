// Tests of the zoo executable from outside: `zoo run` exits 0 when every expectation held, 1 when one
// failed, 2 on a malformed script or a scene that does not load; `zoo check-scene` exits 1 with problems.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "tests/support/temp_dir.hpp"

namespace apptest {
namespace {

namespace fs = std::filesystem;

using zootest::TempDir;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

struct Result {
  int code = -1;
  std::string out, err;
};

class ZooRun : public ::testing::Test {
 protected:
  // Runs the executable with the arguments; its data folder is a fresh temporary one.
  Result zoo(const std::string& args) {
    std::string cmd = quote(ZOO_BINARY) + " " + args + " >" + quote(dir.path / "out.txt") + " 2>" +
                      quote(dir.path / "err.txt") + " </dev/null";
    int status = std::system(cmd.c_str());
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(dir.path / "out.txt");
    r.err = readFile(dir.path / "err.txt");
    return r;
  }
  Result run(const fs::path& scene, const std::string& script) {
    return zoo("run --scene " + quote(scene) + " --script " + quote(dir.write("script.zoo", script)));
  }

  TempDir dir;
  fs::path demo = fs::path(ZOO_SOURCE_DIR) / "assets" / "scenes" / "demo.json";
};

TEST_F(ZooRun, ExitCodes) {
  struct Case {
    const char* what;
    std::string script;
    int code;
    std::string err;  // a piece of the standard error, when there should be one
  } cases[] = {
      {"every expectation holds", "echo started\nexpect Keeper.position.y == 1\nexpect #Player.exists == true\n", 0,
       ""},
      {"an expectation fails", "echo started\nexpect Keeper.position.y == 2\nexpect Keeper.active == true\n", 1,
       "line 2: expect Keeper.position.y == 2\n"},
      {"a reference does not resolve", "echo started\nactivate Nowhere\n", 1, "line 2: activate Nowhere\n"},
      {"a malformed line", "echo started\nwait 1\njump 3\n", 2, "script.zoo:3: unknown command 'jump'"},
      {"a bad number", "echo started\nframes many\n", 2, "script.zoo:2: frames needs a whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = run(demo, c.script);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (!c.err.empty()) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // A malformed script stops before anything runs.
    EXPECT_EQ(r.out.find("started") != std::string::npos, c.code != 2) << r.out;
  }
}

TEST_F(ZooRun, ASceneThatDoesNotLoadExits2) {
  fs::path broken = dir.write("broken.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
  Result r = run(broken, "echo started\n");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("/objects/0/components/0/type"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("started"), std::string::npos);

  r = run(dir.write("text.json", "not json"), "echo started\n");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("not valid JSON"), std::string::npos) << r.err;

  r = zoo("run --scene " + quote(demo) + " --script " + quote(dir.path / "missing.zoo"));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("cannot read the script"), std::string::npos) << r.err;
}

TEST_F(ZooRun, CheckSceneExits1WithProblems) {
  Result ok = zoo("check-scene " + quote(demo));
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_NE(ok.out.find(": ok: "), std::string::npos) << ok.out;
  fs::path broken = dir.write("broken.json", R"({"objects": [{"name": "A", "position": [1, 2]}, {"name": "A"}]})");
  Result bad = zoo("check-scene " + quote(broken));
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("/objects/0/position"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("/objects/1/name"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace apptest
