#pragma once
// What the fuzz targets share: the game's services on a scratch data folder (in memory where the
// machine has one, so that the writes each input causes cost little), with every component type
// registered, and a hard stop for a broken promise that no sanitizer sees.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/scene/registry.hpp"
#include "engine/services/headless.hpp"
#include "zoo/register.hpp"

namespace zoofuzz {

inline std::filesystem::path scratchFolder(const std::string& what) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                              : std::filesystem::temp_directory_path();
  std::filesystem::path dir = base / ("zoo-fuzz-" + what + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// The services of one target, for all its inputs; the folder goes when the process ends.
struct GameServices {
  std::filesystem::path dir;
  std::unique_ptr<engine::HeadlessServices> services;

  explicit GameServices(const std::string& what) : dir(scratchFolder(what)) {
    engine::registerEngineComponents();
    zoo::registerComponents();
    engine::HeadlessOptions o;
    o.dataDir = dir;
    o.assetsDir = std::filesystem::path(ZOO_SOURCE_DIR) / "assets";
    o.logToFile = false;
    services = std::make_unique<engine::HeadlessServices>(o);
  }
  ~GameServices() {
    services.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// A promise of the code under test did not hold for this input: stop, so the fuzzer keeps the input.
[[noreturn]] inline void broken(const char* promise) {
  std::fprintf(stderr, "fuzz target: broken promise: %s\n", promise);
  std::abort();
}

}  // namespace zoofuzz
