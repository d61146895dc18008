// What SDL does not say about a window: kept apart, since the X11 headers define names (None, Status,
// Bool) that clash with ours.
#include "frontend/window.hpp"
// Last: the X11 headers it brings define names that ours use.
#include <SDL_syswm.h>

namespace frontend {

bool nativeWindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
#else
  (void)window;
  (void)width;
  (void)height;
  return false;
#endif
}

}  // namespace frontend
