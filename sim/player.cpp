/*
 * Holds the table of play styles, picks one by name or by seed, and supplies repeatable random
 * draws. The list of choices and the lookup both read the one table, so a profile added there can
 * be asked for by name and also joins the pool behind "mixed". Draws steps a 64-bit state to make
 * integers; uniform() builds on that and waiting() on uniform(), so each call moves the state on
 * by exactly one step.
 */
#include "sim/player.hpp"

#include <algorithm>
#include <cmath>

namespace zoosim {

const std::vector<PlayerProfile>& playerProfiles() {
  static const std::vector<PlayerProfile> profiles = [] {
    std::vector<PlayerProfile> p;
    p.push_back({"perfect", "reacts at once, never rests, merges first, feeds on time"});
    PlayerProfile slow{"slow", "thinks 2 s before every next thing and rests 30 to 120 s about every 4 minutes"};
    slow.reactionSeconds = 2.0;
    slow.idleEverySeconds = 240.0, slow.idleMinSeconds = 30.0, slow.idleMaxSeconds = 120.0;
    p.push_back(slow);
    PlayerProfile buyer{"buyer", "buys whatever it can pay before it merges"};
    buyer.buysBeforeMerging = true;
    p.push_back(buyer);
    PlayerProfile forgetful{"forgetful", "forgets to feed for 1 to 4 minutes about every 6 minutes"};
    forgetful.forgetEverySeconds = 360.0, forgetful.forgetMinSeconds = 60.0, forgetful.forgetMaxSeconds = 240.0;
    p.push_back(forgetful);
    PlayerProfile casual{"casual", "all of it: thinks 1 s, rests, buys before merging and forgets to feed"};
    casual.reactionSeconds = 1.0;
    casual.idleEverySeconds = 300.0, casual.idleMinSeconds = 20.0, casual.idleMaxSeconds = 90.0;
    casual.buysBeforeMerging = true;
    casual.forgetEverySeconds = 480.0, casual.forgetMinSeconds = 60.0, casual.forgetMaxSeconds = 180.0;
    p.push_back(casual);
    return p;
  }();
  return profiles;
}

std::vector<std::string> playerChoices() {
  std::vector<std::string> names;
  for (const PlayerProfile& p : playerProfiles()) names.push_back(p.name);
  names.emplace_back("mixed");
  return names;
}

std::optional<PlayerProfile> playerFor(std::string_view name, std::uint64_t seed) {
  const auto& all = playerProfiles();
  if (name == "mixed") {
    // Scrambled first, so that neighbouring seeds do not walk through the profiles in turn.
    Draws d(seed ^ 0x5eed0f91a7e5ull);
    // Five profiles give a remainder of 0 to 4; adding or removing a profile changes which one a
    // given seed picks.
    return all[d.next() % all.size()];
  }
  for (const PlayerProfile& p : all)
    if (p.name == name) return p;
  return std::nullopt;
}

std::uint64_t Draws::next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

double Draws::uniform(double lo, double hi) {
  // The top 53 bits fit a double exactly, so u runs from 0 to just under 1.
  const double u = static_cast<double>(next() >> 11) * 0x1.0p-53;
  return lo + (hi - lo) * u;
}

double Draws::waiting(double mean) {
  // The floor keeps the logarithm finite when u is 0; it caps a wait at about 27.6 times the mean.
  const double u = std::max(uniform(0.0, 1.0), 1e-12);
  return -std::log(u) * mean;
}

}  // namespace zoosim
