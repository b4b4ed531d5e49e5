#!/usr/bin/env bash
# Builds the Debian package of a build in a temporary folder and checks its files and that it
# depends on the packages of the libraries the program links.
# Argument: the build folder.
set -uo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

if ! (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1); then
  cat "$out/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
fi
deb=$(ls "$out"/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAIL: no .deb made"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = fractal-viewer ] || fail "the package is not fractal-viewer"
files=$(dpkg-deb -c "$deb")
for f in usr/bin/fractal-viewer usr/share/applications/fractal-viewer.desktop \
         usr/share/icons/hicolor/256x256/apps/fractal-viewer.png \
         usr/share/man/man1/fractal-viewer.1; do
  grep -q " \./$f\$" <<<"$files" || fail "the package holds no $f"
done

# Every library the program needs directly comes from a package it depends on.
depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, without versions or alternatives' bars.
names=" $(sed 's/([^)]*)//g; s/[,|]/ /g' <<<"$depends" | tr -s ' ') "
for library in $(readelf -d "$build/fractal-viewer" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path=$(ldconfig -p | grep -F "$library (" | grep -m1 -o '/[^ ]*$')
  # With /usr merged into /, dpkg may know the file under either name.
  owner=$(dpkg -S "$path" "/usr$path" "${path#/usr}" 2>/dev/null | head -1 | cut -d: -f1)
  [ -n "$owner" ] || { fail "no package holds $library"; continue; }
  # A library reached through a shim counts for the package the shim provides.
  provides=$(dpkg-query -W -f='${Provides}' "$owner" 2>/dev/null | sed 's/ *([^)]*)//g; s/,/ /g')
  found=0
  for name in $owner $provides; do
    [[ "$names" == *" $name "* ]] && found=1
  done
  [ $found -eq 1 ] || fail "$library ($owner) is not among the dependencies: $depends"
done

[ $status -eq 0 ] && echo "package in order: $depends"
exit $status
