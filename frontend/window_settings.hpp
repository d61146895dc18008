#pragma once
// What the window remembers between two games (window.ini in the data folder): its size, full screen,
// the frame cap and the frame-rate overlay; and where the first window goes on the display.
#include <filesystem>
#include <string>

namespace frontend {

struct WindowSettings {
  int width = 0, height = 0;  // points; 0: none remembered
  bool fullscreen = false;
  int fpsCap = 0;             // 0: the display's rate, -1: none
  bool overlay = false;       // the F3 frame-rate overlay

  // Reads the file; a missing or unreadable file, or a line that does not make sense, leaves the
  // defaults for what it would have set (a settings file never stops the game).
  static WindowSettings load(const std::filesystem::path& file);
  // Writes the file whole (a temporary file renamed over it); false with the reason when it cannot.
  bool save(const std::filesystem::path& file, std::string* error = nullptr) const;
};

// The caps the settings offer, in the order a click cycles through them (0: the display's rate).
inline constexpr int kFpsCaps[] = {0, 30, 60, 120, 144};
int nextFpsCap(int cap);

// A rectangle on the display, in points.
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
};
// Where a window of `width` x `height` goes on a display whose usable area (without panels and docks)
// is `usable`: scaled down, in the same shape, until it fits with room for the title bar and borders
// that the window manager adds, and centred in it. A window that fits keeps its size.
inline constexpr int kFrameRoomX = 16;   // left and right borders together
inline constexpr int kFrameRoomY = 56;   // the title bar and the bottom border
Placement fitToDisplay(int width, int height, const Placement& usable);

}  // namespace frontend
