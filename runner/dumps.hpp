#pragma once
// The JSON state dumps of runner scripts (`dump ...`): an object with its components' fields, and the
// recordings of the platform services.
#include <string>

#include "engine/scene/fields_json.hpp"

namespace engine {
class HeadlessServices;
class Object;
}  // namespace engine

namespace zoorun {

// Path, name, tag, active flags, transform, children and every component's fields (or only those of
// `onlyType`; a StepError when the object has none).
engine::Json objectDump(engine::Object& o, const std::string& onlyType);

// The services whose state `dump NAME` prints.
inline constexpr const char* kServiceDumps[] = {"prefs", "log", "analytics", "notifications", "vibration", "audio"};
bool isServiceDump(const std::string& name);

// `dump prefs` shows the store in memory ("values"), what its database on disk holds ("disk"; null
// while the store works in memory only) and the keys where the two differ ("unsaved"): what a crash
// now would lose.
engine::Json serviceDump(engine::HeadlessServices& svc, const std::string& name);

}  // namespace zoorun
