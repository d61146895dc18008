// Crash safety from outside: `zoo run` plays a script that earns coins (the profile file) and writes a
// preference at every step, and is killed with SIGKILL at random moments, a few dozen times. After
// each kill the game starts again on the same data folder, as a player would restart it: the profile
// decodes (from the file itself, no backup needed), the preference store opens, nothing is set aside,
// and every step the run had announced more than a second before the kill is there.
//
// The margins do not depend on the machine's speed: a step counts only once the test has seen the
// run announce it (so a slow or starved run is only asked for less), and the data folder is in memory
// where the machine has one, so that a slow disk's flushes do not count against the second. Four
// runs go at once, each on its own folder, to keep the wall time short.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/scene/registry.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/headless.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/register.hpp"

extern char** environ;

namespace apptest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLanes = 4;
constexpr int kKillsPerLane = 8;
constexpr int kSteps = 20000;      // more than a run reaches before its kill
constexpr int kCoinsPerStep = 10;
constexpr const char* kStepKey = "crash.step";
const auto kKept = std::chrono::seconds(1);  // what may be lost: the last second before the kill

fs::path scene() { return fs::path(ZOO_SOURCE_DIR) / "tests" / "scenarios" / "scenes" / "profile.json"; }

fs::path scratchBase() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// What a restart finds in the data folder.
struct Saved {
  int coins = 0;
  int step = 0;
};

// One killed run: the steps it announced on its standard output, with when each was seen.
struct Run {
  std::vector<Clock::time_point> seen;  // seen[i]: step i + 1
  bool exitedByItself = false;
  Clock::time_point killedAt;
};

// Each step earns coins and writes the step number, then says so; the steps go on from `from`.
std::string script(int from) {
  std::string s;
  for (int i = 1; i <= kSteps; ++i) {
    s += "press %UserProfile UserProfile.AddCoins " + std::to_string(kCoinsPerStep) + "\n";
    s += "prefs set int " + std::string(kStepKey) + " " + std::to_string(from + i) + "\n";
    s += "echo step " + std::to_string(i) + "\n";
    s += "wait 10\n";
  }
  return s;
}

Run playAndKill(const fs::path& data, const fs::path& scriptFile, std::chrono::milliseconds after) {
  Run run;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, (data.parent_path() / (data.filename().string() + ".err")).c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string dataArg = data.string(), sceneArg = scene().string(), scriptArg = scriptFile.string();
  std::vector<char*> argv{const_cast<char*>(ZOO_BINARY), const_cast<char*>("run"), const_cast<char*>("--scene"),
                          const_cast<char*>(sceneArg.c_str()), const_cast<char*>("--data-dir"),
                          const_cast<char*>(dataArg.c_str()), const_cast<char*>("--script"),
                          const_cast<char*>(scriptArg.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, ZOO_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return run;
  }

  const Clock::time_point deadline = Clock::now() + after;
  std::string pending;
  char buf[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) {
      run.exitedByItself = true;
      break;
    }
    const Clock::time_point now = Clock::now();
    pending.append(buf, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
      if (pending.compare(0, 5, "step ") == 0) run.seen.push_back(now);
  }
  run.killedAt = Clock::now();
  if (!run.exitedByItself) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(out[0]);
  return run;
}

// The in-process restarts share the game's static state (the wallet): one at a time.
std::mutex gRestart;

// Starts the game on the folder as the executable would and reads what it restored; the problems a
// restart must not meet go to `problems`.
std::optional<Saved> restart(const fs::path& data, std::vector<std::string>& problems) {
  std::lock_guard lock(gRestart);
  engine::HeadlessOptions o;
  o.dataDir = data;
  o.assetsDir = fs::path(ZOO_SOURCE_DIR) / "assets";
  engine::HeadlessServices services(o);
  if (!services.prefs.isOpen()) problems.push_back("the preference store does not open");
  engine::SceneLoad load = engine::loadSceneFile(scene(), services.platform(), 1);
  if (!load.ok()) {
    problems.push_back("the scene does not load: " + engine::formatProblems(load.problems));
    return std::nullopt;
  }
  auto* profile = zoo::UserProfile::Instance.get();
  if (!profile || !profile->xdoc_userData) problems.push_back("no profile is loaded");
  for (const auto& l : services.log.lines())
    if (l.level >= engine::LogLevel::Warning) problems.push_back("the restart logged: " + l.text);
  Saved s{zoo::UserProfile::CoinBalance(), services.prefs.getInt(kStepKey, 0)};
  load.world->quit();
  for (const auto& e : fs::directory_iterator(data)) {
    const std::string name = e.path().filename().string();
    if (name.find(".corrupt-") != std::string::npos) problems.push_back(name + " was set aside");
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) problems.push_back(name + " is left");
  }
  return s;
}

struct LaneFigures {
  double longestLoss = 0.0;  // seconds between the announcement of the oldest step lost and the kill
  int killedLate = 0;        // kills that came after a step was a second old (the ones that test the second)
};

// One folder, killed again and again; returns the problems found.
std::vector<std::string> lane(int index, LaneFigures& figures) {
  std::vector<std::string> problems;
  const fs::path folder = scratchBase() / ("zoo-crash-" + std::to_string(::getpid()) + "-" + std::to_string(index));
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  const fs::path data = folder / "data";
  const fs::path scriptFile = folder / "play.zoo";
  std::mt19937 random(1900 + index);
  // Every other kill comes early (the start, the profile's creation, the first saves), the others
  // more than a second in, where the second is tested.
  std::uniform_int_distribution<int> early(30, 1000), late(1000, 1800);

  std::optional<Saved> before = restart(data, problems);  // a first start makes the profile
  for (int kill = 0; before && kill < kKillsPerLane; ++kill) {
    const std::string where = "lane " + std::to_string(index) + ", kill " + std::to_string(kill + 1) + ": ";
    std::ofstream(scriptFile) << script(before->step);
    Run run = playAndKill(data, scriptFile, std::chrono::milliseconds(kill % 2 ? late(random) : early(random)));
    std::vector<std::string> found;
    std::optional<Saved> after = restart(data, found);
    for (const auto& f : found) problems.push_back(where + f);
    if (!after) break;
    // Every step announced a second or more before the kill (all of them, for a run that ended by
    // itself) is kept; no step is counted twice, and nothing is made up.
    int announcedLongAgo = 0;
    for (const Clock::time_point& t : run.seen)
      if (run.exitedByItself || t + kKept <= run.killedAt) ++announcedLongAgo;
    if (!run.exitedByItself && announcedLongAgo > 0) ++figures.killedLate;
    const int coinSteps = (after->coins - before->coins) / kCoinsPerStep;
    const int prefSteps = after->step - before->step;
    if ((after->coins - before->coins) % kCoinsPerStep != 0)
      problems.push_back(where + "the balance moved by " + std::to_string(after->coins - before->coins));
    for (const auto& [what, kept] : {std::pair{"coins", coinSteps}, std::pair{"steps", prefSteps}}) {
      if (kept < announcedLongAgo)
        problems.push_back(where + std::to_string(announcedLongAgo) + " steps were announced a second before the kill, " +
                           "but the " + what + " of only " + std::to_string(kept) + " are kept");
      if (kept > kSteps) problems.push_back(where + std::string(what) + " of more steps than the script has");
      // The oldest announced step that is not kept: how long before the kill it was announced.
      if (kept >= 0 && kept < static_cast<int>(run.seen.size()))
        figures.longestLoss =
            std::max(figures.longestLoss, std::chrono::duration<double>(run.killedAt - run.seen[kept]).count());
    }
    before = after;
  }
  fs::remove_all(folder, ec);
  return problems;
}

TEST(CrashSafety, KilledAtRandomMomentsOfPlayARestartLosesNothingOlderThanASecond) {
  engine::registerEngineComponents();
  zoo::registerComponents();
  std::vector<std::vector<std::string>> problems(kLanes);
  std::vector<LaneFigures> figures(kLanes);
  std::vector<std::thread> lanes;
  for (int i = 0; i < kLanes; ++i) lanes.emplace_back([&, i] { problems[i] = lane(i, figures[i]); });
  for (auto& t : lanes) t.join();
  for (const auto& lane : problems)
    for (const auto& p : lane) ADD_FAILURE() << p;
  double longest = 0.0;
  int late = 0;
  for (const LaneFigures& f : figures) {
    longest = std::max(longest, f.longestLoss);
    late += f.killedLate;
  }
  std::printf("%d kills, %d of them more than a second into a run; the longest loss: %.3f s\n",
              kLanes * kKillsPerLane, late, longest);
}

}  // namespace
}  // namespace apptest
