#pragma once
// Stored values read back at start, restored into the range the game itself can reach. A value the
// game never writes (a damaged or hand-edited save: a negative count, a NaN time) would otherwise become
// state (a gate count of -5, a crate that never fills); it is clamped, and a warning names the key,
// the stored value and the one used. The stored value itself is left as it is until the game writes
// the key again.
#include <limits>
#include <string_view>

namespace engine {
class World;
}

namespace zoo::stored {

inline constexpr int kMaxInt = std::numeric_limits<int>::max();

// The int under `key` (`fallback` when there is none), within lo .. hi.
int readInt(engine::World& world, std::string_view key, int fallback, int lo, int hi = kMaxInt);
// The float under `key` (`fallback` when there is none), within lo .. hi; NaN is `fallback`.
float readFloat(engine::World& world, std::string_view key, float fallback, float lo, float hi);

}  // namespace zoo::stored
