#pragma once
// What script words point at and read: object references (REF), the values `expect` compares
// (VALUE), literals, and the comparison itself. Each throws a StepError with the reason when the word
// does not resolve.
//
// REF:   Name (unique in the scene), Name[i] (the i-th object of that name, in scene order), A/B/C (a
//        path from a root; each step is the first child of that name, or Name[i] the i-th), /Root,
//        #Tag (the first active object with the tag, else any), %Component (the object of the first
//        active component of the type), @Component.field (the object a reference field of the first
//        such component points at), @Component.list[i] (element i of a list of references).
// VALUE: REF:Component.field with .sub and [i] steps and .length (of a list or a text) last; an asset
//        field is its name, and a step into it reads the asset (material.texture, material.color[0]);
//        REF.active | .activeInHierarchy | .exists | .childCount; REF.position | .localPosition |
//        .rotation | .scale with .x, .y or .z; @Component.list.length; prefs.KEY.
#include <string>

#include "engine/scene/fields_json.hpp"
#include "engine/services/prefs.hpp"

namespace engine {
class Asset;
class Component;
class Object;
class World;
}  // namespace engine

namespace zoorun {

class Session;
struct Command;

engine::Object* resolveRef(engine::World& w, const std::string& text);
engine::Component* componentOn(engine::Object& o, const std::string& type);
engine::Component* firstComponentNamed(engine::World& w, std::string_view type);

// A VALUE of the forms above. The world may be absent for the forms that need none (prefs.KEY).
engine::Json readValue(Session& session, const std::string& text);

// A literal as written in a script: JSON, or text when it is not JSON. A quoted word is text: the
// quotes the word splitting removed are those of a JSON string ("42" is the text 42, not a number).
engine::Json literal(const Command& c, std::size_t arg);

// Numbers compare with a relative tolerance of 1e-5 unless both are integers (then exactly); texts
// compare in byte order; anything else only with == and !=.
bool compareValues(const engine::Json& actual, const std::string& op, const engine::Json& expected);

// A value of the preference store as the dumps show it.
engine::Json prefValue(const engine::Prefs::Value& v);

// A vector as the dumps and snapshots show it: a float that is zero but for rounding noise is 0.
engine::Json vec3Value(engine::Vec3 v);

// A shared asset as the dumps show it: its kind and name, a material's texture and colour, a clip's
// file and length; null for none.
engine::Json assetValue(const engine::Asset* a);
// The asset fields of a component by field name, each as assetValue shows it; null when it has none.
engine::Json assetFields(engine::Component& c);

}  // namespace zoorun
