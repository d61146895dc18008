#!/usr/bin/env bash
# Installs what the game needs, builds it and plays: in a window where there is a display, otherwise
# headless: the autopilot plays a game hour (a progress line on a terminal), then the summary and where
# the report's charts are. Arguments go to `zoo play` (or, headless, to `zoo sim`).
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
report="${ZOO_REPORT_DIR:-$build/autopilot-report}"
echo "No display here: the autopilot plays an hour of the game headless, as a player would (zoo sim)." >&2
status=0
"$build/app/zoo" sim --hours 1 --report "$report" "$@" || status=$?
if [ -f "$report/summary.txt" ]; then
  echo
  echo "The report is in $report: summary.txt, milestones.csv, series.csv and the charts"
  for chart in wallet income visitors animals; do echo "  $report/$chart.png"; done
  echo "With a display, scripts/play.sh opens the window (zoo play --autopilot lets the autopilot play there)."
fi
exit "$status"
