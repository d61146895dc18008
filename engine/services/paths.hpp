#pragma once
// Folders the engine reads and writes: the persistent data folder, the assets folder, and the helper
// that moves a damaged data file out of the way instead of deleting it.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/services/clock.hpp"

namespace engine {

// $XDG_DATA_HOME/zoo when that is an absolute path, else $HOME/.local/share/zoo, else ./zoo-data.
std::filesystem::path defaultDataDir();

// Creates `dir` and its parents if needed. Returns true when `dir` is a directory afterwards; on
// failure writes the reason to `*error` when `error` is not null.
bool ensureDir(const std::filesystem::path& dir, std::string* error);

// ensureDir(), and then: the folder and every regular file in it (but those set aside as damaged) can
// be read and written by this process, and its file system is not mounted read-only. A game that starts on a folder it cannot
// read would play a new game and later overwrite the real saves once access returns; one that cannot
// write would play on as if it saved. False with the cause (permission, read-only) in `*error`.
bool usableDataDir(const std::filesystem::path& dir, std::string* error);

// The running executable (from /proc/self/exe); empty when unknown.
std::filesystem::path executablePath();

// The first existing directory among "assets" beside `executable`, one level up and two levels up.
std::optional<std::filesystem::path> assetsDirNear(const std::filesystem::path& executable);

// $ZOO_ASSETS if set; else assetsDirNear(executablePath()); else <ZOO_SOURCE_DIR>/assets when this
// library was compiled with ZOO_SOURCE_DIR and that folder exists; else "assets" in the working
// directory.
std::filesystem::path findAssetsDir();

// Renames `file` (a file or a directory) to "<name>.corrupt-YYYYMMDD-HHMMSS" beside it, with the UTC
// time `when`; when that name is taken, "-2", "-3", ... is appended. Returns the new path, or
// nullopt with the reason in `*error` (when not null) if the rename failed.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& file, SysTime when, std::string* error);

}  // namespace engine
