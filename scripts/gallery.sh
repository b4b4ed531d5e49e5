#!/usr/bin/env bash
# Draws the README's gallery again: each place kept in data/places/NAME.txt into
# doc/gallery/NAME.png, by the program's own --render --location of the record.
# Usage: scripts/gallery.sh [PROGRAM] (default build/fractal-viewer)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/fractal-viewer}
mkdir -p doc/gallery
for record in data/places/*.txt; do
  name=$(basename "$record" .txt)
  start=${EPOCHREALTIME/./}
  "$program" --render "doc/gallery/$name.png" --location "$record"
  took=$(( ${EPOCHREALTIME/./} - start ))  # microseconds
  printf '%s: %d.%02d s\n' "$name" $((took / 1000000)) $((took % 1000000 / 10000))
done
