/*
 * Reads a number from the preference store, forces it into the caller's range and logs a warning
 * when that changed it. Nothing is written back, so the same warning returns on each read until
 * the key is stored anew.
 */
#include "zoo/core/stored_values.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/world.hpp"
#include "engine/math/format.hpp"
#include "engine/services/log.hpp"
#include "engine/services/prefs.hpp"

namespace zoo::stored {

int readInt(engine::World& world, std::string_view key, int fallback, int lo, int hi) {
  const int value = world.prefs().getInt(key, fallback);
  // Needs lo <= hi. The fallback is clamped too: with lo = 0, a stored -5 gives 0.
  const int used = std::clamp(value, lo, hi);
  if (used != value)
    world.log().warning("stored \"" + std::string(key) + "\" is " + std::to_string(value) + ", outside " +
                        std::to_string(lo) + " .. " + std::to_string(hi) + " (the values the game reaches); " +
                        std::to_string(used) + " is used");
  return used;
}

float readFloat(engine::World& world, std::string_view key, float fallback, float lo, float hi) {
  const float value = world.prefs().getFloat(key, fallback);
  // NaN is tested first because clamp's comparisons are all false for it and would let it through.
  const float used = std::isnan(value) ? fallback : std::clamp(value, lo, hi);
  if (!(used == value))
    world.log().warning("stored \"" + std::string(key) + "\" is " + engine::formatFloat(value) + ", outside " +
                        engine::formatFloat(lo) + " .. " + engine::formatFloat(hi) + " (the values the game reaches); " +
                        engine::formatFloat(used) + " is used");
  return used;
}

}  // namespace zoo::stored
