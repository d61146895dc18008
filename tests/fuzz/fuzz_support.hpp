#pragma once
// What the fuzz targets share: a scratch data folder (in memory where the machine has one, so that the
// writes each input causes cost little), and a hard stop for a broken promise that no sanitizer sees.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

// A promise of the code under test did not hold for this input: stop, so the fuzzer keeps the input.
[[noreturn]] inline void broken(const char* promise) {
  std::fprintf(stderr, "fuzz target: broken promise: %s\n", promise);
  std::abort();
}

}  // namespace zoofuzz
