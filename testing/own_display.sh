#!/usr/bin/env bash
# own_display.sh PROGRAM [ARGS...]: runs a test program on an X display of its own, so the
# windows, focus, selections and clipboard of the programs running beside it never reach it.
# Without a display in the environment (a run that wants none) it runs the program as it is.
set -u
if [ -z "${DISPLAY:-}" ] || ! command -v Xvfb >/dev/null 2>&1; then exec "$@"; fi
dir=$(mktemp -d)
mkfifo "$dir/display"
# The server writes its display number once it takes connections. No test draws with
# OpenGL: without GLX neither the server nor GTK's display set-up loads the software
# renderer, about half a second of each program's start.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -extension GLX 3>"$dir/display" 2>"$dir/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
# Read once the server writes it; a server that stops first closes the pipe.
number=
read -r -t 10 number <"$dir/display"
if [ -z "$number" ]; then
  echo "own_display.sh: the test's own display did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=":$number" "$@"
