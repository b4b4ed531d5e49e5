#!/usr/bin/env bash
# Builds everything into build/ (installing what is missing) and runs every test headless
# under a private X server.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh googletest libgtest-dev libbenchmark-dev libx11-dev xvfb xauth xdotool

cmake -S . -B build >/dev/null
cmake --build build -j "$jobs"

# Each test gets at most its own timeout; the whole run shares one X server.
xvfb-run -a -s "-screen 0 2560x1600x24" \
  ctest --test-dir build --output-on-failure -j "$jobs"
