#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything and runs every test.
# Usage: scripts/test.sh [--sanitize] [extra cmake options]   (set ZOO_BUILD_DIR to build elsewhere;
# default ./build, or ./build-asan with --sanitize)
# Then the fuzz targets are built with clang (with its sanitizers and libFuzzer, as scripts/fuzz.sh
# builds them, in ZOO_FUZZ_BUILD_DIR, default ./build-fuzz) and each replays its saved inputs once, so
# that a clang-only warning or a finding in the corpus fails the run. ZOO_SKIP_FUZZ=1 skips that part.
# Last the web build's tests (ZOO_SKIP_WEB=1 skips them).
#   --sanitize  builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole suite
#               under them; leaks in system libraries (the GL driver, D-Bus) are suppressed by
#               scripts/lsan-system.supp, any other leak, memory error or undefined behaviour fails.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
scripts/install-deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"
if [ "$sanitize" = 1 ]; then
  build="${ZOO_BUILD_DIR:-build-asan}"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOO_WERROR=ON -DZOO_SANITIZE=ON -DZOO_BUILD_BENCH=OFF "$@"
  export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-system.supp:print_suppressions=0"
else
  build="${ZOO_BUILD_DIR:-build}"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOO_WERROR=ON "$@"
fi
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

if [ "${ZOO_SKIP_FUZZ:-0}" != 1 ]; then
  fuzz_build="${ZOO_FUZZ_BUILD_DIR:-build-fuzz}"
  fuzz_targets=(profile scene script run)
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOO_WERROR=ON -DZOO_FUZZ=ON \
    -DZOO_SANITIZE=ON -DZOO_BUILD_WINDOW=OFF -DZOO_BUILD_BENCH=OFF >/dev/null
  cmake --build "$fuzz_build" -j "$jobs" --target "${fuzz_targets[@]/#/fuzz_}"
  for t in "${fuzz_targets[@]}"; do
    # -runs=0 runs every saved input once and searches no further.
    "$fuzz_build/tests/fuzz/fuzz_$t" -runs=0 -rss_limit_mb=4096 "tests/fuzz/corpus/$t" 2>"$fuzz_build/replay_$t.log" ||
      { cat "$fuzz_build/replay_$t.log" >&2; echo "fuzz_$t: a saved input fails" >&2; exit 1; }
    echo "fuzz_$t: $(ls "tests/fuzz/corpus/$t" | wc -l) saved inputs replayed under the sanitizers"
  done
fi

# The web build's tests, against the desktop build just made: every scenario script under node, byte for
# byte, and the page in headless Chromium (scripts/build-web.sh). On 2 cores they add about 4 minutes,
# and 10 more the first time, while the wasm prefix is built (kept in ~/.cache/zoo-web after that).
# ZOO_SKIP_WEB=1 leaves them out.
if [ "$sanitize" = 0 ] && [ "${ZOO_SKIP_WEB:-0}" != 1 ]; then
  case "$build" in /*) native="$build" ;; *) native="$PWD/$build" ;; esac
  ZOO_NATIVE_BUILD="$native" scripts/build-web.sh --tests
fi
