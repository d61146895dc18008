/*
 * Turns the words of a script into live objects and JSON values, and compares such values.
 * `readValue` splits the work: a preference is looked up directly, a word with a colon goes
 * through `fieldValue` to a component's dumped field, and the rest goes to `objectProperty`. Both
 * of these find their object with `resolveRef`, which picks the kind of lookup mainly by the
 * word's first character, and `descend` walks whatever is left of a field path. The object and
 * component pointers handed back belong to the world, not to the caller. A failed object lookup
 * throws StepError, which only `.exists` turns into an answer.
 */
#include "runner/values.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/asset.hpp"
#include "engine/core/world.hpp"
#include "engine/services/headless.hpp"
#include "runner/commands.hpp"
#include "runner/session.hpp"

namespace zoorun {

using engine::Json;
using engine::Object;
using engine::World;

namespace {

// The index inside "[...]": digits only, so that "[x]" or "[1.5]" is an error instead of element 0 or 1.
long parseIndex(const std::string& digits, const std::string& whole) {
  long i = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), i);
  // The end pointer must reach the end of the text, or "1.5" would pass as 1. A number too large
  // for long arrives as an error code, and "-1" parses but is refused here, because -1 means "no
  // index" to the callers.
  if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size() || i < 0)
    throw StepError{"'" + whole + "': [" + digits + "] is not an index (0, 1, 2...)"};
  return i;
}

// Splits "Name[i]" into the name and i; -1 without an index.
std::string splitIndex(const std::string& step, long& index, const std::string& whole) {
  // Reset first: `resolveIndexed` passes the same variable for every step, so in "Cats[2]/Tail"
  // the 2 would otherwise carry over to Tail.
  index = -1;
  std::size_t br = step.find('[');
  if (br == std::string::npos) return step;
  if (step.back() != ']') throw StepError{"'" + whole + "': unclosed ["};
  // For "Cat[12]" the bracket is at 3 and the size is 7, so two characters from position 4 give
  // "12". "A[1][2]" yields "1][2", which `parseIndex` rejects.
  index = parseIndex(step.substr(br + 1, step.size() - br - 2), whole);
  return step.substr(0, br);
}

// Finds the object a reference field points at: an object, a component's object, or element i of a list.
class RefCapture final : public engine::ValueSkippingVisitor {
 public:
  // An index of -1 asks for a single reference field; 0 or more asks for an element of a list. A
  // field of the right name but the other shape does not match.
  RefCapture(std::string_view name, long index) : name_(name), index_(index) {}
  Object* found = nullptr;
  // Kept apart from `found` so that `resolveRef` can tell a field that does not exist from one
  // that exists and points at nothing.
  bool matched = false;

  using ValueSkippingVisitor::visit;
  void visit(std::string_view n, engine::ObjectRef& v) override {
    if (take(n)) found = v.get();
  }
  void visit(std::string_view n, engine::ComponentSlot& v) override {
    if (take(n)) found = v.get() ? &v.get()->gameObject() : nullptr;
  }
  void visit(std::string_view, engine::AssetSlot&) override {}
  void visit(std::string_view n, engine::ArraySlot& v) override {
    if (n != name_ || index_ < 0) return;
    // Set before the range check, so an index past the end is reported as an empty element, not as
    // a missing field.
    matched = true;
    if (static_cast<std::size_t>(index_) >= v.size()) return;
    RefCapture inner("", -1);
    // The element is visited under an empty name, so the inner visitor must accept whatever
    // reference it is shown instead of comparing names.
    inner.elementMode_ = true;
    v.visitElement(static_cast<std::size_t>(index_), inner, "");
    found = inner.found;
  }

 private:
  bool take(std::string_view n) {
    if (elementMode_) return true;
    if (n != name_ || index_ >= 0) return false;
    matched = true;
    return true;
  }
  std::string name_;
  long index_;
  bool elementMode_ = false;
};

// "Name[i]" and paths whose steps carry indices: the i-th of the objects of that name (in the whole
// scene for a lone name; among the roots, or a parent's children, for a path's steps). A step without
// an index takes the first, as paths always have.
Object* resolveIndexed(World& w, const std::string& text) {
  std::vector<std::string> steps;
  // Reading `text[0]` relies on `resolveRef` having refused empty text. "/Zoo/Cat[1]" loses its
  // leading slash here and becomes the steps "Zoo" and "Cat[1]"; the slash is looked at again
  // below.
  std::string rest = text[0] == '/' ? text.substr(1) : text;
  for (std::size_t from = 0;;) {
    std::size_t slash = rest.find('/', from);
    steps.push_back(rest.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  // Either returns an object or throws, never null, which lets the loop below use `at` from the
  // second step on without a check. Candidates keep their order, so [i] counts in the order they
  // were given.
  auto pick = [&](const std::vector<Object*>& all, const std::string& name, long index) -> Object* {
    std::vector<Object*> named;
    for (Object* o : all)
      if (o->name == name) named.push_back(o);
    if (named.empty()) throw StepError{"no object named '" + name + "'" + (text == name ? "" : " in '" + text + "'")};
    if (index < 0) return named[0];  // as a path without indices does: the first
    if (static_cast<std::size_t>(index) >= named.size())
      throw StepError{"'" + text + "': there are " + std::to_string(named.size()) + " objects named '" + name +
                      "', so no [" + std::to_string(index) + "]"};
    return named[static_cast<std::size_t>(index)];
  };
  long index = -1;
  Object* at = nullptr;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::string name = splitIndex(steps[i], index, text);
    std::vector<Object*> candidates;
    // Only a lone name without a slash searches the whole scene: "Cat[1]" may be found at any
    // depth, while "/Cat[1]" counts among the roots only.
    if (i == 0 && steps.size() == 1 && text[0] != '/') {
      candidates = w.findAllByName(name);
    } else if (i == 0) {
      for (const auto& r : w.roots()) candidates.push_back(r.get());
    } else {
      for (const auto& c : at->children()) candidates.push_back(c.get());
    }
    at = pick(candidates, name, index);
  }
  return at;
}

// Position in this text is also the component index of the vector, so x, y and z must stay in this
// order.
const char* const kAxes = "xyz";

// The asset fields of a component (materials and clips), by field name.
class AssetCapture final : public engine::ValueSkippingVisitor {
 public:
  std::vector<std::pair<std::string, std::shared_ptr<engine::Asset>>> found;

  using ValueSkippingVisitor::visit;
  void visit(std::string_view, engine::ObjectRef&) override {}
  void visit(std::string_view, engine::ComponentSlot&) override {}
  // Unset asset fields are recorded too, with a null pointer, and so appear as null in
  // `assetFields`. Lists are passed over.
  void visit(std::string_view n, engine::AssetSlot& v) override { found.emplace_back(std::string(n), v.get()); }
  void visit(std::string_view, engine::ArraySlot&) override {}
};

}  // namespace

Json assetValue(const engine::Asset* a) {
  if (!a) return nullptr;
  Json d{{"kind", std::string(a->kind())}, {"name", a->name()}};
  // Kinds other than these two keep just their kind and name.
  if (const auto* m = dynamic_cast<const engine::Material*>(a)) {
    d["texture"] = m->texture;
    d["color"] = Json::array({engine::dumpFloat(m->color.r), engine::dumpFloat(m->color.g),
                              engine::dumpFloat(m->color.b), engine::dumpFloat(m->color.a)});
  } else if (const auto* c = dynamic_cast<const engine::AudioClip*>(a)) {
    d["file"] = c->file;
    d["length"] = engine::dumpFloat(c->length);
  }
  return d;
}

Json assetFields(engine::Component& c) {
  AssetCapture cap;
  c.fields(cap);
  // Callers must test for an object before looking up a field, as `fieldValue` does, since a
  // component without asset fields gives null and not an empty object.
  if (cap.found.empty()) return nullptr;
  Json d = Json::object();
  for (const auto& [name, asset] : cap.found) d[name] = assetValue(asset.get());
  return d;
}

// From the world's index of the components of each type, not a walk over every component.
engine::Component* firstComponentNamed(World& w, std::string_view type) {
  // Remembers the first component on an inactive object as a fallback: an active one later in the
  // index still wins. Objects queued for destruction count for neither, and the result is null
  // when nothing is left.
  engine::Component* inactive = nullptr;
  for (engine::Component* c : w.liveComponentsNamed(type)) {
    if (c->gameObject().isDestroyQueued()) continue;
    if (c->gameObject().activeInHierarchy()) return c;
    if (!inactive) inactive = c;
  }
  return inactive;
}

Object* resolveRef(World& w, const std::string& text) {
  if (text.empty()) throw StepError{"empty reference"};
  if (text[0] == '#') {
    std::string tag = text.substr(1);
    if (Object* o = w.findWithTag(tag)) return o;
    Object* any = nullptr;
    // The walk is not cut short after a hit, so the `!any` test is what keeps the first match.
    // This second search is what reaches inactive objects.
    w.forEachObject([&](Object& o) {
      if (!any && o.tag == tag && !o.isDestroyQueued()) any = &o;
    });
    if (!any) throw StepError{"no object has the tag '" + tag + "'"};
    return any;
  }
  if (text[0] == '%') {
    engine::Component* c = firstComponentNamed(w, text.substr(1));
    if (!c) throw StepError{"no component " + text.substr(1) + " in the scene"};
    return &c->gameObject();
  }
  if (text[0] == '@') {
    // "@Keeper.pads[2]" splits into type "Keeper", field "pads" and index 2.
    std::string rest = text.substr(1);
    std::size_t dot = rest.find('.');
    if (dot == std::string::npos) throw StepError{"'" + text + "' needs @Component.field"};
    std::string type = rest.substr(0, dot);
    long index = -1;
    std::string field = splitIndex(rest.substr(dot + 1), index, text);
    engine::Component* c = firstComponentNamed(w, type);
    if (!c) throw StepError{"no component " + type + " in the scene"};
    RefCapture cap(field, index);
    c->fields(cap);
    if (!cap.matched) throw StepError{type + " has no reference field '" + field + "'" + (index >= 0 ? " (a list)" : "")};
    if (!cap.found) throw StepError{type + "." + field + (index >= 0 ? "[" + std::to_string(index) + "]" : "") + " is empty"};
    return cap.found;
  }
  // Has to follow the '@' case, whose brackets select a list element and not one of several
  // objects of the same name.
  if (text.find('[') != std::string::npos) return resolveIndexed(w, text);
  engine::SceneRefResolver refs(w);
  std::string err;
  Object* o = refs.resolveObject(text, err);
  // The hint is added only for a plain name that several objects share; a path gets the resolver's
  // message unchanged.
  if (!o && text.find('/') == std::string::npos && w.findAllByName(text).size() > 1)
    err += "; tell them apart with " + text + "[i]";
  if (!o) throw StepError{err};
  return o;
}

engine::Component* componentOn(Object& o, const std::string& type) {
  if (engine::Component* c = o.getComponent(type)) return c;
  throw StepError{"'" + o.name + "' has no component " + type};
}

namespace {

// Follows ".name" and "[i]" steps into a dumped value; ".length" of a list or a text is its size.
Json descend(Json v, std::string path, const std::string& whole) {
  // Each round takes one step off the front. With ".color[3]" the first round reads "color" and
  // leaves "[3]", the second reads element 3 and leaves nothing. An empty path returns the value
  // as it came.
  while (!path.empty()) {
    if (path[0] == '.') {
      std::size_t end = path.find_first_of(".[", 1);
      std::string key = path.substr(1, end == std::string::npos ? std::string::npos : end - 1);
      // On an object, "length" is an ordinary key: this is how `clip.length` reads the length that
      // `assetValue` stored for the clip.
      if (key == "length" && (v.is_array() || v.is_string())) {
        v = v.is_array() ? v.size() : v.get_ref<const std::string&>().size();
      } else {
        if (!v.is_object() || !v.contains(key)) throw StepError{"'" + whole + "': no '" + key + "'"};
        v = v[key];
      }
      path = end == std::string::npos ? "" : path.substr(end);
    } else if (path[0] == '[') {
      std::size_t close = path.find(']');
      if (close == std::string::npos) throw StepError{"'" + whole + "': unclosed ["};
      long i = parseIndex(path.substr(1, close - 1), whole);
      // `parseIndex` has already refused negative numbers, so the cast cannot turn one into a huge
      // index.
      if (!v.is_array() || static_cast<std::size_t>(i) >= v.size())
        throw StepError{"'" + whole + "': index " + std::to_string(i) + " is out of range"};
      v = v[static_cast<std::size_t>(i)];
      path = path.substr(close + 1);
    } else {
      throw StepError{"'" + whole + "': cannot read '" + path + "'"};
    }
  }
  return v;
}

bool endsWith(const std::string& s, const std::string& suffix) {
  // Strictly longer, so a word that is nothing but the suffix does not match and the reference in
  // front of it is never empty.
  return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Json fieldValue(World& w, const std::string& text, std::size_t colon) {
  Object* o = resolveRef(w, text.substr(0, colon));
  std::string fieldPath = text.substr(colon + 1);
  std::size_t dot = fieldPath.find('.');
  if (dot == std::string::npos) throw StepError{"'" + text + "' needs REF:Component.field"};
  engine::Component* comp = componentOn(*o, fieldPath.substr(0, dot));
  std::string rest = fieldPath.substr(dot + 1);
  // "items[2].name" gives the field "items" and leaves "[2].name" for `descend`.
  std::size_t end = rest.find_first_of(".[");
  std::string field = rest.substr(0, end);
  bool found = false;
  Json v = engine::dumpField(*comp, field, found);
  // The enabled flag is taken from the component itself and replaces whatever the dump gave under
  // that name.
  if (field == "enabled") {
    v = comp->enabled();
    found = true;
  }
  if (!found) throw StepError{std::string(comp->typeName()) + " has no field '" + field + "'"};
  const std::string path = end == std::string::npos ? "" : rest.substr(end);
  // An asset field reads as its name; a path into it (material.texture, material.color[3], clip.file)
  // reads the shared asset itself, as every renderer or source that names it sees it.
  if (!path.empty() && path[0] == '.') {
    const Json assets = assetFields(*comp);
    // An unset asset falls through to the dumped value below, where a further step is judged like
    // one into any other field.
    if (assets.is_object() && assets.contains(field) && !assets[field].is_null())
      return descend(assets[field], path, text);
  }
  return descend(v, path, text);
}

Json objectProperty(World& w, const std::string& text) {
  // Longest first, so that ".activeInHierarchy" is not taken for ".active".
  static const std::array<std::string, 5> props{".activeInHierarchy", ".childCount", ".active", ".exists", ".length"};
  static const std::array<std::string, 4> vectors{".localPosition", ".position", ".rotation", ".scale"};
  for (const std::string& p : props) {
    if (!endsWith(text, p)) continue;
    std::string ref = text.substr(0, text.size() - p.size());
    if (p == ".exists") {
      // Any StepError counts as "does not exist", so a malformed reference also reads as false
      // instead of stopping the script.
      try {
        return resolveRef(w, ref) != nullptr;
      } catch (const StepError&) {
        return false;
      }
    }
    // Words with a colon were sent to `fieldValue` before this point, so only the '@' form is
    // accepted. It bypasses `resolveRef`, which would look for one referenced object where the
    // list itself is wanted. "@Board.tokens.length" reads type "Board" and field "tokens".
    if (p == ".length") {
      // A list field of the first component of a type: @Component.list.length.
      std::size_t dot = ref.find('.');
      if (ref.empty() || ref[0] != '@' || dot == std::string::npos)
        throw StepError{"'" + text + "': .length reads @Component.list.length or REF:Component.list.length"};
      std::string type = ref.substr(1, dot - 1), field = ref.substr(dot + 1);
      engine::Component* c = firstComponentNamed(w, type);
      if (!c) throw StepError{"no component " + type + " in the scene"};
      bool found = false;
      Json v = engine::dumpField(*c, field, found);
      if (!found) throw StepError{type + " has no field '" + field + "'"};
      if (!v.is_array()) throw StepError{"'" + text + "': " + type + "." + field + " is not a list"};
      return v.size();
    }
    Object* o = resolveRef(w, ref);
    if (p == ".active") return o->activeSelf();
    if (p == ".activeInHierarchy") return o->activeInHierarchy();
    // Only `.childCount` is left here; a property added to the list above needs its own branch
    // before this line.
    return o->childCount();
  }
  for (const std::string& p : vectors) {
    for (int axis = 0; axis < 3; ++axis) {
      // The suffix starts with a dot, so ".position.x" cannot match the end of
      // "Keeper.localPosition.x", whatever the order of the list.
      const std::string suffix = p + "." + kAxes[axis];
      if (!endsWith(text, suffix)) continue;
      Object* o = resolveRef(w, text.substr(0, text.size() - suffix.size()));
      const engine::Transform& t = o->transform();
      engine::Vec3 v = p == ".position"        ? t.position()
                       : p == ".localPosition" ? t.localPosition()
                       : p == ".rotation"      ? t.eulerAngles()
                                               : t.localScale();
      return engine::dumpFloat(v[axis]);
    }
  }
  throw StepError{"cannot read '" + text + "'"};
}

}  // namespace

Json prefValue(const engine::Prefs::Value& v) {
  // An int stays a JSON integer, which makes `compareValues` match it exactly against an integer
  // literal.
  if (auto* i = std::get_if<int>(&v)) return *i;
  if (auto* f = std::get_if<float>(&v)) return engine::dumpFloat(*f);
  return std::get<std::string>(v);
}

Json vec3Value(engine::Vec3 v) {
  // Noise of either sign becomes plain 0: 3e-7 and -3e-7 both give 0.0, while 1e-6 is kept.
  auto r = [](float f) { return std::abs(f) < 5e-7f ? 0.0 : static_cast<double>(f); };
  return Json::array({r(v.x), r(v.y), r(v.z)});
}

Json readValue(Session& session, const std::string& text) {
  // Tested before the world is asked for, so preferences can be read with no game running, and
  // before the colon split, so a key may contain a colon. A key that is not stored reads as null,
  // not as an error.
  if (text.rfind("prefs.", 0) == 0) {
    const auto& values = session.services().prefs.values();
    auto it = values.find(text.substr(6));
    return it == values.end() ? Json(nullptr) : prefValue(it->second);
  }
  World* w = session.world();
  if (!w) throw StepError{"there is no game running"};
  // Splitting at the last colon leaves earlier ones to the object's name: "A:B:Comp.field" looks
  // for the object "A:B".
  if (std::size_t colon = text.rfind(':'); colon != std::string::npos) return fieldValue(*w, text, colon);
  return objectProperty(*w, text);
}

Json literal(const Command& c, std::size_t arg) {
  const std::string& text = c.args[arg];
  if (c.isQuoted(arg)) return Json(text);
  // With exceptions turned off, a parse failure comes back as a discarded value. So 42 becomes a
  // number and true a boolean, while Cat is no JSON and stays text.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return Json(text);
  return j;
}

bool compareValues(const Json& actual, const std::string& op, const Json& expected) {
  if (actual.is_number() && expected.is_number()) {
    double a = actual.get<double>(), b = expected.get<double>();
    // Floats compare with a relative tolerance; two integers exactly (a tolerance relative to 100000
    // would let 100001 pass for it).
    bool integers = actual.is_number_integer() && expected.is_number_integer();
    // Below 1 the tolerance stays at 1e-5 instead of shrinking with the values; for 200000 against
    // a float it is 2.
    double tol = integers ? 0.0 : 1e-5 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
    bool eq = std::abs(a - b) <= tol;
    if (op == "==") return eq;
    if (op == "!=") return !eq;
    // Near-equal numbers are neither less nor greater, so `<` and `==` do not both hold for the
    // same pair.
    if (op == "<") return a < b && !eq;
    if (op == "<=") return a < b || eq;
    if (op == ">") return a > b && !eq;
    // The operator is not checked here: with numbers, anything other than the five above is
    // treated as `>=`.
    return a > b || eq;
  }
  // Values of different types are simply unequal: the number 42 and the text "42" fail `==` and
  // pass `!=`.
  if (op == "==") return actual == expected;
  if (op == "!=") return actual != expected;
  if (actual.is_string() && expected.is_string()) {
    const auto& a = actual.get_ref<const std::string&>();
    const auto& b = expected.get_ref<const std::string&>();
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
  }
  // Ordering is false in both directions for lists, objects, booleans, null and mixed types, so a
  // failed `<` does not imply `>=`.
  return false;
}

}  // namespace zoorun
