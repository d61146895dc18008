#pragma once
// Reflected fields to and from JSON: scene loading, state dumps, and the runner's `set` and `expect`.
//
// Values: bool, numbers, strings; vectors and colours as arrays ([x, y], [x, y, z], [r, g, b, a]; a colour
// may also be "#rrggbb" or "#rrggbbaa"); rotations as Euler angles in degrees [x, y, z]; enumerations by
// name; lists as arrays; structs as objects.
// References: an object as "Root/Child" (a path from a root), "/Root" (a root), "Name" (a name unique in the
// scene), "template:Money/Child" (inside a template), or "./Child" / "." (relative to the template being
// loaded); a component as its object (the first component of the field's type there) or "object:Type";
// an asset by name. null clears a reference.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.hpp"

namespace engine {

class World;
class Object;

using Json = nlohmann::json;

struct FieldProblem {
  std::string path;     // JSON pointer of the offending value, e.g. /objects/3/components/0/size
  std::string message;
};

class RefResolver {
 public:
  virtual ~RefResolver() = default;
  virtual Object* resolveObject(std::string_view text, std::string& error) const = 0;
  virtual World& world() const = 0;
};

// Resolves references in the scene syntax above.
class SceneRefResolver final : public RefResolver {
 public:
  // `context` is the template root that "./" refers to, or null in the scene.
  explicit SceneRefResolver(World& world, const Object* context = nullptr);
  Object* resolveObject(std::string_view text, std::string& error) const override;
  World& world() const override { return world_; }
  void setContext(const Object* context) { context_ = context; }

 private:
  World& world_;
  const Object* context_;
};

// Reads the fields a visitor function lists from a JSON object. Keys that name no field are reported,
// except those in `ignored` and those starting with '_' (comments).
void readFields(const std::function<void(FieldVisitor&)>& visitFields, const Json& object, const std::string& path,
                const RefResolver& refs, std::vector<FieldProblem>& problems,
                const std::vector<std::string>& ignored = {});
inline void readFields(Component& c, const Json& object, const std::string& path, const RefResolver& refs,
                       std::vector<FieldProblem>& problems, const std::vector<std::string>& ignored = {}) {
  readFields([&](FieldVisitor& v) { c.fields(v); }, object, path, refs, problems, ignored);
}

// Sets one field from a JSON value. Returns false with a message when there is no such field or the
// value does not fit.
bool setField(Component& c, std::string_view name, const Json& value, const RefResolver& refs, std::string& error);

// Every field of a component as a JSON object, and one field (null when absent, with found = false).
Json dumpFields(Component& c);
Json dumpField(Component& c, std::string_view name, bool& found);

// A float as the shortest decimal that reads back as the same float (0.1f dumps as 0.1); null when not finite.
Json dumpFloat(float f);

// How references appear in dumps: the object's path ("template:" before template objects), null when empty.
Json refToJson(const Object* o);
std::string objectRefText(const Object& o);

}  // namespace engine
