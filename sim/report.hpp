#pragma once
// The economy report of an autopilot run: what it looks at after every frame, a sample of the series
// every game minute, the game time of every milestone, and the files it writes.
//
// Files (in the report folder):
//   series.csv      one row a game minute: the wallet, the ticket price, visitors and capacity, each line's
//                   animals, the money collected in that minute, gates open, coins taken from the store
//   milestones.csv  the game time of every milestone, in the order they came
//   summary.txt     the outcome in words
//   wallet.png, income.png, visitors.png, animals.png   charts of the series, milestones marked
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class World;
}

namespace zoosim {

class Autopilot;

// The short label a chart marks a big milestone with ("gate 3", "monster", "tutorial done"); empty for
// the rest, which charts leave out to stay readable.
std::string milestoneLabel(const std::string& name);

struct Sample {
  double minute = 0.0;
  int coins = 0;          // the wallet
  int ticket = 0;         // the ticket price
  int visitors = 0;       // in the zoo
  int capacity = 0;       // the zoo holds at most
  std::array<int, 4> animals{};  // lion, monster, unicorn, dinosaur lines
  int collected = 0;      // money picked up in the minute before (the store's coins not counted)
  int gates = 0;          // gates open
  int storeCoins = 0;     // coins taken from the store so far
};

struct Milestone {
  double seconds = 0.0;  // game time
  std::string name;
};

class Recorder {
 public:
  // Call after every frame the world played.
  void afterFrame(engine::World& world, const Autopilot& pilot);

  const std::vector<Sample>& samples() const { return samples_; }
  const std::vector<Milestone>& milestones() const { return milestones_; }
  bool reached(std::string_view name) const;
  // The tutorial is complete / every gate, enclosure and shop is open.
  bool tutorialDone() const { return tutorialDone_; }
  bool everythingOpen() const { return everythingOpen_; }
  // Game time of the last sign of progress: a milestone, money picked up or spent, an animal more or less.
  double lastProgress() const { return lastProgress_; }

  // Writes the files; false with the reason when one cannot be written.
  bool write(const std::filesystem::path& dir, const std::string& summary, std::string& error) const;

  // The tutorial's fourteen steps, as the milestones name them.
  static const std::array<const char*, 14>& tutorialSteps();

 private:
  void mark(double seconds, std::string_view name);
  void sample(engine::World& world, const Autopilot& pilot, double minute);

  std::vector<Sample> samples_;
  std::vector<Milestone> milestones_;
  std::unordered_map<const char*, std::size_t> foundAt_;  // where mark() last found a name: an index of milestones_
  bool started_ = false;
  bool tutorialDone_ = false, everythingOpen_ = false;
  int nextMinute_ = 0;
  long long lifetimeAtMinute_ = 0;
  int storeAtMinute_ = 0;
  std::array<long long, 4> signature_{};
  double lastProgress_ = 0.0;
  double now_ = 0.0;
};

}  // namespace zoosim
