#pragma once
// Read-only text resources from the assets folder, addressed by relative names such as
// "DataFiles/UserData" (the extension may be left out).
//
// Names are checked before they touch the file system: empty names, absolute paths, ".." components,
// backslashes and NUL bytes are refused, so a name never leads outside the assets folder by its
// spelling. Links placed inside the assets folder are followed; the folder is ours and trusted.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Resources {
 public:
  explicit Resources(std::filesystem::path assetsDir);

  std::filesystem::path assetsDir() const { return assetsDir_; }

  // True when `relPath` passes the name checks above.
  static bool isSafeName(std::string_view relPath);

  // The existing file or folder `relPath` names: the name as given, else the first regular file of
  // the name with ".xml", ".txt" or ".json" appended. nullopt when the name is refused or nothing
  // exists.
  std::optional<std::filesystem::path> resolve(std::string_view relPath) const;

  // The whole content of the regular file resolve() finds for `relPath`; nullopt when the name is
  // refused, no such file exists, or it cannot be read.
  std::optional<std::string> loadText(std::string_view relPath) const;

 private:
  std::optional<std::filesystem::path> find(std::string_view relPath, bool filesOnly) const;

  std::filesystem::path assetsDir_;
};

}  // namespace engine
