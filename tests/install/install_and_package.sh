#!/bin/sh
# Installs the game into a fresh prefix and plays a script with the installed executable from another
# folder (it must find the assets it was installed with, not the source tree's); then makes the Debian
# package and checks that it holds the executable, the menu entry, its icon and the AppStream metadata.
# Usage: install_and_package.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
mkdir "$work/elsewhere"
cd "$work/elsewhere"
version=$("$prefix/bin/zoo" --version)
echo "$version"
case "$version" in
  *"assets: $prefix/share/zoo/assets"*) ;;
  *) echo "FAIL: the installed game does not use its installed assets"; exit 1 ;;
esac
# The default scene (the engine demo) and its script, both from the installed assets.
"$prefix/bin/zoo" run --data-dir "$work/saves" --script "$prefix/share/zoo/assets/scripts/demo.zoo" >"$work/run.out"
grep -q "zoo demo: the keeper at the start" "$work/run.out" || { echo "FAIL: the demo script did not play"; exit 1; }
for f in applications/zoo.desktop icons/hicolor/scalable/apps/zoo.svg metainfo/zoo.metainfo.xml zoo/assets/scenes/zoo.json; do
  [ -f "$prefix/share/$f" ] || { echo "FAIL: $f is not installed"; exit 1; }
done
grep -q '^Exec=zoo play$' "$prefix/share/applications/zoo.desktop"

if ! command -v cpack >/dev/null 2>&1 || ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "the package is not checked: cpack or dpkg-deb is missing"
  exit 0
fi
cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.out" 2>&1 || { cat "$work/cpack.out"; exit 1; }
deb=$(ls "$work"/package/*.deb)
dpkg-deb --contents "$deb" >"$work/contents"
for f in ./usr/bin/zoo ./usr/share/applications/zoo.desktop ./usr/share/icons/hicolor/scalable/apps/zoo.svg \
         ./usr/share/metainfo/zoo.metainfo.xml ./usr/share/zoo/assets/scenes/zoo.json; do
  grep -q " $f\$" "$work/contents" || { echo "FAIL: the package lacks $f"; cat "$work/contents"; exit 1; }
done
echo "package: $(basename "$deb"), depends: $(dpkg-deb -f "$deb" Depends)"
