// Sweeps from the inside: the seeds a command line names, percentiles, designs, the report made from
// game records, the scene's economy values and the copies a changed run plays, and the player profiles.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "engine/scene/fields_json.hpp"
#include "sim/economy.hpp"
#include "sim/player.hpp"
#include "sim/sweep.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using zoosim::GameRecord;

// Binary mode keeps the bytes as they are on disk, which the before-and-after comparisons of
// shipped files rely on. A file that cannot be opened gives an empty string, so a missing report
// shows up as a failed find or comparison, not as an error here.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The economy tests read the real shipped scene, so a price changed there has to be changed in
// their expected numbers too. kScene is built from kAssets, so the two definitions must stay in
// this order.
const fs::path kAssets = fs::path(ZOO_SOURCE_DIR) / "assets";
const fs::path kScene = kAssets / "scenes" / "zoo.json";

// An empty list in the table stands for a refusal, so a row cannot expect an accepted but empty
// result. Accepted seeds keep the order they were typed in: "9-12,1,5" gives 9, 10, 11, 12, 1, 5,
// unsorted.
TEST(SweepSeeds, RangesAndListsAreReadAndBadOnesRefused) {
  struct Case {
    const char* text;
    std::vector<std::uint64_t> seeds;  // empty: refused
  } cases[] = {
      {"7", {7}},
      {"1-4", {1, 2, 3, 4}},
      {"9-12,1,5", {9, 10, 11, 12, 1, 5}},
      {"0-0", {0}},
      {"", {}},
      {"3-1", {}},
      {"1-", {}},
      {"-2", {}},
      {"a", {}},
      {"1,,2", {}},
      {"1-3,2", {}},                   // a seed twice
      {"1-100000", {}},                // more than the limit (with the 1 before it below)
      {"18446744073709551615", {18446744073709551615ull}},
      {"18446744073709551616", {}},  // past 64 bits
  };
  for (const Case& c : cases) {
    std::vector<std::uint64_t> seeds;
    std::string error;
    const bool ok = zoosim::parseSeeds(c.text, seeds, error);
    // This row's empty list would read as a refusal, so it is checked apart and skips the general
    // check below. 1 to 100000 is 100000 seeds, just the limit; starting at 0 makes it 100001.
    if (std::string(c.text) == "1-100000") {
      EXPECT_TRUE(ok) << "exactly the limit";
      EXPECT_EQ(seeds.size(), zoosim::kMaxSeeds);
      EXPECT_FALSE(zoosim::parseSeeds("0-100000", seeds, error)) << "one past the limit";
      continue;
    }
    // The table's convention at work: parsing must succeed exactly when the row lists seeds. A
    // refusal must also name the option, so that the message makes sense on a command line.
    EXPECT_EQ(ok, !c.seeds.empty()) << c.text << ": " << error;
    if (ok) EXPECT_EQ(seeds, c.seeds) << c.text;
    else EXPECT_NE(error.find("--seeds"), std::string::npos) << c.text;
  }
}

// The rank is p percent of the number of values, rounded up: for three values p50 is 1.5, so the
// 2nd, and for ten values p90 is the 9th. The descending row shows that the caller need not sort.
TEST(SweepPercentile, NearestRankWithGamesThatNeverGotThere) {
  // Infinity sorts after any real time, so a game that never got there still counts in the rank.
  // Leaving such games out would make {1, never, never} report a median of 1.
  const double never = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> values;
    double p, expected;
  } cases[] = {
      {{5}, 10, 5},
      {{5}, 90, 5},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, 1},
      {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 50, 5},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 90, 9},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 100, 10},
      {{1, 2, 3}, 50, 2},
      {{1, 2, never}, 50, 2},
      {{1, never, never}, 50, never},  // most games never got there: no median time
      {{1, never, never}, 10, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(zoosim::percentile(c.values, c.p), c.expected) << c.p;
  // With no values there is no rank to take. The check needs isnan because NaN compares unequal
  // even to itself.
  EXPECT_TRUE(std::isnan(zoosim::percentile({}, 50)));
}

TEST(SweepDesign, SettingsAndThePlayerOfADesign) {
  // One Design is reused for the calls below, so a successful parse has to replace what the
  // previous one left: "slow" must not survive into the second design.
  zoosim::Design d;
  std::string error;
  ASSERT_TRUE(zoosim::parseDesign("base", "slow", d, error)) << error;
  EXPECT_EQ(d.player, "slow");
  EXPECT_TRUE(d.settings.empty());
  // The second argument is only the default player; "player=buyer" in the text wins over
  // "perfect". It goes into d.player and not into the settings, so three items leave two settings,
  // and settingsText writes back only those two.
  ASSERT_TRUE(zoosim::parseDesign("start_coins=50,player=buyer,spawn_interval=2.5", "perfect", d, error)) << error;
  EXPECT_EQ(d.player, "buyer");
  ASSERT_EQ(d.settings.size(), 2u);
  EXPECT_EQ(d.settings[1].name, "spawn_interval");
  EXPECT_EQ(d.settings[1].value, "2.5");
  EXPECT_EQ(zoosim::settingsText(d.settings), "start_coins=50,spawn_interval=2.5");
  // In turn: no equals sign, no name, no value, an empty item between two commas, and a player
  // that does not exist.
  for (const char* bad : {"start_coins", "=5", "start_coins=", "a=1,,b=2", "player=nobody"}) {
    EXPECT_FALSE(zoosim::parseDesign(bad, "perfect", d, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// Builds a finished game's record in memory, so the report can be tested without playing. Each
// entry of coins becomes one sample, at minutes 0, 1 and so on, and the game's length is a minute
// per sample: two entries give 120 s, the 2.00 minutes in the CSV rows below.
GameRecord game(std::uint64_t seed, std::vector<zoosim::Milestone> milestones, std::vector<int> coins, bool stuck = false) {
  GameRecord r;
  r.seed = seed;
  r.player = "perfect";
  r.set = "base";
  r.stuck = stuck;
  r.exitCode = stuck ? 1 : 0;
  r.milestones = std::move(milestones);
  for (std::size_t m = 0; m < coins.size(); ++m) {
    zoosim::Sample s;
    s.minute = static_cast<double>(m);
    s.coins = coins[m];
    r.samples.push_back(s);
  }
  r.gameSeconds = 60.0 * static_cast<double>(coins.size());
  return r;
}

TEST(SweepReport, PercentilesAndCountsComeFromTheRecords) {
  zootest::TempDir dir("zoo-sweep-report");
  std::vector<GameRecord> games;
  // Ten games: "gate 1 open" in minute g for game g, "gate 2 open" in the first three only.
  for (int g = 1; g <= 10; ++g) {
    // Milestone times are in game seconds, while the report prints minutes. Game 3 opens gate 1 at
    // 180 s, printed as 3.00, and gate 2 at 600 + 180 = 780 s, printed as 13.00.
    std::vector<zoosim::Milestone> ms{{60.0 * g, "gate 1 open"}};
    if (g <= 3) ms.push_back({600.0 + 60.0 * g, "gate 2 open"});
    // Only the tenth game is stuck, which also gives it exit code 1; the summary line and the last
    // CSV row depend on it.
    games.push_back(game(static_cast<std::uint64_t>(g), ms, {100 * g, 200 * g}, g == 10));
  }
  // Index 4 is the game of seed 5, the only one that took store coins, hence "1 of 10" below.
  games[4].storeCoins = 2000;
  zoosim::SweepOptions o;
  o.seedsText = "1-10";
  o.hours = 0.5;
  zoosim::Design d;
  std::string error;
  ASSERT_TRUE(zoosim::writeSweepReport(dir.path, o, d, games, error)) << error;

  const std::string txt = read(dir.path / "sweep.txt");
  EXPECT_NE(txt.find("10 games (seeds 1-10), at most 0:30:00"), std::string::npos) << txt;
  EXPECT_NE(txt.find("stuck: 1 of 10 (seeds 10)"), std::string::npos) << txt;
  EXPECT_NE(txt.find("coins from the store: taken in 1 of 10 games"), std::string::npos) << txt;
  // Nearest rank over ten games: p10 the 1st, p50 the 5th, p90 the 9th.
  auto row = [&](const std::string& name) {
    const std::size_t at = txt.find(name + " ");
    return at == std::string::npos ? std::string() : txt.substr(at, txt.find('\n', at) - at);
  };
  // The milestone's name has spaces in it, so it is cut off first; what is left splits at white
  // space into the count reached and the three percentiles.
  std::istringstream gate1(row("gate 1 open").substr(std::string("gate 1 open").size()));
  std::string reached, p10, p50, p90;
  gate1 >> reached >> p10 >> p50 >> p90;
  EXPECT_EQ(reached + " " + p10 + " " + p50 + " " + p90, "10/10 1.0 5.0 9.0") << txt;
  // The three games that got there did so at 11, 12 and 13 minutes. p10 is the 1st of ten, 11.0;
  // the 5th and the 9th fall among the seven games that did not, and those print as a dash.
  std::istringstream gate2(row("gate 2 open").substr(std::string("gate 2 open").size()));
  gate2 >> reached >> p10 >> p50 >> p90;
  EXPECT_EQ(reached + " " + p10 + " " + p50 + " " + p90, "3/10 11.0 - -") << "most games never opened gate 2";

  const std::string csv = read(dir.path / "sweep.csv");
  // Fixed columns come first, then one per milestone, with its name in quotes. Scripts that read
  // the CSV by position depend on this order.
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "seed,player,exit,stuck,store_coins,game_minutes,\"gate 1 open\",\"gate 2 open\"");
  EXPECT_NE(csv.find("\n3,perfect,0,0,0,2.00,3.00,13.00\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n10,perfect,1,1,0,2.00,10.00,\n"), std::string::npos) << "a milestone not reached is empty";
  for (const char* f : {"wallet.png", "income.png", "visitors.png", "animals.png"}) EXPECT_TRUE(fs::exists(dir.path / f)) << f;
}

TEST(SweepRecord, AMalformedRecordIsRefusedWithItsReason) {
  GameRecord r;
  std::string error;
  // In turn: no text, an array instead of an object, missing fields, a seed that is text, and a
  // milestone with a name but no time. The last two are otherwise complete, so the one wrong part
  // is what gets them refused.
  for (const char* bad : {"", "[]", "{\"seed\": 1}", "{\"seed\":\"x\",\"player\":\"p\",\"set\":\"s\",\"exit\":0,\"stuck\":false,"
                                                      "\"store_coins\":0,\"game_seconds\":1,\"milestones\":[],\"series\":[]}",
                          "{\"seed\":1,\"player\":\"p\",\"set\":\"s\",\"exit\":0,\"stuck\":false,\"store_coins\":0,"
                          "\"game_seconds\":1,\"milestones\":[[\"m\"]],\"series\":[]}"}) {
    EXPECT_FALSE(zoosim::parseGameRecord(bad, r, error)) << bad;
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << bad;
  }
}

TEST(Economy, TheZooSceneDeclaresItsValuesWithTheirCurrentNumbers) {
  std::vector<zoosim::EconomyValue> values;
  std::string error;
  ASSERT_TRUE(zoosim::declaredEconomy(kScene, kAssets, values, error)) << error;
  std::map<std::string, std::string> current;
  // Looking up an undeclared name in this map adds an empty string, so a value that disappears
  // from the scene fails its comparison below instead of crashing the test.
  for (const auto& v : values) current[v.name] = v.current;
  EXPECT_EQ(current["start_coins"], "4000");
  EXPECT_EQ(current["spawn_interval"], "4");
  EXPECT_EQ(current["gate1.price"], "100");
  EXPECT_EQ(current["gate6.price"], "50000");
  EXPECT_EQ(current["gate2.places"], "30");
  EXPECT_EQ(current["lion_land_pad.price"], "200");
  EXPECT_EQ(current["dinosaur_enclosure.price"], "20000");
  // Every unlock pad of the scene has its price and its places declared.
  std::size_t pads = 0;
  // The lambda calls itself for nested children, so it needs a std::function with a declared type;
  // with auto it could not name itself in its own body. Objects without components count as having
  // none.
  std::function<void(const engine::Json&)> count = [&](const engine::Json& objects) {
    for (const engine::Json& o : objects) {
      for (const engine::Json& c : o.value("components", engine::Json::array())) pads += c.value("type", "") == "UnlockItems" ? 1 : 0;
      if (o.contains("children")) count(o["children"]);
    }
  };
  count(engine::Json::parse(read(kScene))["objects"]);
  // Makes sure the walk really found pads. If the scene's layout changed and it found none, the
  // comparison of counts below would no longer say anything about them.
  EXPECT_GT(pads, 20u);
  // The two single values are start_coins and spawn_interval. A new pad in the scene therefore
  // needs two new declarations, or this fails.
  EXPECT_EQ(values.size(), 2u + 2u * pads) << "the two values and every unlock pad's price and places";

  zootest::TempDir dir("zoo-economy");
  EXPECT_FALSE(zoosim::declaredEconomy(dir.write("none.json", "{\"objects\": []}"), kAssets, values, error));
  EXPECT_NE(error.find("declares no economy values"), std::string::npos) << error;
  // The declaration is well formed but points at an object the scene does not have. The message
  // must give both the value's name and the place it points to.
  EXPECT_FALSE(zoosim::declaredEconomy(dir.write("wrong.json", R"({"objects": [], "_economy": {"values": [
      {"name": "x", "object": "Nowhere", "component": "C", "field": "f"}]}})"), kAssets, values, error));
  EXPECT_NE(error.find("the economy value x: the scene has no number Nowhere C.f"), std::string::npos) << error;
  EXPECT_FALSE(zoosim::declaredEconomy(dir.path / "missing.json", kAssets, values, error));
  EXPECT_NE(error.find("cannot read the scene"), std::string::npos) << error;
}

TEST(Economy, SettingsAreCheckedAgainstTheDeclaredValues) {
  std::vector<zoosim::EconomyValue> values;
  std::string error;
  ASSERT_TRUE(zoosim::declaredEconomy(kScene, kAssets, values, error)) << error;
  struct Case {
    std::vector<zoosim::Setting> settings;
    const char* error;  // empty: accepted
  } cases[] = {
      {{{"start_coins", "50"}, {"spawn_interval", "2.5"}, {"gate7.price", "99000"}}, ""},
      {{{"start_coins", "0"}}, ""},
      {{{"coins", "50"}}, "unknown economy value 'coins'; the scene declares:\n  start_coins (now 4000)"},
      {{{"start_coins", "-1"}}, "start_coins must be a whole number of at least 0, not '-1'"},
      {{{"start_coins", "2.5"}}, "a whole number"},
      {{{"start_coins", "3000000000"}}, "a whole number"},
      {{{"spawn_interval", "0"}}, "spawn_interval must be a number of at least 0.1"},
      {{{"spawn_interval", "fast"}}, "not 'fast'"},
      {{{"gate1.price", "0"}}, "at least 1"},
      {{{"start_coins", "5"}, {"start_coins", "6"}}, "start_coins is given twice"},
  };
  // An empty expected error marks an accepted row, and searching for an empty string always
  // succeeds, so the last check only bites on refused rows.
  for (const Case& c : cases) {
    // Without this, a refusal that set no message could pass on the text of an earlier row.
    error.clear();
    const bool ok = zoosim::checkSettings(values, c.settings, error);
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.settings[0].name << "=" << c.settings[0].value << ": " << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(Economy, AChangedRunPlaysCopiesAndLeavesTheShippedFilesAlone) {
  // Taken before the overlay exists, so the comparison at the end covers everything it does, its
  // cleanup included.
  const std::string sceneBefore = read(kScene), templateBefore = read(kAssets / "DataFiles" / "UserData.xml");
  fs::path folder;
  {
    // The overlay owns its folder of copies and removes it when destroyed. The inner block ends
    // its life before the check that the folder is gone, which is also why the path is kept
    // outside.
    zoosim::EconomyOverlay overlay;
    std::string error;
    // The settings land in two files: start_coins becomes CoinValue in the profile template, and
    // the other two change the scene copy. The run therefore needs both scene() and assetsDir()
    // from the overlay.
    ASSERT_TRUE(overlay.prepare(kScene, kAssets, {{"spawn_interval", "2.5"}, {"gate2.price", "1500"}, {"start_coins", "50"}}, error))
        << error;
    ASSERT_NE(overlay.scene(), kScene);
    folder = overlay.scene().parent_path();
    // The copy: changed where asked, and the same scene elsewhere.
    std::vector<zoosim::EconomyValue> values;
    // Reads the copies back the way the shipped files are read. gate3.price was not set, so it
    // must still have the shipped 5000.
    ASSERT_TRUE(zoosim::declaredEconomy(overlay.scene(), overlay.assetsDir(), values, error)) << error;
    std::map<std::string, std::string> current;
    for (const auto& v : values) current[v.name] = v.current;
    EXPECT_EQ(current["spawn_interval"], "2.5");
    EXPECT_EQ(current["gate2.price"], "1500");
    EXPECT_EQ(current["gate3.price"], "5000");
    EXPECT_EQ(current["start_coins"], "50");
    const engine::Json copy = engine::Json::parse(read(overlay.scene()));
    const engine::Json shipped = engine::Json::parse(sceneBefore);
    EXPECT_EQ(copy["templates"], shipped["templates"]);
    EXPECT_EQ(copy["assets"], shipped["assets"]);
    // The assets folder of the copy: its profile template changed, the rest the real one's.
    EXPECT_TRUE(fs::is_symlink(overlay.assetsDir() / "scenes"));
    // exists follows the link, so this also shows that it does not dangle.
    EXPECT_TRUE(fs::exists(overlay.assetsDir() / "scenes" / "zoo.json"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((overlay.assetsDir() / "DataFiles" / "UserData.xml").c_str()));
    // pugixml returns an empty handle for a missing node and an empty text for its attribute, so a
    // lost element fails the comparison rather than crashing.
    EXPECT_STREQ(doc.document_element().child("CoinValue").attribute("value").value(), "50");
    // A value nobody asked to change: the rest of the template has to survive the rewrite.
    EXPECT_STREQ(doc.document_element().child("Powers").child("Power").attribute("Desc").value(), "Magnet");
  }
  EXPECT_FALSE(fs::exists(folder)) << "the copies go with the run";
  EXPECT_EQ(read(kScene), sceneBefore);
  EXPECT_EQ(read(kAssets / "DataFiles" / "UserData.xml"), templateBefore);

  // No settings: the game's own files, nothing copied.
  zoosim::EconomyOverlay plain;
  std::string error;
  // An empty assetsDir() means that no folder replaces the game's own. The settings are still
  // checked when no assets folder is given, as the refusal below shows.
  ASSERT_TRUE(plain.prepare(kScene, {}, {}, error));
  EXPECT_EQ(plain.scene(), kScene);
  EXPECT_TRUE(plain.assetsDir().empty());
  EXPECT_FALSE(plain.prepare(kScene, {}, {{"nothing", "1"}}, error));
  EXPECT_NE(error.find("unknown economy value 'nothing'"), std::string::npos) << error;
}

TEST(Players, ProfilesByNameAndBySeed) {
  for (const std::string& name : zoosim::playerChoices()) EXPECT_TRUE(zoosim::playerFor(name, 1)) << name;
  EXPECT_FALSE(zoosim::playerFor("nobody", 1));
  const auto perfect = zoosim::playerFor("perfect", 9);
  EXPECT_EQ(perfect->reactionSeconds, 0.0);
  EXPECT_EQ(perfect->idleEverySeconds, 0.0);
  EXPECT_FALSE(perfect->buysBeforeMerging);
  EXPECT_EQ(perfect->forgetEverySeconds, 0.0);
  EXPECT_GT(zoosim::playerFor("slow", 9)->reactionSeconds, 0.0);
  EXPECT_TRUE(zoosim::playerFor("buyer", 9)->buysBeforeMerging);
  EXPECT_GT(zoosim::playerFor("forgetful", 9)->forgetEverySeconds, 0.0);
  // A rest stays under the stall time, so a resting player is not a stuck game.
  for (const auto& p : zoosim::playerProfiles()) {
    // The worst case is the longest rest followed by a full reaction time: 290 s and 12 s would
    // make 302 and fail. The 300 is written out here, so it does not follow a change of the stall
    // time.
    EXPECT_LT(p.idleMaxSeconds + p.reactionSeconds, 300.0) << p.name;
    EXPECT_LE(p.idleMinSeconds, p.idleMaxSeconds) << p.name;
    EXPECT_LE(p.forgetMinSeconds, p.forgetMaxSeconds) << p.name;
  }
  // "mixed": the seed chooses, the same every time, and every profile comes up over a few seeds.
  std::set<std::string> seen;
  // The seeds are fixed, so the outcome is the same on each run. A newly added profile must come
  // up within these 60 seeds too, or the count below falls short.
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    EXPECT_EQ(zoosim::playerFor("mixed", seed)->name, zoosim::playerFor("mixed", seed)->name);
    seen.insert(zoosim::playerFor("mixed", seed)->name);
  }
  EXPECT_EQ(seen.size(), zoosim::playerProfiles().size());
}

TEST(Players, TheirDrawsRepeatAndStayInRange) {
  zoosim::Draws a(5), b(5), c(6);
  EXPECT_EQ(a.next(), b.next());
  // a is at its second draw here and c at its first; the point is that another seed does not
  // simply replay the same stream.
  EXPECT_NE(a.next(), c.next());
  double sum = 0.0;
  // Both kinds of draw come from the one generator in turn. With seed 5 fixed, the mean comes out
  // the same each time, so the tolerance of 1.0 cannot make the test fail now and then.
  for (int i = 0; i < 2000; ++i) {
    const double u = a.uniform(2.0, 3.0);
    ASSERT_GE(u, 2.0);
    ASSERT_LE(u, 3.0);
    const double w = a.waiting(10.0);
    ASSERT_GE(w, 0.0);
    sum += w;
  }
  EXPECT_NEAR(sum / 2000.0, 10.0, 1.0) << "waiting times have the mean asked for";
}

}  // namespace
