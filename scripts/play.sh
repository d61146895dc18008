#!/usr/bin/env bash
# Installs what the game needs, builds it and plays: in a window where there is a display, otherwise
# headless, walking the keeper through a demo script and printing its state.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="${ZOO_BUILD_DIR:-build}"
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs" --target zoo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && "$build/app/zoo" play --help >/dev/null 2>&1; then
  exec "$build/app/zoo" play "$@"
fi
echo "No display here: running the game headless with the demo script." >&2
exec "$build/app/zoo" run --scene assets/scenes/zoo.json --script assets/scripts/zoo_walk.zoo "$@"
