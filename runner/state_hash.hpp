#pragma once
// The state hash: one number over everything `snapshot` remembers (every scene object's active flag
// and transform, every component's fields, every preference), so that two runs can be compared at a
// glance: a replay checks it at the checkpoints its recording holds and stops at the first that
// differs.
//
// It takes the frame count and the game time, then walks the scene as a snapshot does (objects in scene order, each with its name, active flag,
// local transform, components with their enabled flags and fields; references by the place of their
// object in that walk), then the preferences in key order, and mixes the values' bits: the same
// state gives the same hash in every run, on every machine, whatever the data folder's path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class HeadlessServices;
class World;
}  // namespace engine

namespace zoorun {

std::uint64_t stateHash(engine::World& world, engine::HeadlessServices& services);

// 16 lower-case hex digits, and back (nothing for any other text).
std::string hashText(std::uint64_t hash);
std::optional<std::uint64_t> parseHash(std::string_view text);

}  // namespace zoorun
