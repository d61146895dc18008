/*
 * Turns 16-bit samples into WAV bytes and back, in memory and on disk. encodeWav builds the mono
 * PCM image that writeWav stores; readWav loads a file and hands its bytes to decodeWav, which
 * walks the chunks first and judges the format fields afterwards, before it converts a sample. A
 * failure returns false or an empty optional and leaves the reason in the caller's error string.
 * Numbers are split and joined byte by byte, low byte first, so the host's byte order does not
 * matter.
 */
#include "tools/soundgen/wav.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace soundgen {

namespace {

// Files larger than this are refused before they are read; our clips are a few hundred kilobytes.
constexpr std::uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xffu));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xffu));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xffffu);
  put16(out, v >> 16);
}

// The array type takes a four-character literal with its closing zero, which is not written; a
// literal of another length does not compile.
void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Going through unsigned char keeps a byte such as 0xff from being sign-extended into the upper
// bits. The caller must have checked that at + 1 is inside the view.
std::uint32_t get16(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// For example, the bytes 22 56 00 00 (hex) give 0x5622, which is 22050.
std::uint32_t get32(std::string_view b, std::size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

// A chunk tag as text for messages; bytes that are not printable show as '?'.
std::string tagText(std::string_view tag) {
  std::string t;
  for (char c : tag) t += (c >= 32 && c < 127) ? c : '?';
  return t;
}

}  // namespace

std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples, int sampleRate) {
  // WAV size fields are 32 bits wide, so the data bytes plus 36 must fit in them.
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  // Counts all after this field: 4 bytes of WAVE, 24 of format chunk and 8 of data header make the
  // 36. Seven samples give 36 + 14 = 50.
  put32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);         // PCM
  put16(out, 1);         // mono
  put32(out, rate);
  put32(out, rate * 2);  // bytes per second
  put16(out, 2);         // bytes per frame
  put16(out, 16);        // bits per sample
  putTag(out, "data");
  put32(out, dataBytes);
  // Two bytes a sample make an even data size, so no pad byte is needed.
  for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
  return out;
}

std::optional<WavData> decodeWav(std::string_view b, std::string& error) {
  // The length test comes first because substr throws when its start lies past the end.
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") {
    error = "not a WAV file (no RIFF/WAVE header)";
    return std::nullopt;
  }
  bool haveFormat = false;
  std::uint32_t format = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0, bits = 0;
  std::optional<std::string_view> data;
  std::size_t at = 12;
  while (at < b.size()) {
    if (b.size() - at < 8) {
      error = "truncated chunk header at byte " + std::to_string(at);
      return std::nullopt;
    }
    std::string_view tag = b.substr(at, 4);
    std::uint32_t size = get32(b, at + 4);
    at += 8;
    // Compared with what is left, not as at + size, which could wrap around for a huge declared
    // size where size_t has 32 bits.
    if (size > b.size() - at) {
      error = "chunk '" + tagText(tag) + "' runs past the end of the file (" + std::to_string(size) + " bytes declared, " +
              std::to_string(b.size() - at) + " left)";
      return std::nullopt;
    }
    std::string_view body = b.substr(at, size);
    // The fields are just collected here, so the format chunk may also follow the data. A second
    // format chunk replaces the first, whereas a second data chunk is refused.
    if (tag == "fmt ") {
      if (size < 16) {
        error = "format chunk too short (" + std::to_string(size) + " bytes)";
        return std::nullopt;
      }
      haveFormat = true;
      format = get16(body, 0);
      channels = get16(body, 2);
      rate = get32(body, 4);
      byteRate = get32(body, 8);
      blockAlign = get16(body, 12);
      bits = get16(body, 14);
    } else if (tag == "data") {
      if (data) {
        error = "more than one data chunk";
        return std::nullopt;
      }
      // A view into b, not a copy; the samples are copied out at the end.
      data = body;
    }
    // Chunks are padded to an even length; a missing pad byte at the very end is tolerated.
    at += size;
    if (size % 2 == 1 && at < b.size()) ++at;
  }
  if (!haveFormat) {
    error = "no format chunk";
    return std::nullopt;
  }
  if (!data) {
    error = "no data chunk";
    return std::nullopt;
  }
  if (format != 1) {
    error = "not PCM (format tag " + std::to_string(format) + ")";
    return std::nullopt;
  }
  if (bits != 16) {
    error = "not 16-bit (" + std::to_string(bits) + " bits a sample)";
    return std::nullopt;
  }
  if (channels < 1 || channels > 8) {
    error = "unsupported channel count " + std::to_string(channels);
    return std::nullopt;
  }
  if (rate < 1000 || rate > 384000) {
    error = "implausible sample rate " + std::to_string(rate);
    return std::nullopt;
  }
  // With channels already between 1 and 8, this also guarantees a block align of at least 2, so
  // the remainder below cannot divide by zero.
  if (blockAlign != channels * 2 || byteRate != rate * blockAlign) {
    error = "inconsistent format chunk (block align " + std::to_string(blockAlign) + ", byte rate " +
            std::to_string(byteRate) + ")";
    return std::nullopt;
  }
  if (data->size() % blockAlign != 0) {
    error = "data chunk of " + std::to_string(data->size()) + " bytes is not a whole number of frames";
    return std::nullopt;
  }
  WavData w;
  w.channels = static_cast<int>(channels);
  w.sampleRate = static_cast<int>(rate);
  // Counts samples over all channels, interleaved as in the file, so a stereo frame takes two
  // entries.
  w.samples.resize(data->size() / 2);
  for (std::size_t i = 0; i < w.samples.size(); ++i)
    w.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(get16(*data, i * 2)));
  return w;
}

bool writeWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples, int sampleRate,
              std::string& error) {
  std::vector<std::uint8_t> bytes = encodeWav(samples, sampleRate);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot open " + file.string() + " for writing";
    return false;
  }
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a write that fails late, as on a full disk, shows in
  // the test that follows.
  out.close();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

std::optional<WavData> readWav(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = file.string() + ": cannot be read (" + ec.message() + ")";
    return std::nullopt;
  }
  if (size > kMaxFileBytes) {
    error = file.string() + " is larger than 64 MiB";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened ends up here: the failed open sets the fail bit without the
  // end-of-file bit.
  if (!in && !in.eof()) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  std::string reason;
  auto w = decodeWav(bytes, reason);
  // decodeWav knows just the bytes, so the path is put in front here. On success, error keeps its
  // old content.
  if (!w) error = file.string() + ": " + reason;
  return w;
}

}  // namespace soundgen
