/*
 * Turns scene text into a World, or into a list of problems with paths. Text goes through
 * parseSceneText and its SceneTextBuilder into a JSON document; loadScene and checkScene then pass
 * the document to build(), which drives a Builder. The Builder creates assets, templates and
 * objects first and fills component fields afterwards, because a field may refer to something that
 * comes later in the file. Problems are gathered along the way instead of stopping at the first,
 * and a world is handed out only when there are none.
 */
#include "engine/scene/scene_loader.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/world.hpp"
#include "engine/math/math.hpp"

namespace engine {

namespace {

// A JSON number as a float; false when it is beyond the float range (the conversion would be undefined).
bool floatValue(const Json& j, float& out) {
  // `j` must already be known to hold a number, as get() throws on a string, for example. `out`
  // keeps its value when the result is false.
  double d = j.get<double>();
  if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(d);
  return true;
}

// A component that has been created but whose fields are still unread. `json` points into the
// document passed to build(), so that document must stay alive and unchanged until
// Builder::fields() is done.
struct PendingComponent {
  Component* component;
  const Json* json;
  std::string path;
  const Object* templateRoot;  // null in the scene
};

// Lists the required references of one component that the scene leaves empty (FieldVisitor::required).
class RequiredCheck final : public RequiredRefVisitor {
 public:
  RequiredCheck(std::string path, std::vector<FieldProblem>& problems) : path_(std::move(path)), problems_(problems) {}

  using RequiredRefVisitor::visit;  // the value kinds that hold no reference

  void visit(std::string_view name, ObjectRef& v) override { check(name, v.get() != nullptr); }
  void visit(std::string_view name, ComponentSlot& v) override { check(name, v.get() != nullptr); }
  void visit(std::string_view name, AssetSlot& v) override { check(name, v.get() != nullptr); }
  void visit(std::string_view name, ArraySlot& v) override {
    // A list that is not marked as required passes even when it is empty. For a marked one only
    // the first fault is reported: no entries at all, or the first empty entry, whose index is
    // added to the name, as in "targets/2".
    if (!takeRequired()) return;
    if (v.size() == 0) return missing(name, "is required but the list is empty");
    for (std::size_t i = 0; i < v.size(); ++i) {
      // A new check for each entry, because `empty` is set only by the reference overloads and
      // must start as false.
      ElementCheck e;
      v.visitElement(i, e, "");
      if (e.empty) return missing(std::string(name) + "/" + std::to_string(i), "is required but empty");
    }
  }

 private:
  // One list entry: a reference entry must be set; entries of any other kind count as present.
  struct ElementCheck final : ValueSkippingVisitor {
    bool empty = false;
    using ValueSkippingVisitor::visit;
    // A list within the list is not entered, so such an entry counts as present.
    void visit(std::string_view, ArraySlot&) override {}
    void visit(std::string_view, ObjectRef& v) override { empty = v.get() == nullptr; }
    void visit(std::string_view, ComponentSlot& v) override { empty = v.get() == nullptr; }
    void visit(std::string_view, AssetSlot& v) override { empty = v.get() == nullptr; }
  };

  void check(std::string_view name, bool set) {
    if (!takeRequired()) return;
    if (!set) missing(name, "is required but not set");
  }
  void missing(std::string_view name, const std::string& what) {
    problems_.push_back({path_ + "/" + std::string(name), "the reference '" + std::string(name) + "' " + what});
  }

  std::string path_;
  std::vector<FieldProblem>& problems_;
};

// Builds the content of one world from one document. Calls must run in the order assets(),
// templates(), objects(), fields(), requiredReferences(): the early ones create what references
// can name and queue components in pending_, and the last two walk that queue. A part that does
// not fit is reported and passed over, and the rest is still examined.
class Builder {
 public:
  Builder(World& world, const ComponentRegistry& registry, std::vector<FieldProblem>& problems, SceneSummary& summary)
      : world_(world), registry_(registry), problems_(problems), summary_(summary) {}

  void assets(const Json& doc) {
    auto it = doc.find("assets");
    if (it == doc.end()) return;
    if (!it->is_object()) return problem("/assets", "expected an object");
    for (auto a = it->begin(); a != it->end(); ++a) {
      const std::string& kind = a.key();
      std::string path = "/assets/" + kind;
      if (!kind.empty() && kind[0] == '_') continue;
      if (kind != "materials" && kind != "clips") {
        problem(path, "unknown asset kind '" + kind + "' (materials, clips)");
        continue;
      }
      if (!a->is_object()) {
        problem(path, "expected an object of named assets");
        continue;
      }
      for (auto e = a->begin(); e != a->end(); ++e) {
        std::string epath = path + "/" + e.key();
        if (!e->is_object()) {
          problem(epath, "expected an object");
          continue;
        }
        if (kind == "materials") material(e.key(), *e, epath);
        else clip(e.key(), *e, epath);
      }
    }
  }

  void templates(const Json& doc) {
    auto it = doc.find("templates");
    if (it == doc.end()) return;
    if (!it->is_array()) return problem("/templates", "expected an array");
    for (std::size_t i = 0; i < it->size(); ++i) {
      const Json& t = (*it)[i];
      std::string path = "/templates/" + std::to_string(i);
      std::string name;
      // A rejected entry is skipped, but the paths of later ones still use their place in the
      // file, since they come from i and not from a count of built templates.
      if (!header(t, path, name)) continue;
      if (world_.findTemplate(name)) {
        problem(path + "/name", "a template named '" + name + "' exists already");
        continue;
      }
      Object* root = world_.createTemplate(name);
      ++summary_.templates;
      // The root is passed along as the context of everything below it, so "./Child" in a nested
      // component still starts from the template's root and not from the component's own object.
      fill(*root, t, path, root);
    }
  }

  void objects(const Json& doc) {
    auto it = doc.find("objects");
    // Unlike "assets" and "templates", which may be left out, this key is required; an empty array
    // is enough.
    if (it == doc.end()) return problem("/objects", "a scene needs an \"objects\" array");
    if (!it->is_array()) return problem("/objects", "expected an array");
    std::set<std::string> names;
    for (std::size_t i = 0; i < it->size(); ++i) {
      const Json& o = (*it)[i];
      std::string path = "/objects/" + std::to_string(i);
      std::string name;
      if (!header(o, path, name)) continue;
      // The second object is built all the same, so that problems inside it show up in the same
      // run. The world is not kept, as the list of problems is no longer empty.
      if (!names.insert(name).second) problem(path + "/name", "two root objects are named '" + name + "'");
      Object* obj = world_.createObject(name);
      fill(*obj, o, path, nullptr);
    }
  }

  void fields() {
    SceneRefResolver refs(world_);
    for (const PendingComponent& p : pending_) {
      // One resolver serves the whole queue, so the context must be set for each component,
      // including back to null for those of the scene. A context left over from a template would
      // make scene names fail to resolve.
      refs.setContext(p.templateRoot);
      // "type" and "enabled" were already used by component() and name no field, so they are
      // exempt from the unknown-key report.
      readFields(*p.component, *p.json, p.path, refs, problems_, {"type", "enabled"});
    }
  }

  // The references the components mark as required (FieldVisitor::required) that the scene leaves empty.
  void requiredReferences() {
    // Looks at the values now held by the components, so it means something only after fields()
    // has stored the references.
    for (const PendingComponent& p : pending_) {
      RequiredCheck check(p.path, problems_);
      p.component->fields(check);
    }
  }

 private:
  void problem(std::string path, std::string message) { problems_.push_back({std::move(path), std::move(message)}); }

  // Checks what templates, root objects and children have in common. `name` may be used only when
  // the result is true.
  bool header(const Json& o, const std::string& path, std::string& name) {
    if (!o.is_object()) {
      problem(path, "expected an object");
      return false;
    }
    auto n = o.find("name");
    if (n == o.end() || !n->is_string() || n->get<std::string>().empty()) {
      problem(path + "/name", "every object needs a non-empty \"name\"");
      return false;
    }
    name = n->get<std::string>();
    // Both characters are separators in references: "Root/Child" is a path, and "object:Type" and
    // "template:Name" split at the colon. A name containing one could not be told apart from these
    // forms.
    if (name.find('/') != std::string::npos || name.find(':') != std::string::npos) {
      problem(path + "/name", "object names may not contain '/' or ':'");
      return false;
    }
    return true;
  }

  // The keys that fill() and header() understand. A key newly read there must be added here too,
  // or it will be reported as unknown.
  static const std::set<std::string>& objectKeys() {
    static const std::set<std::string> keys{"name", "tag", "layer", "active", "position", "rotation", "scale",
                                            "components", "children"};
    return keys;
  }

  // Returns false both for an absent key and for a bad value; only the latter adds a problem.
  // `out` may be partly overwritten when a later number is out of range, so it counts only when
  // the result is true.
  bool readVec3(const Json& o, const char* key, const std::string& path, Vec3& out) {
    auto it = o.find(key);
    if (it == o.end()) return false;
    if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number()) {
      problem(path + "/" + key, "expected an array of 3 numbers");
      return false;
    }
    for (int i = 0; i < 3; ++i) {
      if (!floatValue((*it)[static_cast<std::size_t>(i)], out[i])) {
        problem(path + "/" + key, "the number is out of float range");
        return false;
      }
    }
    return true;
  }

  // Fills one object and then its children, depth first. It serves templates and scene objects
  // alike, with templateRoot handed down unchanged to the components. An object's components are
  // queued before those of its children.
  void fill(Object& obj, const Json& o, const std::string& path, const Object* templateRoot) {
    for (auto it = o.begin(); it != o.end(); ++it)
      if (!it.key().empty() && it.key()[0] != '_' && !objectKeys().count(it.key()))
        problem(path + "/" + it.key(), "unknown object key '" + it.key() + "'");
    // Template objects pass through here as well, so a template's root counts both as a template
    // and as an object.
    ++summary_.objects;
    if (auto t = o.find("tag"); t != o.end()) {
      if (t->is_string()) obj.tag = t->get<std::string>();
      else problem(path + "/tag", "expected a string");
    }
    // An unsigned number beyond the signed 64-bit range turns negative in this read and so fails
    // the test against 0.
    if (auto l = o.find("layer"); l != o.end()) {
      // Read as 64 bits: a narrowing read would wrap 4294967296 round to layer 0.
      if (l->is_number_integer() && l->get<std::int64_t>() >= 0 && l->get<std::int64_t>() <= 31)
        obj.layer = static_cast<int>(l->get<std::int64_t>());
      else problem(path + "/layer", "expected a layer number 0..31");
    }
    Vec3 v;
    // Each part is set only if it was given and valid; otherwise the transform keeps what it had.
    // Rotation is given as Euler angles, as in component fields.
    if (readVec3(o, "position", path, v)) obj.transform().setLocalPosition(v);
    if (readVec3(o, "rotation", path, v)) obj.transform().setLocalRotation(math::euler(v));
    if (readVec3(o, "scale", path, v)) obj.transform().setLocalScale(v);
    if (auto a = o.find("active"); a != o.end()) {
      if (a->is_boolean()) obj.setActive(a->get<bool>());
      else problem(path + "/active", "expected a boolean");
    }
    if (auto cs = o.find("components"); cs != o.end()) {
      if (!cs->is_array()) {
        problem(path + "/components", "expected an array");
      } else {
        for (std::size_t i = 0; i < cs->size(); ++i) component(obj, (*cs)[i], path + "/components/" + std::to_string(i), templateRoot);
      }
    }
    if (auto ch = o.find("children"); ch != o.end()) {
      if (!ch->is_array()) return problem(path + "/children", "expected an array");
      // Building, walking and tearing down the tree recurse once per level: a file nesting its objects
      // without end must be a problem, not a stack overflow.
      if (!ch->empty() && depth_ >= kMaxDepth)
        return problem(path + "/children", "objects may nest at most " + std::to_string(kMaxDepth) + " levels deep");
      // Names must differ only among the children of one parent, so the set is made anew for each.
      // Paths stay unambiguous, while "A/Icon" and "B/Icon" can exist side by side.
      std::set<std::string> names;
      for (std::size_t i = 0; i < ch->size(); ++i) {
        const Json& c = (*ch)[i];
        std::string cpath = path + "/children/" + std::to_string(i);
        std::string name;
        if (!header(c, cpath, name)) continue;
        if (!names.insert(name).second)
          problem(cpath + "/name", "two children of '" + obj.name + "' are named '" + name + "'");
        Object* child = world_.createChild(obj, name);
        // Raised only for the time the child is being filled, so siblings are at the same depth. A
        // root is filled at 0; an object filled at 256 may not have children, which allows a root
        // with 256 levels below it.
        ++depth_;
        fill(*child, c, cpath, templateRoot);
        --depth_;
      }
    }
  }

  // Creates the component and leaves its fields for later. An early return adds nothing to the
  // object, the summary or the queue.
  void component(Object& obj, const Json& c, const std::string& path, const Object* templateRoot) {
    if (!c.is_object()) return problem(path, "expected an object");
    auto t = c.find("type");
    if (t == c.end() || !t->is_string()) return problem(path + "/type", "every component needs a \"type\"");
    const TypeInfo* type = registry_.find(t->get<std::string>());
    if (!type) return problem(path + "/type", "unknown component type '" + t->get<std::string>() + "'");
    // A type can be known to the registry and still have no create function; that gets its own
    // message, apart from an unknown name.
    if (!type->create) return problem(path + "/type", "'" + type->name + "' cannot be created from a scene");
    Component* comp = obj.addComponent(*type);
    ++summary_.components;
    if (auto e = c.find("enabled"); e != c.end()) {
      if (e->is_boolean()) comp->setEnabled(e->get<bool>());
      else problem(path + "/enabled", "expected a boolean");
    }
    // Stores the address of the JSON node, not a copy. The queue keeps the order of creation, and
    // fields() reports problems in that order.
    pending_.push_back(PendingComponent{comp, &c, path, templateRoot});
  }

  void material(const std::string& name, const Json& j, const std::string& path) {
    if (world_.findAsset(Material::kKind, name)) return problem(path, "a material named '" + name + "' exists already");
    auto m = std::make_shared<Material>(name);
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      if (k == "color") {
        std::vector<FieldProblem> local;
        // Wraps the colour in an object with one key so that readFields can parse it, with the
        // same array and hex forms as a Vec4 field, and report it under path + "/color". The
        // holder starts with the material's colour, so a value that does not fit leaves it
        // unchanged.
        Json wrapper = Json::object({{"color", *it}});
        struct ColourHolder {
          Vec4 c;
          void fields(FieldVisitor& v) { v("color", c); }
        } holder{m->color};
        SceneRefResolver none(world_);
        readFields([&](FieldVisitor& v) { holder.fields(v); }, wrapper, path, none, problems_);
        m->color = holder.c;
      } else if (k == "texture") {
        if (it->is_string()) m->texture = it->get<std::string>();
        else problem(path + "/texture", "expected a string");
      } else if (k.empty() || k[0] != '_') {
        problem(path + "/" + k, "unknown material key '" + k + "' (color, texture)");
      }
    }
    // Added even if some of its keys were bad. Fields that name the material then still find it,
    // and the real mistake is not followed by reports of a missing asset.
    world_.addAsset(m);
    ++summary_.materials;
  }

  void clip(const std::string& name, const Json& j, const std::string& path) {
    if (world_.findAsset(AudioClip::kKind, name)) return problem(path, "a clip named '" + name + "' exists already");
    auto c = std::make_shared<AudioClip>(name);
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      if (k == "file") {
        if (it->is_string()) c->file = it->get<std::string>();
        else problem(path + "/file", "expected a string");
      } else if (k == "length") {
        // The type is tested first because get<double>() may throw on other kinds. Zero is
        // allowed; negative and too large lengths get different messages.
        if (!it->is_number() || it->get<double>() < 0.0)
          problem(path + "/length", "expected a length in seconds, 0 or more");
        else if (!floatValue(*it, c->length)) problem(path + "/length", "the number is out of float range");
      } else if (k.empty() || k[0] != '_') {
        problem(path + "/" + k, "unknown clip key '" + k + "' (file, length)");
      }
    }
    world_.addAsset(c);
    ++summary_.clips;
  }

  World& world_;
  const ComponentRegistry& registry_;
  std::vector<FieldProblem>& problems_;
  SceneSummary& summary_;
  // Filled by component() and read by fields() and requiredReferences().
  std::vector<PendingComponent> pending_;
  static constexpr int kMaxDepth = 256;
  int depth_ = 0;  // levels of children above the object being filled
};

// With `start` the world is finished and runs; without it, it is only built, and required
// references are checked as well. A null world in the result goes with at least one problem.
SceneLoad build(const Json& document, const Platform& platform, std::uint64_t seed, const ComponentRegistry& registry,
                bool start) {
  SceneLoad out;
  if (!document.is_object()) {
    out.problems.push_back({"", "a scene file is a JSON object"});
    return out;
  }
  for (auto it = document.begin(); it != document.end(); ++it) {
    const std::string& k = it.key();
    if (k != "assets" && k != "templates" && k != "objects" && k != "name" && (k.empty() || k[0] != '_'))
      out.problems.push_back({"/" + k, "unknown scene key '" + k + "' (name, assets, templates, objects)"});
  }
  if (auto n = document.find("name"); n != document.end() && !n->is_string())
    out.problems.push_back({"/name", "expected a string"});
  // Created in the loading state and finished only after all fields are set, so that objects do
  // not wake up with references still empty.
  auto world = std::make_unique<World>(platform, seed);
  world->beginLoading();
  Builder b(*world, registry, out.problems, out.summary);
  b.assets(document);
  b.templates(document);
  b.objects(document);
  // Needs all three steps above: a component in a template may name another template, and a scene
  // object may refer to one that stands further down the file.
  b.fields();
  // Only the scene check holds a scene to every required reference; a scene that runs without one logs
  // the missing reference where it is first needed (docs/scene.md, "Missing references").
  if (!start && out.problems.empty()) b.requiredReferences();
  if (!out.problems.empty()) return out;  // the world goes away without running a single hook
  if (start) {
    world->finishLoading();
    out.world = std::move(world);
  } else {
    out.world = std::move(world);  // built, not started: its objects never woke up
  }
  return out;
}

}  // namespace

SceneLoad loadScene(const Json& document, const Platform& platform, std::uint64_t seed,
                    const ComponentRegistry& registry) {
  return build(document, platform, seed, registry, true);
}

// Goes through the same steps as a load, then drops the world, so the caller gets only the
// problems and the summary. The seed is 0 because nothing is run.
SceneLoad checkScene(const Json& document, const Platform& platform, const ComponentRegistry& registry) {
  SceneLoad r = build(document, platform, 0, registry, false);
  r.world.reset();
  return r;
}

namespace {

// Builds the document from the parser's events. The library's own callback parser rescans the parent
// of every finished object (quadratic in a flat list of objects); this builder does constant work per
// event. It also keeps the place of the value being read, for the problems found in the text: keys
// given twice (a parsed object keeps only the last), numbers beyond the double range, nesting deeper
// than any scene needs. A path is built only when a problem is kept, and problems of one kind are kept
// at most kProblemsShownPerKind times, so a hostile file costs linear time and bounded output.
class SceneTextBuilder {
 public:
  using string_t = Json::string_t;
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using binary_t = Json::binary_t;

  SceneTextBuilder(Json& root, std::vector<FieldProblem>& problems) : root_(root), problems_(problems) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return put(Json(v)); }
  bool string(string_t& v) { return put(Json(std::move(v))); }
  bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  // The earlier value is already in the node, so contains() finds a repeated key. The last level
  // is the object itself, hence one level less for its path: a second "name" in the first object
  // gives "/objects/0" plus "/name". Parsing goes on, and the later value replaces the earlier
  // one.
  bool key(string_t& k) {
    Level& top = levels_.back();
    if (top.node->contains(k)) {
      if (duplicates_ < kProblemsShownPerKind)
        problems_.push_back({pathTo(levels_.size() - 1) + "/" + k, duplicateMessage(k)});
      else if (duplicates_ == kProblemsShownPerKind)
        firstUnshown_ = duplicateMessage(k);
      ++duplicates_;
    }
    // Must come last, as the move empties k and the lines above still read it. slot() and pathTo()
    // depend on this key.
    top.key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // The number overflow is the one error the grammar allows: the text is a number, its value is not.
    if (dynamic_cast<const nlohmann::detail::out_of_range*>(&e))
      problems_.push_back({pathTo(levels_.size()), "the number is out of range (" + std::string(e.what()) + ")"});
    else
      problems_.push_back({"", std::string("not valid JSON: ") + e.what()});
    return false;
  }

  // Counts what was not kept; called once the parse is over.
  void finish() {
    if (duplicates_ > kProblemsShownPerKind)
      problems_.push_back({"", "... and " + std::to_string(duplicates_ - kProblemsShownPerKind) +
                                   " more problems like: " + firstUnshown_});
  }

 private:
  // One open object or array. `node` points into the tree under root_ and stays valid because an
  // array gets its next element only after the levels inside it are closed; appending earlier
  // could move the elements they point to.
  struct Level {
    Json* node;
    std::string key;        // in an object: the key of the value being read
    std::size_t index = 0;  // in an array: the index of the value being read
  };

  // Finds or makes the place for the next value: the root, the current key, or a new element at
  // the end of the array. Each call on an array appends, so it may be called only once per value.
  Json* slot() {
    if (levels_.empty()) return &root_;
    Level& top = levels_.back();
    if (top.node->is_object()) return &(*top.node)[top.key];
    top.node->push_back(Json());
    return &top.node->back();
  }
  void valueDone() {
    if (!levels_.empty() && levels_.back().node->is_array()) ++levels_.back().index;
  }
  bool put(Json v) {
    *slot() = std::move(v);
    valueDone();
    return true;
  }
  bool open(Json empty) {
    // Tested before slot(), so that a refused value leaves no trace in the tree. Returning false
    // makes the parser stop.
    if (levels_.size() >= kMaxSceneTextDepth) {
      problems_.push_back({pathTo(levels_.size()), "values may nest at most " + std::to_string(kMaxSceneTextDepth) +
                                                       " levels deep"});
      return false;
    }
    Json* s = slot();
    *s = std::move(empty);
    levels_.push_back({s, {}, 0});
    return true;
  }
  bool close() {
    // Pop first: valueDone() must advance the array that holds the closed value, not the closed
    // value itself. In [[1], [2]] the outer index becomes 1 only after the first inner array ends.
    levels_.pop_back();
    valueDone();
    return true;
  }
  // The path of the value being read at `depth` levels (all of them: the value now being read).
  std::string pathTo(std::size_t depth) const {
    std::string p;
    for (std::size_t i = 0; i < depth && i < levels_.size(); ++i) {
      const Level& l = levels_[i];
      p += "/" + (l.node->is_object() ? l.key : std::to_string(l.index));
    }
    return p;
  }

  static std::string duplicateMessage(const std::string& k) {
    return "'" + k + "' is given twice here; names and keys must be unique";
  }

  Json& root_;
  std::vector<FieldProblem>& problems_;
  std::vector<Level> levels_;
  std::size_t duplicates_ = 0;
  std::string firstUnshown_;
};

// The kind of a problem: its message without the names, values and numbers in it.
std::string problemKind(const std::string& message) {
  std::string kind;
  bool quoted = false;
  for (char c : message) {
    if (c == '\'') {
      quoted = !quoted;
      continue;
    }
    // Dropping quoted parts and digits makes messages about different objects equal: "two root
    // objects are named 'A'" and the same with 'B' both become "two root objects are named ", and
    // so count as one kind.
    if (quoted || (c >= '0' && c <= '9')) continue;
    kind += c;
  }
  return kind;
}

}  // namespace

// True means only that the text was parsed; repeated keys are then still listed in `problems`, so
// a caller has to look at both. New problems are appended to those already there. On failure `out`
// is null, never a half-built document.
bool parseSceneText(const std::string& text, Json& out, std::vector<FieldProblem>& problems) {
  out = Json();
  const std::size_t before = problems.size();
  SceneTextBuilder builder(out, problems);
  bool ok = Json::sax_parse(text, &builder);
  // Runs before the result is looked at, so that repeated keys are summed up even if the text
  // broke off later.
  builder.finish();
  if (!ok) {
    out = Json();
    // A text that stopped parsing half-way leaves only its own problems, never an empty list.
    if (problems.size() == before) problems.push_back({"", "not valid JSON"});
  }
  return ok;
}

SceneLoad loadSceneFile(const std::filesystem::path& file, const Platform& platform, std::uint64_t seed,
                        const ComponentRegistry& registry) {
  SceneLoad out;
  // Binary mode hands the parser the bytes as they are, without any conversion of line ends.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    out.problems.push_back({"", "cannot read the scene file " + file.string()});
    return out;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  Json doc;
  std::vector<FieldProblem> textProblems;
  if (!parseSceneText(ss.str(), doc, textProblems)) {
    out.problems = std::move(textProblems);
    return out;
  }
  if (!textProblems.empty()) {
    // Keys given twice: the scene does not start; report them with whatever else is wrong.
    out = checkScene(doc, platform, registry);
    // Problems of the text go in front, ahead of those found in the document it produced.
    // checkScene has dropped its world, so the result holds none.
    out.problems.insert(out.problems.begin(), textProblems.begin(), textProblems.end());
    return out;
  }
  return loadScene(doc, platform, seed, registry);
}

// Keeps the first kProblemsShownPerKind problems of each kind in their original order, then adds
// one closing line for each kind that had more. The input itself is not changed.
std::vector<FieldProblem> boundedProblems(const std::vector<FieldProblem>& problems) {
  std::vector<FieldProblem> out;
  struct Kind {
    std::size_t count = 0;
    std::string example;
  };
  std::map<std::string, Kind> kinds;
  std::vector<std::string> order;  // kinds cut short, in the order they first appeared
  for (const FieldProblem& p : problems) {
    auto [it, added] = kinds.try_emplace(problemKind(p.message));
    Kind& k = it->second;
    if (++k.count <= kProblemsShownPerKind) {
      out.push_back(p);
      k.example = p.message;
    } else if (k.count == kProblemsShownPerKind + 1) {
      // Reached exactly once per kind, at the first problem that is not kept, so no kind gets two
      // closing lines.
      order.push_back(it->first);
    }
  }
  for (const std::string& kind : order) {
    const Kind& k = kinds[kind];
    out.push_back({"", "... and " + std::to_string(k.count - kProblemsShownPerKind) + " more problems like: " +
                           k.example});
  }
  return out;
}

// Gives one line per problem after limiting them. An empty path, used for problems of the text or
// file as a whole, is shown as "(file)".
std::string formatProblems(const std::vector<FieldProblem>& problems) {
  std::string out;
  for (const auto& p : boundedProblems(problems))
    out += (p.path.empty() ? std::string("(file)") : p.path) + ": " + p.message + "\n";
  return out;
}

}  // namespace engine
