#pragma once
// The game's sound clips, each made from a recipe of simple synthesis: sine partials with envelopes,
// filtered noise and pitch sweeps. Everything is deterministic: the same build writes the same clips.
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

constexpr int kSampleRate = 22050;

struct ClipRecipe {
  std::string file;         // file name under the sounds folder
  double seconds = 0.0;     // length of the clip
  bool loop = false;        // rendered so that its end runs seamlessly into its start
  std::string description;  // what it sounds like
  // Fills `out` (already sized to the clip's frames, all zero) with the clip at `rate` samples a second.
  void (*render)(std::vector<double>& out, int rate) = nullptr;
};

// Every clip the game uses, in a fixed order.
const std::vector<ClipRecipe>& recipes();

// Frames of a clip at a sample rate.
std::size_t frameCount(const ClipRecipe& recipe, int rate);

// Renders a clip, scales it to its peak level and rounds it to 16-bit samples.
std::vector<std::int16_t> renderClip(const ClipRecipe& recipe, int rate = kSampleRate);

}  // namespace soundgen
