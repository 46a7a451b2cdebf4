#!/usr/bin/env bash
# own_display.sh PROGRAM [ARGS...]: runs a test program on an X display of its own, so the
# windows, focus, selections and clipboard of the programs running beside it never reach it.
# Without a display in the environment (a run that wants none) it runs the program as it is.
set -u
if [ -z "${DISPLAY:-}" ] || ! command -v Xvfb >/dev/null 2>&1; then exec "$@"; fi
dir=$(mktemp -d)
# The server writes its display number once it takes connections.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 1 500); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.01
done
number=$(head -n 1 "$dir/display" 2>/dev/null)
if [ -z "$number" ]; then
  echo "own_display.sh: the test's own display did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
