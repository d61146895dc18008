// Tests of the zoo executable from outside: `zoo run` exits 0 when every expectation held, 1 when one
// failed, 2 on a malformed script, command line or a scene that does not load, 3 when the game logged
// an error the script does not allow; two runs of a script print the same bytes; `zoo check-scene`
// exits 1 with problems.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>
#include <sstream>
#include <string>

#include "runner/commands.hpp"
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

// A wrong command line is a usage error: exit 2 and what was wrong, on standard error.
TEST_F(ZooRun, UsageErrorsExit2) {
  struct Case {
    const char* args;
    const char* err;
  } cases[] = {
      {"", "A subcommand is required"},
      {"--bogus", "Run with --help"},
      {"run --bogus", "--bogus"},
      {"run --seconds many", "--seconds"},
      {"run --clock 9999-12-31T23:00:00Z", "(1970 to 2199)"},
      {"run --clock 1969-12-31T23:00:00Z", "(1970 to 2199)"},
      {"walk", "Run with --help"},
      {"check-scene", "FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = zoo(c.args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_EQ(zoo("--help").code, 0);
  EXPECT_EQ(zoo("--version").code, 0);
}

TEST_F(ZooRun, AnErrorTheGameLogsExits3UnlessAllowed) {
  // A profile file and backup that do not decode: the game logs an error and loads no profile.
  fs::path scene = fs::path(ZOO_SOURCE_DIR) / "tests" / "scenarios" / "scenes" / "profile.json";
  fs::path data = dir.path / "data";
  fs::create_directories(data);
  std::ofstream(data / "UserData.xml") << "not a profile";
  std::ofstream(data / "UserData.xml.bak") << "nor this";
  const std::string script = "frames 2\n";
  auto runOnData = [&](const std::string& text) {
    return zoo("run --scene " + quote(scene) + " --data-dir " + quote(data) + " --script " +
               quote(dir.write("script.zoo", text)));
  };
  Result r = runOnData(script);
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_NE(r.err.find("the scene's start\n  the game logged "), std::string::npos) << r.err;
  std::ofstream(data / "UserData.xml") << "not a profile";
  std::ofstream(data / "UserData.xml.bak") << "nor this";
  r = runOnData("allow-errors\n" + script);
  EXPECT_EQ(r.code, 0) << r.err;

  // A scene reference the keeper's controller needs, taken away: the game logs it, the run fails.
  r = run(fs::path(ZOO_SOURCE_DIR) / "assets" / "scenes" / "zoo.json",
          "frames 1\nclick HUD/Menus/StartScreen/StartButton\nset Keeper:PlayerController.playerJoyStick null\nwait 1\n");
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_NE(r.err.find("line 4: wait 1\n  the game logged "), std::string::npos) << r.err;
}

// A data folder that cannot be had (a file in its place or on its way) ends the run before anything
// plays, with the reason on standard error and exit 1.
TEST_F(ZooRun, ADataFolderThatCannotBeMadeExits1BeforeAnythingRuns) {
  const fs::path file = dir.write("a-file", "x");
  for (const fs::path& data : {file, file / "sub"}) {
    SCOPED_TRACE(data.string());
    Result r = zoo("run --scene " + quote(demo) + " --data-dir " + quote(data) + " --script " +
                   quote(dir.write("script.zoo", "echo started\n")));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("zoo run: the data folder " + data.string()), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("started"), std::string::npos);
    EXPECT_EQ(readFile(file), "x");
  }
}

// Runs the executable as a user to whom file permissions apply: under root, the user "nobody" (root
// passes every permission check); otherwise this user. Standard output and error together.
std::optional<Result> zooAsUserBoundByPermissions(const std::vector<std::string>& args) {
  constexpr uid_t kNobody = 65534;
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    const int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(125);
    std::vector<char*> argv{const_cast<char*>(ZOO_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ZOO_BINARY, argv.data());
    ::_exit(126);
  }
  ::close(out[1]);
  Result r;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) r.err.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (r.code == 125) return std::nullopt;
  r.out = r.err;
  return r;
}

// A data folder that exists but that this user cannot read or write, or that holds a save this user
// cannot: a game started there would play a new game and overwrite the real saves once access
// returns. It exits 1 before anything plays, names the cause, and leaves every file as it was.
TEST_F(ZooRun, ADataFolderOrSaveThatCannotBeReadOrWrittenExits1BeforeAnythingPlays) {
  const bool root = ::geteuid() == 0;
  ::chmod(dir.path.c_str(), 0755);  // the user of the child reaches the folders in it
  const fs::path script = dir.write("script.zoo", "echo started\n");
  ::chmod(script.c_str(), 0644);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> arrange;  // on a data folder that holds a save
    const char* cause;
  } cases[] = {
      {"a folder of another user (0700)", [root](const fs::path& d) { ::chmod(d.c_str(), root ? 0700 : 0); },
       "permission denied"},
      {"a save that cannot be read",
       [root](const fs::path& d) {
         // The folder and the profile are the child's; the preferences are another user's.
         if (root && (::chown(d.c_str(), 65534, 65534) != 0 || ::chown((d / "UserData.xml").c_str(), 65534, 65534) != 0))
           ADD_FAILURE() << "cannot hand the folder over";
         ::chmod((d / "prefs.sqlite").c_str(), root ? 0600 : 0);
       },
       "prefs.sqlite cannot be read and written: permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path data = dir.path / (std::string("data-") + std::to_string(&c - cases));
    fs::create_directories(data);
    std::ofstream(data / "prefs.sqlite") << "saved";
    std::ofstream(data / "UserData.xml") << "profile";
    ::chmod(data.c_str(), 0755);
    ::chmod((data / "prefs.sqlite").c_str(), 0644);
    ::chmod((data / "UserData.xml").c_str(), 0644);
    c.arrange(data);
    auto r = zooAsUserBoundByPermissions({"run", "--scene", demo.string(), "--data-dir", data.string(), "--script",
                                          script.string()});
    ::chmod(data.c_str(), 0755);
    ::chmod((data / "prefs.sqlite").c_str(), 0644);
    if (!r) GTEST_SKIP() << "the child could not become another user";
    EXPECT_EQ(r->code, 1) << r->err;
    EXPECT_NE(r->err.find("zoo run: the data folder " + data.string() + " cannot be used"), std::string::npos) << r->err;
    EXPECT_NE(r->err.find(c.cause), std::string::npos) << r->err;
    EXPECT_EQ(r->out.find("started"), std::string::npos);
    EXPECT_EQ(readFile(data / "prefs.sqlite"), "saved");
    EXPECT_EQ(readFile(data / "UserData.xml"), "profile");
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 2);
  }
}

// A data folder on a file system mounted read-only (where this test may mount one).
TEST_F(ZooRun, ADataFolderOnAReadOnlyMountExits1BeforeAnythingPlays) {
  const fs::path data = dir.path / "ro";
  fs::create_directories(data);
  if (::mount("zoo-ro", data.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
    GTEST_SKIP() << "no read-only file system can be mounted here";
  Result r = zoo("run --scene " + quote(demo) + " --data-dir " + quote(data) + " --script " +
                 quote(dir.write("script.zoo", "echo started\n")));
  ::umount(data.c_str());
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("started"), std::string::npos);
}

// `dump prefs` says what it knows: "unsaved" is null when the database cannot be read (here: a link the
// store refuses), not an empty list that would say everything is saved; a key that is not UTF-8 is
// shown with replacement characters instead of stopping the dump.
TEST_F(ZooRun, DumpPrefsSaysWhenTheDiskCannotBeReadAndShowsAnyKey) {
  const fs::path data = dir.path / "data";
  fs::create_directories(data);
  fs::create_symlink(dir.path / "elsewhere.db", data / "prefs.sqlite");
  Result linked = zoo("run --scene " + quote(demo) + " --data-dir " + quote(data) + " --script " +
                      quote(dir.write("script.zoo", "allow-errors \"symbolic link\"\nprefs set int a 1\ndump prefs\n")));
  EXPECT_EQ(linked.code, 0) << linked.err;
  EXPECT_NE(linked.out.find("\"unsaved\":null"), std::string::npos) << linked.out;

  Result odd = run(demo, "prefs set int \"k\xff\" 1\nprefs flush\ndump prefs\n");
  EXPECT_EQ(odd.code, 0) << odd.err;
  EXPECT_NE(odd.out.find("\"k\xEF\xBF\xBD\":1"), std::string::npos) << odd.out;
}

TEST_F(ZooRun, TwoRunsPrintTheSameBytesOnTheClockTheyAreGiven) {
  fs::path scene = fs::path(ZOO_SOURCE_DIR) / "tests" / "scenarios" / "scenes" / "profile.json";
  fs::path script = dir.write("script.zoo", "frames 1\npress %UserProfile UserProfile.AddCoins 1000\ndump analytics\n");
  const std::string args = "run --scene " + quote(scene) + " --script " + quote(script);
  Result a = zoo(args + " --clock 2030-01-01T00:00:00+01:00");
  Result b = zoo(args + " --clock 2030-01-01T00:00:00+01:00");
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  // The moment is the clock's start; the event one frame later.
  EXPECT_NE(a.out.find("\"time\":\"2029-12-31T23:00:00.016Z\""), std::string::npos) << a.out;
  // By default a fixed moment too.
  EXPECT_EQ(zoo(args).out, zoo(args).out);
}

TEST_F(ZooRun, TheCommandLineIsCheckedAndTheHelpComesFromTheCommandTable) {
  struct Case {
    const char* args;
    int code;
    const char* piece;  // of the standard output or error
  } cases[] = {
      {"run --seconds 0.05", 0, "played 3 frames"},
      {"run --seconds 1e300", 2, "--seconds"},  // would overflow the frame count
      {"run --seconds -1", 2, "--seconds"},
      {"run --clock soon", 2, "is not a moment"},
      {"run --nope", 2, "--nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = zoo(std::string(c.args) + " --scene " + quote(demo));
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE((r.out + r.err).find(c.piece), std::string::npos) << r.out << r.err;
  }
  Result help = zoo("run --help");
  EXPECT_EQ(help.code, 0);
  for (const auto& entry : zoorun::commandTable())
    EXPECT_NE(help.out.find("\n  " + std::string(entry.name) + (entry.usage.empty() ? "" : " " + std::string(entry.usage))),
              std::string::npos)
        << entry.name;
  EXPECT_NE(help.out.find("3 the game logged an error"), std::string::npos) << help.out;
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

// A number no double holds and nesting without end are problems of the file, reported with their
// path by both the check and the run, never an abort.
TEST_F(ZooRun, UnreadableValuesAreProblemsOfTheFile) {
  struct Case {
    const char* what;
    std::string text;
    std::string where;
  } cases[] = {
      {"a number beyond the double range", R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})",
       ":/objects/0/position/0: the number is out of range"},
      {"nesting without end", R"({"objects": [], "_deep": )" + std::string(50000, '[') + std::string(50000, ']') + "}",
       "levels deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path scene = dir.write("scene.json", c.text);
    Result checked = zoo("check-scene " + quote(scene));
    EXPECT_EQ(checked.code, 1) << checked.err;
    EXPECT_NE(checked.err.find(c.where), std::string::npos) << checked.err;
    Result ran = run(scene, "echo started\n");
    EXPECT_EQ(ran.code, 2) << ran.err;
    EXPECT_NE(ran.err.find("does not load"), std::string::npos) << ran.err;
    EXPECT_EQ(ran.out.find("started"), std::string::npos);
  }
}

}  // namespace
}  // namespace apptest
