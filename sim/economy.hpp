#pragma once
// The economy values of a scene, and runs that change some of them (`zoo sim --set NAME=VALUE`).
//
// A scene declares the values a designer may change under its note key "_economy" (the engine skips
// keys starting with '_'): each has a name, a type (int or float), a lower bound, and where it lives:
// a field of a component on an object of the scene ("object": the object's path of names, "component",
// "field"), or an attribute of an element of the new player's profile template ("profile": the element,
// a direct child of the document's root, "attribute").
//
// A run with changed values plays a copy: the scene written again with the changed fields, and, when a
// profile value changes, an assets folder of links to the real one whose profile template is a changed
// copy, so that the game makes a new player's profile from it as it always does. Nothing shipped is
// written.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zoosim {

struct EconomyValue {
  std::string name, about;
  std::string object, component, field;  // a scene field
  std::string profile, attribute;        // or a profile template attribute
  bool integer = true;
  double min = 0.0;
  std::string current;  // the scene's (or the template's) value, as text
};

struct Setting {
  std::string name, value;
};

// "NAME=VALUE"; false with the reason when the text is not of that form.
bool parseSetting(const std::string& text, Setting& out, std::string& error);
// A set of settings written as "NAME=VALUE,NAME=VALUE" ("" or "base": none).
bool parseSettings(const std::string& text, std::vector<Setting>& out, std::string& error);
std::string settingsText(const std::vector<Setting>& settings);

// The scene's declared economy values with their current values; false with the reason when the scene
// cannot be read, declares none, or a declaration names something the scene or the template lacks.
bool declaredEconomy(const std::filesystem::path& scene, const std::filesystem::path& assetsDir,
                     std::vector<EconomyValue>& out, std::string& error);

// Every setting names a declared value and holds a number it may take; else the reason (an unknown
// name is answered with the list of known ones).
bool checkSettings(const std::vector<EconomyValue>& declared, const std::vector<Setting>& settings, std::string& error);

// The scene and assets folder a run with the settings plays: the given ones when there are no settings,
// else changed copies in a temporary folder that lives as long as this object.
class EconomyOverlay {
 public:
  EconomyOverlay() = default;
  ~EconomyOverlay();
  EconomyOverlay(const EconomyOverlay&) = delete;
  EconomyOverlay& operator=(const EconomyOverlay&) = delete;

  bool prepare(const std::filesystem::path& scene, const std::filesystem::path& assetsDir,
               const std::vector<Setting>& settings, std::string& error);
  const std::filesystem::path& scene() const { return scene_; }
  // Empty: the game's own.
  const std::filesystem::path& assetsDir() const { return assetsDir_; }

 private:
  std::filesystem::path folder_, scene_, assetsDir_;
};

}  // namespace zoosim
