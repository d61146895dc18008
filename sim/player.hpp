#pragma once
// The ways of playing the autopilot knows. A perfect player reacts at once, never rests, merges what
// can be merged and feeds whoever has eaten up; real players are slower and more careless, and a sweep
// over such players says how the economy treats them, not only the best of them.
//
// Every draw a profile makes (when a rest comes, how long it lasts) comes from a generator of its own
// seeded by the game's seed, so the same seed and profile play the same game again, and the game's own
// random draws are not taken from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoosim {

struct PlayerProfile {
  std::string name = "perfect";
  std::string about;
  // Game seconds between one thing done and the next begun.
  double reactionSeconds = 0.0;
  // Rests: one on average every `idleEverySeconds` of play (0: never), standing still for a time drawn
  // from [idleMinSeconds, idleMaxSeconds]. Kept under the stall time (five minutes), so a rest is not a
  // stuck game.
  double idleEverySeconds = 0.0, idleMinSeconds = 0.0, idleMaxSeconds = 0.0;
  // Buys whatever it can pay before it merges (merges only while nothing can be bought).
  bool buysBeforeMerging = false;
  // Spells without feeding: one on average every `forgetEverySeconds` (0: never), lasting a time drawn
  // from [forgetMinSeconds, forgetMaxSeconds].
  double forgetEverySeconds = 0.0, forgetMinSeconds = 0.0, forgetMaxSeconds = 0.0;
};

// The profiles by name, the perfect player first.
const std::vector<PlayerProfile>& playerProfiles();
// The names a command line may give: the profiles' and "mixed" (one of them chosen by the seed).
std::vector<std::string> playerChoices();
// The profile of a name for a game's seed ("mixed": the seed chooses); nothing for an unknown name.
std::optional<PlayerProfile> playerFor(std::string_view name, std::uint64_t seed);

// A small generator with its own fixed sequence (splitmix64): the same numbers on every machine and
// standard library.
class Draws {
 public:
  explicit Draws(std::uint64_t seed = 0) : state_(seed) {}
  std::uint64_t next();
  // Uniform in [lo, hi].
  double uniform(double lo, double hi);
  // A waiting time with the given mean (exponential), so rests come at no fixed rhythm.
  double waiting(double mean);

 private:
  std::uint64_t state_;
};

}  // namespace zoosim
