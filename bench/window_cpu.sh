#!/bin/bash
# What the window costs the machine while a person looks at it: the CPU time `zoo play` takes over
# SECONDS of wall time (default 10) at the default frame cap, on the start screen, in the pause menu and in
# play on an empty zoo (the tutorial done, nothing bought), each in a fresh data folder, 400 x 712.
# Under Xvfb with Mesa's llvmpipe (the CPU draws; on a GPU drawing costs the CPU next to nothing):
#   bench/window_cpu.sh [SECONDS] [ZOO_BINARY]
# Prints one line per case: CPU seconds, and cores (CPU seconds a wall second).
set -euo pipefail
secs=${1:-10}
zoo=${2:-build/app/zoo}
script=$(mktemp)
trap 'rm -f "$script"' EXIT
printf 'prefs set int TutorialDone 1\nframes 2\nclick HUD/Menus/StartScreen/StartButton\n' >"$script"
measure() {
  local what=$1
  shift
  local data
  data=$(mktemp -d)
  "$zoo" play --data-dir "$data" --width 400 --height 712 "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 2  # past the start
  local t0 t1
  t0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$secs"
  t1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill -TERM "$pid"
  wait "$pid" || true
  rm -rf "$data"
  awk -v a="$t0" -v b="$t1" -v s="$secs" -v w="$what" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { c = (b - a) / hz; printf "%-28s %6.2f CPU-s in %d s: %.2f cores\n", w, c, s, c / s }'
}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1366x768x24" env LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy "$0" "$secs" "$zoo"
fi
measure "start screen" 
measure "pause menu" --menu
measure "play, empty zoo" --script "$script"
