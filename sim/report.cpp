/*
 * Watches a running game and turns it into a report. After each frame it tests the game's state
 * against a list of milestones, keeps the first time each one holds, notes when anything last
 * moved and takes one sample per game minute. Recording begins only once the player controller has
 * started. Writing comes afterwards and changes nothing recorded: it puts the samples and
 * milestones into CSV files, saves the given summary and draws charts with the milestones as
 * markers.
 */
#include "sim/report.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "engine/core/world.hpp"
#include "engine/services/prefs.hpp"
#include "sim/autopilot.hpp"
#include "sim/plot.hpp"
#include "zoo/visitors/visitor_routes.hpp"
#include "zoo/core/player_controller.hpp"
#include "zoo/husbandry/line_table.hpp"
#include "zoo/profile/user_profile.hpp"

namespace zoosim {

namespace {

using zoo::PlayerController;
using zoo::SpeciesLine;

// A missing object counts as not shown, as does an active one under an inactive parent.
bool shown(const zoo::Obj& o) { return o && o->activeInHierarchy(); }


std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

// Gives the short text for a chart marker, or an empty one for milestones that get no marker;
// write() filters on that. It matches the wording of the names made below, so a renamed milestone
// must be changed here too: "gate 3 open" becomes "gate 3".
std::string milestoneLabel(const std::string& name) {
  if (name.rfind("gate ", 0) == 0) return name.substr(0, name.find(" open"));
  if (name.find(" enclosure open") != std::string::npos) return name.substr(0, name.find(" enclosure"));
  if (name == "coffee shop open") return "coffee";
  if (name == "ice-cream shop open") return "ice-cream";
  if (name == "the tutorial is done") return "tutorial done";
  if (name == "every gate, enclosure and shop is open") return "all open";
  return {};
}

// The order is tied to the conditions in afterFrame(), which pairs them with these names by index.
const std::array<const char*, 14>& Recorder::tutorialSteps() {
  static const std::array<const char*, 14> kSteps{
      "tutorial step 1: the gate is closed",        "tutorial step 2: the gate is open",
      "tutorial step 3: the lion land pad is open", "tutorial step 4: the lion land is bought",
      "tutorial step 5: the lion animal pad is open", "tutorial step 6: the first cat",
      "tutorial step 7: the second cat",             "tutorial step 8: the money area is open",
      "tutorial step 9: the food shop is open",     "tutorial step 10: crates carried",
      "tutorial step 11: the lions are fed",         "tutorial step 12: the lion merge pad is open",
      "tutorial step 13: a lioness is made",         "tutorial step 14: the coffee shop is open"};
  return kSteps;
}

namespace {

// The milestone names that carry a number or a line's name, made once rather than every frame.
struct LineNames {
  std::string enclosure, land1, land2, first, tier3;
};
const std::vector<LineNames>& lineNames() {
  static const std::vector<LineNames> names = [] {
    std::vector<LineNames> n(zoo::speciesLines().size());
    // Filled by each line's own index, not by its place in the list, because afterFrame() looks
    // names up by that index. at() throws if an index lies outside the table.
    for (const SpeciesLine& line : zoo::speciesLines()) {
      const std::string s(line.name);
      n.at(static_cast<std::size_t>(line.index)) = {s + " enclosure open", s + " land level 1", s + " land level 2",
                                                    "first animal of the " + s + " line",
                                                    "first tier-3 animal of the " + s + " line"};
    }
    return n;
  }();
  return names;
}
// Gates are counted from 0 in the code and from 1 in the names. Being static, the strings keep
// their addresses, which the lookup in mark() relies on for its speed.
const std::array<std::string, zoo::kGates.size()>& gateNames() {
  static const auto names = [] {
    std::array<std::string, zoo::kGates.size()> n;
    for (std::size_t g = 0; g < n.size(); ++g) n[g] = "gate " + std::to_string(g + 1) + " open";
    return n;
  }();
  return names;
}
constexpr std::array<const char*, 2> kCoffeeTables{"coffee table 1", "coffee table 2"};
constexpr std::array<const char*, 2> kIceCreamTables{"ice-cream table 1", "ice-cream table 2"};

}  // namespace

bool Recorder::reached(std::string_view name) const {
  return std::any_of(milestones_.begin(), milestones_.end(), [&](const Milestone& m) { return m.name == name; });
}

void Recorder::mark(double seconds, std::string_view name) {
  // Called every frame for every milestone whose condition holds, reached long ago or not, with names
  // kept in the same few places: the milestone last found for a name's place answers at once when it
  // has that name.
  if (auto at = foundAt_.find(name.data()); at != foundAt_.end() && milestones_[at->second].name == name) return;
  // Reached when the name's address is new or now holds another text; the full search by text then
  // decides, so a milestone is not entered twice.
  const auto found = std::find_if(milestones_.begin(), milestones_.end(), [&](const Milestone& m) { return m.name == name; });
  // For a new name, found is the end, so this stores the present size, which is the index the
  // push_back below will fill. Doing it after the push_back would compute with an invalid
  // iterator. An index also stays good when the vector grows.
  foundAt_[name.data()] = static_cast<std::size_t>(found - milestones_.begin());
  if (found == milestones_.end()) milestones_.push_back({seconds, std::string(name)});
}

void Recorder::afterFrame(engine::World& world, const Autopilot& pilot) {
  PlayerController* pcp = PlayerController::Instance.get();
  if (!pcp) return;
  PlayerController& pc = *pcp;
  now_ = world.timeAsDouble();
  if (!started_) {
    // Until the controller has started its fields are not looked at, so no milestone comes from a
    // half-built state.
    if (!pc.started()) return;
    started_ = true;
    // A game whose tutorial was done before this run: its steps are not this run's.
    if (pc.isTutorialDone) {
      tutorialDone_ = true;
      mark(now_, "the tutorial is done");
    }
    // A loaded game brings earlier earnings with it; taking them as the baseline keeps them out of
    // the first sample.
    lifetimeAtMinute_ = world.prefs().getInt(zoo::UserProfile::kLifeTimeMoneyKey, 0);
    lastProgress_ = now_;
  }
  const std::size_t before = milestones_.size();
  const SpeciesLine& lion = zoo::speciesLine(0);

  // The tutorial's steps, each the first time its condition holds while the tutorial runs.
  if (!tutorialDone_) {
    // The conditions are independent: several may hold in one frame and then share its time. Steps
    // 6 and 7 also accept a lioness, so they are met whatever the animal count says at that
    // moment.
    const bool steps[14] = {!shown(pc.Gate),
                            shown(pc.Gate),
                            shown(pc.lionLandShop),
                            pc.lane > 0,
                            shown(pc.lionAddShop),
                            pc.animal >= 1 || pc.Lioness > 0,
                            pc.animal > 1 || pc.Lioness > 0,
                            shown(pc.MoneyShop),
                            shown(pc.FoodShop),
                            !pc.CollectedItems.empty() || !(pc.*lion.foodList).empty(),
                            !(pc.*lion.foodList).empty(),
                            shown(pc.lionMergeShop),
                            pc.Lioness > 0,
                            shown(pc.coffeeShop)};
    for (std::size_t i = 0; i < 14; ++i)
      if (steps[i]) mark(now_, tutorialSteps()[i]);
    // Checked after the steps, so those that hold in the tutorial's last frame are still marked
    // before this block stops running.
    if (pc.isTutorialDone) {
      tutorialDone_ = true;
      mark(now_, "the tutorial is done");
    }
  }

  // Worked out afresh each frame: any gate, unlockable enclosure or shop that is not shown clears
  // it.
  bool all = true;
  for (std::size_t g = 0; g < zoo::kGates.size(); ++g) {
    if (shown(pc.*zoo::kGates[g])) mark(now_, gateNames()[g]);
    else all = false;
  }
  for (const SpeciesLine& line : zoo::speciesLines()) {
    const LineNames& name = lineNames()[static_cast<std::size_t>(line.index)];
    // A line without an enclosure unlock gets no enclosure milestone and does not hold back "all
    // open".
    if (line.hasEnclosureUnlock) {
      if (shown(pc.*line.place)) mark(now_, name.enclosure);
      else all = false;
    }
    // A level seen for the first time at 2 marks both land milestones with the same time.
    if (pc.*line.lane >= 1) mark(now_, name.land1);
    if (pc.*line.lane >= 2) mark(now_, name.land2);
    if (pc.*line.total >= 1) mark(now_, name.first);
    if (pc.*line.tiers[2].count >= 1) mark(now_, name.tier3);
  }
  if (shown(pc.coffeeShop)) mark(now_, "coffee shop open");
  else all = false;
  if (shown(pc.IceCreamShop)) mark(now_, "ice-cream shop open");
  else all = false;
  for (int t = 1; t <= 2; ++t) {
    if (pc.coffeeTable >= t) mark(now_, kCoffeeTables[static_cast<std::size_t>(t - 1)]);
    if (pc.IcecreamTable >= t) mark(now_, kIceCreamTables[static_cast<std::size_t>(t - 1)]);
  }
  if (all) {
    everythingOpen_ = true;
    mark(now_, "every gate, enclosure and shop is open");
  }

  // Progress: a milestone, the wallet moving (money picked up or spent), animals bought or merged.
  long long animals = 0;
  // Folds all counts into one number in which position matters, used only to notice change: within
  // one line, counts of 2, 0, 0 give 98 and 0, 1, 0 give 7.
  for (const SpeciesLine& line : zoo::speciesLines())
    for (int t = 0; t < 3; ++t) animals = animals * 7 + pc.*line.tiers[static_cast<std::size_t>(t)].count;
  const std::array<long long, 4> signature{zoo::UserProfile::CoinBalance(),
                                           world.prefs().getInt(zoo::UserProfile::kLifeTimeMoneyKey, 0),
                                           static_cast<long long>(milestones_.size()), animals};
  if (signature != signature_ || milestones_.size() != before) lastProgress_ = now_;
  signature_ = signature;

  // A loop, because one frame may cross several minutes. With now_ at 130 and nextMinute_ at 1, it
  // samples minutes 1 and 2 from the same state; the second shows nothing collected, as the first
  // has already moved the baselines.
  while (now_ >= nextMinute_ * 60.0) {
    sample(world, pilot, nextMinute_);
    ++nextMinute_;
  }
}

void Recorder::sample(engine::World& world, const Autopilot& pilot, double minute) {
  // Taken without a null check: afterFrame(), which calls this, has already returned if there is
  // no controller.
  PlayerController& pc = *PlayerController::Instance;
  Sample s;
  s.minute = minute;
  s.coins = zoo::UserProfile::CoinBalance();
  // pc.coins fills the ticket price column; the wallet is the CoinBalance() above.
  s.ticket = pc.coins;
  s.visitors = pc.PeopleCount;
  s.capacity = pc.MaxPeople;
  for (std::size_t i = 0; i < 4; ++i) s.animals[i] = pc.*zoo::speciesLine(static_cast<int>(i)).total;
  const long long lifetime = world.prefs().getInt(zoo::UserProfile::kLifeTimeMoneyKey, 0);
  s.storeCoins = pilot.storeCoins();
  // Coins from the store are taken out of the growth in lifetime money, leaving what was collected
  // in the game. If lifetime goes from 1000 to 1500 and store coins from 200 to 500, collected is
  // 500 - 300 = 200. A negative result is stored as 0.
  s.collected = static_cast<int>(std::max(0LL, lifetime - lifetimeAtMinute_ - (s.storeCoins - storeAtMinute_)));
  // Both baselines move only after the difference is taken, so the next sample starts where this
  // one ended.
  lifetimeAtMinute_ = lifetime;
  storeAtMinute_ = s.storeCoins;
  for (auto g : zoo::kGates) s.gates += shown(pc.*g) ? 1 : 0;
  samples_.push_back(s);
}

bool Recorder::write(const std::filesystem::path& dir, const std::string& summary, std::string& error) const {
  std::error_code ec;
  // With an error code the call reports failure instead of throwing, and a directory that already
  // exists is no error.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot create " + dir.string() + ": " + ec.message();
    return false;
  }
  // Truncating replaces the files of an earlier run in the same directory. On failure the message
  // is set here, so callers only return false.
  auto open = [&](const char* name, std::ofstream& f) {
    f.open(dir / name, std::ios::binary | std::ios::trunc);
    if (!f) error = "cannot write " + (dir / name).string();
    return static_cast<bool>(f);
  };
  {
    // Each file has its own block, so its stream is flushed and closed before the next one is
    // opened.
    std::ofstream f;
    if (!open("series.csv", f)) return false;
    f << "minute,coins,ticket_price,visitors,capacity,lion_animals,monster_animals,unicorn_animals,dinosaur_animals,"
         "collected_per_minute,gates_open,store_coins\n";
    // The fields must follow the header's order; ice them in both places when adding a column.
    for (const Sample& s : samples_)
      f << fixed(s.minute, 0) << ',' << s.coins << ',' << s.ticket << ',' << s.visitors << ',' << s.capacity << ','
        << s.animals[0] << ',' << s.animals[1] << ',' << s.animals[2] << ',' << s.animals[3] << ',' << s.collected << ','
        << s.gates << ',' << s.storeCoins << '\n';
  }
  {
    std::ofstream f;
    if (!open("milestones.csv", f)) return false;
    f << "seconds,minutes,milestone\n";
    // The names are quoted because one of them, "every gate, enclosure and shop is open", contains
    // a comma.
    for (const Milestone& m : milestones_) f << fixed(m.seconds, 2) << ',' << fixed(m.seconds / 60.0, 2) << ",\"" << m.name << "\"\n";
  }
  {
    std::ofstream f;
    if (!open("summary.txt", f)) return false;
    f << summary;
  }

  // The charts: minutes along x, the big milestones marked.
  std::vector<double> x;
  for (const Sample& s : samples_) x.push_back(s.minute);
  std::vector<ChartMarker> markers;
  // Milestones are kept in seconds but the x axis is in minutes, so one at 90 s is marked at 1.5.
  for (const Milestone& m : milestones_)
    if (std::string label = milestoneLabel(m.name); !label.empty()) markers.push_back({m.seconds / 60.0, label});
  // Gives one value per sample, so every series has the same length as x.
  auto column = [&](auto get) {
    std::vector<double> v;
    for (const Sample& s : samples_) v.push_back(static_cast<double>(get(s)));
    return v;
  };
  auto chart = [&](const char* file, const char* title, const char* yLabel, std::vector<ChartSeries> series) {
    // Colours go by position within a chart, so each chart starts again with the first colour.
    for (std::size_t i = 0; i < series.size(); ++i) series[i].colour = seriesColour(i);
    Chart c;
    c.title = title;
    c.xLabel = "game minutes";
    c.yLabel = yLabel;
    c.x = x;
    c.series = std::move(series);
    c.markers = markers;
    return writeChart(c, dir / file, error);
  };
  auto series = [](std::string name, std::vector<double> y) {
    ChartSeries s;
    s.name = std::move(name);
    s.y = std::move(y);
    return s;
  };
  std::vector<ChartSeries> wallet, income, visitors, animals;
  wallet.push_back(series("wallet", column([](const Sample& s) { return s.coins; })));
  // This is the running total, unlike "collected", which is the amount for one minute.
  wallet.push_back(series("taken from the store", column([](const Sample& s) { return s.storeCoins; })));
  income.push_back(series("collected", column([](const Sample& s) { return s.collected; })));
  visitors.push_back(series("ticket price", column([](const Sample& s) { return s.ticket; })));
  visitors.push_back(series("visitors", column([](const Sample& s) { return s.visitors; })));
  visitors.push_back(series("capacity", column([](const Sample& s) { return s.capacity; })));
  for (std::size_t i = 0; i < 4; ++i)
    animals.push_back(series(std::string(zoo::speciesLine(static_cast<int>(i)).name),
                             column([i](const Sample& s) { return s.animals[i]; })));
  // The charts are written in turn and the first failure stops the rest, leaving its message in
  // error; files already written stay. Without samples the charts still come out, with empty axes
  // from 0 to 1.
  return chart("wallet.png", "Coins in the wallet", "coins", std::move(wallet)) &&
         chart("income.png", "Money collected per game minute", "coins a minute", std::move(income)) &&
         chart("visitors.png", "Ticket price and visitors", "coins / visitors", std::move(visitors)) &&
         chart("animals.png", "Animals of each line", "animals", std::move(animals));
}

}  // namespace zoosim
