/*
 * Decodes a picture to RGB bytes, runs a shell command and collects its output, and synthesizes a
 * test tone; the three functions share no state.
 */
#include "tests/window/window_test_support.hpp"

#include <stb_image.h>
#include <sys/wait.h>

#include <cmath>

namespace wintest {

Png readPng(const std::filesystem::path& file) {
  Png p;
  int channels = 0;
  // The final 3 makes stb convert grey or alpha pictures to RGB, so the copy below counts 3 bytes
  // per pixel whatever `channels` says.
  unsigned char* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 3);
  // A zero-sized Png makes `at` return -1000 for every point.
  if (!data) return Png{};
  p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
  stbi_image_free(data);
  return p;
}

Run runCommand(const std::string& command) {
  Run r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  int status = ::pclose(pipe);
  // A shell ended by a signal gives -1, like a failed popen.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void writeWav(const std::filesystem::path& file, float seconds, int rate) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  std::uint32_t samples = static_cast<std::uint32_t>(seconds * static_cast<float>(rate));
  out.write("RIFF", 4);
  // Counts what follows this field: one second at 22050 gives 36 + 44100 = 44136.
  u32(36 + samples * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(samples * 2);
  // Going through int16_t keeps the wave's negative halves as two's complement.
  for (std::uint32_t i = 0; i < samples; ++i)
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / rate))));
}

}  // namespace wintest
