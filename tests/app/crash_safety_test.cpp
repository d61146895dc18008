// Crash safety from outside: `zoo run` plays a script that earns coins and pays for purchases (the
// profile file) and writes a preference at every step, and is killed with SIGKILL at random moments, a
// few dozen times. After each kill the game starts again on the same data folder, as a player would
// restart it: the profile decodes (from the file itself, no backup needed), the preference store
// opens, nothing is set aside, every step the run had announced more than a second before the kill is
// there, and the balance is exactly what the kept steps earned and paid. The test prints the largest
// loss, in seconds and in coins.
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
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/scene/registry.hpp"
#include "engine/scene/scene_loader.hpp"
#include "engine/services/headless.hpp"
#include "engine/core/object.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/register.hpp"
#include "zoo/visitors/unlock_items.hpp"

extern char** environ;

namespace apptest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLanes = 4;
constexpr int kKillsPerLane = 8;
constexpr int kSteps = 20000;      // more than a run reaches before its kill
// Odd steps earn coins; even steps are purchases: coins paid and the purchase written as a preference.
constexpr int kEarnedPerStep = 30;
constexpr int kPaidPerPurchase = 10;
int coinsOfStep(int step) { return step % 2 ? kEarnedPerStep : -kPaidPerPurchase; }
int coinsOfSteps(int from, int to) {  // steps from + 1 .. to
  int sum = 0;
  for (int s = from + 1; s <= to; ++s) sum += coinsOfStep(s);
  return sum;
}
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

// Each step earns coins or pays for a purchase, writes the step number, then says so; the steps go on
// from `from`.
std::string script(int from) {
  std::string s;
  for (int i = 1; i <= kSteps; ++i) {
    const int step = from + i;
    s += step % 2 ? "press %UserProfile UserProfile.AddCoins " + std::to_string(kEarnedPerStep) + "\n"
                  : "press %UserProfile UserProfile.DeductCoins " + std::to_string(kPaidPerPurchase) + "\n";
    s += "prefs set int " + std::string(kStepKey) + " " + std::to_string(step) + "\n";
    s += "echo step " + std::to_string(i) + "\n";
    s += "wait 10\n";
  }
  return s;
}

// Plays the script on the scene and kills the run `after` its start, or `after` the moment it announces
// step `fromStep` when that is given (a run that never gets there is killed a minute in).
Run playAndKill(const fs::path& data, const fs::path& scriptFile, std::chrono::milliseconds after,
                const fs::path& sceneFile = scene(), int fromStep = 0) {
  Run run;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, (data.parent_path() / (data.filename().string() + ".err")).c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string dataArg = data.string(), sceneArg = sceneFile.string(), scriptArg = scriptFile.string();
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

  Clock::time_point deadline = Clock::now() + (fromStep > 0 ? std::chrono::milliseconds(60000) : after);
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
      if (pending.compare(0, 5, "step ") == 0) {
        run.seen.push_back(now);
        if (static_cast<int>(run.seen.size()) == fromStep) deadline = now + after;
      }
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

// What a restart must not find in the data folder: a file set aside as unreadable, a save left half done.
void folderProblems(const fs::path& data, std::vector<std::string>& problems) {
  for (const auto& e : fs::directory_iterator(data)) {
    const std::string name = e.path().filename().string();
    if (name.find(".corrupt-") != std::string::npos) problems.push_back(name + " was set aside");
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) problems.push_back(name + " is left");
  }
}

// Starts the game on the scene and the folder as the executable would, lets `read` look at what it
// restored, and quits. What a restart must not meet goes to `problems`: a store that does not open, a
// warning or error in the log, a file set aside or left half saved. Nothing when the scene does not load.
template <class Read>
auto startAndRead(const fs::path& data, const fs::path& sceneFile, std::vector<std::string>& problems, Read read)
    -> std::optional<decltype(read(std::declval<engine::HeadlessServices&>(), std::declval<engine::World&>()))> {
  std::lock_guard lock(gRestart);
  engine::HeadlessOptions o;
  o.dataDir = data;
  o.assetsDir = fs::path(ZOO_SOURCE_DIR) / "assets";
  engine::HeadlessServices services(o);
  if (!services.prefs.isOpen()) problems.push_back("the preference store does not open");
  engine::SceneLoad load = engine::loadSceneFile(sceneFile, services.platform(), 1);
  if (!load.ok()) {
    problems.push_back("the scene does not load: " + engine::formatProblems(load.problems));
    return std::nullopt;
  }
  auto result = read(services, *load.world);
  for (const auto& l : services.log.lines())
    if (l.level >= engine::LogLevel::Warning) problems.push_back("the restart logged: " + l.text);
  load.world->quit();
  folderProblems(data, problems);
  return result;
}

// The balance and the step the profile scene restored.
std::optional<Saved> restart(const fs::path& data, std::vector<std::string>& problems) {
  return startAndRead(data, scene(), problems, [&](engine::HeadlessServices& services, engine::World&) {
    auto* profile = zoo::UserProfile::Instance.get();
    if (!profile || !profile->xdoc_userData) problems.push_back("no profile is loaded");
    return Saved{zoo::UserProfile::CoinBalance(), services.prefs.getInt(kStepKey, 0)};
  });
}

struct LaneFigures {
  double longestLoss = 0.0;  // seconds between the announcement of the oldest step lost and the kill
  int largestCoinLoss = 0;   // coins the run had announced (earned less paid) that the restart lacks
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
    // The purchases' two halves, the coins in the profile and the step in the preferences, come back
    // together: the balance is exactly what the kept steps earned and paid.
    const int kept = after->step - before->step;
    if (after->coins - before->coins != coinsOfSteps(before->step, after->step))
      problems.push_back(where + "the balance moved by " + std::to_string(after->coins - before->coins) + " but the " +
                         std::to_string(kept) + " steps kept earned and paid " +
                         std::to_string(coinsOfSteps(before->step, after->step)));
    if (kept < announcedLongAgo)
      problems.push_back(where + std::to_string(announcedLongAgo) + " steps were announced a second before the kill, " +
                         "but only " + std::to_string(kept) + " are kept");
    if (kept > kSteps) problems.push_back(where + "more steps are kept than the script has");
    const int announced = static_cast<int>(run.seen.size());
    if (kept >= 0 && kept < announced) {
      // The oldest announced step that is not kept: how long before the kill it was announced.
      figures.longestLoss =
          std::max(figures.longestLoss, std::chrono::duration<double>(run.killedAt - run.seen[kept]).count());
      const int announcedCoins = before->coins + coinsOfSteps(before->step, before->step + announced);
      figures.largestCoinLoss = std::max(figures.largestCoinLoss, announcedCoins - after->coins);
    }
    before = after;
  }
  fs::remove_all(folder, ec);
  return problems;
}

TEST(CrashSafety, KilledAtRandomMomentsOfPlayAndPurchasesARestartLosesNothingOlderThanASecond) {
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
  int late = 0, coins = 0;
  for (const LaneFigures& f : figures) {
    longest = std::max(longest, f.longestLoss);
    coins = std::max(coins, f.largestCoinLoss);
    late += f.killedLate;
  }
  std::printf("%d kills, %d of them more than a second into a run; the longest loss: %.3f s, the largest: %d coins\n",
              kLanes * kKillsPerLane, late, longest, coins);
}

// ---- the zoo --------------------------------------------------------------------------------------------
// The zoo scene, played as a player plays it (the stick, standing on pads, the popups' buttons): gates,
// the money area, the lion's land and cats. Each step is a purchase, then "step N", then half a minute
// of play (a fraction of a second of the machine's time). Each run is killed at a random moment after it
// announced a chosen step, less or more than a second after; the restart must bring back every step
// announced a second before the kill, and the world it rebuilds must be the one its keys describe.

fs::path zooScene() { return fs::path(ZOO_SOURCE_DIR) / "assets" / "scenes" / "zoo.json"; }

struct ZooStep {
  std::string play;                                    // the commands of the step
  std::vector<std::pair<std::string, int>> atLeast;    // the keys it leaves stored, at least these values
  int balanceAtMost;                                   // the wallet once it is done
};

const std::vector<ZooStep>& zooSteps() {
  static const std::vector<ZooStep> steps{
      {"press Managers/Profile UserProfile.SetDirectCoins 20000\n"
       // the tutorial enables these pads on the way (the script plays the zoo after its tutorial)
       "set CollectMoneyUnlock:UnlockItems.isTutorialDone true\n"
       "set LionPlace/landShopUnlock:UnlockItems.isTutorialDone true\n"
       "set LionPlace/AnimalShopUnlock:UnlockItems.isTutorialDone true\n",
       {{"TutorialDone", 1}}, 20000},
      {"stick -0.2555 -0.9668\nwait 0.55\nrelease\nwait 1.3\n", {{"gateGateUnlock", 1}, {"gatecount", 1}}, 19900},
      // the second gate's pad half paid, then the money area's pad
      {"stick -0.9397 0.3420\nwait 0.6\nrelease\nwait 1\nstick -0.4024 0.9155\nwait 0.8\nrelease\nwait 1.8\n",
       {{"gateCollectMoneyUnlock", 1}}, 19600},
      {"stick 0.9397 -0.3420\nwait 0.6\nrelease\nstick 0.3181 0.9480\nwait 1.95\nrelease\nwait 1.8\n"
       "click HUD/Popups/Lion_Upgrade/Lion_Upgrade_Button\nclick HUD/Popups/Lion_Upgrade/LandClose\n",
       {{"gatelandShopUnlock", 1}, {"LionPlace", 1}}, 18400},
      {"stick 0.9397 -0.3420\nwait 0.35\nrelease\nstick -0.9397 0.3420\nwait 0.35\nrelease\nwait 0.2\n"
       "click HUD/Popups/Lion_Upgrade/Lion_Upgrade_Button\nclick HUD/Popups/Lion_Upgrade/LandClose\n",
       {{"LionPlace", 2}}, 16400},
      {"stick 0.3420 0.9397\nwait 0.42\nrelease\nwait 2\nclick HUD/Popups/Lion_Animal/Lion_Animal_Add\n",
       {{"gateAnimalShopUnlock", 1}, {"Cat_animal", 1}}, 15100},
      {"click HUD/Popups/Lion_Animal/Lion_Animal_Add\nclick HUD/Popups/Lion_Animal/AddAnimalClose\n",
       {{"Cat_animal", 2}}, 14100},
  };
  return steps;
}

std::string zooScript() {
  std::string s = "prefs set int TutorialDone 1\nframes 1\nclick HUD/Menus/StartScreen/StartButton\n";
  int i = 0;
  for (const ZooStep& step : zooSteps()) s += step.play + "echo step " + std::to_string(++i) + "\nwait 30\n";
  for (int n = 0; n < 400; ++n) s += "wait 30\n";  // the game goes on until it is killed
  return s;
}

struct ZooSaved {
  std::map<std::string, int> keys;
  int balance = 0;
};

// Starts the zoo on the folder, plays its first frame (the zoo controller's start routine) and reads
// the keys of the steps; the world it rebuilt must be the one those keys describe.
std::optional<ZooSaved> restartZoo(const fs::path& data, std::vector<std::string>& problems) {
  return startAndRead(data, zooScene(), problems, [&](engine::HeadlessServices& services, engine::World& w) {
    w.stepHeadless();
    ZooSaved s;
    const zoo::PlayerController* pc = zoo::PlayerController::Instance.get();
    if (!pc) {
      problems.push_back("the zoo has no controller");
      return s;
    }
    s.balance = zoo::UserProfile::CoinBalance();
    for (const ZooStep& step : zooSteps())
      for (const auto& [key, value] : step.atLeast) s.keys[key] = services.prefs.getInt(key, 0);
    const engine::Prefs& prefs = services.prefs;
    auto expectWorld = [&](bool holds, const std::string& what) {
      if (!holds) problems.push_back("the restored world does not match its keys: " + what);
    };
    auto active = [&](const char* path) {
      const engine::Object* obj = w.findByPath(path);
      return obj && obj->activeSelf();
    };
    const int level = prefs.getInt("LionPlace", 0);
    const int cats = prefs.getInt("Cat", 0);
    int catsMade = 0;
    for (const auto& child : pc->LionCave->children()) catsMade += child->name == "Cat(Clone)";
    expectWorld(pc->GateCount == prefs.getInt("gatecount", 0), "GateCount");
    expectWorld(active("Entrance/Gates/Gate") == (prefs.getInt("gateGateUnlock", 0) == 1), "the first gate");
    expectWorld(active("MoneyShop") == (prefs.getInt("gateCollectMoneyUnlock", 0) == 1), "the money area");
    for (const char* pad : {"Entrance/GatePads/GateUnlock", "CollectMoneyUnlock", "LionPlace/landShopUnlock",
                            "LionPlace/AnimalShopUnlock"}) {
      const std::string name = fs::path(pad).filename().string();
      expectWorld(active(pad) == (prefs.getInt("gate" + name, 0) != 1), std::string("the pad ") + pad);
    }
    const auto* gate2 = w.findByPath("Entrance/GatePads/Gate2Unlock")->getComponent<zoo::UnlockItems>();
    expectWorld(gate2->ItemValue == prefs.getInt("moneyValueGate2Unlock", 2000), "the half-paid pad's price");
    expectWorld(pc->lane == level, "the lion's land level");
    expectWorld(active("LionPlace/lionB") == (level == 1) && active("LionPlace/lionC") == (level == 2),
                "the lion's stage");
    expectWorld(pc->animal == cats && catsMade == cats,
                "the cats: " + std::to_string(catsMade) + " made, " + std::to_string(cats) + " stored");
    expectWorld(pc->LionBread == prefs.getInt("LionBread", 0) && pc->Cat_Animal == prefs.getInt("Cat_animal", 0),
                "the lion's counters");
    return s;
  });
}

// A fresh folder for every kill; the run is killed after the step the kill aims at.
std::vector<std::string> zooLane(int index, int kills, std::vector<int>& keptSteps, int& largestCoinLoss) {
  std::vector<std::string> problems;
  const fs::path folder = scratchBase() / ("zoo-crash-zoo-" + std::to_string(::getpid()) + "-" + std::to_string(index));
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  const fs::path data = folder / "data";
  const fs::path scriptFile = folder / "play.zoo";
  std::ofstream(scriptFile) << zooScript();
  std::mt19937 random(2500 + index);
  // Half the kills come within the second after their step's announcement, half after it.
  std::uniform_int_distribution<int> soon(0, 900), late(1050, 1500);
  const int steps = static_cast<int>(zooSteps().size());
  for (int kill = 0; kill < kills; ++kill) {
    fs::remove_all(data, ec);
    const int aim = 1 + (index * kills + kill) % steps;
    const std::string where = "zoo lane " + std::to_string(index) + ", kill after step " + std::to_string(aim) + ": ";
    const int delay = kill % 2 ? late(random) : soon(random);
    Run run = playAndKill(data, scriptFile, std::chrono::milliseconds(delay), zooScene(), aim);
    std::vector<std::string> found;
    std::optional<ZooSaved> after = restartZoo(data, found);
    for (const auto& f : found) problems.push_back(where + f);
    if (!after) continue;
    int announcedLongAgo = 0;
    for (const Clock::time_point& t : run.seen)
      if (run.exitedByItself || t + kKept <= run.killedAt) ++announcedLongAgo;
    keptSteps.push_back(announcedLongAgo);
    for (int i = 0; i < announcedLongAgo && i < steps; ++i) {
      const ZooStep& step = zooSteps()[static_cast<std::size_t>(i)];
      for (const auto& [key, value] : step.atLeast)
        if (after->keys[key] < value)
          problems.push_back(where + "step " + std::to_string(i + 1) + " was announced a second before the kill, but " +
                             key + " is " + std::to_string(after->keys[key]) + " (at least " + std::to_string(value) +
                             ")");
      if (after->balance > step.balanceAtMost)
        problems.push_back(where + "the wallet holds " + std::to_string(after->balance) + " after step " +
                           std::to_string(i + 1) + " (at most " + std::to_string(step.balanceAtMost) + ")");
    }
    // The first step whose purchases are not all stored: its price may be paid in part (a half-paid
    // pad is stored too), never beyond, or the player paid for what the restart does not have.
    int stored = 0;
    while (stored < steps && std::all_of(zooSteps()[static_cast<std::size_t>(stored)].atLeast.begin(),
                                         zooSteps()[static_cast<std::size_t>(stored)].atLeast.end(),
                                         [&](const auto& kv) { return after->keys[kv.first] >= kv.second; }))
      ++stored;
    if (stored > 0 && stored < steps) {
      const int floor = zooSteps()[static_cast<std::size_t>(stored)].balanceAtMost;
      largestCoinLoss = std::max(largestCoinLoss, floor - after->balance);
      if (after->balance < floor)
        problems.push_back(where + "the wallet holds " + std::to_string(after->balance) + " with only " +
                           std::to_string(stored) + " steps stored: " + std::to_string(floor - after->balance) +
                           " coins were paid for what the restart does not have");
    }
  }
  fs::remove_all(folder, ec);
  return problems;
}

TEST(CrashSafety, AZooKilledInThePlayRestoresItsGatesLandAndAnimalsWrittenASecondBefore) {
  engine::registerEngineComponents();
  zoo::registerComponents();
  constexpr int kZooLanes = 3, kZooKills = 2;
  std::vector<std::vector<std::string>> problems(kZooLanes);
  std::vector<std::vector<int>> kept(kZooLanes);
  std::vector<int> coinLoss(kZooLanes, 0);
  std::vector<std::thread> lanes;
  for (int i = 0; i < kZooLanes; ++i)
    lanes.emplace_back([&, i] { problems[i] = zooLane(i, kZooKills, kept[i], coinLoss[i]); });
  for (auto& t : lanes) t.join();
  for (const auto& lane : problems)
    for (const auto& p : lane) ADD_FAILURE() << p;
  std::string figures;
  for (const auto& lane : kept)
    for (int k : lane) figures += " " + std::to_string(k);
  std::printf("%d kills of the zoo; the steps each had announced a second before it:%s; the largest loss: %d coins\n",
              kZooLanes * kZooKills, figures.c_str(), *std::max_element(coinLoss.begin(), coinLoss.end()));
}

}  // namespace
}  // namespace apptest
