#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything and runs every test.
# Usage: scripts/test.sh [extra cmake options]   (set ZOO_BUILD_DIR to build elsewhere; default ./build)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="${ZOO_BUILD_DIR:-build}"
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOO_WERROR=ON "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
