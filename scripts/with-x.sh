#!/usr/bin/env bash
# Runs a command on a private X server, with the openbox window manager on it as on a desktop
# when asked, for the end-to-end tests: each can have a server of its own and so run beside the
# others. The server and the manager end with the command; a test list (--gtest_list_tests
# among the arguments) is made without either.
# Usage: scripts/with-x.sh [--openbox] COMMAND [ARGUMENTS...]; X_TIMEOUT (seconds, default 900)
# bounds the command.
set -euo pipefail

manager=false
if [ "${1:-}" = --openbox ]; then
  manager=true
  shift
fi
for arg in "$@"; do
  [ "$arg" != --gtest_list_tests ] || exec "$@"
done

limit=${X_TIMEOUT:-900}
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
  echo "with-x: $2 did not start" >&2
  return 1
}

# The server picks a free display and writes its number to descriptor 3. Without -noreset it
# starts afresh each time its last client leaves, and a test's next connection may fall into that.
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
await "$dir/display" Xvfb || { cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"

if $manager; then
  # The manager runs its start-up command once it manages the screen.
  openbox --sm-disable --startup "sh -c 'echo up > $dir/ready'" >"$dir/openbox.log" 2>&1 &
  openbox=$!
  await "$dir/ready" openbox || { cat "$dir/openbox.log" >&2; exit 1; }
fi

status=0
timeout "$limit" "$@" || status=$?
exit $status
