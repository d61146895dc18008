#pragma once
// 16-bit PCM WAV files: writing mono clips, and reading any WAV file back with a clear error for
// everything that is not a well-formed 16-bit PCM file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soundgen {

struct WavData {
  int channels = 1;
  int sampleRate = 0;
  std::vector<std::int16_t> samples;  // interleaved when there is more than one channel

  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
};

// The bytes of a mono 16-bit PCM WAV file.
std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples, int sampleRate);
// Parses WAV bytes. On failure returns nothing and sets `error` to the reason.
std::optional<WavData> decodeWav(std::string_view bytes, std::string& error);

bool writeWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples, int sampleRate,
              std::string& error);
std::optional<WavData> readWav(const std::filesystem::path& file, std::string& error);

}  // namespace soundgen
