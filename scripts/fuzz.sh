#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers on) and runs
# each for a while, all at once; new inputs go to build-fuzz/corpus/<target>/, the seeds in
# tests/fuzz/corpus/ are only read. Every test run replays the seeds (ctest -R fuzz.replay).
# Usage: scripts/fuzz.sh [SECONDS per target, default 600] [target ...]   (targets: profile scene script run)
# Needs clang and its runtime libraries (Debian: clang libclang-rt-14-dev); it stops when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(profile scene script run); fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "scripts/fuzz.sh: clang++ is not installed (Debian: apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi
build="${ZOO_FUZZ_BUILD_DIR:-build-fuzz}"
jobs="$(nproc 2>/dev/null || echo 2)"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOO_FUZZ=ON -DZOO_SANITIZE=ON \
  -DZOO_BUILD_WINDOW=OFF -DZOO_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

# Input size limits: a profile is a few kilobytes, scenes and scripts can be larger.
declare -A max_len=([profile]=16384 [scene]=65536 [script]=8192 [run]=4096)
declare -A dict=([profile]=profile [scene]=scene [script]=script [run]=script)
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=4096 \
    -dict="tests/fuzz/${dict[$t]}.dict" -artifact_prefix="$build/findings/$t/" -print_final_stats=1 \
    "$build/corpus/$t" "tests/fuzz/corpus/$t" >"$build/fuzz_$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz_$t: no finding; $(grep -E '^stat::number_of_executed_units' "$build/fuzz_$t.log" | awk '{print $2}') inputs run"
  else
    echo "fuzz_$t: a finding, see $build/fuzz_$t.log and $build/findings/$t/" >&2
    status=1
  fi
done
exit $status
