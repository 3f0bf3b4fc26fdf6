#!/bin/sh
# Runs a command on an X server of its own: a fresh Xvfb on a free display, drawn by GTK's
# software renderer, gone again afterwards.
#   run_with_xvfb.sh COMMAND [ARGUMENT...]
set -eu
folder="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$folder/display" 2>"$folder/log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$folder"' EXIT
tries=0
while [ ! -s "$folder/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "run_with_xvfb.sh: Xvfb did not start" >&2
        cat "$folder/log" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(head -n 1 "$folder/display")" GDK_BACKEND=x11 GSK_RENDERER=cairo \
    NO_AT_BRIDGE=1 GTK_A11Y=none "$@"
