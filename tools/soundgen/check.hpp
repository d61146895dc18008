#pragma once
// Writing the clips into a folder, and checking a folder of clips: every file is a valid 16-bit PCM
// mono WAV of its recipe's length, every clip a scene declares exists there with the length the scene
// states, and (optionally) a committed copy matches what the generator makes now.
#include <filesystem>
#include <string>
#include <vector>

namespace soundgen {

// Writes every clip into `dir` (created when missing). Returns false with the reason on failure.
bool writeClips(const std::filesystem::path& dir, std::string& error);

struct CheckOptions {
  std::filesystem::path dir;                   // the clips to check
  std::vector<std::filesystem::path> scenes;   // scene files whose declared clips must be in `dir`
  std::filesystem::path reference;             // a folder that must hold the same clips; empty to skip
};

// Every problem found, one line each; empty when all is well.
std::vector<std::string> checkClips(const CheckOptions& options);

// How far a scene's declared clip length may lie from the file's (seconds).
constexpr double kLengthTolerance = 0.001;
// How far a committed sample may lie from a regenerated one (the last bits may differ between maths
// libraries).
constexpr int kSampleTolerance = 2;

}  // namespace soundgen
