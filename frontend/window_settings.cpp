#include "frontend/window_settings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace frontend {

namespace {

// A whole number in [lo, hi], or nothing.
bool readInt(std::string_view text, int lo, int hi, int& out) {
  // The text must be used up to its end: "60fps", "60 " and "+60" are refused, as are an empty
  // text and a number too large for an int. out changes only on success.
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

constexpr int kMaxSide = 16384;

}  // namespace

WindowSettings WindowSettings::load(const std::filesystem::path& file) {
  WindowSettings s;
  std::ifstream in(file);
  std::string line;
  int width = 0, height = 0;
  while (std::getline(in, line)) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string_view key(line.data(), eq), value(line.data() + eq + 1, line.size() - eq - 1);
    int v = 0;
    if (key == "width" && readInt(value, 64, kMaxSide, v)) width = v;
    else if (key == "height" && readInt(value, 64, kMaxSide, v)) height = v;
    else if (key == "fullscreen" && readInt(value, 0, 1, v)) s.fullscreen = v == 1;
    else if (key == "fps_cap" && readInt(value, -1, 1000, v)) s.fpsCap = v;
    else if (key == "overlay" && readInt(value, 0, 1, v)) s.overlay = v == 1;
  }
  // A size is taken only whole.
  if (width > 0 && height > 0) {
    s.width = width;
    s.height = height;
  }
  return s;
}

bool WindowSettings::save(const std::filesystem::path& file, std::string* error) const {
  std::ostringstream text;
  text << "# The window of zoo play: its size in points, full screen, the frame cap (0: the display's rate, -1: none) and the\n"
          "# frame-rate overlay (F3). Written when the game ends.\n";
  if (width > 0 && height > 0) text << "width=" << width << "\nheight=" << height << "\n";
  text << "fullscreen=" << (fullscreen ? 1 : 0) << "\nfps_cap=" << fpsCap << "\noverlay=" << (overlay ? 1 : 0) << "\n";
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text.str();
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + tmp.string();
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    if (error) *error = "cannot replace " + file.string() + ": " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

// Goes 0, 30, 60, 120 and back to 0. A cap outside the list, such as 45 from an edited file, also
// goes to 0.
int nextFpsCap(int cap) {
  constexpr int n = static_cast<int>(sizeof kFpsCaps / sizeof kFpsCaps[0]);
  for (int i = 0; i < n; ++i)
    if (kFpsCaps[i] == cap) return kFpsCaps[(i + 1) % n];
  return kFpsCaps[0];
}

// Example: 540 x 960 on a usable 1000 x 536 at (0, 0) has 984 x 480 to fill, so k is 0.5 and the
// window 270 x 480. It goes to x = 365; centring would give y = 28, which is raised to 48 for the
// title bar.
Placement fitToDisplay(int width, int height, const Placement& usable) {
  const float room = static_cast<float>(std::max(1, usable.width - kFrameRoomX));
  const float roomY = static_cast<float>(std::max(1, usable.height - kFrameRoomY));
  const float w = static_cast<float>(std::max(1, width)), h = static_cast<float>(std::max(1, height));
  // The 1 in the minimum keeps a small window from being enlarged; using one factor for both sides
  // keeps the shape.
  const float k = std::min({1.0f, room / w, roomY / h});
  Placement p;
  p.width = std::max(1, static_cast<int>(std::floor(w * k)));
  p.height = std::max(1, static_cast<int>(std::floor(h * k)));
  p.x = usable.x + (usable.width - p.width) / 2;
  // Centred, but never so high that the title bar would leave the usable area.
  p.y = usable.y + std::max(kFrameRoomY - kFrameRoomX / 2, (usable.height - p.height) / 2);
  // Matters for a tiny usable area: at 40 points high the window is 1 point high, and y moves from
  // 48 back to 39.
  if (p.y + p.height > usable.y + usable.height) p.y = usable.y + std::max(0, usable.height - p.height);
  return p;
}

}  // namespace frontend
