#!/bin/sh
# Runs a command on an X server of its own: a fresh Xvfb on a free display, drawn by GTK's
# software renderer, gone again afterwards. With ZARN_WINDOW_MANAGER set, openbox manages
# the display's windows, as a desktop would: it gives the focus and passes on close
# requests; its files go to the run's own folder. The command gets a runtime folder of its
# own too (XDG_RUNTIME_DIR), so that nothing it leaves there outlives the run.
#   run_with_xvfb.sh COMMAND [ARGUMENT...]
set -eu
folder="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$folder/display" 2>"$folder/log" &
server=$!
manager=""
trap 'kill $manager "$server" 2>/dev/null || true; rm -rf "$folder"' EXIT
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
display=":$(head -n 1 "$folder/display")"
if [ -n "${ZARN_WINDOW_MANAGER:-}" ]; then
    mkdir -p "$folder/home"
    DISPLAY="$display" HOME="$folder/home" XDG_CONFIG_HOME="$folder/home" \
        XDG_CACHE_HOME="$folder/home" openbox --sm-disable >"$folder/manager.log" 2>&1 &
    manager=$!
    # Ready once it has claimed the display.
    tries=0
    until DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            echo "run_with_xvfb.sh: openbox did not start" >&2
            cat "$folder/manager.log" >&2
            exit 1
        fi
        sleep 0.05
    done
fi
mkdir -m 700 "$folder/runtime"
# What the toolkit keeps for the user (caches of fonts and icons, its settings folder,
# the file chooser's recent files) goes to the run's own folder, not the user's home.
mkdir -p "$folder/cache" "$folder/config" "$folder/data" "$folder/state"
XDG_RUNTIME_DIR="$folder/runtime" DISPLAY="$display" GDK_BACKEND=x11 GSK_RENDERER=cairo \
    NO_AT_BRIDGE=1 GTK_A11Y=none XDG_CACHE_HOME="$folder/cache" XDG_CONFIG_HOME="$folder/config" \
    XDG_DATA_HOME="$folder/data" XDG_STATE_HOME="$folder/state" "$@"
