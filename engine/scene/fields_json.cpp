/*
 * Moves values between the fields a FieldVisitor is shown and JSON, and turns reference texts into
 * objects. Reading starts in readFields or setField: an ObjectReader picks the JSON value for a
 * field by its name and hands it to a ValueReader, which checks and stores that one value. Structs
 * lead back into readFields, and array elements get a ValueReader each. Writing mirrors this with
 * ObjectWriter and ValueWriter. The readers share one list of problems and go on after a bad
 * value, so a single pass can report several; a field whose key is absent keeps its value.
 */
#include "engine/scene/fields_json.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"

namespace engine {

// ---- references ---------------------------------------------------------------------------------

// A bare name is looked up in the world's index of names, not by a walk over the scene.
SceneRefResolver::SceneRefResolver(World& world, const Object* context) : world_(world), context_(context) {}

// Tries the forms in a fixed order: relative, template, path, bare name. On failure the result is
// null and `error` holds the reason; on success `error` is left as it was, so the pointer tells
// the outcome, not the text.
Object* SceneRefResolver::resolveObject(std::string_view text, std::string& error) const {
  if (text.empty()) {
    error = "empty reference";
    return nullptr;
  }
  if (text == "." || text.starts_with("./")) {
    if (!context_) {
      error = "'" + std::string(text) + "' is relative, but it is not inside a template";
      return nullptr;
    }
    // The context is held as const, while the result is an object that a field can store, hence
    // the cast. Nothing here changes the object.
    if (text == ".") return const_cast<Object*>(context_);
    Object* o = context_->find(text.substr(2));
    if (!o) error = "no object '" + std::string(text.substr(2)) + "' inside template '" + context_->name + "'";
    return o;
  }
  if (text.starts_with("template:")) {
    // Cuts off the nine characters of "template:". For "template:Money/Child" the rest is
    // "Money/Child" and the slash is at 5, so the template is "Money" and "Child" is searched from
    // its root. Without a slash, substr(0, npos) takes the whole rest as the template's name.
    std::string_view rest = text.substr(9);
    std::size_t slash = rest.find('/');
    Object* root = world_.findTemplate(rest.substr(0, slash));
    if (!root) {
      error = "no template '" + std::string(rest.substr(0, slash)) + "'";
      return nullptr;
    }
    if (slash == std::string_view::npos) return root;
    Object* o = root->find(rest.substr(slash + 1));
    if (!o) error = "no object '" + std::string(rest.substr(slash + 1)) + "' in template '" + root->name + "'";
    return o;
  }
  // Has to come after the "./" and "template:" forms, the two a template may use. From here on the
  // text can only mean an object of the scene, which is refused while a context is set.
  if (context_) {
    error = "a template may only refer to its own objects (\"./...\") and to templates, not to '" +
            std::string(text) + "'";
    return nullptr;
  }
  // "/Root" searches for the path "Root", and "Root/Child" is used as it stands. The leading slash
  // keeps a root out of the uniqueness test for bare names below.
  if (text.front() == '/' || text.find('/') != std::string_view::npos) {
    std::string_view path = text.front() == '/' ? text.substr(1) : text;
    Object* o = world_.findByPath(path);
    if (!o) error = "no object at path '" + std::string(path) + "'";
    return o;
  }
  const std::vector<Object*> named = world_.findAllByName(text);
  if (named.empty()) {
    error = "no object named '" + std::string(text) + "'";
    return nullptr;
  }
  // Two matches are refused instead of taking the first, since the text gives nothing to choose
  // by.
  if (named.size() > 1) {
    error = "the name '" + std::string(text) + "' is used by " + std::to_string(named.size()) +
            " objects; refer to it by its path";
    return nullptr;
  }
  return named.front();
}

// Without the prefix, the text of a template's child such as "Money/Child" would take the path
// branch of resolveObject and be searched for in the scene.
std::string objectRefText(const Object& o) { return o.isTemplate() ? "template:" + o.path() : o.path(); }

Json refToJson(const Object* o) { return o ? Json(objectRefText(*o)) : Json(nullptr); }

// Goes through text because a plain cast would show the float's rounding: 0.1f widens to about
// 0.10000000149, while to_chars gives "0.1", which from_chars reads as the double nearest to 0.1.
// JSON has no infinity or NaN, so those become null. The cast serves only when to_chars fails.
Json dumpFloat(float f) {
  if (!std::isfinite(f)) return Json(nullptr);
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);
  if (ec != std::errc()) return Json(static_cast<double>(f));
  double d = 0.0;
  std::from_chars(buf, p, d);
  return Json(d);
}

namespace {

Json floatJson(float f) { return dumpFloat(f); }

// `n` must fit the number of components V can index. A component that is not finite becomes null
// in its place, so the array keeps its length.
template <class V>
Json vecJson(const V& v, int n) {
  Json a = Json::array();
  for (int i = 0; i < n; ++i) a.push_back(floatJson(v[i]));
  return a;
}

std::string typeOf(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a value";
  }
}

// Reads two hex digits per channel and scales them to 0..1. "#ff8000" gives 255, 128 and 0, hence
// 1, about 0.502 and 0; with seven characters the loop ends after i = 4, so alpha stays 1. `out`
// is written only when all digits were good.
bool parseHexColour(const std::string& s, Vec4& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  float c[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(s.data() + 1 + i, s.data() + 3 + i, v, 16);
    // from_chars succeeds after a single digit: in "#1g0000" it reads the 1 and stops at the g.
    // Comparing the end pointer is what rejects such a pair.
    if (ec != std::errc() || p != s.data() + 3 + i) return false;
    c[i / 2] = static_cast<float>(v) / 255.0f;
  }
  out = Vec4(c[0], c[1], c[2], c[3]);
  return true;
}

// Reads one JSON node into whatever field it is asked to visit.
class ValueReader final : public FieldVisitor {
 public:
  ValueReader(const Json& node, std::string path, const RefResolver& refs, std::vector<FieldProblem>& problems)
      : node_(node), path_(std::move(path)), refs_(refs), problems_(problems) {}

  void visit(std::string_view, bool& v) override {
    if (node_.is_boolean()) v = node_.get<bool>();
    else fail("expected a boolean");
  }
  void visit(std::string_view, int& v) override {
    if (node_.is_number_integer()) {
      auto x = node_.get<std::int64_t>();
      // Large unsigned values are tested before x is trusted, because reading them as signed
      // wraps: 18446744073709551615 would arrive as -1 and pass the range test below.
      if (node_.is_number_unsigned() && node_.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        fail("the integer is out of the 32-bit range");
      else if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
        fail("the integer is out of the 32-bit range");
      else v = static_cast<int>(x);
    } else {
      fail("expected an integer");
    }
  }
  void visit(std::string_view, std::int64_t& v) override {
    // The same wrap is shut out here: 9223372036854775808 is one above the signed maximum and
    // would otherwise be stored as a negative number.
    if (node_.is_number_integer() && !(node_.is_number_unsigned() && node_.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
      v = node_.get<std::int64_t>();
    else fail("expected a 64-bit integer");
  }
  void visit(std::string_view, float& v) override {
    double d = 0.0;
    if (number(node_, d)) {
      // Converting a double beyond the float range is undefined, so the range is tested before the
      // cast, not after it.
      if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) fail("the number is out of float range");
      else v = static_cast<float>(d);
    }
  }
  void visit(std::string_view, double& v) override { number(node_, v); }
  void visit(std::string_view, std::string& v) override {
    if (node_.is_string()) v = node_.get<std::string>();
    else fail("expected a string");
  }
  void visit(std::string_view, Vec2& v) override { vec(v, 2); }
  void visit(std::string_view, Vec3& v) override { vec(v, 3); }
  // A string is tried as a hex colour and anything else as four numbers. Both ways leave v
  // untouched when the value does not fit.
  void visit(std::string_view, Vec4& v) override {
    if (node_.is_string()) {
      if (!parseHexColour(node_.get<std::string>(), v)) fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
      return;
    }
    vec(v, 4);
  }
  // The file holds angles, the field a quaternion, so the three numbers are read into a temporary
  // and converted only when all were good. The message is passed in because vec's own would not
  // mention angles.
  void visit(std::string_view, Quat& v) override {
    Vec3 e(0.0f);
    if (vec(e, 3, "expected Euler angles [x, y, z] in degrees")) v = math::euler(e);
  }
  void visit(std::string_view, ObjectRef& v) override {
    if (node_.is_null()) {
      v = nullptr;
      return;
    }
    if (!node_.is_string()) return fail("expected a reference (a string) or null");
    std::string err;
    Object* o = refs_.resolveObject(node_.get<std::string>(), err);
    if (!o) return fail(err);
    v = o;
  }
  void visit(std::string_view, ComponentSlot& v) override {
    if (node_.is_null()) {
      v.set(nullptr);
      return;
    }
    if (!node_.is_string()) return fail("expected a reference to a " + std::string(v.typeName()) + " or null");
    std::string text = node_.get<std::string>();
    std::string err;
    Object* o = nullptr;
    std::string type;
    {
      // The whole text is tried as an object first, so the colon in "template:Money" is not taken
      // for a type suffix when that template exists. If this fails, the last colon splits off a
      // type: "Player:Body" becomes object "Player" and type "Body". A slash after the last colon,
      // as in "template:Money/Child", means there is no type suffix, and the first error is
      // reported.
      std::string firstErr;
      o = refs_.resolveObject(text, firstErr);
      if (!o) {
        std::size_t colon = text.rfind(':');
        if (colon == std::string::npos || colon + 1 >= text.size() || text.find('/', colon) != std::string::npos)
          return fail(firstErr);
        type = text.substr(colon + 1);
        o = refs_.resolveObject(std::string_view(text).substr(0, colon), err);
        if (!o) return fail(err);
      }
    }
    // Takes the first component in the object's order that the slot accepts. A type given in the
    // text narrows the choice but does not replace accepts(), so a component of the named type
    // that the field cannot hold is still refused.
    for (const auto& c : o->components()) {
      if (!type.empty() && c->typeName() != type) continue;
      if (v.accepts(*c)) {
        v.set(c.get());
        return;
      }
    }
    if (type.empty()) fail("'" + text + "' has no " + std::string(v.typeName()));
    else fail("'" + text + "' is not a " + std::string(v.typeName()) + " on that object");
  }
  void visit(std::string_view, AssetSlot& v) override {
    if (node_.is_null()) {
      v.set(nullptr);
      return;
    }
    if (!node_.is_string()) return fail("expected the name of a " + std::string(v.kind()) + " or null");
    auto a = refs_.world().findAsset(v.kind(), node_.get<std::string>());
    if (!a) return fail("no " + std::string(v.kind()) + " named '" + node_.get<std::string>() + "'");
    v.set(std::move(a));
  }
  void visit(std::string_view, EnumSlot& v) override {
    if (node_.is_string()) {
      std::string s = node_.get<std::string>();
      for (const auto& e : v.entries())
        if (e.name == s) {
          v.set(e.value);
          return;
        }
      std::string names;
      for (const auto& e : v.entries()) names += (names.empty() ? "" : ", ") + std::string(e.name);
      return fail("'" + s + "' is not one of " + names);
    }
    // Numbers are accepted as well as names, since ValueWriter writes the number when the current
    // value has no name. The number must still belong to one of the entries.
    if (node_.is_number_integer()) {
      auto x = node_.get<std::int64_t>();
      for (const auto& e : v.entries())
        if (e.value == x) {
          v.set(e.value);
          return;
        }
      return fail("no value " + std::to_string(x) + " in this enumeration");
    }
    fail("expected the name of a value");
  }
  void visit(std::string_view, ArraySlot& v) override {
    if (!node_.is_array()) return fail("expected an array");
    // The list takes the length of the JSON array before its elements are read, so that each index
    // exists when visited. A bad element is reported under its index, such as ".../2", and the
    // others are still read; the list keeps its new length either way.
    v.resize(node_.size());
    for (std::size_t i = 0; i < node_.size(); ++i) {
      ValueReader r(node_[i], path_ + "/" + std::to_string(i), refs_, problems_);
      v.visitElement(i, r, {});
    }
  }
  void visit(std::string_view, StructSlot& v) override {
    if (!node_.is_object()) return fail("expected an object");
    // Goes through readFields instead of a bare ObjectReader so that unknown keys inside the
    // struct are reported too, with the struct's path in front.
    readFields([&](FieldVisitor& fv) { v.visitFields(fv); }, node_, path_, refs_, problems_);
  }

 private:
  void fail(const std::string& msg) { problems_.push_back(FieldProblem{path_, msg + " (found " + typeOf(node_) + ")"}); }
  bool number(const Json& n, double& out) {
    if (!n.is_number()) {
      fail("expected a number");
      return false;
    }
    out = n.get<double>();
    if (!std::isfinite(out)) {
      fail("the number is not finite");
      return false;
    }
    return true;
  }
  template <class V>
  bool vec(V& v, int n, const char* what = nullptr) {
    if (!node_.is_array() || static_cast<int>(node_.size()) != n) {
      fail(what ? what : "expected an array of " + std::to_string(n) + " numbers");
      return false;
    }
    // Components are collected in a copy and stored together at the end, so [1, 2, "x"] leaves the
    // field as it was instead of changing its first two components.
    V tmp = v;
    for (int i = 0; i < n; ++i) {
      const Json& e = node_[static_cast<std::size_t>(i)];
      if (!e.is_number()) {
        fail(what ? what : "expected an array of " + std::to_string(n) + " numbers");
        return false;
      }
      // A double beyond the float range has no float value (the conversion is undefined).
      double d = e.get<double>();
      if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        fail("the number is out of float range");
        return false;
      }
      tmp[i] = static_cast<float>(d);
    }
    v = tmp;
    return true;
  }

  const Json& node_;
  std::string path_;
  const RefResolver& refs_;
  std::vector<FieldProblem>& problems_;
};

// Reads the keys of a JSON object into the fields of the same names.
class ObjectReader final : public FieldVisitor {
 public:
  ObjectReader(const Json& object, std::string path, const RefResolver& refs, std::vector<FieldProblem>& problems)
      : object_(object), path_(std::move(path)), refs_(refs), problems_(problems) {}

  void visit(std::string_view n, bool& v) override { handle(n, v); }
  void visit(std::string_view n, int& v) override { handle(n, v); }
  void visit(std::string_view n, std::int64_t& v) override { handle(n, v); }
  void visit(std::string_view n, float& v) override { handle(n, v); }
  void visit(std::string_view n, double& v) override { handle(n, v); }
  void visit(std::string_view n, std::string& v) override { handle(n, v); }
  void visit(std::string_view n, Vec2& v) override { handle(n, v); }
  void visit(std::string_view n, Vec3& v) override { handle(n, v); }
  void visit(std::string_view n, Vec4& v) override { handle(n, v); }
  void visit(std::string_view n, Quat& v) override { handle(n, v); }
  void visit(std::string_view n, ObjectRef& v) override { handle(n, v); }
  void visit(std::string_view n, ComponentSlot& v) override { handle(n, v); }
  void visit(std::string_view n, AssetSlot& v) override { handle(n, v); }
  void visit(std::string_view n, EnumSlot& v) override { handle(n, v); }
  void visit(std::string_view n, ArraySlot& v) override { handle(n, v); }
  void visit(std::string_view n, StructSlot& v) override { handle(n, v); }

  const std::set<std::string, std::less<>>& consumed() const { return consumed_; }

 private:
  template <class T>
  void handle(std::string_view name, T& v) {
    auto it = object_.find(std::string(name));
    if (it == object_.end()) return;
    // Noted before the value is read: a key with a bad value still names a field, and must not be
    // reported a second time as unknown.
    consumed_.insert(std::string(name));
    ValueReader r(*it, path_ + "/" + std::string(name), refs_, problems_);
    r.visit(name, v);
  }
  const Json& object_;
  std::string path_;
  const RefResolver& refs_;
  std::vector<FieldProblem>& problems_;
  // Names that matched a field. readFields compares it with the object's keys and setField uses it
  // to tell whether the field exists. std::less<> allows a lookup by string_view.
  std::set<std::string, std::less<>> consumed_;
};

// Writes whatever it visits into one JSON node.
class ValueWriter final : public FieldVisitor {
 public:
  explicit ValueWriter(Json& out) : out_(out) {}
  void visit(std::string_view, bool& v) override { out_ = v; }
  void visit(std::string_view, int& v) override { out_ = v; }
  void visit(std::string_view, std::int64_t& v) override { out_ = v; }
  void visit(std::string_view, float& v) override { out_ = floatJson(v); }
  void visit(std::string_view, double& v) override { out_ = std::isfinite(v) ? Json(v) : Json(nullptr); }
  void visit(std::string_view, std::string& v) override { out_ = v; }
  void visit(std::string_view, Vec2& v) override { out_ = vecJson(v, 2); }
  void visit(std::string_view, Vec3& v) override { out_ = vecJson(v, 3); }
  void visit(std::string_view, Vec4& v) override { out_ = vecJson(v, 4); }
  void visit(std::string_view, Quat& v) override { out_ = vecJson(math::eulerAngles(v), 3); }
  void visit(std::string_view, ObjectRef& v) override { out_ = refToJson(v.get()); }
  void visit(std::string_view, ComponentSlot& v) override {
    Component* c = v.get();
    // The type is written out each time. The object alone would mean the first component the field
    // accepts, which need not be this one when the object has several.
    out_ = c ? Json(objectRefText(c->gameObject()) + ":" + std::string(c->typeName())) : Json(nullptr);
  }
  void visit(std::string_view, AssetSlot& v) override {
    auto a = v.get();
    out_ = a ? Json(a->name()) : Json(nullptr);
  }
  void visit(std::string_view, EnumSlot& v) override {
    std::string_view n = v.currentName();
    out_ = n.empty() ? Json(v.get()) : Json(std::string(n));
  }
  void visit(std::string_view, ArraySlot& v) override {
    out_ = Json::array();
    for (std::size_t i = 0; i < v.size(); ++i) {
      Json e;
      ValueWriter w(e);
      v.visitElement(i, w, {});
      out_.push_back(std::move(e));
    }
  }
  void visit(std::string_view, StructSlot& v) override;

 private:
  Json& out_;
};

// Writes fields as the keys of one JSON object. The constructor makes the node an object at once,
// so something without fields dumps as {} and not as null.
class ObjectWriter final : public FieldVisitor {
 public:
  explicit ObjectWriter(Json& out) : out_(out) { out_ = Json::object(); }
  void visit(std::string_view n, bool& v) override { put(n, v); }
  void visit(std::string_view n, int& v) override { put(n, v); }
  void visit(std::string_view n, std::int64_t& v) override { put(n, v); }
  void visit(std::string_view n, float& v) override { put(n, v); }
  void visit(std::string_view n, double& v) override { put(n, v); }
  void visit(std::string_view n, std::string& v) override { put(n, v); }
  void visit(std::string_view n, Vec2& v) override { put(n, v); }
  void visit(std::string_view n, Vec3& v) override { put(n, v); }
  void visit(std::string_view n, Vec4& v) override { put(n, v); }
  void visit(std::string_view n, Quat& v) override { put(n, v); }
  void visit(std::string_view n, ObjectRef& v) override { put(n, v); }
  void visit(std::string_view n, ComponentSlot& v) override { put(n, v); }
  void visit(std::string_view n, AssetSlot& v) override { put(n, v); }
  void visit(std::string_view n, EnumSlot& v) override { put(n, v); }
  void visit(std::string_view n, ArraySlot& v) override { put(n, v); }
  void visit(std::string_view n, StructSlot& v) override { put(n, v); }

 private:
  template <class T>
  void put(std::string_view name, T& v) {
    // Indexing by name creates the key, and the ValueWriter fills that node in place. A second
    // field of the same name would overwrite the first.
    ValueWriter w(out_[std::string(name)]);
    w.visit(name, v);
  }
  Json& out_;
};

// Defined here because it needs the complete ObjectWriter, whose put() in turn needs ValueWriter.
void ValueWriter::visit(std::string_view, StructSlot& v) {
  ObjectWriter w(out_);
  v.visitFields(w);
}

}  // namespace

void readFields(const std::function<void(FieldVisitor&)>& visitFields, const Json& object, const std::string& path,
                const RefResolver& refs, std::vector<FieldProblem>& problems, const std::vector<std::string>& ignored) {
  if (!object.is_object()) {
    problems.push_back(FieldProblem{path, "expected an object (found " + typeOf(object) + ")"});
    return;
  }
  ObjectReader reader(object, path, refs, problems);
  // The fields pull their values first; only then is it known which keys are left over for the
  // loop below to report.
  visitFields(reader);
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& key = it.key();
    if (!key.empty() && key[0] == '_') continue;
    if (reader.consumed().count(key)) continue;
    if (std::find(ignored.begin(), ignored.end(), key) != ignored.end()) continue;
    problems.push_back(FieldProblem{path + "/" + key, "unknown field '" + key + "'"});
  }
}

// Wraps the value in an object with one key, so it passes the same checks as a scene file. The
// component's other fields find no key there and stay as they are. Only the first problem reaches
// `error`. When a list or struct is refused, the parts of it that did fit have already been
// stored.
bool setField(Component& c, std::string_view name, const Json& value, const RefResolver& refs, std::string& error) {
  Json obj = Json::object();
  obj[std::string(name)] = value;
  std::vector<FieldProblem> problems;
  ObjectReader reader(obj, "", refs, problems);
  c.fields(reader);
  if (!reader.consumed().count(name)) {
    error = std::string(c.typeName()) + " has no field '" + std::string(name) + "'";
    return false;
  }
  if (!problems.empty()) {
    error = std::string(name) + ": " + problems.front().message;
    return false;
  }
  return true;
}

Json dumpFields(Component& c) {
  Json out;
  ObjectWriter w(out);
  c.fields(w);
  return out;
}

// Dumps the whole component to pick one key from it. `found` is needed beside the result because
// an empty reference is also null.
Json dumpField(Component& c, std::string_view name, bool& found) {
  Json all = dumpFields(c);
  auto it = all.find(std::string(name));
  found = it != all.end();
  return found ? *it : Json(nullptr);
}

}  // namespace engine
