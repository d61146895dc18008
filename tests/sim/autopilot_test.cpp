// The autopilot on the real zoo scene: its stick, the tutorial from a fresh data folder (with its game-time
// budget), the report it leaves, a run it cannot finish, and its greedy plan past the tutorial.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/present/fingers.hpp"
#include "engine/services/headless.hpp"
#include "engine/scene/registry.hpp"
#include "engine/services/prefs.hpp"
#include "runner/session.hpp"
#include "sim/autopilot.hpp"
#include "sim/report.hpp"
#include "sim/sim_run.hpp"
#include "sim/zoo_view.hpp"
#include "tests/support/temp_dir.hpp"
#include "engine/present/ui.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/core/screen_container.hpp"
#include "zoo/husbandry/crates.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/profile/user_profile.hpp"
#include "zoo/visitors/unlock_items.hpp"
#include "zoo/register.hpp"

namespace {

using engine::Vec2;

const std::filesystem::path kScene = std::filesystem::path(ZOO_SOURCE_DIR) / "assets" / "scenes" / "zoo.json";

// A fresh game needs 2.8 to 3.0 game minutes for the tutorial under the autopilot (measured with seeds 1 to
// 8); the budget leaves room for small changes of the scene and the game without hiding a plan that dawdles.
constexpr double kTutorialBudgetSeconds = 5.0 * 60.0;

class AutopilotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine::registerEngineComponents();
    zoo::registerComponents();
  }

  zoosim::SimOptions options(const std::filesystem::path& report = {}) {
    zoosim::SimOptions o;
    o.scene = kScene;
    o.dataDir = data.path;
    o.reportDir = report;
    return o;
  }

  // A session of the zoo on the test's data folder, as `zoo run` starts one.
  zoorun::SessionOptions sessionOptions() const {
    zoorun::SessionOptions so;
    so.scene = kScene;
    so.dataDir = data.path;
    return so;
  }

  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  static std::size_t svcErrors(zoorun::Session& session) { return session.services().log.count(engine::LogLevel::Error); }

  zootest::TempDir data{"zoo-sim-data"};
  std::ostringstream out, err;
};

TEST_F(AutopilotTest, TheStickItHoldsSendsTheKeeperTheWayItWants) {
  zoorun::Session session(sessionOptions());
  std::string problems;
  ASSERT_TRUE(session.start(problems)) << problems;
  engine::World& w = *session.world();
  engine::FingerDriver fingers{zoosim::Autopilot::kFingerIds};
  auto play = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      fingers.beforeFrame(w);
      session.step();
    }
  };
  play(2);
  // Past the start screen, as a player: a tap on its start button.
  zoo::ScreenContainer& hud = *zoo::ScreenContainer::Instance;
  if (hud.StartScreen->activeInHierarchy()) {
    engine::Button* start = zoosim::pressableCalling(w, *hud.StartScreen, "OnStartButtonPressed");
    ASSERT_NE(start, nullptr);
    fingers.tap(zoosim::screenCentre(start->gameObject()));
    play(3);
    ASSERT_FALSE(hud.StartScreen->activeInHierarchy());
  }
  zoo::PlayerController& pc = *zoo::PlayerController::Instance;
  for (Vec2 want : {Vec2(1, 0), Vec2(0, -1), Vec2(-1, 0), Vec2(-0.6f, -0.8f), Vec2(0.3f, -0.95f)}) {
    want = glm::normalize(want);
    const Vec2 stick = zoosim::stickFor(want);
    EXPECT_NEAR(glm::length(stick), 1.0f, 1e-5f);
    const engine::Vec3 start = pc.transform().position();
    fingers.holdStick(stick);
    play(8);
    fingers.releaseStick();
    play(1);
    const engine::Vec3 end = pc.transform().position();
    const Vec2 moved(end.x - start.x, end.z - start.z);
    ASSERT_GT(glm::length(moved), 1.0f) << "for " << want.x << ", " << want.y;
    EXPECT_GT(glm::dot(glm::normalize(moved), want), std::cos(2.0f * engine::math::kDeg2Rad))
        << "wanted " << want.x << ", " << want.y << "; moved " << moved.x << ", " << moved.y;
    pc.transform().setPosition(engine::Vec3(-8.0f, end.y, 20.0f));
  }
}

TEST_F(AutopilotTest, FromAFreshDataFolderItCompletesTheTutorialWithinItsBudgetAndReportsIt) {
  zootest::TempDir report("zoo-sim-report");
  zoosim::SimOptions o = options(report.path);
  o.hours = kTutorialBudgetSeconds / 3600.0;
  o.until = zoosim::SimGoal::Tutorial;
  zoosim::SimResult r = zoosim::runSim(o, out, err);
  ASSERT_TRUE(r.tutorialDone) << r.summary << err.str();
  EXPECT_EQ(r.exitCode, zoosim::kSimOk) << r.summary;
  EXPECT_EQ(r.errors, 0) << r.summary;
  EXPECT_LT(r.gameSeconds, kTutorialBudgetSeconds);
  EXPECT_EQ(r.storeCoins, 0) << "a new game's coins pay the tutorial's steps before the money area earns";

  // The milestones: every tutorial step, in the director's order, in time order, then the end.
  std::vector<std::string> ms = lines(read(report.path / "milestones.csv"));
  ASSERT_GE(ms.size(), 16u);
  EXPECT_EQ(ms[0], "seconds,minutes,milestone");
  std::vector<std::string> steps;
  double last = -1.0;
  for (std::size_t i = 1; i < ms.size(); ++i) {
    const double t = std::stod(ms[i].substr(0, ms[i].find(',')));
    EXPECT_GE(t, last) << ms[i];
    last = t;
    if (ms[i].find("tutorial step") != std::string::npos) steps.push_back(ms[i].substr(ms[i].find('"')));
  }
  ASSERT_EQ(steps.size(), 14u);
  for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(steps[i], "\"" + std::string(zoosim::Recorder::tutorialSteps()[i]) + "\"");
  EXPECT_NE(read(report.path / "milestones.csv").find("\"the tutorial is done\""), std::string::npos);

  // One row of the series a game minute, and the charts.
  std::vector<std::string> series = lines(read(report.path / "series.csv"));
  ASSERT_FALSE(series.empty());
  EXPECT_EQ(series[0], "minute,coins,ticket_price,visitors,capacity,lion_animals,monster_animals,unicorn_animals,"
                       "dinosaur_animals,collected_per_minute,gates_open,store_coins");
  EXPECT_EQ(series.size(), static_cast<std::size_t>(std::floor(r.gameSeconds / 60.0)) + 2);
  for (const char* chart : {"wallet.png", "income.png", "visitors.png", "animals.png"})
    EXPECT_EQ(read(report.path / chart).substr(0, 4), "\x89PNG") << chart;
  EXPECT_NE(read(report.path / "summary.txt").find("tutorial done: at "), std::string::npos);
}

TEST_F(AutopilotTest, WithoutTheStoresCoinsAGameWithFewCoinsIsStuckAtTheGateAndTheRunSaysWhere) {
  {
    // A profile left with 50 coins before its first gate: nothing earns before the money area.
    zoorun::Session session(sessionOptions());
    std::string problems;
    ASSERT_TRUE(session.start(problems)) << problems;
    zoo::UserProfile::SetDirectCoins(50);
    session.quit();
  }
  zoosim::SimOptions o = options();
  o.storeCoins = false;
  o.hours = 0.2;
  zoosim::SimResult r = zoosim::runSim(o, out, err);
  EXPECT_EQ(r.exitCode, zoosim::kSimStuck);
  EXPECT_TRUE(r.stuck);
  EXPECT_NEAR(r.gameSeconds, 300.0, 30.0) << "five game minutes after the last coin was paid";
  EXPECT_NE(err.str().find("STUCK: nothing progressed for 5.0 min"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("the tutorial shows FirstTutorial"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("wallet 0"), std::string::npos) << err.str();
  EXPECT_EQ(r.storeCoins, 0);
}

TEST_F(AutopilotTest, TheShelfsCratesAreTheCratesAWalkOverTheSceneFindsInItsOrder) {
  zoorun::Session session(sessionOptions());
  std::string problems;
  ASSERT_TRUE(session.start(problems)) << problems;
  engine::World& w = *session.world();
  session.step();
  EXPECT_TRUE(zoosim::shelfCrates().empty()) << "the food area is closed";
  w.findByPath("FoodShop")->setActive(true);
  session.step();
  auto walked = [&] { return w.findAllWithTag("FoodCreate"); };
  const std::vector<engine::Object*> full = zoosim::shelfCrates();
  ASSERT_GE(full.size(), 2u);
  EXPECT_EQ(full, walked());

  // The keeper picks one up (not the first of the scene): it is off the shelf, and the crate that grows
  // again in its slot is a new object placed last among its siblings, which the list keeps in scene order.
  zoo::PlayerController& pc = *zoo::PlayerController::Instance;
  zoo::crates::CrateEnter(pc, *full[1]);
  std::vector<engine::Object*> left = zoosim::shelfCrates();
  EXPECT_EQ(left.size(), full.size() - 1);
  EXPECT_EQ(std::find(left.begin(), left.end(), full[1]), left.end());
  EXPECT_EQ(left, walked());
  for (int frame = 0; frame < 20 * 60 && zoosim::shelfCrates().size() < full.size(); ++frame) session.step();
  std::vector<engine::Object*> again = zoosim::shelfCrates();
  ASSERT_EQ(again.size(), full.size()) << "the slot grew a crate again";
  EXPECT_EQ(again, walked());
  EXPECT_EQ(svcErrors(session), 0u);
}

TEST_F(AutopilotTest, OneWalkForManyTagsFindsWhatAWalkForEachFinds) {
  zoorun::Session session(sessionOptions());
  std::string problems;
  ASSERT_TRUE(session.start(problems)) << problems;
  engine::World& w = *session.world();
  session.step();
  // The line's pads and spots, a tag twice, one that many objects carry and one that none does.
  const std::vector<std::string_view> tags{"LionUpgrade", "LionAnimal", "LionFood", "FoodCreate", "FoodUpgrade",
                                           "LionAnimal", "Untagged", "NoSuchTag"};
  auto expectSame = [&](const char* when) {
    SCOPED_TRACE(when);
    const std::vector<std::vector<engine::Object*>> found = zoosim::findAllWithTags(w, tags);
    ASSERT_EQ(found.size(), tags.size());
    for (std::size_t t = 0; t < tags.size(); ++t) EXPECT_EQ(found[t], w.findAllWithTag(tags[t])) << tags[t];
  };
  expectSame("as the game starts");
  w.findByPath("FoodShop")->setActive(true);
  session.step();
  ASSERT_FALSE(w.findAllWithTag("FoodCreate").empty());
  expectSame("with the food area open");
  zoo::PlayerController& pc = *zoo::PlayerController::Instance;
  (pc.*zoo::speciesLine(0).place)->setActive(false);
  session.step();
  expectSame("with the lion enclosure hidden");
}

TEST_F(AutopilotTest, PastTheTutorialItBuysTheCheapestFirst) {
  // A zoo past the tutorial with its gate and money area open but no animals, so nothing earns but what
  // it opens: coins in the wallet pay for the unlock pads, cheapest first.
  zoorun::Session session(sessionOptions());
  session.openServices();
  engine::Prefs& prefs = session.services().prefs;
  prefs.setInt("TutorialDone", 1);
  prefs.setInt("gateGateUnlock", 1);
  prefs.setInt("gateCollectMoneyUnlock", 1);
  std::string problems;
  ASSERT_TRUE(session.start(problems)) << problems;
  engine::World& w = *session.world();
  zoo::UserProfile::SetDirectCoins(14000);
  // Three pads of different prices, and the milestone each one's opening makes.
  struct Pad {
    const char* path;
    const char* opened;
    int price = 0;
  } pads[] = {{"CoffeeShopUnlock", "coffee shop open"},
              {"Entrance/GatePads/Gate2Unlock", "gate 2 open"},
              {"MonsterUnlock", "monster enclosure open"}};
  for (Pad& p : pads) {
    engine::Object* o = w.findByPath(p.path);
    ASSERT_NE(o, nullptr) << p.path;
    p.price = o->getComponent<zoo::UnlockItems>()->ItemValue;
  }
  std::sort(std::begin(pads), std::end(pads), [](const Pad& a, const Pad& b) { return a.price < b.price; });
  ASSERT_LT(pads[0].price, pads[1].price);
  ASSERT_LT(pads[1].price, pads[2].price);
  zoosim::Autopilot pilot;
  zoosim::Recorder recorder;
  for (int frame = 0; frame < 150 * 60 && !recorder.reached(pads[2].opened); ++frame) {
    pilot.beforeFrame(w);
    session.step();
    recorder.afterFrame(w, pilot);
  }
  auto at = [&](const std::string& name) {
    for (const zoosim::Milestone& m : recorder.milestones())
      if (m.name == name) return m.seconds;
    ADD_FAILURE() << "not reached: " << name;
    return 1e9;
  };
  EXPECT_LT(at(pads[0].opened), at(pads[1].opened));
  EXPECT_LT(at(pads[1].opened), at(pads[2].opened));
  EXPECT_EQ(pilot.storeCoins(), 0) << "the wallet pays: no coins from the store";
  EXPECT_EQ(svcErrors(session), 0u);
}

TEST_F(AutopilotTest, APlayerProfilesPausesShowInWhatItDoesAndThePerfectPlayerHasNone) {
  // A profile that pauses often, so that a few game minutes show its rests and its reaction delays.
  zoosim::PlayerProfile often;
  often.name = "often";
  often.reactionSeconds = 1.0;
  often.idleEverySeconds = 30.0, often.idleMinSeconds = 5.0, often.idleMaxSeconds = 10.0;
  struct Count {
    int thinking = 0, resting = 0, longestRest = 0;
  };
  auto play = [&](const zoosim::PlayerProfile& profile) {
    zootest::TempDir folder("zoo-sim-profile");
    zoorun::SessionOptions so = sessionOptions();
    so.dataDir = folder.path;
    zoorun::Session session(so);
    std::string problems;
    EXPECT_TRUE(session.start(problems)) << problems;
    zoosim::AutopilotOptions ao;
    ao.player = profile;
    ao.seed = 3;
    zoosim::Autopilot pilot(ao);
    Count c;
    int run = 0;
    for (int frame = 0; frame < 4 * 60 * 60; ++frame) {
      pilot.beforeFrame(*session.world());
      session.step();
      const std::string& doing = pilot.doing();
      c.thinking += doing == "thinking" ? 1 : 0;
      run = doing == "resting" ? run + 1 : 0;
      c.resting += run > 0 ? 1 : 0;
      c.longestRest = std::max(c.longestRest, run);
    }
    EXPECT_EQ(svcErrors(session), 0u);
    return c;
  };
  const Count perfect = play(zoosim::PlayerProfile{});
  EXPECT_EQ(perfect.thinking, 0);
  EXPECT_EQ(perfect.resting, 0);
  const Count paused = play(often);
  EXPECT_GT(paused.thinking, 60) << "a second before each next thing";
  EXPECT_GT(paused.resting, 5 * 60) << "at least one rest in four minutes";
  EXPECT_LE(paused.longestRest, 10 * 60 + 1) << "no rest longer than the profile's longest";
}

}  // namespace
