#pragma once
// Snapshots of a run's state, for `snapshot NAME` and `expect snapshot NAME same except PATTERN...`:
// the state of every scene object and of the preference store as one flat map from a value's name to
// its JSON value, and the comparison of two such maps.
//
// Names of values (the forms `expect` reads):
//   REF.active, REF.position, REF.localPosition, REF.rotation, REF.scale   every scene object
//   REF:Comp.enabled, REF:Comp.field                                        every component's fields
//   prefs.KEY                                                               the preference store
// where REF is the object's path from its root, each step with [i] when its parent (or the scene's
// roots) has more than one object of that name, as `expect` takes it. Objects queued for destruction
// are left out: the next frame would not show them.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/fields_json.hpp"

namespace engine {
class HeadlessServices;
class World;
}  // namespace engine

namespace zoorun {

using Snapshot = std::map<std::string, engine::Json, std::less<>>;

Snapshot takeSnapshot(engine::World& world, engine::HeadlessServices& services);

// '*' matches any run of characters (none included), '?' any one; everything else itself.
bool globMatch(std::string_view pattern, std::string_view text);

struct SnapshotDifference {
  std::string name;
  engine::Json before, after;  // null where the value is missing on that side
  bool onlyBefore = false, onlyAfter = false;
};

struct SnapshotComparison {
  std::vector<SnapshotDifference> differences;  // not excepted, by name
  std::vector<std::size_t> excepted;            // per pattern: the differences it excepted
};

// The differences between two snapshots, except those whose name matches a pattern (the first that
// matches counts it).
SnapshotComparison compareSnapshots(const Snapshot& before, const Snapshot& after,
                                    const std::vector<std::string>& patterns);

}  // namespace zoorun
