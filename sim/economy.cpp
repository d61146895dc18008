/*
 * Reads the tunable numbers a scene declares, checks requested changes against them, and writes
 * altered copies for a run to load. parseSettings turns text into Setting pairs;
 * EconomyOverlay::prepare then calls declaredEconomy, checkSettings and number in that order, and
 * its later steps dereference results without testing them because those calls have already
 * succeeded. fieldOf serves both sides, finding a scene field to report its current value and
 * again to overwrite it. Failures come back as false plus a message in `error`, and the overlay's
 * destructor removes whatever folder prepare made.
 */
#include "sim/economy.hpp"

#include <pugixml.hpp>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "engine/scene/fields_json.hpp"
#include "engine/services/paths.hpp"

namespace zoosim {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemplate = "DataFiles/UserData.xml";

// The text is pulled through the stream buffer, so an empty file still counts as read and gives an
// empty string; loadScene refuses that afterwards because it doesn't parse as an object.
bool readText(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return static_cast<bool>(in) || in.eof();
}

// The object a path of names leads to ("Entrance/GatePads/GateUnlock"), or null.
engine::Json* objectAt(engine::Json& doc, const std::string& path) {
  engine::Json* list = doc.contains("objects") ? &doc["objects"] : nullptr;
  engine::Json* found = nullptr;
  std::size_t from = 0;
  while (list && list->is_array()) {
    const std::size_t slash = path.find('/', from);
    const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    found = nullptr;
    // The first object of a matching name is taken at each level and the search never backs up: if
    // two siblings share a name, only the first one's children are looked at.
    for (engine::Json& o : *list)
      if (o.is_object() && o.value("name", std::string()) == name) {
        found = &o;
        break;
      }
    // On the last name the match itself, or null, is the answer. For "Entrance/GatePads" the first
    // round finds the slash at 8 and goes on from 9 in Entrance's children; the second finds no
    // slash and returns GatePads.
    if (!found || slash == std::string::npos) return found;
    from = slash + 1;
    list = found->contains("children") ? &(*found)["children"] : nullptr;
  }
  return nullptr;
}

// The pointer leads into `doc` itself, so prepare changes the document by assigning through it. A
// component must have both the type and the field, so one of the right type without the field is
// passed over for a later one.
engine::Json* fieldOf(engine::Json& doc, const EconomyValue& v) {
  engine::Json* o = objectAt(doc, v.object);
  if (!o || !o->contains("components") || !(*o)["components"].is_array()) return nullptr;
  for (engine::Json& c : (*o)["components"])
    if (c.is_object() && c.value("type", std::string()) == v.component && c.contains(v.field)) return &c[v.field];
  return nullptr;
}

// The whole text has to be the number: "12x" is refused for either kind, and "1.5" for an integer.
// The lower bound is left to checkSettings; only the upper limits are applied here.
std::optional<double> number(const EconomyValue& v, const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (v.integer) {
    long long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Parsing as long long lets 3000000000 be read and then refused, which keeps prepare's cast to
    // int within range.
    if (ec != std::errc() || end != text.data() + text.size() || n > std::numeric_limits<int>::max() ||
        n < std::numeric_limits<int>::min())
      return std::nullopt;
    return static_cast<double>(n);
  }
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  // strtod reads "inf" and "nan" as complete numbers and turns an overflow into infinity, hence
  // the finite test.
  if (end != text.c_str() + text.size() || !std::isfinite(d) || d > 1e9) return std::nullopt;
  return d;
}

bool loadScene(const fs::path& scene, engine::Json& doc, std::string& error) {
  std::string text;
  if (!readText(scene, text)) {
    error = "cannot read the scene " + scene.string();
    return false;
  }
  // With exceptions switched off, malformed text yields a discarded value, which the next test
  // turns into an error message.
  doc = engine::Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "the scene " + scene.string() + " is not a JSON object";
    return false;
  }
  return true;
}

fs::path assetsOr(const fs::path& assetsDir) { return assetsDir.empty() ? engine::findAssetsDir() : assetsDir; }

}  // namespace

// The split is at the first '=', so "a=b=c" gives the name "a" and the value "b=c". `out` is left
// alone on failure.
bool parseSetting(const std::string& text, Setting& out, std::string& error) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
    error = "'" + text + "' is not NAME=VALUE";
    return false;
  }
  out = {text.substr(0, eq), text.substr(eq + 1)};
  return true;
}

bool parseSettings(const std::string& text, std::vector<Setting>& out, std::string& error) {
  out.clear();
  if (text.empty() || text == "base") return true;
  std::size_t from = 0;
  // The bound includes text.size() so that a trailing comma is an error: for "A=1," the second
  // round starts at 4, the size, and hands parseSetting an empty piece, which it refuses.
  while (from <= text.size()) {
    const std::size_t comma = text.find(',', from);
    Setting s;
    if (!parseSetting(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), s, error)) return false;
    out.push_back(s);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return true;
}

// Writes the form parseSettings reads, with "base" standing for an empty list, so the text can be
// parsed back into the same settings.
std::string settingsText(const std::vector<Setting>& settings) {
  std::string s;
  for (const Setting& x : settings) s += (s.empty() ? "" : ",") + x.name + "=" + x.value;
  return s.empty() ? "base" : s;
}

// Values keep the order of the scene's list. The first bad entry ends the call, leaving in `out`
// the entries before it, so use `out` only after true.
bool declaredEconomy(const fs::path& scene, const fs::path& assetsDir, std::vector<EconomyValue>& out, std::string& error) {
  out.clear();
  engine::Json doc;
  if (!loadScene(scene, doc, error)) return false;
  const auto economy = doc.find("_economy");
  if (economy == doc.end() || !economy->is_object() || !economy->contains("values") || !(*economy)["values"].is_array()) {
    error = "the scene " + scene.string() + " declares no economy values (its \"_economy\" list)";
    return false;
  }
  pugi::xml_document profile;
  // The template is loaded at the first value that needs it and reused for the rest; a scene with
  // only object fields never needs an assets folder.
  bool profileRead = false;
  for (const engine::Json& d : (*economy)["values"]) {
    EconomyValue v;
    if (!d.is_object() || !d.contains("name") || !d["name"].is_string()) {
      error = "the scene's economy list holds an entry without a name";
      return false;
    }
    v.name = d["name"].get<std::string>();
    v.about = d.value("about", std::string());
    // Every type but "float" counts as an integer, a missing one included.
    v.integer = d.value("type", std::string("int")) != "float";
    v.min = d.contains("min") && d["min"].is_number() ? d["min"].get<double>() : -1e9;
    if (d.contains("profile")) {
      v.profile = d.value("profile", std::string());
      v.attribute = d.value("attribute", std::string());
      if (!profileRead) {
        const fs::path file = assetsOr(assetsDir) / kTemplate;
        if (!profile.load_file(file.c_str())) {
          error = "the economy value " + v.name + ": cannot read the profile template " + file.string();
          return false;
        }
        profileRead = true;
      }
      const pugi::xml_attribute a = profile.document_element().child(v.profile.c_str()).attribute(v.attribute.c_str());
      if (!a) {
        error = "the economy value " + v.name + ": the profile template has no " + v.profile + " " + v.attribute;
        return false;
      }
      v.current = a.value();
    } else {
      v.object = d.value("object", std::string());
      v.component = d.value("component", std::string());
      v.field = d.value("field", std::string());
      const engine::Json* f = fieldOf(doc, v);
      if (!f || !f->is_number()) {
        error = "the economy value " + v.name + ": the scene has no number " + v.object + " " + v.component + "." + v.field;
        return false;
      }
      v.current = f->dump();
    }
    out.push_back(std::move(v));
  }
  return true;
}

bool checkSettings(const std::vector<EconomyValue>& declared, const std::vector<Setting>& settings, std::string& error) {
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const Setting& s = settings[i];
    const EconomyValue* v = nullptr;
    for (const EconomyValue& d : declared)
      if (d.name == s.name) v = &d;
    if (!v) {
      error = "--set: unknown economy value '" + s.name + "'; the scene declares:";
      for (const EconomyValue& d : declared) error += "\n  " + d.name + " (now " + d.current + "): " + d.about;
      return false;
    }
    // Only earlier settings are compared, which is enough to catch each repeat at its second
    // appearance.
    for (std::size_t j = 0; j < i; ++j)
      if (settings[j].name == s.name) {
        error = "--set: " + s.name + " is given twice";
        return false;
      }
    const std::optional<double> n = number(*v, s.value);
    if (!n || *n < v->min) {
      std::ostringstream m;
      m << "--set: " << s.name << " must be " << (v->integer ? "a whole number" : "a number") << " of at least " << v->min
        << ", not '" << s.value << "'";
      error = m.str();
      return false;
    }
  }
  return true;
}

// remove_all deletes symbolic links without following them, so the real assets behind the links
// survive. The error_code form keeps a failed removal from throwing out of the destructor.
EconomyOverlay::~EconomyOverlay() {
  if (folder_.empty()) return;
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

// folder_ remembers a single folder, the one the destructor removes, so use one object for one set
// of settings. The paths from scene() and assetsDir() must not be used after the object is gone.
bool EconomyOverlay::prepare(const fs::path& scene, const fs::path& assetsDir, const std::vector<Setting>& settings,
                             std::string& error) {
  scene_ = scene;
  assetsDir_ = assetsDir;
  if (settings.empty()) return true;
  std::vector<EconomyValue> declared;
  // Checking comes before the folder is made, so a refused setting leaves nothing on disk.
  if (!declaredEconomy(scene, assetsDir, declared, error) || !checkSettings(declared, settings, error)) return false;

  // mkdtemp replaces the X's in place, so it needs a writable buffer and the string then holds the
  // real path.
  std::string pattern = (fs::temp_directory_path() / "zoo-sim-set-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    error = "cannot make a temporary folder for the changed scene";
    return false;
  }
  // Stored before any further step can fail, so the destructor cleans up after an early return
  // too.
  folder_ = pattern;
  engine::Json doc;
  if (!loadScene(scene, doc, error)) return false;
  pugi::xml_document profile;
  const fs::path realAssets = assetsOr(assetsDir);
  bool sceneChanged = false, profileChanged = false;
  for (const Setting& s : settings) {
    const EconomyValue& v = *std::find_if(declared.begin(), declared.end(), [&](const EconomyValue& d) { return d.name == s.name; });
    // Integers go into the scene as JSON integers, so 5 is written as 5 and not 5.0.
    const double n = *number(v, s.value);
    if (!v.profile.empty()) {
      // Loaded once only: loading again for a second profile setting would throw away the first
      // one's change.
      if (!profileChanged && !profile.load_file((realAssets / kTemplate).c_str())) {
        error = "cannot read the profile template " + (realAssets / kTemplate).string();
        return false;
      }
      profileChanged = true;
      profile.document_element().child(v.profile.c_str()).attribute(v.attribute.c_str()).set_value(s.value.c_str());
    } else {
      *fieldOf(doc, v) = v.integer ? engine::Json(static_cast<int>(n)) : engine::Json(n);
      sceneChanged = true;
    }
  }
  if (sceneChanged) {
    scene_ = folder_ / scene.filename();
    std::ofstream f(scene_, std::ios::binary);
    f << doc.dump();
    if (!f) {
      error = "cannot write " + scene_.string();
      return false;
    }
  }
  if (profileChanged) {
    // Links to everything of the real assets folder but the profile template, which is the changed copy.
    std::error_code ec;
    assetsDir_ = folder_ / "assets";
    // DataFiles is a real folder, not a link, because saving the template through a linked folder
    // would overwrite the real one. Link targets are made absolute since a relative target is
    // resolved from the link's own folder.
    fs::create_directories(assetsDir_ / "DataFiles", ec);
    for (const fs::directory_entry& e : fs::directory_iterator(realAssets, ec))
      if (e.path().filename() != "DataFiles") fs::create_symlink(fs::absolute(e.path()), assetsDir_ / e.path().filename(), ec);
    for (const fs::directory_entry& e : fs::directory_iterator(realAssets / "DataFiles", ec))
      if (e.path().filename() != "UserData.xml")
        fs::create_symlink(fs::absolute(e.path()), assetsDir_ / "DataFiles" / e.path().filename(), ec);
    if (ec || !profile.save_file((assetsDir_ / kTemplate).c_str())) {
      error = "cannot write the changed assets folder in " + folder_.string();
      return false;
    }
  }
  return true;
}

}  // namespace zoosim
