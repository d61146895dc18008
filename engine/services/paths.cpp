/*
 * Locates the data and assets folders from environment variables, the running executable and
 * fallbacks, checks a data folder before use, and renames damaged files. The functions share no
 * state: each answer depends on the environment and the file system at the time of the call. The
 * data folder check builds on folder creation, and the assets search starts from the executable's
 * path. File system queries take an error_code, so their failures come back as false, an empty
 * path or nullopt instead of a filesystem exception.
 */
#include "engine/services/paths.hpp"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// Follows symbolic links; a path that cannot be examined counts as not a directory.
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
  // Success is judged by the folder being there, not by ec, so one that another process creates
  // meanwhile also counts.
  if (isDirectory(dir)) return true;
  if (error) {
    if (ec)
      *error = "cannot create directory " + dir.string() + ": " + ec.message();
    else
      *error = dir.string() + " exists and is not a directory";
  }
  return false;
}

bool usableDataDir(const fs::path& dir, std::string* error) {
  if (!ensureDir(dir, error)) return false;
  auto refuse = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  auto cause = [](int err) {
    if (err == EROFS) return std::string("the file system is mounted read-only");
    if (err == EACCES || err == EPERM) return std::string("permission denied for this user");
    return std::string(std::strerror(err));
  };
  struct statvfs fsInfo {};
  // A failing statvfs refuses nothing by itself; the access check below still decides.
  if (::statvfs(dir.c_str(), &fsInfo) == 0 && (fsInfo.f_flag & ST_RDONLY) != 0)
    return refuse(dir.string() + " is on a file system mounted read-only; nothing could be saved");
  // On a directory X_OK is the right to reach the entries inside it.
  if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0)
    return refuse(dir.string() + " cannot be read and written: " + cause(errno));
  std::error_code ec;
  // Looks at direct entries only. A failed increment ends the loop with ec set, which is reported
  // after it.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Links and folders are left to the stores that meet them (they refuse links themselves), and
    // files set aside as damaged are never read again.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    // This is the mark moveAside puts into names, so the two must stay in step.
    if (it->path().filename().string().find(".corrupt-") != std::string::npos) continue;
    if (::access(it->path().c_str(), R_OK | W_OK) != 0)
      return refuse(it->path().string() + " cannot be read and written: " + cause(errno));
  }
  if (ec) return refuse(dir.string() + " cannot be listed: " + ec.message());
  return true;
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
  // For /usr/bin/zoo the second round finds /usr/share/zoo/assets.
  for (int up = 0; up < 3 && !dir.empty(); ++up) {
    for (const fs::path& candidate : {dir / "assets", dir / "share" / "zoo" / "assets"})
      if (isDirectory(candidate)) return candidate;
    // The root is its own parent; going on would test the same candidates again.
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return std::nullopt;
}

fs::path findAssetsDir() {
  // Returned unchecked: a wrong value does not fall through to the other places.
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
    // symlink_status does not follow links, so a dangling link also counts as taken; rename would
    // replace it.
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
