#!/usr/bin/env bash
# Runs a command on a private X server with the openbox window manager on it, as on a desktop,
# for the end-to-end tests that need one; the server and the manager end with the command.
# Usage: scripts/with-openbox.sh COMMAND [ARGUMENTS...]; DESK_TIMEOUT (seconds, default 900)
# bounds the command.
set -euo pipefail

limit=${DESK_TIMEOUT:-900}
dir=$(mktemp -d)
xvfb=
openbox=
cleanup() {
  [ -z "$openbox" ] || kill "$openbox" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# Waits up to ten seconds for a file to hold something.
await() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  echo "with-openbox: $2 did not start" >&2
  return 1
}

# The server picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
await "$dir/display" Xvfb || { cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"

# The manager runs its start-up command once it manages the screen.
openbox --sm-disable --startup "sh -c 'echo up > $dir/ready'" >"$dir/openbox.log" 2>&1 &
openbox=$!
await "$dir/ready" openbox || { cat "$dir/openbox.log" >&2; exit 1; }

status=0
timeout "$limit" "$@" || status=$?
exit $status
