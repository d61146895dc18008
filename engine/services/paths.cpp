#include "engine/services/paths.hpp"

#include <cstdlib>
#include <system_error>

#include "engine/services/clock.hpp"

namespace engine {
namespace fs = std::filesystem;

namespace {

// The value of an environment variable, or nullopt when it is unset or empty.
std::optional<std::string> envValue(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

bool isDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

}  // namespace

fs::path defaultDataDir() {
  // Relative XDG paths are invalid by the XDG rules and are ignored.
  if (auto xdg = envValue("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) return fs::path(*xdg) / "zoo";
  if (auto home = envValue("HOME")) return fs::path(*home) / ".local" / "share" / "zoo";
  return fs::path(".") / "zoo-data";
}

bool ensureDir(const fs::path& dir, std::string* error) {
  if (dir.empty()) {
    if (error) *error = "empty directory path";
    return false;
  }
  std::error_code ec;
  if (fs::exists(dir, ec) && !isDirectory(dir)) {
    if (error) *error = dir.string() + " exists and is not a directory";
    return false;
  }
  fs::create_directories(dir, ec);
  if (isDirectory(dir)) return true;
  if (error) {
    if (ec)
      *error = "cannot create directory " + dir.string() + ": " + ec.message();
    else
      *error = dir.string() + " exists and is not a directory";
  }
  return false;
}

fs::path executablePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return p;
}

std::optional<fs::path> assetsDirNear(const fs::path& executable) {
  if (executable.empty()) return std::nullopt;
  // Beside the executable or a folder or two up (a build tree, an unpacked archive), or where an install
  // puts them (PREFIX/bin/zoo and PREFIX/share/zoo/assets).
  fs::path dir = executable.parent_path();
  for (int up = 0; up < 3 && !dir.empty(); ++up) {
    for (const fs::path& candidate : {dir / "assets", dir / "share" / "zoo" / "assets"})
      if (isDirectory(candidate)) return candidate;
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return std::nullopt;
}

fs::path findAssetsDir() {
  if (auto env = envValue("ZOO_ASSETS")) return fs::path(*env);
  if (auto near = assetsDirNear(executablePath())) return *near;
#ifdef ZOO_SOURCE_DIR
  if (fs::path src = fs::path(ZOO_SOURCE_DIR) / "assets"; isDirectory(src)) return src;
#endif
  return fs::path("assets");
}

std::optional<fs::path> moveAside(const fs::path& file, SysTime when, std::string* error) {
  const std::string base = file.filename().string() + ".corrupt-" + compactUtc(when);
  const fs::path dir = file.parent_path();
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    fs::path target = dir / (n == 1 ? base : base + "-" + std::to_string(n));
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    fs::rename(file, target, ec);
    if (!ec) return target;
    if (error) *error = "cannot rename " + file.string() + ": " + ec.message();
    return std::nullopt;
  }
  if (error) *error = "no free name to move " + file.string() + " aside";
  return std::nullopt;
}

}  // namespace engine
