#!/bin/sh
# Runs a command under a fresh Xvfb with Mesa's software renderer (llvmpipe) and SDL's dummy audio
# driver: how ctest runs the window tests. Exits 77 (the test is skipped) only where Xvfb cannot start.
# -noreset: by default Xvfb resets itself whenever its last client leaves, and a window opened by the next
# test during that reset cannot reach the display.
screen="-screen 0 1280x720x24 -noreset"
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed (scripts/install-deps.sh installs it); the window tests need a display"
  exit 77
fi
if ! xvfb-run -a -s "$screen" true >/dev/null 2>&1; then
  echo "SKIP: Xvfb cannot start here; the window tests need a display"
  exit 77
fi
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy
exec xvfb-run -a -s "$screen" "$@"
