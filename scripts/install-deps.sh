#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the window need.
# Does nothing when they are all present. Run as root or with sudo available.
set -euo pipefail

packages=(
  cmake g++ make pkg-config git python3 dpkg-dev
  libsdl2-dev libepoxy-dev libimgui-dev libglm-dev libstb-dev
  libsqlite3-dev libssl-dev openssl libpugixml-dev nlohmann-json3-dev libcli11-dev
  libspdlog-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev xvfb xauth libgl1-mesa-dri libegl-mesa0 libglx-mesa0 fonts-dejavu-core fonts-font-awesome
  clang libclang-rt-14-dev
  python3-distributed
)
# The web build and its tests (scripts/build-web.sh): emscripten (and the acorn its JS optimiser needs),
# tclsh for the SQLite amalgamation, Node.js, and the browser the page's test drives.
# ZOO_SKIP_WEB=1 leaves them out, as scripts/test.sh then leaves out the web tests.
if [ "${ZOO_SKIP_WEB:-0}" != 1 ]; then
  packages+=(emscripten node-acorn tcl nodejs chromium)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
