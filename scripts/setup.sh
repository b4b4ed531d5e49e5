#!/usr/bin/env bash
# Installs the Debian packages of the build, and those named as arguments, where they are missing
# (through sudo when not root), and sets `jobs` for the caller's build. Sourced by run.sh and
# test.sh.
set -euo pipefail

# fluid is never run, but Debian's FLTK CMake package names its binary and fails without it.
packages=(build-essential cmake pkg-config libsdl1.2-compat-dev libsdl-gfx1.2-dev libfltk1.3-dev
          fluid libpng-dev zlib1g-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
