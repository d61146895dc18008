/*
 * Turns relative resource names into paths under the assets folder and reads text files from
 * there. Both the path lookup and the text load go through one search, which checks the spelling
 * of the name before any disk access; a load differs only in accepting nothing but regular files.
 */
#include "engine/services/resources.hpp"

#include <array>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace engine {
namespace fs = std::filesystem;

namespace {
// Tried in this order and the first hit wins: with both "a.xml" and "a.json" present, "a" gives
// "a.xml".
constexpr std::array<std::string_view, 3> kExtensions{".xml", ".txt", ".json"};
}

Resources::Resources(fs::path assetsDir) : assetsDir_(std::move(assetsDir)) {}

bool Resources::isSafeName(std::string_view relPath) {
  if (relPath.empty() || relPath.front() == '/') return false;
  if (relPath.find('\\') != std::string_view::npos) return false;
  if (relPath.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  // Compares whole components, so "a/../b" is refused while "a..b" passes.
  while (start <= relPath.size()) {
    std::size_t end = relPath.find('/', start);
    if (end == std::string_view::npos) end = relPath.size();
    if (relPath.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<fs::path> Resources::find(std::string_view relPath, bool filesOnly) const {
  if (!isSafeName(relPath)) return std::nullopt;
  std::error_code ec;
  const fs::path exact = assetsDir_ / fs::path(relPath);
  // With filesOnly a folder "Data" does not hide "Data.xml"; without it the folder itself is the
  // answer.
  if (filesOnly ? fs::is_regular_file(exact, ec) : fs::exists(exact, ec)) return exact;
  for (std::string_view ext : kExtensions) {
    fs::path candidate = assetsDir_ / fs::path(std::string(relPath) + std::string(ext));
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<fs::path> Resources::resolve(std::string_view relPath) const { return find(relPath, false); }

std::optional<std::string> Resources::loadText(std::string_view relPath) const {
  auto path = find(relPath, true);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file is no error, so an empty file gives an empty string, not nullopt.
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace engine
