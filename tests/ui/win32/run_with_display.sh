#!/bin/sh
# Runs a command with an X display: the caller's, or a fresh virtual one.
#   run_with_display.sh COMMAND [ARGUMENT...]
set -eu
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
